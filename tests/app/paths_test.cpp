/*
 * Checks path setup inside the running test process. A scoped guard points HOME at a temporary
 * folder and clears XDG_CONFIG_HOME, so the documents folder and the shell folders resolve inside
 * that folder. InitPaths, Paths, GetPersonalDir and GetShellFolder are then compared with paths
 * built from it. threadCount reads the thread total from /proc/self/status so the wake-thread test
 * can compare totals before and after, while an event filter on the application object counts the
 * empty events the threads post.
 */
#include "app/paths.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Points the user's home (and so the XDG documents folder) at a temporary folder.
class TemporaryHome {
public:
    // Both variables are saved before being changed so the destructor can put them back. Unsetting
    // XDG_CONFIG_HOME makes the XDG lookup fall back to HOME/.config, which is inside the
    // temporary folder.
    TemporaryHome() : oldHome_(qgetenv("HOME")), oldConfig_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("HOME", dir_.path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
    }
    ~TemporaryHome() {
        qputenv("HOME", oldHome_);
        // An empty saved value is treated as unset, so a variable that was set but empty comes
        // back unset.
        if (oldConfig_.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig_);
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray oldHome_;
    QByteArray oldConfig_;
};

// Returns -1 when the file cannot be opened or has no Threads line. Without /proc the wake test
// then compares -1 with -1.
int threadCount() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Threads:")) return line.mid(8).trimmed().toInt();
    return -1;
}

}  // namespace

TEST(Paths, InitPathsPlacesSettingsInDocumentsAndDataBesideTheProgram) {
    TemporaryHome home;
    InitPaths();
    const AppPaths& paths = Paths();

    EXPECT_EQ(paths.CfgDir, home.path() + "/Documents/softcfg/");
    EXPECT_EQ(paths.CfgFile, paths.CfgDir + "cfg.ini");
    EXPECT_TRUE(QFileInfo(paths.CfgDir).isDir());

    const QString programDir = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
    EXPECT_EQ(paths.AppDir, programDir + "/");
    EXPECT_EQ(paths.DataFile, paths.AppDir + "data/data.db");
    EXPECT_TRUE(QFileInfo(paths.AppDir + "data").isDir());
}

TEST(Paths, TheDocumentsFolderFollowsTheUsersXdgSetting) {
    TemporaryHome home;
    QDir().mkpath(home.path() + "/.config");
    QFile dirs(home.path() + "/.config/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n");
    dirs.close();

    EXPECT_EQ(GetPersonalDir(), home.path() + "/文档/");
    InitPaths();
    EXPECT_TRUE(QFileInfo(home.path() + "/文档/softcfg").isDir());
}

TEST(Paths, ShellFoldersEndInASlash) {
    TemporaryHome home;
    EXPECT_EQ(GetShellFolder("Personal"), home.path() + "/Documents/");
    EXPECT_EQ(GetShellFolder("personal"), GetPersonalDir());
    EXPECT_EQ(GetShellFolder("Desktop"), home.path() + "/Desktop/");
    EXPECT_EQ(GetShellFolder("No Such Folder"), "/");
    EXPECT_EQ(GetShellFolder(""), "/");
}

TEST(NewGuidStr, Gives32UpperCaseHexDigitsAndNeverTheSameTwice) {
    const QRegularExpression form("^[0-9A-F]{32}$");
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = NewGuidStr();
        EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200);
}

// Counts the empty events posted to the application object.
class NullEventCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::None) ++count;
        return false;
    }
};

TEST(WakeThreads, TenThreadsEachPostOneEmptyEventAndAreGoneAfterwards) {
    // Delivers anything already queued before the filter is installed, so only events posted by
    // the threads are counted.
    QCoreApplication::sendPostedEvents();
    NullEventCounter counter;
    qApp->installEventFilter(&counter);
    const int threadsBefore = threadCount();
    {
        TWakeThreads threads;
        EXPECT_EQ(threads.started(), TWakeThreads::Count);
        EXPECT_EQ(TWakeThreads::Count, 10);
    }  // joined here
    EXPECT_EQ(threadCount(), threadsBefore);
    // Posted events arrive only while the event loop runs, so qWaitFor spins it for up to 2000 ms
    // until ten are seen. The sendPostedEvents that follows flushes anything still queued so the
    // exact count of 10 can be checked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.count >= 10; }, 2000));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(counter.count, 10);
    qApp->removeEventFilter(&counter);

    EXPECT_EQ(WakeProc(), 0);
}
