/*
 * Writes the logged-in user's accounts out as CSV in KeePassXC's layout. rows() reads the accounts
 * through TAcctStore and turns each category into a group under a root group. It also turns the
 * stored local creation time into UTC ISO text. WriteCsv encodes the table, and writePrivateFile
 * puts the bytes in an owner-only temporary file beside the target, then renames it over the
 * target. exportFile chains these steps and reports how many accounts were written.
 */
#include "data/acctexport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>

#include "dal/dberror.h"
#include "data/acctformat.h"
#include "data/acctstore.h"
#include "data/csvfile.h"
#include "data/uDataModule.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("TAcctExport", text);
}

const QString kRootGroup = QStringLiteral("Root");

// The column holds local time as text; KeePassXC writes UTC in ISO form.
QString localToIso(const QString& text) {
    // Text in the column's own form is tried first, and ISO text is accepted as well. Anything
    // else exports as empty Created and Last Modified cells.
    QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid()) when = QDateTime::fromString(text, Qt::ISODate);
    if (!when.isValid()) return QString();
    return when.toUTC().toString(Qt::ISODate);
}

}  // namespace

QList<QStringList> TAcctExport::rows(TDM& dm, const QString& category) {
    QList<QStringList> out{KeePassXcHeader()};
    for (const AccountRecord& a : TAcctStore(dm).accounts(category)) {
        const QString created = localToIso(a.created);
        // Ten cells, in KeePassXcHeader's order. Category "Mail" becomes group "Root/Mail", and no
        // category gives just "Root". TOTP stays empty, Icon is "0", and the creation time fills
        // both date columns.
        out.append({a.category.isEmpty() ? kRootGroup : kRootGroup + QLatin1Char('/') + a.category,
                    a.name, a.user, a.password, a.url, a.note, QString(), QStringLiteral("0"),
                    created, created});
    }
    return out;
}

bool TAcctExport::writePrivateFile(const QString& path, const QByteArray& data, QString* error) {
    const QFileInfo target(path);
    if (target.isDir()) {
        *error = tr("%1 是一个文件夹").arg(path);
        return false;
    }
    // QTemporaryFile makes its file readable by the owner only from the start.
    QTemporaryFile file(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    // The temporary name starts with a dot and sits in the target's own folder, so the later
    // rename does not cross file systems.
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    // On a short write, a failed flush or a failed permission change, auto-removal is still on, so
    // QTemporaryFile's destructor deletes the partial file and the target is untouched.
    if (file.write(data) != data.size() || !file.flush() ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = file.errorString();
        return false;
    }
    file.close();
    // rename(2) replaces an old file in one step.
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        *error = tr("无法写入 %1").arg(path);
        return false;
    }
    // After the rename the temporary name no longer exists. Turning off auto-removal keeps the
    // destructor from acting on it.
    file.setAutoRemove(false);
    return true;
}

int TAcctExport::exportFile(TDM& dm, const QString& category, const QString& path, QString* error) {
    const QList<QStringList> table = rows(dm, category);
    if (!writePrivateFile(path, WriteCsv(table), error)) return -1;
    // The header is the table's first row: three accounts make four rows and return 3.
    return static_cast<int>(table.size()) - 1;
}
