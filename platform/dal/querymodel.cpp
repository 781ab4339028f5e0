#include "dal/querymodel.h"

#include "dal/dberror.h"

namespace dal {

QueryModel::QueryModel(Query* query, QObject* parent) : QAbstractTableModel(parent), query_(query) {
    if (!query_) return;
    rows_ = query_->recordCount();
    columns_ = query_->fieldCount();
    // The counts are kept here and changed only between the begin/end notifications, so a view
    // never sees a row count that its notifications have not announced.
    connect(query_, &Query::dataReset, this, [this] {
        beginResetModel();
        rows_ = query_ ? query_->recordCount() : 0;
        columns_ = query_ ? query_->fieldCount() : 0;
        endResetModel();
    });
    connect(query_, &Query::rowsAppended, this, [this](int first, int last) {
        if (first != rows_ || last < first || last >= query_->recordCount()) {
            beginResetModel();
            rows_ = query_->recordCount();
            endResetModel();
            return;
        }
        beginInsertRows({}, first, last);
        rows_ += last - first + 1;
        endInsertRows();
    });
    // Removal is announced before the row goes, so views still read the rows they know.
    connect(query_, &Query::rowAboutToBeRemoved, this, [this](int row) {
        removing_ = row >= 0 && row < rows_;
        if (removing_) beginRemoveRows({}, row, row);
    });
    connect(query_, &Query::rowRemoved, this, [this](int) {
        if (removing_) {
            removing_ = false;
            --rows_;
            endRemoveRows();
        }
        if (rows_ != query_->recordCount()) {
            beginResetModel();
            rows_ = query_->recordCount();
            endResetModel();
        }
    });
    connect(query_, &Query::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rows_ && columns_ > 0)
            emit dataChanged(index(row, 0), index(row, columns_ - 1),
                             {Qt::DisplayRole, Qt::EditRole});
    });
    connect(query_, &Query::currentRowChanged, this, &QueryModel::currentRowChanged);
    connect(query_, &QObject::destroyed, this, [this] {
        beginResetModel();
        rows_ = 0;
        columns_ = 0;
        endResetModel();
    });
}

Query* QueryModel::query() const {
    return query_;
}

int QueryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !query_ ? 0 : rows_;
}

int QueryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !query_ ? 0 : columns_;
}

QVariant QueryModel::data(const QModelIndex& index, int role) const {
    if (!query_ || !index.isValid() || index.model() != this) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != MaskedRole) return {};
    if (index.row() >= query_->recordCount() || index.column() >= query_->fieldCount()) return {};
    const QString shown = query_->displayText(index.row(), index.column());
    if (role != MaskedRole) return shown;
    // Only a text rule can hide a value; a display format merely reformats it.
    if (!query_->field(index.column()).getText) return false;
    const QVariant value = query_->value(index.row(), index.column());
    return !value.isNull() && !value.toString().isEmpty() && shown != value.toString();
}

bool QueryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!query_ || !index.isValid() || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    const int row = index.row();
    const int column = index.column();
    if (row >= query_->recordCount() || column >= query_->fieldCount()) return false;
    // Writing back what the cell already shows changes nothing; a masked cell keeps its value.
    if (value.toString() == query_->displayText(row, column)) return true;
    try {
        query_->setCurrentRow(row);
        if (query_->currentRow() != row) return false;
        query_->edit();
        query_->setValue(column, value);
    } catch (const DbError& e) {
        lastError_ = e.message();
        emit editRefused(lastError_);
        return false;
    }
    lastError_.clear();
    return true;
}

Qt::ItemFlags QueryModel::flags(const QModelIndex& index) const {
    if (!query_ || !index.isValid() || index.column() >= query_->fieldCount())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (!query_->field(index.column()).readOnly) f |= Qt::ItemIsEditable;
    return f;
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || !query_ || section < 0) return {};
    if (orientation == Qt::Vertical) return section < rows_ ? QVariant(section + 1) : QVariant();
    if (section >= query_->fieldCount()) return {};
    return query_->field(section).title();
}

int QueryModel::fieldColumn(const QString& fieldName) const {
    return query_ ? query_->fieldIndex(fieldName) : -1;
}

bool QueryModel::isMaskText(int column, const QString& text) const {
    if (!query_ || column < 0 || column >= query_->fieldCount() || text.isEmpty()) return false;
    const auto& getText = query_->field(column).getText;
    // A mask is what the rule shows for other values as well: a value that shows as itself
    // (passwords shown in clear) is no mask.
    return getText && getText(QVariant(text + QChar(0x2060))) == text;
}

QString QueryModel::lastError() const {
    return lastError_;
}

}  // namespace dal
