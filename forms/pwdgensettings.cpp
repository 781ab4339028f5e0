/*
 * Loads and saves the password generator's choices in one INI section. load starts from the
 * struct's defaults and returns them unchanged when the path is empty or the section is absent.
 * Otherwise it reads each key, clamping numbers to the generator's limits. save writes every key
 * of the section into the loaded file and then saves it.
 */
#include "forms/pwdgensettings.h"

#include <QByteArray>

#include "ini/inifile.h"

const QString TPwdGenSettings::Section = QStringLiteral("PwdGen");

namespace {
using security::PasswordGenerator;

const QString kMode = QStringLiteral("Mode");
const QString kLength = QStringLiteral("Length");
const QString kUpper = QStringLiteral("Upper");
const QString kLower = QStringLiteral("Lower");
const QString kDigits = QStringLiteral("Digits");
const QString kSymbols = QStringLiteral("Symbols");
const QString kNoLookAlikes = QStringLiteral("NoLookAlikes");
const QString kWords = QStringLiteral("Words");
const QString kSeparator = QStringLiteral("Separator");
const QString kCapitalize = QStringLiteral("Capitalize");

// Holds a reference to one key name. The table pairs each key with its class bit, so load and save
// walk the same four entries.
struct ClassKey {
    const QString& key;
    security::CharClass cls;
};
const ClassKey kClassKeys[] = {{kUpper, security::UpperCase},
                               {kLower, security::LowerCase},
                               {kDigits, security::Digits},
                               {kSymbols, security::Symbols}};
}  // namespace

TPwdGenSettings TPwdGenSettings::load(const QString& iniPath) {
    TPwdGenSettings s;
    if (iniPath.isEmpty()) return s;
    const ini::IniFile file = ini::IniFile::load(iniPath);
    if (!file.hasSection(Section)) return s;
    // Only a stored 1 selects Passphrase; any other value, including a missing key, gives
    // Characters.
    s.mode = file.readInteger(Section, kMode, 0) == 1 ? Passphrase : Characters;
    // A missing key keeps the default. For example, a stored value below MinLength becomes
    // MinLength.
    s.characters.length = qBound(PasswordGenerator::MinLength,
                                 file.readInteger(Section, kLength, s.characters.length),
                                 PasswordGenerator::MaxLength);
    unsigned classes = 0;
    // Each class defaults to 1, so a missing key switches its bit on; only an explicit 0 leaves it
    // off.
    for (const ClassKey& k : kClassKeys)
        if (file.readInteger(Section, k.key, 1) != 0) classes |= k.cls;
    // A file with every class switched off would give nothing; start from all of them again.
    s.characters.classes = classes ? classes : unsigned(security::AllClasses);
    s.characters.excludeLookAlikes = file.readInteger(Section, kNoLookAlikes, 1) != 0;
    s.passphrase.words =
        qBound(PasswordGenerator::MinWords, file.readInteger(Section, kWords, s.passphrase.words),
               PasswordGenerator::MaxWords);
    // The separator is replaced only when the key exists, so a stored empty value yields an empty
    // separator. For example, "%20" decodes to a single space, which is then cut to
    // MaxSeparatorLength characters.
    if (file.hasKey(Section, kSeparator))
        s.passphrase.separator =
            QString::fromUtf8(
                QByteArray::fromPercentEncoding(file.readString(Section, kSeparator).toUtf8()))
                .left(PasswordGenerator::MaxSeparatorLength);
    s.passphrase.capitalize = file.readInteger(Section, kCapitalize, 0) != 0;
    return s;
}

bool TPwdGenSettings::save(const QString& iniPath) const {
    if (iniPath.isEmpty()) return false;
    ini::IniFile file = ini::IniFile::load(iniPath);
    // The mode is written as its enum number, 0 or 1, which is what load reads back.
    file.writeInteger(Section, kMode, int(mode));
    file.writeInteger(Section, kLength, characters.length);
    for (const ClassKey& k : kClassKeys)
        file.writeInteger(Section, k.key, (characters.classes & k.cls) ? 1 : 0);
    file.writeInteger(Section, kNoLookAlikes, characters.excludeLookAlikes ? 1 : 0);
    file.writeInteger(Section, kWords, passphrase.words);
    // Percent-encoded: the file trims values, and a space is a common separator.
    file.writeString(Section, kSeparator,
                     QString::fromLatin1(passphrase.separator.toUtf8().toPercentEncoding()));
    file.writeInteger(Section, kCapitalize, passphrase.capitalize ? 1 : 0);
    // The result is whatever file.save reports.
    return file.save(iniPath);
}
