#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TDM;

// Export of the logged-in user's accounts to CSV in KeePassXC's column layout, which KeePassXC
// and other keepers import. No windows: the accounts page and the command-line tool both use it.
class TAcctExport {
public:
    // The header and one row per account of `category` ("全部" or empty: every category), in
    // list order. The category becomes the group below a root group, as KeePassXC writes it.
    // Throws dal::DbError.
    static QList<QStringList> rows(TDM& dm, const QString& category);

    // Writes `data` to `path` so that only its owner can read it: the file is made 0600 under a
    // temporary name beside it and renamed into place, so a failure leaves any old file as it was.
    static bool writePrivateFile(const QString& path, const QByteArray& data, QString* error);

    // Both steps; the number of accounts written, or -1 with `error` set.
    static int exportFile(TDM& dm, const QString& category, const QString& path, QString* error);
};
