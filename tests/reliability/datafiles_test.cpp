// The files the program keeps on disk: a data file that cannot be written is refused when it is
// opened, new files and folders are their owner's alone whatever the umask, and what an
// interrupted first start left behind is cleared away without touching anything else.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "app/paths.h"
#include "app/wndsettings.h"
#include "dal/connection.h"
#include "dal/dberror.h"
#include "data/dbkey.h"
#include "ini/inifile.h"
#include "support/otheruser.h"
#include "support/relfixture.h"

namespace {

// Returns the permission bits, including the setuid, setgid and sticky bits (mask 07777), so 0700
// and 04700 compare as different; -1 when stat fails.
int modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return int(info.st_mode & 07777);
}

// Sets the umask for a scope.
class Umask {
public:
    // ::umask returns the mask it replaces, so the destructor can put it back; copying is deleted
    // so the old mask is restored exactly once.
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t previous_;
};

using testing_support::runAsNobody;

TEST(DataFiles, AFileThatCannotBeWrittenIsRefusedAtOpenAndLeftAlone) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // A folder every user can reach, as the program's own folder would be.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillbox-ro-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    // QTemporaryDir creates its folder as 0700, so it is opened to 0755 to let the user the files
    // are handed to reach the data folder inside.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString pristine = dir.filePath(QStringLiteral("pristine.db"));
    reltest::createDataFile(pristine, 2);

    // Each case gets a fresh data folder and a copy of the pristine file, with ownership and mode
    // set as listed. A refused case must throw with the path in the message and leave the file
    // byte for byte as it was.
    struct Case {
        const char* what;
        bool folderOwned;  // the folder belongs to the user running the program
        bool fileOwned;    // the file belongs to them
        int fileMode;
        bool refused;
    };
    // In the second case folderOwned is false, so the chown of the folder is skipped and the
    // folder keeps the test's owner with mode 0755: the other user can read the file but cannot
    // create anything beside it.
    const Case cases[] = {
        {"a read-only file", true, true, 0444, true},
        {"a file in a folder the user cannot write (no journal can be made)", false, true, 0644,
         true},
        {"a file another user owns", true, false, 0644, true},
        {"a writable file in a writable folder opens", true, true, 0600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir.filePath(QStringLiteral("data"));
        // Removing the previous case's folder first keeps its ownership and modes from carrying
        // over into this case.
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/data.db");
        ASSERT_TRUE(QFile::copy(pristine, path));
        const QByteArray folderName = QFile::encodeName(folder);
        const QByteArray fileName = QFile::encodeName(path);
        ASSERT_EQ(::chmod(folderName.constData(), 0755), 0);
        if (c.folderOwned) ASSERT_EQ(::chown(folderName.constData(), 65534, 65534), 0);
        if (c.fileOwned) ASSERT_EQ(::chown(fileName.constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(fileName.constData(), mode_t(c.fileMode)), 0);
        // Taken after all the chown and chmod calls, so only what the open itself might change
        // shows up in the comparison.
        const reltest::FileSnapshot before = reltest::FileSnapshot::of(path);

        // 0: refused with the path and a reason; 1: opened; 2: refused without the path.
        const int status = runAsNobody([&] {
            TDM dm;
            try {
                dm.OpenDatabase(path);
            } catch (const dal::DbError& error) {
                std::fprintf(stderr, "%s\n", error.message().toUtf8().constData());
                // The message goes to stderr to help diagnose a failure; 2 can never equal the
                // expected 0 or 1, so a refusal without the path fails the check.
                return error.message().contains(path) ? 0 : 2;
            }
            dm.CloseDatabase();
            return 1;
        });
        EXPECT_EQ(status, c.refused ? 0 : 1);
        if (c.refused) EXPECT_TRUE(reltest::FileSnapshot::of(path) == before);
        // Holds for every case, including the one that opens: neither a refused open nor a
        // successful open and close leaves a journal or any other file in the folder.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"data.db"});
    }
}

TEST(DataFiles, NewFilesAndFoldersAreTheOwnersAloneWhateverTheUmask) {
    // With mask 0, plain creation would give 0666 files and 0777 folders, so any 0600 or 0700 seen
    // below comes from the program's own code. The old mask is restored when the test ends.
    const Umask open(0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // The data folder and a new data file, with the journal of a write in progress.
    const QString folder = dir.filePath(QStringLiteral("app/data"));
    ASSERT_TRUE(MakePrivateFolder(folder));
    EXPECT_EQ(modeOf(folder), 0700);
    const QString path = folder + QStringLiteral("/data.db");
    reltest::createDataFile(path, 1);
    EXPECT_EQ(modeOf(path), 0600);
    {
        dal::Connection conn;
        conn.open(path, DatabaseKey());
        // The journal exists only while the transaction with a pending write is open, so its mode
        // is checked inside this scope.
        dal::Transaction tx(conn);
        conn.execute(QStringLiteral("update acctinfo set note='busy'"));
        EXPECT_EQ(modeOf(path + QStringLiteral("-journal")), 0600);
    }

    // The settings folder and file.
    const QString cfgDir = dir.filePath(QStringLiteral("home/Documents/softcfg"));
    ASSERT_TRUE(MakePrivateFolder(cfgDir));
    EXPECT_EQ(modeOf(cfgDir), 0700);
    const QString cfg = cfgDir + QStringLiteral("/cfg.ini");
    ini::IniFile settings;
    settings.writeInteger(QStringLiteral("Wnd"), QStringLiteral("Left"), 10);
    ASSERT_TRUE(settings.save(cfg));
    EXPECT_EQ(modeOf(cfg), 0600);

    // What exists keeps the mode its owner gave it.
    for (const QString& existing : {path, cfg}) {
        // Widened modes are set on purpose: saving settings, calling MakePrivateFolder again and
        // opening the database must keep 0640 and 0750 rather than tighten them.
        ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0640), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0750), 0);
    ASSERT_TRUE(MakePrivateFolder(folder));
    ASSERT_TRUE(settings.save(cfg));
    {
        TDM dm;
        dm.OpenDatabase(path);
        ASSERT_TRUE(dm.Login(reltest::kAdmin, reltest::kAdminPwd, 0));
        dm.CloseDatabase();
    }
    EXPECT_EQ(modeOf(folder), 0750);
    EXPECT_EQ(modeOf(path), 0640);
    EXPECT_EQ(modeOf(cfg), 0640);
}

