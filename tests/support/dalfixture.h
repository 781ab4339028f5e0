#pragma once

// Shared ground for the data-access tests: a fresh encrypted file in a temporary folder with
// tables shaped like the program's own, and a plain engine handle to look at the file directly.

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

#include "dal/connection.h"
#include "dal/query.h"

namespace daltest {

inline QByteArray testKey() {
    return QByteArray::fromHex("a9e195e8b1d0fbc9a58452131bf0c0f3e7f3d1c3a9e5e2");
}

// Written the way the program's schema script is: Jet types, CR LF, backticks, now().
inline QString acctinfoDdl() {
    return QStringLiteral(
        "CREATE TABLE `acctinfo` (\r\n"
        "   id COUNTER CONSTRAINT PK_acctinfoLevel26 PRIMARY KEY,\r\n"
        "   `userid` varchar(50) DEFAULT NULL,\r\n"
        "   `accttype` varchar(50) DEFAULT NULL,\r\n"
        "   `acctname` varchar(50) DEFAULT NULL,\r\n"
        "   `acctuser` varchar(50) DEFAULT NULL,\r\n"
        "   `acctpwd` varchar(50) DEFAULT NULL,\r\n"
        "   `accturl` memo DEFAULT NULL,\r\n"
        "   `note` memo DEFAULT NULL,\r\n"
        "   `recno` int DEFAULT NULL,\r\n"
        "   `createdate` datetime DEFAULT now()\r\n"
        ");");
}

inline QString syscfgDdl() {
    // Lines joined without separators, as the script splitter hands them over.
    return QStringLiteral(
        "create table syscfg(ID COUNTER CONSTRAINT PK_syscfgLevel26 PRIMARY KEY,    "
        "\tgroupkey varchar(50),groupcode varchar(250),groupvalue varchar(50),status integer,"
        "\titemkey varchar(30),itemcode varchar(30),itemvalue varchar(50),itemtext memo"
        ");");
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A second, independent handle on the file: what another running copy would see and do.
class RawDb {
public:
    explicit RawDb(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        const QByteArray key = testKey();
        sqlite3_key(db_, key.constData(), key.size());
        sqlite3_busy_timeout(db_, 2000);
    }
    ~RawDb() { sqlite3_close_v2(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

    // The first column of every row, with the value's storage class kept.
    QVariantList column(const QString& sql) {
        QVariantList out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db_);
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            switch (sqlite3_column_type(st, 0)) {
                case SQLITE_INTEGER:
                    out << QVariant(qlonglong(sqlite3_column_int64(st, 0)));
                    break;
                case SQLITE_FLOAT:
                    out << QVariant(sqlite3_column_double(st, 0));
                    break;
                case SQLITE_TEXT:
                    out << QVariant(
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                          sqlite3_column_bytes(st, 0)));
                    break;
                case SQLITE_BLOB:
                    out << QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                                               sqlite3_column_bytes(st, 0)));
                    break;
                default:
                    out << QVariant();
            }
        }
        sqlite3_finalize(st);
        return out;
    }
    QVariant scalar(const QString& sql) { return column(sql).value(0); }
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// A new encrypted file with acctinfo and syscfg, open on conn.
class DalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("data.db"));
        dal::Connection::createDatabase(path, testKey());
        conn.open(path, testKey());
        conn.execute(acctinfoDdl());
        conn.execute(syscfgDdl());
    }

    // Adds an account row directly and returns its id.
    qlonglong addAccount(const QString& user, const QString& pwd = QStringLiteral("p"),
                         const QVariant& name = QStringLiteral("n"), int recno = 0) {
        conn.execute(
            QStringLiteral("insert into acctinfo(userid,accttype,acctname,acctuser,acctpwd,"
                           "recno) values(?,?,?,?,?,?)"),
            {QStringLiteral("U1"), QStringLiteral("T"), name, user, pwd, recno});
        return sqlite3_last_insert_rowid(conn.handle());
    }

    std::unique_ptr<dal::Query> openAccounts(
        dal::LockType lock,
        const QString& sql = QStringLiteral("select * from acctinfo order by id")) {
        auto q = std::make_unique<dal::Query>(&conn);
        q->setLockType(lock);
        q->setSql(sql);
        q->open();
        return q;
    }

    QTemporaryDir dir;
    QString path;
    dal::Connection conn;
};

}  // namespace daltest
