/*
 * Connection-free SQL text handling: a script is split into statements line by line, dotted
 * versions are compared numerically, and Access statements are rewritten for a server by plain
 * substring replacement.
 */
#include "data/sqlscript.h"

#include <algorithm>

namespace {

// Every code unit up to U+0020 counts as blank: the space and all C0 controls, but no other
// Unicode spaces.
bool isBlank(QChar c) {
    return c.unicode() <= 0x20;
}

// A part past the end, or one that is not a base-10 integer, reads as 0, so "1" equals "1.0" and
// "1.x" equals "1.0".
int versionPart(const QStringList& parts, int i) {
    if (i >= parts.size()) return 0;
    bool ok = false;
    const int n = parts.at(i).toInt(&ok, 10);
    return ok ? n : 0;
}

}  // namespace

QString TrimBlanks(const QString& text) {
    int begin = 0;
    int end = text.size();
    while (begin < end && isBlank(text.at(begin))) ++begin;
    while (end > begin && isBlank(text.at(end - 1))) --end;
    return text.mid(begin, end - begin);
}

QStringList SplitScript(const QString& text) {
    QStringList statements;
    QString buffer;
    auto takeLine = [&](const QString& line) {
        // A comment line is skipped whole, so a ";" inside it ends nothing.
        if (TrimBlanks(line).startsWith(QLatin1String("//"))) return;
        buffer += line;
        // Any ";" ends the statement, even one mid-line or inside a quoted value; the rest of that
        // line stays in the statement.
        if (line.contains(QLatin1Char(';'))) {
            statements.append(buffer);
            buffer.clear();
        }
    };
    int start = 0;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        takeLine(text.mid(start, i - start));
        // CR LF is one break; skipping the LF keeps it from ending a second, empty line.
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    if (start < n) takeLine(text.mid(start));
    // Whatever is left in the buffer has no closing ";" and is not a statement.
    return statements;
}

bool VersionIsLower(const QString& stored, const QString& wanted) {
    if (stored == wanted) return false;
    const QStringList a = stored.split(QLatin1Char('.'));
    const QStringList b = wanted.split(QLatin1Char('.'));
    const int parts = std::max(a.size(), b.size());
    for (int i = 0; i < parts; ++i) {
        const int x = versionPart(a, i);
        const int y = versionPart(b, i);
        // The first differing part decides: 1.9 against 1.10 compares 9 with 10 and returns true.
        if (x < y) return true;
        if (x > y) return false;
    }
    return false;
}

QString ConvertDDL(const QString& sql) {
    static const QString keyStart = QStringLiteral("ID COUNTER");
    static const QString keyEnd = QStringLiteral("PRIMARY KEY,");
    QString result = sql;
    const int from = result.indexOf(keyStart, 0, Qt::CaseSensitive);
    const int to = result.indexOf(keyEnd, 0, Qt::CaseSensitive);
    if (from >= 0 && to >= 0) {
        // Taken as written even when "PRIMARY KEY," comes first: then the stretch is empty or
        // runs backwards, and nothing is replaced.
        const int length = to + keyEnd.size() - from;
        if (length > 0) {
            const QString stretch = result.mid(from, length);
            // Every occurrence of the exact stretch is replaced, not only the one found at from.
            result.replace(stretch, QStringLiteral("ID int identity(1,1), "), Qt::CaseSensitive);
        }
    }
    // Case-sensitive and anywhere in the text, so " Memo" is left alone.
    result.replace(QStringLiteral(" memo"), QStringLiteral(" text"), Qt::CaseSensitive);
    return result;
}

QString PrepareStatement(const QString& sql, bool isAccess, bool isDDL) {
    QString text = sql;
    if (!isAccess) {
        if (isDDL) {
            text = ConvertDDL(text);
        } else {
            text.replace(QStringLiteral("delete *"), QStringLiteral(" delete "), Qt::CaseSensitive);
            text.replace(QStringLiteral(" memo"), QStringLiteral(" text"), Qt::CaseSensitive);
        }
    }
    text.replace(QStringLiteral("\\r"), QStringLiteral("\r"), Qt::CaseSensitive);
    return text;
}
