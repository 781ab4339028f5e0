#pragma once

#include <QString>
#include <thread>
#include <vector>

#include "data/datafolder.h"
#include "data/guid.h"

// File locations, computed once by InitPaths at program load and read-only afterwards.
struct AppPaths {
    QString CfgDir;    // <documents>/softcfg/
    QString AppDir;    // folder of the running program, ending in "/"
    QString DataFile;  // <data folder>/data.db, the data folder chosen by ChooseDataFolder
    QString CfgFile;   // CfgDir + "cfg.ini"
};

// Fills the paths and creates the two folders (failures show up later, when writing).
void InitPaths();
// Makes a folder with any missing parents. The folder itself, when made here, is readable by
// its owner only (0700), whatever the umask: it holds the user's data. An existing folder keeps
// its mode. False when it could not be made.
bool MakePrivateFolder(const QString& path);
const AppPaths& Paths();

// The current user's folder of the given kind ("Personal" = documents), ending in "/";
// "/" when nothing is found.
QString GetShellFolder(const QString& valueName);
QString GetPersonalDir();

// Wake-up threads. The main window starts ten of them while it is created: each waits 20 ms
// and then posts an empty event to the application object, so that an idle event loop wakes.

// Body of one wake-up thread. Returns 0.
int WakeProc();

// Owns the wake-up threads it starts and joins them when destroyed (at most about 20 ms), so none
// of them can post to an application object that no longer exists.
class TWakeThreads {
public:
    static constexpr int Count = 10;

    TWakeThreads();
    ~TWakeThreads();
    TWakeThreads(const TWakeThreads&) = delete;
    TWakeThreads& operator=(const TWakeThreads&) = delete;

    int started() const { return static_cast<int>(threads_.size()); }

private:
    std::vector<std::thread> threads_;
};
