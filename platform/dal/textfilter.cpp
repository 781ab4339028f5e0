#include "dal/textfilter.h"

#include <QVarLengthArray>

namespace dal {

TextFilter::TextFilter(QStringList fieldNames) : fieldNames_(std::move(fieldNames)) {}

void TextFilter::setFields(const QStringList& fieldNames) {
    fieldNames_ = fieldNames;
}

void TextFilter::setText(const QString& text) {
    text_ = text;
    words_ = splitWords(text);
}

QStringList TextFilter::splitWords(const QString& text) {
    return text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

namespace {

// A search word with what the quick test needs: its ASCII letters in lower case, or nothing
// when the word has other characters.
struct Word {
    QString text;
    QString asciiLower;
};

QVector<Word> prepare(const QStringList& words) {
    QVector<Word> prepared;
    prepared.reserve(words.size());
    for (const QString& word : words) {
        Word w{word, QString()};
        bool ascii = !word.isEmpty();
        for (QChar c : word) ascii = ascii && c.unicode() < 0x80;
        if (ascii) w.asciiLower = word.toLower();
        prepared.append(w);
    }
    return prepared;
}

inline char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// Whether `text` holds the ASCII word ignoring case: 1 yes, 0 no, -1 cannot tell (the text has
// other characters, which Unicode case folding may turn into ASCII letters).
int findAscii(QStringView text, QStringView lowerWord) {
    const char16_t* t = text.utf16();
    const qsizetype n = text.size();
    const qsizetype m = lowerWord.size();
    if (m > n) return 0;  // folding keeps the length
    const char16_t* w = lowerWord.utf16();
    const char16_t first = w[0];
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = t[i];
        // Every character is looked at: a "no" holds only for a text that is ASCII throughout.
        if (c >= 0x80) return -1;
        if (i + m > n || asciiLower(c) != first) continue;
        qsizetype j = 1;
        while (j < m && asciiLower(t[i + j]) == w[j]) ++j;
        if (j == m) return 1;
    }
    return 0;
}

bool contains(QStringView text, const Word& word) {
    if (!word.asciiLower.isEmpty()) {
        const int found = findAscii(text, word.asciiLower);
        if (found >= 0) return found == 1;
    }
    return text.contains(word.text, Qt::CaseInsensitive);
}

bool matchesPrepared(const QVector<Word>& words, const QStringView* texts, qsizetype count) {
    for (const Word& word : words) {
        bool found = false;
        for (qsizetype i = 0; i < count; ++i) {
            if (contains(texts[i], word)) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

}  // namespace

bool TextFilter::matchesAll(const QStringList& words, const QVector<QStringView>& texts) {
    return matchesPrepared(prepare(words), texts.constData(), texts.size());
}

Query::RowPredicate TextFilter::predicateFor(const Query& query) const {
    if (words_.isEmpty()) return {};
    QVector<int> columns;
    for (const QString& name : fieldNames_) {
        const int index = query.fieldIndex(name);
        if (index >= 0) columns.append(index);
    }
    return [columns, words = prepare(words_)](const RowView& row) {
        // On the stack: this runs for every row at every keystroke. A text is viewed where the
        // row holds it; only another kind of value (a number) is converted, into `held`.
        QVarLengthArray<QString, 8> held(columns.size());
        QVarLengthArray<QStringView, 8> texts;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QStringView text = row.text(columns[i], held[i]);
            if (!text.isEmpty()) texts.append(text);
        }
        return matchesPrepared(words, texts.constData(), texts.size());
    };
}

void TextFilter::apply(Query& query) const {
    // Nothing to show again when no search was on.
    if (words_.isEmpty() && !query.hasRowPredicate()) return;
    query.setRowPredicate(predicateFor(query));
}

}  // namespace dal
