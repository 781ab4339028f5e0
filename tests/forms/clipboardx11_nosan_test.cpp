// The clipboard guard on a real X server (Xvfb), looked at from outside with xclip: the
// password and its mark on the clipboard and the primary selection, cleared after the delay,
// left alone when someone else copied meanwhile, cleared when the program ends.
//
// The guard runs in a second copy of this program on the X11 platform (the test itself runs
// offscreen); it takes commands line by line on its standard input.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTest>
#include <cstdio>
#include <memory>

#include "forms/clipboardguard.h"
#include "support/childprogram.h"

namespace {

constexpr int kWaitMs = 10000;

// --- the copy of the program that holds the clipboard ---

// Commands: "secret <seconds> <text>", "quit" (ends the event loop as the program does; the
// process then stays connected to the X server until "bye"). Each is answered with a line.
QUILLBOX_CHILD_TEST(ClipboardX11Child, Serve) {
    auto guard = std::make_unique<TClipboardGuard>();
    QSocketNotifier input(0, QSocketNotifier::Read);
    QEventLoop* afterEnd = nullptr;
    const auto answer = [](const char* text) {
        std::fprintf(stdout, "%s\n", text);
        std::fflush(stdout);
    };
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[512];
        if (!std::fgets(line, sizeof line, stdin)) {
            if (afterEnd) afterEnd->quit();
            QCoreApplication::quit();
            return;
        }
        const QString command = QString::fromUtf8(line).trimmed();
        if (command.startsWith(QLatin1String("secret "))) {
            const QStringList parts = command.split(QLatin1Char(' '));
            guard->setClearDelay(parts.value(1).toInt());
            guard->copySecret(parts.mid(2).join(QLatin1Char(' ')));
            answer("copied");
        } else if (command == QLatin1String("quit")) {
            QCoreApplication::quit();
        } else if (command == QLatin1String("bye") && afterEnd) {
            afterEnd->quit();
        }
    });
    answer("ready");
    QCoreApplication::exec();
    // Still connected: had the clipboard not been cleared, this copy would still serve it.
    QEventLoop loop;
    afterEnd = &loop;
    answer("ended");
    loop.exec();
}

// --- the tests ---

QString run(const QString& display, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    if (!input.isNull()) p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("xclip"), args);
    if (!input.isNull()) {
        p.write(input);
        p.closeWriteChannel();
    }
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("<timed out>");
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ClipboardX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
            GTEST_SKIP() << "Xvfb and xclip are needed";
        // The server picks a free display and tells its number.
        xvfb.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("640x480x24")});
        ASSERT_TRUE(xvfb.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([&] { return xvfb.canReadLine(); }, kWaitMs));
        display = QStringLiteral(":") + QString::fromUtf8(xvfb.readLine()).trimmed();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    testing_support::childArguments(QStringLiteral("ClipboardX11Child.Serve")));
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_EQ(reply(), QStringLiteral("ready"));
    }
    void TearDown() override {
        for (QProcess* p : {&child, &xvfb}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished();
            }
        }
    }

    // The next line the holder writes that is its own (not GoogleTest's report).
    QString reply() {
        for (;;) {
            if (!child.canReadLine() &&
                !QTest::qWaitFor([&] { return child.canReadLine(); }, kWaitMs))
                return QStringLiteral("<no answer>");
            const QString line = QString::fromUtf8(child.readLine()).trimmed();
            if (line == QLatin1String("ready") || line == QLatin1String("copied") ||
                line == QLatin1String("ended"))
                return line;
        }
    }
    void send(const QByteArray& command) {
        child.write(command + '\n');
        child.waitForBytesWritten();
    }
    QString clipboard(const char* selection = "clipboard", const char* target = nullptr) {
        QStringList args{QStringLiteral("-o"), QStringLiteral("-selection"),
                         QString::fromLatin1(selection)};
        if (target) args << QStringLiteral("-t") << QString::fromLatin1(target);
        return run(display, args);
    }

    QProcess xvfb;
    QProcess child;
    QString display;
};

TEST_F(ClipboardX11Test, APasswordIsMarkedAndClearedAfterTheDelay) {
    send("secret 2 hunter2 two");
    ASSERT_EQ(reply(), QStringLiteral("copied"));
    EXPECT_EQ(clipboard(), QStringLiteral("hunter2 two"));
    EXPECT_EQ(clipboard("primary"), QStringLiteral("hunter2 two"));
    EXPECT_TRUE(
        clipboard("clipboard", "TARGETS").contains(QLatin1String("x-kde-passwordManagerHint")));
    EXPECT_EQ(clipboard("clipboard", "x-kde-passwordManagerHint"), QStringLiteral("secret"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return clipboard().isEmpty() && clipboard("primary").isEmpty(); }, kWaitMs));
}

TEST_F(ClipboardX11Test, WhatSomeoneElseCopiedIsLeftAlone) {
    send("secret 1 hunter2");
    ASSERT_EQ(reply(), QStringLiteral("copied"));
    // xclip keeps serving its text in the background, as any other program would.
    run(display, {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")},
        QByteArray("mine"));
    EXPECT_EQ(clipboard(), QStringLiteral("mine"));
    // The primary selection still holds the password: that one is cleared.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboard("primary").isEmpty(); }, kWaitMs));
    QTest::qWait(1500);
    EXPECT_EQ(clipboard(), QStringLiteral("mine"));
}

TEST_F(ClipboardX11Test, ThePasswordIsClearedWhenTheProgramEnds) {
    send("secret 0 never-on-its-own");
    ASSERT_EQ(reply(), QStringLiteral("copied"));
    QTest::qWait(1500);
    EXPECT_EQ(clipboard(), QStringLiteral("never-on-its-own"));
    send("quit");
    ASSERT_EQ(reply(), QStringLiteral("ended"));
    // The holder is still connected, so an empty clipboard is one it cleared, not one it lost.
    EXPECT_EQ(clipboard(), QString());
    EXPECT_EQ(clipboard("primary"), QString());
    send("bye");
    EXPECT_TRUE(child.waitForFinished(kWaitMs));
}

}  // namespace
