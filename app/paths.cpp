#include "app/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <chrono>
#include <system_error>

namespace {

AppPaths& pathStore() {
    static AppPaths paths;
    return paths;
}

QString withTrailingSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

// The folder of the running program. Read from /proc/self/exe rather than from
// QCoreApplication, because the paths are computed when the program loads, before the
// application object exists; the link also names the real file behind any symbolic link.
QString programFolder() {
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (!exe.isEmpty()) return QFileInfo(exe).absolutePath();
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

}  // namespace

QString GetShellFolder(const QString& valueName) {
    // The shell-folder names the program may ask for, mapped to the user's XDG folders.
    static const struct {
        const char* name;
        QStandardPaths::StandardLocation location;
    } kFolders[] = {
        {"Personal", QStandardPaths::DocumentsLocation},
        {"Desktop", QStandardPaths::DesktopLocation},
        {"My Music", QStandardPaths::MusicLocation},
        {"My Pictures", QStandardPaths::PicturesLocation},
        {"My Video", QStandardPaths::MoviesLocation},
        {"AppData", QStandardPaths::GenericDataLocation},
        {"Local AppData", QStandardPaths::GenericDataLocation},
        {"Cache", QStandardPaths::GenericCacheLocation},
    };
    QString folder;
    for (const auto& entry : kFolders) {
        if (valueName.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
            folder = QStandardPaths::writableLocation(entry.location);
            break;
        }
    }
    return withTrailingSlash(folder);
}

QString GetPersonalDir() {
    return GetShellFolder(QStringLiteral("Personal"));
}

bool MakePrivateFolder(const QString& path) {
    if (QFileInfo(path).isDir()) return true;
    if (!QDir().mkpath(path)) return false;
    return QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void InitPaths() {
    AppPaths& paths = pathStore();
    paths.CfgDir = GetPersonalDir() + QStringLiteral("softcfg/");
    MakePrivateFolder(paths.CfgDir);  // a failure shows when the settings are written
    paths.AppDir = withTrailingSlash(programFolder());
    const QString dataDir = ChooseDataFolder(
        paths.AppDir, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    // The user's own copy of the passwords: nobody else needs to look into it.
    MakePrivateFolder(dataDir);
    paths.DataFile = dataDir + QStringLiteral("data.db");  // a failed mkpath shows when it is made
    paths.CfgFile = paths.CfgDir + QStringLiteral("cfg.ini");
}

const AppPaths& Paths() {
    return pathStore();
}

int WakeProc() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (QCoreApplication* app = QCoreApplication::instance())
        QCoreApplication::postEvent(app, new QEvent(QEvent::None));
    return 0;
}

TWakeThreads::TWakeThreads() {
    threads_.reserve(Count);
    for (int i = 0; i < Count; ++i) {
        try {
            threads_.emplace_back([] { WakeProc(); });
        } catch (const std::system_error&) {
            // Only a nudge for the event loop: a thread that cannot start is not missed.
        }
    }
}

TWakeThreads::~TWakeThreads() {
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
}
