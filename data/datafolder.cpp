/*
 * Picks the folder for data.db only by looking at the disk: an existing data.db beside the program
 * wins, an installed copy's menu entry sends data to the user's folder, and otherwise whether the
 * program folder (or its data folder) can be written decides.
 */
#include "data/datafolder.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString withTrailingSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

bool isWritableFolder(const QString& folder) {
    // Write lets files be made in the folder and search (X) lets them be reached, so both are
    // required.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

}  // namespace

QString InstalledMenuEntry() {
    return QStringLiteral("../share/applications/" QUILLBOX_APP_ID ".desktop");
}

QString ChooseDataFolder(const QString& programDir, const QString& userDataHome) {
    const QString beside = withTrailingSlash(programDir) + QStringLiteral("data/");
    const QString own = withTrailingSlash(userDataHome) + QStringLiteral("quillbox/data/");
    if (QFileInfo::exists(beside + QStringLiteral("data.db"))) return beside;
    if (QFileInfo::exists(withTrailingSlash(programDir) + InstalledMenuEntry())) return own;
    // The data folder itself decides when it is there; otherwise whether it can be made.
    const bool writable =
        QFileInfo(beside).isDir() ? isWritableFolder(beside) : isWritableFolder(programDir);
    return writable ? beside : own;
}

QString DefaultDataFile(const QString& programDir) {
    return ChooseDataFolder(programDir,
                            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) +
           QStringLiteral("data.db");
}
