// The settings file reader over arbitrary bytes. A file must read back the same after being
// written out (what the program saves at close is what it restores at the next start), also after
// the program has written its own entries into it, and saving twice gives the same bytes.
// Every integer read from it follows the integer rules.
#include <QStringList>
#include <map>
#include <utility>
#include <vector>

#include "ini/inifile.h"
#include "support/check.h"
#include "support/integer_oracle.h"

namespace {

using Contents = std::map<QString, std::vector<std::pair<QString, QString>>>;

Contents contentsOf(const ini::IniFile& file) {
    Contents contents;
    for (const QString& section : file.sections()) {
        // A "[]" line makes an empty nameless section, which holds nothing to write back.
        if (section.isEmpty() && file.keys(section).isEmpty()) continue;
        auto& entries = contents[section];
        for (const QString& key : file.keys(section))
            entries.emplace_back(key, file.readString(section, key));
    }
    return contents;
}

QString describe(const Contents& contents) {
    QString text;
    for (const auto& [section, entries] : contents) {
        text += QLatin1Char('[') + section + QStringLiteral("] ");
        for (const auto& [key, value] : entries) text += key + QLatin1Char('=') + value + u' ';
    }
    return text;
}

void checkRoundTrip(const ini::IniFile& file) {
    const QByteArray saved = file.serialize();
    const ini::IniFile reread = ini::IniFile::parse(saved);
    const Contents original = contentsOf(file);
    const Contents back = contentsOf(reread);
    FUZZ_CHECK(original == back,
               describe(original) + QStringLiteral("\n  read back as\n  ") + describe(back));
    FUZZ_CHECK(reread.serialize() == saved, QString::fromUtf8(saved));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ini::IniFile file = ini::IniFile::parse(bytes);

    for (const QString& section : file.sections()) {
        for (const QString& key : file.keys(section)) {
            FUZZ_CHECK(file.hasKey(section, key), key);
            const int value = file.readInteger(section, key, -7);
            FUZZ_CHECK(value == expectedInteger(file.readString(section, key)).value_or(-7), key);
        }
    }
    checkRoundTrip(file);

    // The program's own writes: the input's lines taken as section, key and value, as if a
    // window or grid column had any name or value.
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (int i = 0; i + 2 < lines.size() && i < 12; i += 3)
        file.writeString(lines.at(i), lines.at(i + 1), lines.at(i + 2));
    if (!lines.isEmpty()) file.eraseSection(lines.last());
    file.writeInteger(QStringLiteral("Wnd"), QStringLiteral("Width"), int(size) - 1000);
    checkRoundTrip(file);
    FUZZ_CHECK(
        file.readInteger(QStringLiteral("Wnd"), QStringLiteral("Width"), 0) == int(size) - 1000,
        QStringLiteral("Width"));
    return 0;
}
