// Jet dialect translation over arbitrary statement text. Besides not crashing it must keep every
// single-quoted literal exactly as it was, in order; the only literals it may add are the
// 'now' and 'localtime' of the date default. A text without any of the translated words comes
// back unchanged, and translating twice gives what translating once gave.
#include <QStringList>

#include "dal/jetdialect.h"
#include "support/check.h"

namespace {

// The single-quoted literals of a statement, quotes included, read with the engine's rules:
// comments and quoted identifiers may hold quotes that start nothing; a doubled quote stays
// inside its literal; an unterminated literal runs to the end.
QStringList literals(const QString& sql) {
    QStringList found;
    const int n = sql.size();
    auto skipPast = [&](int from, QChar close, bool doubled) {
        int i = from + 1;
        while (i < n) {
            if (sql[i] == close) {
                if (doubled && i + 1 < n && sql[i + 1] == close) {
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        return n;
    };
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == u'-' && next == u'-') {
            const int end = sql.indexOf(u'\n', i);
            i = end < 0 ? n : end;
        } else if (c == u'/' && next == u'*') {
            const int end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'') {
            const int end = skipPast(i, u'\'', true);
            found.append(sql.mid(i, end - i));
            i = end;
        } else if (c == u'"' || c == u'`') {
            i = skipPast(i, c, true);
        } else if (c == u'[') {
            i = skipPast(i, u']', false);
        } else {
            ++i;
        }
    }
    return found;
}

bool hasTranslatedWord(const QString& sql) {
    for (const char* word : {"memo", "counter", "now"})
        if (sql.contains(QLatin1String(word), Qt::CaseInsensitive)) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QString sql = fuzzText(data, size);
    const QString out = dal::translateJet(sql);

    const QStringList before = literals(sql);
    const QStringList after = literals(out);
    qsizetype matched = 0;
    for (const QString& literal : after) {
        if (matched < before.size() && literal == before.at(matched)) {
            ++matched;
            continue;
        }
        FUZZ_CHECK(literal == u"'now'" || literal == u"'localtime'",
                   QStringLiteral("added literal %1 in: %2").arg(literal, out));
    }
    FUZZ_CHECK(matched == before.size(),
               QStringLiteral("literal %1 lost in: %2").arg(before.value(matched), out));

    if (!hasTranslatedWord(sql)) FUZZ_CHECK(out == sql, out);
    FUZZ_CHECK(dal::translateJet(out) == out, out);
    return 0;
}
