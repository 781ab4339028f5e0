#pragma once

// Helpers shared by the reliability tests: a data file filled through the program's own data
// module and a canonical dump of what a file holds.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include "dal/connection.h"
#include "data/dbkey.h"
#include "data/uDataModule.h"
#include "support/defaultuser.h"
#include "support/rawdb.h"

namespace reltest {

using testing_support::kAdmin;
using testing_support::kAdminPwd;

inline QStringList categories() {
    return {QStringLiteral("邮件论坛"), QStringLiteral("电脑手机"), QStringLiteral("银行股票"),
            QStringLiteral("淘宝微信"), QStringLiteral("数据库服务器")};
}

// Creates a data file the way the program does on its first start and adds `accounts` accounts
// of the default user, numbered in one list (recno 1..accounts). Returns the user's id.
inline QString createDataFile(const QString& path, int accounts) {
    QString userId;
    {
        TDM dm;
        dm.OpenDatabase(path);
        if (!dm.Login(kAdmin, kAdminPwd, 1)) throw std::runtime_error("default login failed");
        userId = dm.UserID;
        dm.CloseDatabase();
    }
    if (accounts == 0) return userId;
    dal::Connection conn;
    conn.open(path, DatabaseKey());
    dal::Transaction tx(conn);
    const QStringList types = categories();
    for (int i = 1; i <= accounts; ++i) {
        conn.execute(
            QStringLiteral("insert into acctinfo (userid, accttype, acctname, acctuser, "
                           "acctpwd, accturl, note, recno) values (?,?,?,?,?,?,?,?)"),
            {userId, types.at(i % types.size()), QStringLiteral("site-%1").arg(i),
             QStringLiteral("user-%1").arg(i), QStringLiteral("pwd-%1").arg(i),
             QStringLiteral("https://example.org/%1").arg(i), QStringLiteral("note %1").arg(i), i});
    }
    tx.commit();
    return userId;
}

// Everything the tables hold except the insertion dates (which the engine's clock sets), one
// line per row in key order; equal dumps mean equal data.
inline QStringList dumpData(datatest::RawDb& db) {
    QStringList lines;
    const auto add = [&](const QString& table, const QString& sql) {
        for (const QVariantList& row : db.rows(sql)) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            lines << table + QLatin1Char('|') + cells.join(QLatin1Char('|'));
        }
    };
    add(QStringLiteral("acctinfo"),
        QStringLiteral("select id, userid, accttype, acctname, acctuser, acctpwd, accturl, note, "
                       "recno from acctinfo order by id"));
    add(QStringLiteral("userinfo"),
        QStringLiteral("select id, userid, username, userpwd, isremuser, recno from userinfo "
                       "order by id"));
    add(QStringLiteral("syscfg"),
        QStringLiteral("select ID, groupkey, groupcode, groupvalue from syscfg order by ID"));
    add(QStringLiteral("userver"), QStringLiteral("select verno from userver"));
    return lines;
}

inline QStringList dumpFile(const QString& path) {
    datatest::RawDb db(path, DatabaseKey());
    return dumpData(db);
}

// The bytes and the modification time of a file, to prove it was left alone.
struct FileSnapshot {
    bool exists = false;
    QByteArray sha;
    qint64 size = -1;
    QDateTime modified;

    static FileSnapshot of(const QString& path) {
        FileSnapshot s;
        const QFileInfo info(path);
        s.exists = info.exists();
        if (!s.exists) return s;
        s.size = info.size();
        s.modified = info.lastModified();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            s.sha = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        return s;
    }
    bool operator==(const FileSnapshot& o) const {
        return exists == o.exists && sha == o.sha && size == o.size && modified == o.modified;
    }
};

// A suite that interrupts work on data/data.db again and again: each trial starts from the same
// pristine file of `Accounts` accounts, made once per test, whose content is `before`.
template <int Accounts>
class PristineFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("data"))));
        path = dir.filePath(QStringLiteral("data/data.db"));
        pristine = dir.filePath(QStringLiteral("pristine.db"));
        createDataFile(pristine, Accounts);
        before = dumpFile(pristine);
    }
    // Puts the pristine file back, with nothing an interrupted trial left beside it.
    void restore() {
        const QDir data(dir.filePath(QStringLiteral("data")));
        for (const QString& name : data.entryList(QDir::Files | QDir::Hidden))
            QFile::remove(data.filePath(name));
        ASSERT_TRUE(QFile::copy(pristine, path));
    }

    QTemporaryDir dir;
    QString path;
    QString pristine;
    QStringList before;
};

}  // namespace reltest
