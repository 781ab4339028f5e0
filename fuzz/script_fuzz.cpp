// Script splitting over arbitrary text: every statement ends with the line that holds its ";",
// no line break survives inside a statement, "//" lines never contribute, and the blank trimming
// used for the comment test removes exactly the blanks at both ends.
#include <QStringList>

#include "data/sqlscript.h"
#include "support/check.h"

namespace {

bool isBlank(QChar c) {
    return c.unicode() <= 0x20;
}

void checkTrim(const QString& text) {
    const QString trimmed = TrimBlanks(text);
    FUZZ_CHECK(trimmed.isEmpty() || (!isBlank(trimmed.front()) && !isBlank(trimmed.back())),
               trimmed);
    const int at = text.indexOf(trimmed);
    FUZZ_CHECK(at >= 0, trimmed);
    for (int i = 0; i < text.size(); ++i) {
        if (trimmed.isEmpty() || i < at || i >= at + trimmed.size())
            FUZZ_CHECK(isBlank(text.at(i)), text);
    }
}

// The same rules, worked out on lines cut another way: all three line-break forms made LF first.
QStringList expectedStatements(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList statements;
    QString buffer;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (TrimBlanks(line).startsWith(QLatin1String("//"))) continue;
        buffer += line;
        if (line.contains(QLatin1Char(';'))) {
            statements.append(buffer);
            buffer.clear();
        }
    }
    return statements;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QString text = fuzzText(data, size);
    const QStringList statements = SplitScript(text);
    for (const QString& statement : statements) {
        FUZZ_CHECK(statement.contains(QLatin1Char(';')), statement);
        FUZZ_CHECK(!statement.contains(QLatin1Char('\r')) && !statement.contains(QLatin1Char('\n')),
                   statement);
    }
    FUZZ_CHECK(statements == expectedStatements(text), statements.join(QStringLiteral(" | ")));
    checkTrim(text);
    for (const QString& statement : statements) checkTrim(statement);
    return 0;
}
