#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include "dal/query.h"

namespace dal {

// The data source between a query and a view: one model row per visible query row, one column
// per field. Cells show the field's display text for DisplayRole and EditRole alike (so a
// masked field is masked for editing too) and nothing for other roles. setData goes through
// edit/setValue; the edit is posted when the current row moves elsewhere (setCurrentRow) or
// by the view/caller. Writing back the text a cell already shows changes nothing, so an
// untouched masked cell keeps its value.
class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // True for a cell whose shown text hides its value (a password shown as "***"): such a
    // cell may be replaced but never edited, copied or cut through what it shows.
    static constexpr int MaskedRole = Qt::UserRole + 1;

    explicit QueryModel(Query* query, QObject* parent = nullptr);
    Query* query() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    int fieldColumn(const QString& fieldName) const;  // -1 when absent
    // Whether text is what the column's field shows in place of a hidden value (its mask), so
    // that it must never be stored as a value.
    bool isMaskText(int column, const QString& text) const;
    // The error of the last refused setData (too long, read-only, engine error); empty if none.
    QString lastError() const;

signals:
    void currentRowChanged(int row);  // follows the query's current row
    void editRefused(const QString& message);

private:
    QPointer<Query> query_;
    QString lastError_;
    int rows_ = 0;  // as last announced to views
    int columns_ = 0;
    bool removing_ = false;
};

}  // namespace dal