TEST(DataFiles, LeftoversOfAnInterruptedFirstStartAreRemovedAndNothingElse) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("data.db"));
    // Only entries named "." + the data file's name + "." + 32 uppercase hex digits + ".new" or
    // ".new-journal", and an hour old, count as leftovers; lowercase, short, prefixed, other-file
    // and recent names are kept.
    const QString hex = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    struct Entry {
        QString name;
        bool old;
        bool removed;
    };
    const QList<Entry> entries = {
        {"."
         "data.db." +
             hex + ".new",
         true, true},
        {"."
         "data.db." +
             hex + ".new-journal",
         true, true},
        {".data.db.FEDCBA9876543210FEDCBA9876543210.new", false, false},  // being made right now
        {".data.db." + hex.toLower() + ".new", true, false},
        {".data.db.0123.new", true, false},
        {"x.data.db." + hex + ".new", true, false},
        {".other.db." + hex + ".new", true, false},
        {"data.db.bak", true, false},
        {"notes.txt", true, false},
    };
    // The first round starts with no data file, so OpenDatabase creates it; the second round finds
    // it in place. The removed leftovers are written again before each round.
    for (bool dataFileExists : {false, true}) {
        SCOPED_TRACE(dataFileExists ? "on a later start" : "on the next first start");
        for (const Entry& e : entries) {
            QFile file(dir.filePath(e.name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("leftover");
            file.flush();
            // setFileTime works only on an open file, so the time is set before the QFile closes.
            if (e.old) ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        {
            TDM dm;
            dm.OpenDatabase(path);
            dm.CloseDatabase();
        }
        for (const Entry& e : entries)
            EXPECT_EQ(QFile::exists(dir.filePath(e.name)), !e.removed) << e.name.toStdString();
        EXPECT_TRUE(QFile::exists(path));
    }
}

}  // namespace
