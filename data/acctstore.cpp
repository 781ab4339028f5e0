/*
 * Reads and writes the logged-in user's accounts and reads the user table for login defaults, all
 * through the data module's connection and queries. accounts() narrows the rows by user, category
 * and exact name in SQL, then filters them by search words in memory. add() appends one account
 * after the highest stored recno inside a transaction. defaultUserName() and rememberFlag() read
 * the userinfo table's isremuser column.
 */
#include "data/acctstore.h"

#include <QCoreApplication>

#include "dal/connection.h"
#include "dal/dberror.h"
#include "dal/textfilter.h"
#include "data/accountcategory.h"
#include "data/uDataModule.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("TAcctStore", text);
}

}  // namespace

QList<AccountRecord> TAcctStore::accounts(const QString& category, const QString& search,
                                          const QString& name) const {
    QString sql = QStringLiteral(
        "select accttype, acctname, acctuser, acctpwd, accturl, note, createdate from acctinfo "
        "where userid=?");
    QVariantList params{dm_.UserID};
    sql += CategoryCondition(category, params);
    // An exact name match, not a search; an empty `name` adds no condition.
    if (!name.isEmpty()) {
        sql += QStringLiteral(" and acctname=?");
        params << name;
    }
    sql += QStringLiteral(" order by recno, id");
    const auto query = dm_.NewQuery();
    query->setSql(sql, params);
    query->open();
    // The words are matched as the accounts page's search box matches them, so that the tool
    // finds what the program shows.
    const QStringList words = dal::TextFilter::splitWords(search);
    QList<AccountRecord> out;
    for (int row = 0; row < query->recordCount(); ++row) {
        const auto text = [&](int column) { return query->value(row, column).toString(); };
        // The values follow the select's column order: category, name, user, password, address,
        // note, creation time.
        AccountRecord a{text(0), text(1), text(2), text(3), text(4), text(5), text(6)};
        if (!words.isEmpty() &&
            !dal::TextFilter::matchesAll(words, {a.name, a.user, a.url, a.note}))
            continue;
        out.append(a);
    }
    return out;
}

void TAcctStore::add(const AccountRecord& a) const {
    if (dm_.UserID.isEmpty()) throw dal::DbError(tr("没有登录的用户"));
    dal::Transaction transaction(*dm_.conn);
    // The highest recno is read inside the same transaction as the insert. With no accounts the
    // null max reads as 0 and the new row gets 1.
    qlonglong recno = 0;
    {
        const auto last = dm_.NewQuery();
        last->setSql(QStringLiteral("select max(recno) as last from acctinfo where userid=?"),
                     {dm_.UserID});
        last->open();
        recno = last->value(QStringLiteral("last")).toLongLong();
    }
    dm_.conn->execute(
        QStringLiteral("insert into acctinfo(userid, accttype, acctname, acctuser, acctpwd, "
                       "accturl, note, recno) values(?, ?, ?, ?, ?, ?, ?, ?)"),
        {dm_.UserID, a.category, a.name, a.user, a.password, a.url, a.note, recno + 1});
    transaction.commit();
}

QString TAcctStore::defaultUserName() const {
    const auto users = dm_.NewQuery();
    users->setSql(QStringLiteral("select username, isremuser from userinfo order by recno, id"));
    users->open();
    // The first user in recno, id order with isremuser 1 wins. Without one the first user is
    // returned, and an empty table gives an empty string.
    for (int row = 0; row < users->recordCount(); ++row)
        if (users->value(row, 1).toInt() == 1) return users->value(row, 0).toString();
    return users->isEmpty() ? QString() : users->value(0, 0).toString();
}

int TAcctStore::rememberFlag(const QString& userName) const {
    const auto users = dm_.NewQuery();
    users->setSql(QStringLiteral("select isremuser from userinfo where username=? order by id"),
                  {userName});
    users->open();
    // Reads the lowest-id row with that name, and gives 0 when no user has that name.
    return users->isEmpty() ? 0 : users->value(QStringLiteral("isremuser")).toInt();
}
