// Version comparison over arbitrary texts: it must be a strict ordering, whatever the parts
// hold (signs, letters, blanks, numbers too large for an int, empty parts), or an upgrade check
// could answer both "lower" and "higher" for the same pair of versions.
#include <QStringList>

#include "data/sqlscript.h"
#include "support/check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    // Three versions, one per line.
    QStringList versions = fuzzText(data, size).split(QLatin1Char('\n'));
    while (versions.size() < 3) versions.append(QString());
    const QString& a = versions.at(0);
    const QString& b = versions.at(1);
    const QString& c = versions.at(2);
    const QString pair = a + QStringLiteral(" / ") + b + QStringLiteral(" / ") + c;

    FUZZ_CHECK(!VersionIsLower(a, a), a);
    const bool ab = VersionIsLower(a, b);
    const bool ba = VersionIsLower(b, a);
    const bool bc = VersionIsLower(b, c);
    const bool ac = VersionIsLower(a, c);
    const bool ca = VersionIsLower(c, a);
    FUZZ_CHECK(!(ab && ba), pair);
    FUZZ_CHECK(!(ab && bc) || ac, pair);
    // Versions that compare equal (1.0 and 1) stand in for each other.
    if (!ab && !ba) {
        FUZZ_CHECK(ac == bc, pair);
        FUZZ_CHECK(ca == VersionIsLower(c, b), pair);
    }
    // Trailing zero parts change nothing.
    const QString padded = a + QStringLiteral(".0");
    FUZZ_CHECK(!VersionIsLower(padded, a) && !VersionIsLower(a, padded), pair);
    return 0;
}
