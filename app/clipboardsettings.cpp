/*
 * Reads and seeds the clipboard-clearing delay in cfg.ini through ini::IniFile. readClearSeconds
 * loads the file and falls back to the default for negative values, and writeDefault adds the
 * entry only when it is absent, creating the file's folder before saving.
 */
#include "app/clipboardsettings.h"

#include <QDir>
#include <QFileInfo>

#include "ini/inifile.h"

const QString ClipboardSettings::Section = QStringLiteral("Clipboard");
const QString ClipboardSettings::ClearSecondsKey = QStringLiteral("ClearSeconds");

int ClipboardSettings::readClearSeconds(const QString& iniPath, int defaultSeconds) {
    const ini::IniFile file = ini::IniFile::load(iniPath);
    const int seconds = file.readInteger(Section, ClearSecondsKey, defaultSeconds);
    return seconds < 0 ? defaultSeconds : seconds;
}

void ClipboardSettings::writeDefault(const QString& iniPath, int defaultSeconds) noexcept {
    // Any exception from loading, writing or saving is swallowed, so the noexcept promise holds.
    try {
        ini::IniFile file = ini::IniFile::load(iniPath);
        // An existing value is left untouched, even one that reads as the default.
        if (file.hasKey(Section, ClearSecondsKey)) return;
        file.writeInteger(Section, ClearSecondsKey, defaultSeconds);
        // The window settings were just written to the same file and reported if that failed.
        if (QDir().mkpath(QFileInfo(iniPath).absolutePath())) file.save(iniPath);
    } catch (...) {
    }
}
