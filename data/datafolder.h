#pragma once

#include <QString>

// The folder that holds data.db, ending in "/". A copy of the program that can keep its data
// beside itself does so (programDir + "data/"), which keeps a copy on a stick portable:
//   - data/data.db already beside the program: always there, so no one's data goes astray;
//   - an installed copy (its menu entry lies in ../share/applications) or a program folder
//     this user cannot write: the user's own data folder, <userDataHome>/quillbox/data/;
//   - otherwise beside the program.
// Only looks; creates nothing.
QString ChooseDataFolder(const QString& programDir, const QString& userDataHome);

// The menu entry an installed copy has beside its program folder, relative to that folder.
QString InstalledMenuEntry();

// The data file the program at programDir uses, for tools that do not keep the program's paths:
// ChooseDataFolder with the user's XDG data folder, + "data.db".
QString DefaultDataFile(const QString& programDir);
