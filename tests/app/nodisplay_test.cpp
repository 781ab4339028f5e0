// Started without a display, the run script and the program say so plainly and end with a
// non-zero status, instead of Qt's abort about platform plugins; the script does so before it
// installs or builds anything.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <cstdlib>

#include "app/quillboxmain.h"
#include "support/childprogram.h"

namespace {

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

// The environment of this test without any display or chosen platform.
QProcessEnvironment withoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

Outcome run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Outcome result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString runScript() {
    return QFileInfo(QStringLiteral(QUILLBOX_TEST_SOURCE_DIR "/../scripts/run.sh"))
        .absoluteFilePath();
}

// A local X display number that nothing listens on.
QString unusedDisplay() {
    for (int n = 90; n < 200; ++n)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            return QStringLiteral(":%1").arg(n);
    return {};
}

TEST(NoDisplay, TheRunScriptSaysSoBeforeInstallingOrBuilding) {
    struct Case {
        const char* what;
        QString display;  // empty: not set
        const char* says;
    };
    const Case cases[] = {
        {"no display set", QString(), "no display was found"},
        {"a display nothing answers at", unusedDisplay(), "no display answers at DISPLAY="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment env = withoutDisplay();
        if (!c.display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), c.display);
        const Outcome result = run(QStringLiteral("bash"), {runScript()}, env);
        EXPECT_EQ(result.status, 1) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QLatin1String(c.says))) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QLatin1String("xvfb-run -a bash")))
            << result.err.toStdString();
        EXPECT_FALSE(result.err.contains(QLatin1String("platform plugin")));
        EXPECT_TRUE(result.out.isEmpty()) << "nothing was installed or built\n"
                                          << result.out.toStdString();
    }
}

TEST(NoDisplay, TheProgramSaysSoAndEnds) {
    const Outcome result = run(
        QCoreApplication::applicationFilePath(),
        testing_support::childArguments(QStringLiteral("NoDisplayChild.Run")), withoutDisplay());
    EXPECT_EQ(result.status, 1) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QLatin1String("no display was found")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QLatin1String("xvfb-run"))) << result.err.toStdString();
    EXPECT_FALSE(result.err.contains(QLatin1String("platform plugin")));
}

// The program's entry, started where there is no display. (This test program's own application
// object runs offscreen; the entry must end before it would make a second one.)
QUILLBOX_CHILD_TEST(NoDisplayChild, Run) {
    qunsetenv("QT_QPA_PLATFORM");
    char name[] = "quillbox";
    char* argv[] = {name, nullptr};
    const int status = QuillboxMain(1, argv);
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace
