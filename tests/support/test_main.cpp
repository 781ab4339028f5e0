// Test entry: a QApplication on the offscreen platform, then GoogleTest.
// Each test program gets its own HOME and runtime folder, so that parallel test
// programs, and a copy of the program the user is running, never meet each other's
// cfg.ini, data or request socket. A child test program started by a test keeps the
// folders its parent chose for it, and runs only the child test its arguments name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "data/dberrortext.h"
#include "data/dbfunc.h"
#include "forms/pubfunc.h"
#include "support/childprogram.h"

namespace {

constexpr char kIsolated[] = "QUILLBOX_TEST_FOLDERS_SET";

void isolateUserFolders(const QTemporaryDir& root) {
    const QString home = root.filePath(QStringLiteral("home"));
    const QString runtime = root.filePath(QStringLiteral("run"));
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    qputenv(kIsolated, "1");
}

// The request socket lives in the runtime folder: a test program must never listen on, or
// replace, the socket of the copy of the program that the user is running.
void requireOwnRuntimeFolder(const QByteArray& expected) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!qEnvironmentVariableIsEmpty(kIsolated) && !expected.isEmpty() &&
        QFileInfo(runtime).canonicalFilePath() ==
            QFileInfo(QString::fromUtf8(expected)).canonicalFilePath())
        return;
    std::fprintf(stderr, "test runtime folder is %s, not the test's own %s\n", qPrintable(runtime),
                 expected.constData());
    std::exit(3);
}

}  // namespace

int main(int argc, char** argv) {
    if (!testing_support::selectChildTest(&argc, argv)) return 2;
    QTemporaryDir userRoot;
    if (userRoot.isValid() && qEnvironmentVariableIsEmpty(kIsolated)) isolateUserFolders(userRoot);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    requireOwnRuntimeFolder(runtime);
    // As in the program: the database helper's warnings are shown as boxes (recorded by tests).
    SetDbWarningHandler(ShowWarnMsg);
    UseDbErrorTexts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
