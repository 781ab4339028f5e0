#pragma once

#include <QList>
#include <QString>

class TDM;

// One stored account as text.
struct AccountRecord {
    QString category, name, user, password, url, note, created;
};

// Reading and adding the logged-in user's accounts outside the accounts grid, for callers that
// have no grid (the command-line tool): nothing here goes through the data module's queries, so
// nothing is saved or renumbered as a side effect of a read. Errors throw dal::DbError.
class TAcctStore {
public:
    explicit TAcctStore(TDM& dm) : dm_(dm) {}

    // Accounts in list order: of `category` (empty or "全部": all), whose 名称, 用户, 网址 or
    // 备注 hold every word of `search`, ignoring case (when given), or whose 名称 is exactly
    // `name` (when given). The password is never searched.
    QList<AccountRecord> accounts(const QString& category, const QString& search = QString(),
                                  const QString& name = QString()) const;

    // Adds one account at the end of the user's list, in one transaction.
    void add(const AccountRecord& account) const;

    // The user offered at login: the first remembered one, else the first of the list; empty
    // when there are no users.
    QString defaultUserName() const;
    // The stored remember choice of a user (0 when unknown), so a login can keep it as it is.
    int rememberFlag(const QString& userName) const;

private:
    TDM& dm_;
};
