/*
 * Translates Jet SQL into SQLite SQL one token at a time. The input is tokenized, its significant
 * tokens are grouped into statements at each ";", and each statement's rewrites go into per-token
 * slots. out_ holds the text that replaces each token and suffix_ the text added after it. Tokens
 * are never inserted or removed, so blanks, comments and quoted literals come back unchanged when
 * run() joins the slots.
 */
#include "dal/jetdialect.h"

#include "dal/sqltokens.h"

namespace dal {

using detail::SqlToken;

namespace {

class JetTranslator {
public:
    // Every slot starts as its token's own text, so a token that no rewrite touches reproduces the
    // input exactly.
    explicit JetTranslator(const QString& sql) : sql_(sql), tokens_(detail::tokenizeSql(sql)) {
        out_.reserve(tokens_.size());
        for (const SqlToken& t : tokens_) out_.push_back(text(t));
        suffix_.resize(tokens_.size());
    }

    QString run() {
        // Work statement by statement on the significant tokens only.
        QVector<int> statement;
        for (int i = 0; i < tokens_.size(); ++i) {
            if (!detail::isSignificant(tokens_[i])) continue;
            if (isPunct(i, u";")) {
                translateStatement(statement);
                statement.clear();
            } else {
                statement.push_back(i);
            }
        }
        // The last statement needs no closing ";". An empty one is harmless, since neither rewrite
        // matches fewer than two tokens.
        translateStatement(statement);

        QString result;
        result.reserve(sql_.size() + 64);
        for (int i = 0; i < tokens_.size(); ++i) result += out_[i] + suffix_[i];
        return result;
    }

private:
    QString text(const SqlToken& t) const { return sql_.mid(t.start, t.length); }
    bool isWord(int i, QStringView word) const {
        return tokens_[i].kind == SqlToken::Word &&
               QStringView(sql_)
                       .mid(tokens_[i].start, tokens_[i].length)
                       .compare(word, Qt::CaseInsensitive) == 0;
    }
    bool isPunct(int i, QStringView p) const {
        return tokens_[i].kind == SqlToken::Punct &&
               QStringView(sql_).mid(tokens_[i].start, tokens_[i].length) == p;
    }

    // CREATE [TEMP|TEMPORARY] TABLE or ALTER TABLE: the statements that declare column types.
    bool declaresColumns(const QVector<int>& s) const {
        if (s.size() < 2) return false;
        if (isWord(s[0], u"alter")) return isWord(s[1], u"table");
        if (!isWord(s[0], u"create")) return false;
        if (isWord(s[1], u"table")) return true;
        return s.size() > 2 && (isWord(s[1], u"temp") || isWord(s[1], u"temporary")) &&
               isWord(s[2], u"table");
    }

    void translateStatement(const QVector<int>& s) {
        if (declaresColumns(s)) translateColumnTypes(s);
        translateDefaultNow(s);
    }

    // A type word follows the column name, which follows "(" or "," of the column list, or
    // ADD [COLUMN] of ALTER TABLE.
    void translateColumnTypes(const QVector<int>& s) {
        // depth counts parentheses, so only names directly inside the column list (depth 1) or
        // after ADD/COLUMN (depth 0) qualify. Example: in "CREATE TABLE t (id COUNTER PRIMARY KEY,
        // note memo)", COUNTER follows id after "(" and memo follows note after ",". The result is
        // "id INTEGER PRIMARY KEY AUTOINCREMENT, note TEXT".
        int depth = 0;
        for (int k = 0; k < s.size(); ++k) {
            const int i = s[k];
            if (isPunct(i, u"(")) ++depth;
            if (isPunct(i, u")")) --depth;
            if (k < 2 || !detail::isIdentifier(tokens_[s[k - 1]])) continue;
            const int before = s[k - 2];
            const bool columnStart =
                (depth == 1 && (isPunct(before, u"(") || isPunct(before, u","))) ||
                (depth == 0 && (isWord(before, u"add") || isWord(before, u"column")));
            if (!columnStart) continue;
            if (isWord(i, u"memo")) {
                out_[i] = QStringLiteral("TEXT");
            } else if (isWord(i, u"counter")) {
                out_[i] = QStringLiteral("INTEGER");
                makePrimaryKeyAutoIncrement(s, k + 1, depth);
            }
        }
    }

    // Within the rest of one column definition, PRIMARY KEY [ASC|DESC] gains AUTOINCREMENT.
    void makePrimaryKeyAutoIncrement(const QVector<int>& s, int from, int columnDepth) {
        // The search stops at the "," or ")" that ends this column, so a PRIMARY KEY of a later
        // column or of a table constraint is never touched. Parentheses inside the column, such as
        // a CHECK or DEFAULT expression, raise depth and are skipped.
        int depth = columnDepth;
        for (int k = from; k < s.size(); ++k) {
            const int i = s[k];
            if (isPunct(i, u"(")) ++depth;
            if (isPunct(i, u")")) {
                if (--depth < columnDepth) return;
            }
            if (depth == columnDepth && isPunct(i, u",")) return;
            if (depth != columnDepth || !isWord(i, u"primary") || k + 1 >= s.size() ||
                !isWord(s[k + 1], u"key"))
                continue;
            int last = k + 1;
            if (last + 1 < s.size() &&
                (isWord(s[last + 1], u"asc") || isWord(s[last + 1], u"desc")))
                ++last;
            if (last + 1 < s.size() && isWord(s[last + 1], u"autoincrement")) return;
            // The suffix follows KEY, or ASC/DESC when present, so the word lands directly after
            // the constraint. An AUTOINCREMENT that is already written is left alone.
            suffix_[s[last]] += QStringLiteral(" AUTOINCREMENT");
            return;
        }
    }

    void translateDefaultNow(const QVector<int>& s) {
        for (int k = 0; k + 3 < s.size(); ++k) {
            if (isWord(s[k], u"default") && isWord(s[k + 1], u"now") && isPunct(s[k + 2], u"(") &&
                isPunct(s[k + 3], u")")) {
                // Runs on every statement, not only declarations. The expression is wrapped in
                // parentheses because SQLite accepts a function call as a column default only in
                // that form.
                out_[s[k + 1]] = QStringLiteral("(datetime('now','localtime'))");
                // Drop "()" and anything between the parentheses (only blanks or comments).
                for (int i = s[k + 1] + 1; i <= s[k + 3]; ++i) out_[i].clear();
                // Skips the consumed tokens, so the search resumes after ")".
                k += 3;
            }
        }
    }

    // A reference: the translator must not outlive the string it was built from, which
    // translateJet's temporary keeps true.
    const QString& sql_;
    QVector<SqlToken> tokens_;
    QVector<QString> out_;
    QVector<QString> suffix_;
};

}  // namespace

QString translateJet(const QString& sql) {
    return JetTranslator(sql).run();
}

}  // namespace dal
