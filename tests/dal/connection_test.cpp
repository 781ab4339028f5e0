/*
 * Exercises the encrypted database connection layer against real files in a temporary folder:
 * creating and opening with a key, refusing wrong keys and foreign files without touching them,
 * binding values, rekeying, nested transactions and waiting on a locked file. Each test creates
 * its database with createDatabase, then opens Connection objects on it; several tests hold two
 * connections on one file to see what one does to the other. Results are read back through
 * fileBytes and daltest::RawDb as well as through the connection under test.
 */
#include "dal/connection.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <thread>

#include "dal/dberror.h"
#include "support/dalfixture.h"

namespace {

using daltest::fileBytes;
using daltest::testKey;

// Each test gets a fresh temporary folder; path names a file inside it that does not exist yet, so
// each test decides whether it is created.
class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("data.db"));
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(ConnectionTest, CreatedFileIsEncryptedAndOpensOnlyWithItsKey) {
    dal::Connection::createDatabase(path, testKey());
    const QByteArray raw = fileBytes(path);
    // SQLCipher writes nothing until the first write; an empty file would open with any key.
    ASSERT_GT(raw.size(), 0);
    // An unencrypted SQLite file begins with the header string "SQLite format 3", so its absence
    // anywhere in the bytes shows the header page is encrypted.
    EXPECT_FALSE(raw.contains("SQLite format 3"));

    {
        dal::Connection conn;
        conn.open(path, testKey());
        EXPECT_TRUE(conn.isOpen());
        EXPECT_EQ(conn.path(), path);
        // A connection opened without setCommandTimeout reports a timeout of 8.
        EXPECT_EQ(conn.commandTimeout(), 8);
        conn.execute(QStringLiteral("create table t(a varchar(50))"));
        conn.execute(QStringLiteral("insert into t(a) values(?)"), {QStringLiteral("明文不可见")});
        conn.close();
        EXPECT_FALSE(conn.isOpen());
        // Once closed, a statement throws DbError rather than reopening the file.
        EXPECT_THROW(conn.execute(QStringLiteral("select 1")), dal::DbError);
    }
    // Checked after the connection is gone: neither the header nor the inserted text appears in
    // clear, and no rollback journal remains beside the file.
    const QByteArray after = fileBytes(path);
    EXPECT_FALSE(after.contains("SQLite format 3"));
    EXPECT_FALSE(after.contains(QStringLiteral("明文不可见").toUtf8()));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
}

