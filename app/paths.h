#pragma once

#include <QString>

// File locations, computed once by InitPaths at program load and read-only afterwards.
struct AppPaths {
    QString CfgDir;    // <documents>/softcfg/
    QString AppDir;    // folder of the running program, ending in "/"
    QString DataFile;  // AppDir + "data/data.db"
    QString CfgFile;   // CfgDir + "cfg.ini"
};

// Fills the paths and creates the two folders (failures show up later, when writing).
void InitPaths();
const AppPaths& Paths();

// The current user's folder of the given kind ("Personal" = documents), ending in "/";
// "/" when nothing is found.
QString GetShellFolder(const QString& valueName);
QString GetPersonalDir();

// A new identifier: a GUID as 32 upper-case hexadecimal characters, no braces or hyphens.
QString NewGuidStr();
