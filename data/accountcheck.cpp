// The data module's list of accounts for the password check (see TDM::AccountsForCheck).

#include <QSet>

#include "data/uDataModule.h"

namespace {
const QString kId = QStringLiteral("id");
const QString kType = QStringLiteral("accttype");
const QString kName = QStringLiteral("acctname");
const QString kUser = QStringLiteral("acctuser");
const QString kPwd = QStringLiteral("acctpwd");
}  // namespace

// Gathers accounts from two places. The first is the rows the account list holds, read only while
// the list is open and kept in held order. The second is the user's stored rows that no held row
// or cached deletion already speaks for. Rows with no user name are left out of both.
QVector<security::HealthEntry> TDM::AccountsForCheck() {
    QVector<security::HealthEntry> entries;
    QSet<qint64> inList;  // stored rows the shown list speaks for

    dal::Query* list = qracctinfo;
    if (list->isOpen()) {
        const int id = list->fieldIndex(kId), type = list->fieldIndex(kType),
                  name = list->fieldIndex(kName), user = list->fieldIndex(kUser),
                  pwd = list->fieldIndex(kPwd);
        const QVector<int> shownAt = list->visibleRowsOfHeld();
        for (int row = 0; row < list->heldRowCount(); ++row) {
            // The key is recorded before the empty-user skip, so a held row whose user was cleared
            // still keeps its stored copy out of the result. A held row without an id gets id 0.
            const QVariant key = list->heldValue(row, id);
            if (!key.isNull()) inList.insert(key.toLongLong());
            security::HealthEntry e;
            e.user = list->heldValue(row, user).toString();
            if (e.user.isEmpty()) continue;
            e.id = key.isNull() ? 0 : key.toLongLong();
            // `shownAt` is indexed by held row and gives where that row appears in the list as
            // shown.
            e.listRow = shownAt.at(row);
            e.category = list->heldValue(row, type).toString();
            e.name = list->heldValue(row, name).toString();
            e.password = list->heldValue(row, pwd).toString();
            entries.append(e);
        }
        // Ids the list reports as cached deletions also count as spoken for, so the stored copies
        // of those rows are not checked.
        for (const QVariant& key : list->cachedDeletions(id))
            if (!key.isNull()) inList.insert(key.toLongLong());
    }

    // Stored rows are read in the same recno, id order the list uses, and each row already covered
    // by the list is skipped.
    const auto query = NewQuery();
    query->setSql(QStringLiteral("select id, accttype, acctname, acctuser, acctpwd from acctinfo "
                                 "where userid=? order by recno, id"),
                  {UserID});
    query->open();
    QVector<security::HealthEntry> stored;
    stored.reserve(query->recordCount());
    for (int row = 0; row < query->recordCount(); ++row) {
        const qint64 key = query->value(row, 0).toLongLong();
        if (inList.contains(key)) continue;
        security::HealthEntry e;
        e.id = key;
        e.category = query->value(row, 1).toString();
        e.name = query->value(row, 2).toString();
        e.user = query->value(row, 3).toString();
        e.password = query->value(row, 4).toString();
        // The same empty-user rule as for held rows, applied after the values are read.
        if (e.user.isEmpty()) continue;
        stored.append(e);
    }
    query->close();
    // The shown list first, in its order, then the rest as stored.
    entries += stored;
    return entries;
}