TEST_F(ConnectionTest, CreateNeverOverwrites) {
    dal::Connection::createDatabase(path, testKey());
    {
        dal::Connection conn;
        conn.open(path, testKey());
        conn.execute(QStringLiteral("create table keep(a int)"));
    }
    const QByteArray database = fileBytes(path);
    // Creating over an existing database throws and leaves its bytes, keep table included, as they
    // were; the same holds below for a file that is not a database.
    EXPECT_THROW(dal::Connection::createDatabase(path, testKey()), dal::DbError);
    EXPECT_EQ(fileBytes(path), database);

    const QString other = dir.filePath(QStringLiteral("notes.txt"));
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database");
    f.close();
    EXPECT_THROW(dal::Connection::createDatabase(other, testKey()), dal::DbError);
    EXPECT_EQ(fileBytes(other), QByteArray("not a database"));

    // A folder that does not exist: a clear error and nothing left behind.
    const QString nowhere = dir.filePath(QStringLiteral("missing/data.db"));
    EXPECT_THROW(dal::Connection::createDatabase(nowhere, testKey()), dal::DbError);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

TEST_F(ConnectionTest, MissingFileIsAnErrorAndIsNotCreated) {
    dal::Connection conn;
    try {
        conn.open(path, testKey());
        FAIL() << "opened a missing file";
    } catch (const dal::DbError& e) {
        // The error is classed as FileMissing and names the path, and the failed open leaves no
        // empty file behind.
        EXPECT_EQ(e.kind(), dal::ErrorKind::FileMissing);
        EXPECT_TRUE(e.message().contains(path)) << e.what();
    }
    EXPECT_FALSE(conn.isOpen());
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Whatever refuses to open, the file stays byte for byte as it was and nothing is left open.
TEST_F(ConnectionTest, RefusedOpenLeavesTheFileUnchanged) {
    dal::Connection::createDatabase(path, testKey());
    {
        dal::Connection conn;
        conn.open(path, testKey());
        conn.execute(QStringLiteral("create table t(a int)"));
    }
    const QString plainPath = dir.filePath(QStringLiteral("plain.db"));
    {
        // An ordinary, unencrypted SQLite file.
        sqlite3* db = nullptr;
        sqlite3_open_v2(plainPath.toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(db, "create table t(a int); insert into t values(1);", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
    }
    const QString textPath = dir.filePath(QStringLiteral("text.db"));
    {
        QFile f(textPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    struct Case {
        const char* what;
        QString file;
        QByteArray key;
        QString message;
        dal::ErrorKind kind;
    };
    const QString notDb = QStringLiteral("file is encrypted or is not a database");
    // Every wrong key and every foreign file fails with the engine's "file is encrypted or is not
    // a database" and NotADatabase; only the empty key fails earlier, at setting the key, with
    // KeyRejected.
    const Case cases[] = {
        {"wrong key", path, QByteArray("wrong key"), notDb, dal::ErrorKind::NotADatabase},
        {"key one byte short", path, testKey().left(22), notDb, dal::ErrorKind::NotADatabase},
        {"empty key", path, QByteArray(), QStringLiteral("无法设置数据库密钥"),
         dal::ErrorKind::KeyRejected},
        {"unencrypted database", plainPath, testKey(), notDb, dal::ErrorKind::NotADatabase},
        {"not a database", textPath, testKey(), notDb, dal::ErrorKind::NotADatabase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Bytes are taken before each attempt and compared after, and every message must also name
        // the file, so a refused open must neither write to it nor leave a journal.
        const QByteArray before = fileBytes(c.file);
        dal::Connection conn;
        try {
            conn.open(c.file, c.key);
            ADD_FAILURE() << "opened";
        } catch (const dal::DbError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_TRUE(e.message().contains(c.message)) << e.what();
            EXPECT_TRUE(e.message().contains(c.file)) << e.what();
        }
        EXPECT_FALSE(conn.isOpen());
        EXPECT_EQ(fileBytes(c.file), before);
        EXPECT_FALSE(QFileInfo::exists(c.file + QStringLiteral("-journal")));
    }
}

TEST_F(ConnectionTest, ExecuteBindsValuesAndListsTables) {
    dal::Connection::createDatabase(path, testKey());
    dal::Connection conn;
    conn.open(path, testKey());
    // counter and memo are accepted as declared types; tableNames lists "other table" before "t"
    // although it was created later, and columnNames follows declaration order.
    conn.execute(QStringLiteral("create table t(id counter primary key, v)"));
    conn.execute(QStringLiteral("create table `other table`(x memo)"));
    EXPECT_EQ(conn.tableNames(), (QStringList{"other table", "t"}));  // no sqlite_sequence
    EXPECT_EQ(conn.columnNames(QStringLiteral("other table")), QStringList{"x"});
    EXPECT_EQ(conn.columnNames(QStringLiteral("t")), (QStringList{"id", "v"}));

    // Quotes, backticks and brackets, an embedded NUL, non-ASCII text with a trailing space, an
    // empty string, NULL, small and 64-bit integers, a double and raw bytes: each must reach the
    // file exactly as bound.
    const QVariantList values = {
        QVariant(QStringLiteral("O'Brien \"q\" `b` [c]")),
        QVariant(QString::fromUtf16(u"a\0b", 3)),
        QVariant(QStringLiteral("🔑 密码 ")),
        QVariant(QStringLiteral("")),
        QVariant(),
        QVariant(42),
        QVariant(qlonglong(1) << 40),
        QVariant(2.5),
        QVariant(QByteArray("\x00\x01\xff", 3)),
    };
    for (const QVariant& v : values)
        EXPECT_EQ(conn.execute(QStringLiteral("insert into t(v) values(?)"), {v}), 1);
    daltest::RawDb raw(path);
    const QVariantList stored = raw.column(QStringLiteral("select v from t order by id"));
    ASSERT_EQ(stored.size(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        const QVariant& want = values[i];
        const QVariant& got = stored[i];
        // SQLite keeps every integer as 64 bits, so the int 42 reads back as qlonglong 42; NULL
        // reads back as an invalid QVariant, and every other value must compare equal.
        if (!want.isValid()) {
            EXPECT_FALSE(got.isValid());
        } else if (want.typeId() == QMetaType::Int) {
            EXPECT_EQ(got, QVariant(qlonglong(42)));
        } else {
            EXPECT_EQ(got, want);
        }
    }
    // One call may carry several statements; the values go to their placeholders in order.
    EXPECT_EQ(conn.execute(QStringLiteral("update t set v=? where id=1; delete from t where id=?;"),
                           {QStringLiteral("x"), 2}),
              2);
    // The update above changes one row and the delete one, so its result of 2 is the rows changed
    // across both statements; a placeholder left without a value, or more values than
    // placeholders, throws instead.
    EXPECT_THROW(conn.execute(QStringLiteral("insert into t(v) values(?)")), dal::DbError);
    EXPECT_THROW(conn.execute(QStringLiteral("insert into t(v) values(?)"), {1, 2}), dal::DbError);
    try {
        conn.execute(QStringLiteral("insert into nosuch values(1)"));
        FAIL();
    } catch (const dal::DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no such table"))) << e.what();
        // Engine errors carry the engine's own text and a nonzero code.
        EXPECT_NE(e.code(), 0);
    }
}

TEST_F(ConnectionTest, DeletedTextIsOverwrittenWhateverTheLibraryDefault) {
    // secure_delete makes the engine zero a row's old bytes when it is deleted or replaced, so
    // free pages hold no old passwords; the layer turns it on at every open and create.
    dal::Connection::createDatabase(path, testKey());
    dal::Connection conn;
    conn.open(path, testKey());
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(conn.handle(), "PRAGMA secure_delete", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    sqlite3_finalize(st);
}

TEST_F(ConnectionTest, RekeyReplacesTheFileAndAnotherConnectionStillOnTheOldOneCannotWrite) {
    dal::Connection::createDatabase(path, testKey());
    dal::Connection conn;
    conn.open(path, testKey());
    conn.execute(QStringLiteral("create table t(v)"));
    conn.execute(QStringLiteral("insert into t values('kept')"));
    dal::Connection other;  // another running copy of the program
    other.open(path, testKey());

    const QByteArray newKey = QByteArrayLiteral("a new key");
    // After rekey this connection stays usable on the rewritten file, while the old key no longer
    // opens it.
    conn.rekey(newKey);
    EXPECT_TRUE(conn.isOpen());
    EXPECT_FALSE(conn.fileReplaced());
    EXPECT_EQ(conn.execute(QStringLiteral("insert into t values('after')")), 1);
    EXPECT_THROW(dal::Connection().open(path, testKey()), dal::DbError);
    // Nothing but the file is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"data.db"});

    // The other copy's writes would go to the replaced file and be lost: they are refused.
    EXPECT_TRUE(other.fileReplaced());
    // The refusal comes somewhere inside the transaction block, so the "lost" row is never kept;
    // reopening with the new key shows only "kept" and "after".
    EXPECT_THROW(
        {
            dal::Transaction tx(other);
            other.execute(QStringLiteral("insert into t values('lost')"));
            tx.commit();
        },
        dal::DbError);
    dal::Connection reopened;
    reopened.open(path, newKey);
    dal::Query q(&reopened);
    q.setSql(QStringLiteral("select v from t order by rowid"));
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.value(0, 0).toString(), QStringLiteral("kept"));
    EXPECT_EQ(q.value(1, 0).toString(), QStringLiteral("after"));
}

TEST_F(ConnectionTest, TransactionCommitsOrRollsBack) {
    dal::Connection::createDatabase(path, testKey());
    dal::Connection conn;
    conn.open(path, testKey());
    conn.execute(QStringLiteral("create table t(a int)"));
    {
        // A Transaction destroyed without commit undoes its work, so 1 is gone.
        dal::Transaction tx(conn);
        conn.execute(QStringLiteral("insert into t values(1)"));
    }  // not committed
    {
        dal::Transaction tx(conn);
        conn.execute(QStringLiteral("insert into t values(2)"));
        tx.commit();
    }
    {
        // Inside an outer transaction the inner one is all or nothing on its own.
        dal::Transaction outer(conn);
        conn.execute(QStringLiteral("insert into t values(3)"));
        {
            // This inner transaction, never committed, takes back only 4; 3 and 5 survive the
            // outer commit, leaving 2, 3 and 5 in the table.
            dal::Transaction failed(conn);
            conn.execute(QStringLiteral("insert into t values(4)"));
        }
        {
            dal::Transaction inner(conn);
            conn.execute(QStringLiteral("insert into t values(5)"));
            inner.commit();
        }
        outer.commit();
    }
    daltest::RawDb raw(path);
    EXPECT_EQ(raw.column(QStringLiteral("select a from t order by a")),
              (QVariantList{qlonglong(2), qlonglong(3), qlonglong(5)}));
}

// Another copy holding the file: a writer waits up to the command timeout, then gets a clear
// error; within the timeout it simply waits its turn.
TEST_F(ConnectionTest, BusyFileWaitsForTheCommandTimeout) {
    dal::Connection::createDatabase(path, testKey());
    dal::Connection holder;
    holder.open(path, testKey());
    holder.execute(QStringLiteral("create table t(a int)"));

    // A timeout of 0 gives up at once: the error is the one a longer wait ends in, without the
    // seconds.
    dal::Connection waiter;
    waiter.setCommandTimeout(0);
    waiter.open(path, testKey());
    {
        // While holder's transaction has written and not committed, waiter's insert is refused at
        // once with SQLITE_BUSY.
        dal::Transaction tx(holder);
        holder.execute(QStringLiteral("insert into t values(1)"));
        try {
            waiter.execute(QStringLiteral("insert into t values(2)"));
            FAIL() << "wrote into a locked file";
        } catch (const dal::DbError& e) {
            EXPECT_EQ(e.code(), SQLITE_BUSY);
            EXPECT_TRUE(e.message().contains(QStringLiteral("locked"))) << e.what();
        }
    }
    {
        // The holder lets go a little later; the waiter, given time, gets through.
        auto tx = std::make_unique<dal::Transaction>(holder);
        waiter.setCommandTimeout(5);
        // The transaction sits in a unique_ptr so the thread can commit it after 200 ms while the
        // main thread blocks in execute; a timeout of 5 outlasts that, and join comes before tx is
        // destroyed at the end of the scope.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            tx->commit();
        });
        EXPECT_EQ(waiter.execute(QStringLiteral("insert into t values(3)")), 1);
        release.join();
    }
    // A file held exclusively cannot even be read: opening fails after the timeout.
    holder.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    holder.execute(QStringLiteral("insert into t values(4)"));
    dal::Connection late;
    late.setCommandTimeout(0);
    try {
        late.open(path, testKey());
        FAIL() << "opened a file held exclusively";
    } catch (const dal::DbError& e) {
        EXPECT_EQ(e.code(), SQLITE_BUSY);
        EXPECT_TRUE(e.message().contains(path)) << e.what();
    }
    EXPECT_FALSE(late.isOpen());
    // ROLLBACK ends the exclusive transaction and drops row 4.
    holder.execute(QStringLiteral("ROLLBACK"));
}

}  // namespace
