#pragma once

#include <QString>

#include "security/passwordgenerator.h"

// The password dialog's last choices, kept in cfg.ini section "PwdGen". The password itself is
// never written anywhere.
struct TPwdGenSettings {
    enum Mode { Characters = 0, Passphrase = 1 };

    Mode mode = Characters;
    security::CharacterOptions characters;
    security::PassphraseOptions passphrase;

    // Missing or malformed values keep their defaults; numbers are brought into range.
    static TPwdGenSettings load(const QString& iniPath);
    // Writes this section only; false when the file cannot be written.
    bool save(const QString& iniPath) const;

    static const QString Section;
};
