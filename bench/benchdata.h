#pragma once
// Data files for the benchmarks: a file of many accounts made once per run, and a fresh copy of
// it for every benchmark that writes, so that no benchmark sees what another one changed and
// the order in which they run decides nothing.

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>

#include "dal/connection.h"
#include "data/uDataModule.h"

namespace bench {

inline const QString kAdmin = QStringLiteral("管理员");
inline const QString kAdminPassword = QStringLiteral("357159");

// A data file with `accounts` accounts of the default user, spread evenly over the default
// categories, in list order (recno 1, 2, 3 ...), as the program makes and keeps it.
class AccountFile {
public:
    explicit AccountFile(int accounts) : accounts_(accounts) {
        TDM dm;
        dm.OpenDatabase(templatePath());
        if (!dm.Login(kAdmin, kAdminPassword, 1)) std::abort();
        categories_ = dm.GetCategoryList();
        const int perCategory = accounts / int(categories_.size());
        dal::Transaction tx(*dm.conn);
        for (int c = 0; c < categories_.size(); ++c) {
            const int count = c + 1 < categories_.size() ? perCategory : accounts - perCategory * c;
            dm.conn->execute(
                QStringLiteral("insert into acctinfo(userid, accttype, acctname, acctuser, "
                               "acctpwd, accturl, note, recno) "
                               "with recursive n(x) as (select 1 union all select x + 1 from n "
                               "where x < ?) select ?, ?, 'site ' || (x + ?), 'user' || (x + ?), "
                               "'pwd' || (x + ?), 'https://example.com/' || (x + ?), "
                               "'note ' || (x + ?), x + ? from n"),
                {count, dm.UserID, categories_.at(c), perCategory * c, perCategory * c,
                 perCategory * c, perCategory * c, perCategory * c, perCategory * c});
        }
        tx.commit();
        dm.CloseDatabase();
    }

    int accounts() const { return accounts_; }
    const QStringList& categories() const { return categories_; }
    QString templatePath() const { return dir_.filePath(QStringLiteral("template.db")); }

    // A fresh copy of the file, in a folder of its own.
    QString copy() {
        const QString folder = dir_.filePath(QStringLiteral("copy%1").arg(++copies_));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/data.db");
        if (!QFile::copy(templatePath(), path)) std::abort();
        return path;
    }

private:
    QTemporaryDir dir_;
    int accounts_;
    QStringList categories_;
    int copies_ = 0;
};

}  // namespace bench
