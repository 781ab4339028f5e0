#pragma once

#include <QString>

namespace dal {

// Rewrites what SQLite reads differently from Jet, outside quoted literals and identifiers:
// "<name> COUNTER ... PRIMARY KEY" -> "<name> INTEGER PRIMARY KEY AUTOINCREMENT",
// the type "memo" -> "TEXT", "DEFAULT now()" -> the engine's local date and time.
// Everything else, and every quoted literal, is left as it is.
QString translateJet(const QString& sql);

}  // namespace dal
