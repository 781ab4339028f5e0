/*
 * Gives the import and export tests a fresh, logged-in data module per test. SetUp copies the one
 * shared template into a temporary folder, opens it and logs in as the default user; TearDown
 * closes it. A raw connection, opened on first use, reads and writes the same file beside the
 * module for checks.
 */
#pragma once

// A logged-in data module on a copy of a fresh database, for the import and export tests.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "data/dbkey.h"
#include "data/uDataModule.h"
#include "support/defaultuser.h"
#include "support/rawdb.h"
#include "support/templatedatabase.h"

namespace transfertest {

using testing_support::kAdmin;
using testing_support::kAdminPwd;
inline const QString kMail = QStringLiteral("邮件论坛");
inline const QString kPhone = QStringLiteral("电脑手机");

inline const testing_support::TemplateDatabase& templateDatabase() {
    // Made on first call and kept for the rest of the test program, so every test copies the same
    // template.
    static const testing_support::TemplateDatabase db;
    return db;
}

inline QString samplePath(const QString& name) {
    return QStringLiteral(QUILLBOX_TEST_SOURCE_DIR "/transfer/samples/") + name;
}

// The account columns the tests compare, in this order.
inline const QString kAccountColumns =
    QStringLiteral("accttype, acctname, acctuser, acctpwd, accturl, note");

class TransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("data.db"));
        ASSERT_TRUE(templateDatabase().copyTo(path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        dm.OpenDatabase(path);
        ASSERT_TRUE(dm.Login(kAdmin, kAdminPwd, 1));
    }
    void TearDown() override { dm.CloseDatabase(); }

    datatest::RawDb& raw() {
        // Opened lazily, so a test that never checks the file raw opens no second connection.
        if (!raw_) raw_ = std::make_unique<datatest::RawDb>(path, DatabaseKey());
        return *raw_;
    }

    // The stored accounts of the logged-in user in list order, one string list per row.
    QList<QStringList> accounts() {
        QList<QStringList> out;
        // Rows are ordered by recno, then id, so accounts sharing a recno still come out in a
        // fixed order.
        for (const QVariantList& row :
             raw().rows(QStringLiteral("select ") + kAccountColumns +
                            QStringLiteral(" from acctinfo where userid=? order by recno, id"),
                        {dm.UserID})) {
            QStringList texts;
            for (const QVariant& v : row) texts << v.toString();
            out << texts;
        }
        return out;
    }

    void addAccount(const QString& category, const QString& name, const QString& user,
                    const QString& url, int recno) {
        // The password is always x, and the note is left unset.
        raw().rows(QStringLiteral("insert into acctinfo(userid, accttype, acctname, acctuser, "
                                  "acctpwd, accturl, recno) values(?, ?, ?, ?, 'x', ?, ?)"),
                   {dm.UserID, category, name, user, url, recno});
    }

    QTemporaryDir dir;
    QString path;
    TDM dm;
    std::unique_ptr<datatest::RawDb> raw_;
};

}  // namespace transfertest
