#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "dal/query.h"

namespace dal {

// "Find as you type" over chosen text fields of a query: a row matches when every word of the
// search text occurs, ignoring case, anywhere inside at least one of those fields. It is a view
// of the loaded rows (the query's row predicate), so what a save writes never depends on it.
class TextFilter {
public:
    explicit TextFilter(QStringList fieldNames = {});

    void setFields(const QStringList& fieldNames);
    QStringList fields() const { return fieldNames_; }

    // Words are separated by any white space (full-width spaces too); an empty text matches all.
    void setText(const QString& text);
    QString text() const { return text_; }
    QStringList words() const { return words_; }
    bool isActive() const { return !words_.isEmpty(); }

    // True when every word occurs in one of the texts.
    static bool matchesAll(const QStringList& words, const QVector<QStringView>& texts);
    // Splits a search text into its words.
    static QStringList splitWords(const QString& text);

    // Shows only the matching rows of the query (every row for an empty text). Fields the query
    // does not have are left out; with none of them left no row matches a non-empty text.
    void apply(Query& query) const;
    Query::RowPredicate predicateFor(const Query& query) const;

private:
    QStringList fieldNames_;
    QString text_;
    QStringList words_;
};

}  // namespace dal
