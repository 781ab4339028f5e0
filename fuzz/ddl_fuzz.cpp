// The statement rewrites of the database helper over arbitrary text, in both dialects and for DDL
// and other statements. Beyond not crashing: the Access dialect changes nothing but the "\r"
// escape, no "\r" escape is left behind, a server statement keeps no " memo", and the rewrites
// never make a statement longer than its replacements allow.
#include "data/sqlscript.h"
#include "support/check.h"

namespace {

const QString kEscape = QStringLiteral("\\r");
const QString kMemo = QStringLiteral(" memo");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the dialect and the statement kind; the rest is the statement.
    const bool isAccess = data[0] & 1;
    const bool isDDL = data[0] & 2;
    const QString sql = fuzzText(data + 1, size - 1);

    const QString converted = ConvertDDL(sql);
    FUZZ_CHECK(!converted.contains(kMemo), converted);
    // The key stretch is at least as long as its replacement.
    FUZZ_CHECK(converted.size() <= sql.size(), converted);

    const QString prepared = PrepareStatement(sql, isAccess, isDDL);
    FUZZ_CHECK(!prepared.contains(kEscape), prepared);
    if (isAccess) {
        FUZZ_CHECK(prepared.size() == sql.size() - sql.count(kEscape), prepared);
        QString back = prepared;
        FUZZ_CHECK(back.replace(QLatin1Char('\r'), QString()) ==
                       QString(sql).replace(kEscape, QString()).remove(QLatin1Char('\r')),
                   prepared);
    } else {
        FUZZ_CHECK(!prepared.contains(kMemo), prepared);
        // " delete " is one character longer than "delete *"; everything else keeps or shrinks.
        FUZZ_CHECK(prepared.size() <= sql.size() + sql.count(QStringLiteral("delete *")), prepared);
    }
    return 0;
}
