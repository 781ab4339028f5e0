// Integer parsing of the settings file's window bounds over arbitrary text, compared with the
// same rules worked out through the standard library: no text may read as a number it does not
// spell, and no spelled number may be refused or wrap around.
#include "ini/inifile.h"
#include "support/check.h"
#include "support/integer_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QString text = fuzzText(data, size);
    const std::optional<int> parsed = ini::parseInteger(text);
    const std::optional<int> expected = expectedInteger(text);
    FUZZ_CHECK(parsed == expected,
               QStringLiteral("'%1' read as %2, expected %3")
                   .arg(text, parsed ? QString::number(*parsed) : QStringLiteral("nothing"),
                        expected ? QString::number(*expected) : QStringLiteral("nothing")));

    // Through a file: the value of "Wnd"/"Left", else the default.
    ini::IniFile file;
    file.writeString(QStringLiteral("Wnd"), QStringLiteral("Left"), text);
    const ini::IniFile reread = ini::IniFile::parse(file.serialize());
    const int fallback = 192;
    const int value = reread.readInteger(QStringLiteral("Wnd"), QStringLiteral("Left"), fallback);
    const QString storedText = reread.readString(QStringLiteral("Wnd"), QStringLiteral("Left"));
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        FUZZ_CHECK(storedText == text.trimmed(), storedText);
    FUZZ_CHECK(value == expectedInteger(storedText).value_or(fallback), text);
    return 0;
}
