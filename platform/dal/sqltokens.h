#pragma once

#include <QString>
#include <QVector>

namespace dal::detail {

// A lexical piece of an SQL text. Quoted literals, quoted identifiers and comments are single
// tokens, so that nothing inside them is ever taken for a keyword.
struct SqlToken {
    enum Kind { Space, Comment, String, QuotedIdent, Word, Number, Punct };
    Kind kind;
    int start;
    int length;
};

QVector<SqlToken> tokenizeSql(const QString& sql);

inline bool isSignificant(const SqlToken& t) {
    return t.kind != SqlToken::Space && t.kind != SqlToken::Comment;
}
bool isIdentifier(const SqlToken& t);  // a plain word or a quoted identifier

// The identifier with its quotes removed ("a""b" -> a"b, [x] -> x, `y` -> y).
QString unquoteIdentifier(const QString& text);
// The name always quoted for SQLite.
QString quoteIdentifier(const QString& name);

// The table named right after the first FROM outside parentheses; empty when there is none.
QString tableAfterFrom(const QString& sql);

}  // namespace dal::detail
