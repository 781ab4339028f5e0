#pragma once

// A small encrypted database with an account table, and a query over it set up the way the
// account grid shows it (labels, widths, a masked password). Shared by the grid and viewer tests.

#include <QTemporaryDir>
#include <memory>

#include "dal/connection.h"
#include "dal/query.h"

namespace testing_support {

class AcctDb {
    // Declared first so the file outlives the connection.
    QTemporaryDir dir_;
    QString path_;

public:
    AcctDb() {
        path_ = dir_.filePath(QStringLiteral("acct.db"));
        dal::Connection::createDatabase(path_, key());
        conn.open(path_, key());
        conn.execute(QStringLiteral(
            "CREATE TABLE acctinfo (id COUNTER PRIMARY KEY, accttype varchar(50), "
            "acctname varchar(50), acctuser varchar(10), acctpwd varchar(50), accturl memo, "
            "note memo, recno int)"));
    }

    static QByteArray key() { return QByteArrayLiteral("grid-test-key"); }

    void addAccount(const QString& type, const QString& name, const QString& user,
                    const QString& pwd = {}, const QString& url = {}, const QString& note = {}) {
        conn.execute(QStringLiteral("INSERT INTO acctinfo (accttype, acctname, acctuser, acctpwd, "
                                    "accturl, note) VALUES (?, ?, ?, ?, ?, ?)"),
                     {type, name, user, pwd, url, note});
    }

    std::unique_ptr<dal::Query> openAccounts(dal::LockType lock = dal::LockType::Optimistic) {
        auto query = std::make_unique<dal::Query>(&conn);
        query->setSql(QStringLiteral("select * from acctinfo order by id"));
        query->setLockType(lock);
        define(*query, "accttype", "类型", 10);
        define(*query, "acctname", "名称", 10);
        define(*query, "acctuser", "用户", 10);
        define(*query, "acctpwd", "密码", 10, [](const QVariant& v) {
            return v.toString().isEmpty() ? QString() : QStringLiteral("***");
        });
        define(*query, "accturl", "网址", 10);
        define(*query, "note", "备注", 20);
        query->open();
        return query;
    }

    // A value as the file holds it, read through a query of its own.
    QVariant stored(int id, const QString& field) {
        dal::Query q(&conn);
        q.setSql(QStringLiteral("select * from acctinfo where id = ?"), {id});
        q.open();
        return q.isEmpty() ? QVariant() : q.value(field);
    }

    int storedCount() {
        dal::Query q(&conn);
        q.setSql(QStringLiteral("select * from acctinfo"));
        q.open();
        return q.recordCount();
    }

    dal::Connection conn;

private:
    static void define(dal::Query& query, const char* name, const char* label, int width,
                       std::function<QString(const QVariant&)> getText = {}) {
        dal::FieldDef def;
        def.name = QString::fromUtf8(name);
        def.label = QString::fromUtf8(label);
        def.displayWidth = width;
        def.getText = std::move(getText);
        query.defineField(def);
    }
};

}  // namespace testing_support
