#include "dal/textfilter.h"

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

bool TextFilter::matchesAll(const QStringList& words, const QVector<QStringView>& texts) {
    for (const QString& word : words) {
        bool found = false;
        for (const QStringView text : texts) {
            if (text.contains(word, Qt::CaseInsensitive)) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

Query::RowPredicate TextFilter::predicateFor(const Query& query) const {
    if (words_.isEmpty()) return {};
    QVector<int> columns;
    for (const QString& name : fieldNames_) {
        const int index = query.fieldIndex(name);
        if (index >= 0) columns.append(index);
    }
    return [columns, words = words_](const QVector<QVariant>& values) {
        QVector<QString> held;  // keeps the texts alive while they are viewed
        held.reserve(columns.size());
        QVector<QStringView> texts;
        texts.reserve(columns.size());
        for (int column : columns) {
            if (column >= values.size()) continue;
            const QVariant& v = values[column];
            if (v.typeId() == QMetaType::QString) {
                // No copy: the view points into the row's own string.
                texts.append(QStringView(*static_cast<const QString*>(v.constData())));
            } else if (!v.isNull()) {
                held.append(v.toString());
                texts.append(QStringView(held.last()));
            }
        }
        return matchesAll(words, texts);
    };
}

void TextFilter::apply(Query& query) const {
    // Nothing to show again when no search was on.
    if (words_.isEmpty() && !query.hasRowPredicate()) return;
    query.setRowPredicate(predicateFor(query));
}

}  // namespace dal
