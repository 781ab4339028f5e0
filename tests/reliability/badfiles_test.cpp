// Data files that cannot be used: the data module refuses each with a readable error, and
// leaves what is there exactly as it was (same bytes, same modification time, no file added).

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <random>

#include "dal/dberror.h"
#include "support/prompts.h"
#include "support/relfixture.h"

namespace {

// Everything under a folder, with sizes and times, to see that nothing was added or touched.
QStringList folderState(const QString& folder) {
    QStringList out;
    QDir dir(folder);
    if (!dir.exists()) return {QStringLiteral("<no folder>")};
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        out << QStringLiteral("%1 %2 %3")
                   .arg(info.fileName())
                   .arg(info.size())
                   .arg(info.lastModified().toMSecsSinceEpoch());
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A plain database file with the program's tables, written without any key.
void writePlainDatabase(const QString& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "create table acctinfo(id integer primary key, acctname text);"
                           "create table userver(verno varchar(20));"
                           "insert into userver values('1.0');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

class BadDataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        good = dir.filePath(QStringLiteral("good.db"));
        reltest::createDataFile(good, 20);
        goodBytes = datatest::fileBytes(good);
    }
    void TearDown() override { EXPECT_EQ(prompts.count(), 0); }

    testing_support::PromptRecorder prompts;
    QTemporaryDir dir;
    QString good;
    QByteArray goodBytes;
};

struct BadFile {
    const char* name;
    // Puts the bad file in place under the test folder and returns the data file's path.
    std::function<QString(const QByteArray& goodFile, const QString& folder)> make;
};

TEST_F(BadDataFileTest, EachIsRefusedWithAReadableErrorAndLeftAsItWas) {
    const QList<BadFile> cases = {
        {"the data folder is missing",
         [](const QByteArray&, const QString& folder) { return folder + "/data/data.db"; }},
        {"the data folder cannot be made: its parent is a file",
         [](const QByteArray&, const QString& folder) {
             writeFile(folder + "/data", "not a folder");
             return folder + "/data/data.db";
         }},
        {"the data folder cannot be written (a system folder)",
         [](const QByteArray&, const QString&) { return QStringLiteral("/proc/data.db"); }},
        {"data.db is a folder",
         [](const QByteArray&, const QString& folder) {
             QDir().mkpath(folder + "/data.db");
             return folder + "/data.db";
         }},
        {"data.db is empty",
         [](const QByteArray&, const QString& folder) {
             writeFile(folder + "/data.db", QByteArray());
             return folder + "/data.db";
         }},
        {"data.db is cut off after a few bytes",
         [](const QByteArray& goodFile, const QString& folder) {
             writeFile(folder + "/data.db", goodFile.left(100));
             return folder + "/data.db";
         }},
        {"data.db is cut off in the middle",
         [](const QByteArray& goodFile, const QString& folder) {
             writeFile(folder + "/data.db", goodFile.left(goodFile.size() / 2));
             return folder + "/data.db";
         }},
        {"data.db holds random bytes",
         [](const QByteArray&, const QString& folder) {
             std::mt19937 random(7);
             QByteArray bytes(65536, '\0');
             for (char& c : bytes) c = char(random());
             writeFile(folder + "/data.db", bytes);
             return folder + "/data.db";
         }},
        {"data.db holds text",
         [](const QByteArray&, const QString& folder) {
             writeFile(folder + "/data.db", QByteArray("[Wnd]\nLeft=1\n").repeated(400));
             return folder + "/data.db";
         }},
        {"data.db is a plain, unencrypted database",
         [](const QByteArray&, const QString& folder) {
             writePlainDatabase(folder + "/data.db");
             return folder + "/data.db";
         }},
        {"data.db is encrypted with another key",
         [](const QByteArray&, const QString& folder) {
             dal::Connection::createDatabase(folder + "/data.db", QByteArrayLiteral("other key"));
             return folder + "/data.db";
         }},
    };
    for (const BadFile& bad : cases) {
        SCOPED_TRACE(bad.name);
        QTemporaryDir folder;
        const QString path = bad.make(goodBytes, folder.path());
        const QString parent = QFileInfo(path).absolutePath();
        const QStringList folderBefore = folderState(parent);
        const reltest::FileSnapshot before = reltest::FileSnapshot::of(path);

        TDM dm;
        try {
            dm.OpenDatabase(path);
            ADD_FAILURE() << "opened";
        } catch (const dal::DbError& error) {
            // A message that says what is wrong, naming the file (the start-up box adds that the
            // program ends and that the file was not changed).
            EXPECT_GE(error.message().size(), 10) << error.message().toStdString();
            EXPECT_FALSE(error.message().contains(QStringLiteral("not an error")));
            std::printf("%s: %s\n", bad.name, error.message().toUtf8().constData());
        }
        EXPECT_FALSE(dm.conn->isOpen());
        dm.CloseDatabase();  // nothing to save or close after a failed open
        EXPECT_TRUE(reltest::FileSnapshot::of(path) == before);
        // (/proc changes by itself with every process; nothing can be written there anyway.)
        if (parent != QStringLiteral("/proc")) EXPECT_EQ(folderState(parent), folderBefore);
    }
}

TEST_F(BadDataFileTest, AFileLockedByAnotherProgramIsRefusedAfterTheTimeoutAndUsableAfterwards) {
    TDM dm;
    dm.conn->setCommandTimeout(1);
    {
        // Another program holds the file for writing and does not let go.
        dal::Connection other;
        other.open(good, DatabaseKey());
        other.execute(QStringLiteral("BEGIN EXCLUSIVE"));
        other.execute(QStringLiteral("update acctinfo set note='held' where recno=1"));
        const reltest::FileSnapshot before = reltest::FileSnapshot::of(good);
        try {
            dm.OpenDatabase(good);
            ADD_FAILURE() << "opened a file held by another program";
        } catch (const dal::DbError& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("locked")))
                << error.message().toStdString();
        }
        EXPECT_TRUE(reltest::FileSnapshot::of(good) == before);
        other.execute(QStringLiteral("ROLLBACK"));
    }
    // Once the other program has let go, the same data module opens it with nothing lost.
    dm.OpenDatabase(good);
    ASSERT_TRUE(dm.Login(reltest::kAdmin, reltest::kAdminPwd, 1));
    dm.QueryAccounts(QStringLiteral("全部"), QString());
    EXPECT_EQ(dm.qracctinfo->recordCount(), 20 + 10);
    dm.CloseDatabase();
}

}  // namespace
