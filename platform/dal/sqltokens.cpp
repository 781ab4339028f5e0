/*
 * Splits SQL text into typed tokens that cover every character, then uses them to find names
 * without being misled by quotes, comments or subqueries. The tokenizer never fails: an
 * unterminated quote or block comment runs to the end of the text, and any other unmatched
 * character becomes a one-character Punct token. The identifier helpers convert between quoted and
 * bare names, and tableAfterFrom combines the tokenizer with a parenthesis count.
 */
#include "dal/sqltokens.h"

namespace dal::detail {

namespace {

// Any character at or above 0x80 starts a word, so non-ASCII names are read as plain words.
bool isWordStart(QChar c) {
    return c.isLetter() || c == u'_' || c.unicode() >= 0x80;
}
// A "$" may appear inside a word but cannot start one.
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}

// Index just past a quoted run that starts at i with `open` and ends with `close`; a doubled
// closing character inside stands for itself. An unterminated run goes to the end.
int skipQuoted(const QString& s, int i, QChar close, bool doubledEscapes) {
    // i points at the opening character, which the increment below steps over.
    const int n = s.size();
    ++i;
    while (i < n) {
        if (s[i] == close) {
            // With doubled escapes, 'it''s' is one run; brackets pass false, so [a]]b] ends at the
            // first "]".
            if (doubledEscapes && i + 1 < n && s[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return n;
}

}  // namespace

QVector<SqlToken> tokenizeSql(const QString& s) {
    QVector<SqlToken> out;
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        const int start = i;
        SqlToken::Kind kind;
        // Each branch leaves i just past its token, so start and i - start give the token's
        // extent.
        if (c.isSpace()) {
            while (i < n && s[i].isSpace()) ++i;
            kind = SqlToken::Space;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n') ++i;
            kind = SqlToken::Comment;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const int end = s.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            kind = SqlToken::Comment;
        } else if (c == u'\'') {
            i = skipQuoted(s, i, u'\'', true);
            kind = SqlToken::String;
        } else if (c == u'"') {
            i = skipQuoted(s, i, u'"', true);
            kind = SqlToken::QuotedIdent;
        } else if (c == u'`') {
            i = skipQuoted(s, i, u'`', true);
            kind = SqlToken::QuotedIdent;
        } else if (c == u'[') {
            i = skipQuoted(s, i, u']', false);
            kind = SqlToken::QuotedIdent;
        } else if (c.isDigit()) {
            while (i < n && (isWordChar(s[i]) || s[i] == u'.')) ++i;
            kind = SqlToken::Number;
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(s[i])) ++i;
            kind = SqlToken::Word;
        } else {
            ++i;
            kind = SqlToken::Punct;
        }
        out.push_back({kind, start, i - start});
    }
    return out;
}

bool isIdentifier(const SqlToken& t) {
    return t.kind == SqlToken::Word || t.kind == SqlToken::QuotedIdent;
}

QString unquoteIdentifier(const QString& text) {
    // Text shorter than two characters cannot carry both quotes, so it comes back as it is.
    if (text.size() < 2) return text;
    const QChar open = text.front();
    const QChar close = text.back();
    // Bracket contents are taken as they stand; no doubled "]" inside is undone.
    if (open == u'[' && close == u']') return text.mid(1, text.size() - 2);
    if ((open == u'"' || open == u'`') && close == open) {
        QString inner = text.mid(1, text.size() - 2);
        // A doubled quote character inside stands for one, so "a""b" gives a"b.
        inner.replace(QString(2, open), QString(open));
        return inner;
    }
    return text;
}

QString quoteIdentifier(const QString& name) {
    QString escaped = name;
    // a"b becomes "a""b", which unquoteIdentifier turns back into a"b.
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QString tableAfterFrom(const QString& sql) {
    const QVector<SqlToken> tokens = tokenizeSql(sql);
    // Parenthesis depth keeps a FROM inside a subquery or function call from counting: in "select
    // (select x from t) from [My Table]" only the second FROM is at depth 0, and the result is My
    // Table.
    int depth = 0;
    bool afterFrom = false;
    for (const SqlToken& t : tokens) {
        if (!isSignificant(t)) continue;
        const QString text = sql.mid(t.start, t.length);
        // Only the first significant token after FROM is looked at; a derived table such as "from
        // (select ...)" starts with "(" and gives an empty name.
        if (afterFrom) return isIdentifier(t) ? unquoteIdentifier(text) : QString();
        if (t.kind == SqlToken::Punct) {
            if (text == u"(") ++depth;
            if (text == u")") --depth;
        } else if (depth == 0 && t.kind == SqlToken::Word &&
                   text.compare(u"from", Qt::CaseInsensitive) == 0) {
            afterFrom = true;
        }
    }
    return {};
}

}  // namespace dal::detail
