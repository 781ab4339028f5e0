#pragma once

#include <QString>

// The clipboard's part of cfg.ini, in a section of its own: "[Clipboard] ClearSeconds=n", the
// seconds after which a copied password is taken off the clipboard (0 = never).
class ClipboardSettings {
public:
    static const QString Section;
    static const QString ClearSecondsKey;
    // A value that is missing, malformed or negative reads as the default.
    static int readClearSeconds(const QString& iniPath, int defaultSeconds);
    // Writes the entry when the file has none yet, so that users find it; never throws.
    static void writeDefault(const QString& iniPath, int defaultSeconds) noexcept;
};
