/*
 * Copies, cuts and pastes a DBGridEh's cells as tab-separated text, reaching the grid only through
 * its public members. Copy builds the text from the selection, or the current cell. Cut first
 * refuses hidden values, then copies and empties the cells it took. Paste and cut both go through
 * writeCell, which moves the grid to the cell's row and skips cells that are read-only or already
 * hold the text.
 */
#include "controls/gridclipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QSet>
#include <algorithm>

#include "controls/dbgrideh.h"
#include "controls/modalprompt.h"
#include "dal/query.h"
#include "dal/querymodel.h"

namespace controls {

GridClipboard::GridClipboard(DBGridEh& grid) : grid_(grid) {}

QStringList GridClipboard::splitRows(QString text) {
    // Normalises line endings before splitting. For example, "a\r\nb\r\n" becomes "a\nb\n", which
    // splits into "a", "b", "", and the trailing empty entry is dropped. An empty clipboard gives
    // no rows at all.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList rows = text.split(QChar('\n'));
    if (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();
    return rows;
}

bool GridClipboard::handleKey(const QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::Cut))
        cut();
    else if (event->matches(QKeySequence::Paste))
        paste();
    else
        return false;
    return true;
}

void GridClipboard::copy() {
    const dal::QueryModel* model = grid_.dataSource();
    if (!model) return;
    QItemSelection selection = grid_.selectionModel()->selection();
    const QModelIndex current = grid_.currentIndex();
    // With nothing selected, the current cell alone is copied.
    if (selection.isEmpty() && current.isValid()) selection.select(current, current);
    if (selection.isEmpty()) return;
    const QModelIndexList cells = selection.indexes();
    // The hook is consulted only for a single cell; true means it has copied the cell itself.
    if (grid_.copyCell && cells.size() == 1 && grid_.copyCell(cells.first())) return;
    QSet<int> rowSet;
    QSet<int> columnSet;
    // Every row and column touched by any range forms the output grid, and cells outside the
    // selection copy as empty fields. For example, cells (0,A) and (2,B) give "x\t" and "\ty".
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row) rowSet.insert(row);
        for (int column = range.left(); column <= range.right(); ++column) columnSet.insert(column);
    }
    QVector<int> rows(rowSet.begin(), rowSet.end());
    std::sort(rows.begin(), rows.end());
    QVector<int> columns;
    // Keeps only shown columns, ordered as displayed, whatever their model order.
    for (int mc : grid_.visibleModelColumns())
        if (columnSet.contains(mc)) columns.append(mc);
    QString text;
    for (int row : rows) {
        QStringList fields;
        for (int column : columns) {
            const QModelIndex index = model->index(row, column);
            // The shown text only, and nothing for a hidden value: its mask is no text that
            // could be pasted back.
            const bool copied =
                selection.contains(index) && !index.data(dal::QueryModel::MaskedRole).toBool();
            fields.append(copied ? index.data(Qt::DisplayRole).toString() : QString());
        }
        text += fields.join(QChar('\t'));
        // Each row ends with a newline, which splitRows drops again on paste.
        text += QChar('\n');
    }
    QApplication::clipboard()->setText(text);
}

QModelIndexList GridClipboard::cellsToCut() const {
    QModelIndexList cells;
    // A selection made with select-all also holds the hidden columns' cells.
    for (const QModelIndex& index : grid_.selectionModel()->selectedIndexes())
        if (!grid_.isRowHidden(index.row()) && !grid_.isColumnHidden(index.column()))
            cells.append(index);
    if (cells.isEmpty() && grid_.currentIndex().isValid()) cells.append(grid_.currentIndex());
    return cells;
}

bool GridClipboard::writeCell(const QModelIndex& index, const QString& text) {
    dal::QueryModel* model = grid_.dataSource();
    // A read-only cell counts as written, so the rest still goes ahead.
    if (!(model->flags(index) & Qt::ItemIsEditable)) return true;
    // Equal text is not written, so the row is not put into editing.
    if (index.data(Qt::EditRole).toString() == text) return true;
    if (grid_.currentIndex().row() != index.row()) {
        grid_.setCurrentIndex(index);
        // The grid may refuse to leave its row; the query's current row tells whether the move
        // happened.
        if (grid_.query()->currentRow() != index.row()) return false;
    }
    return model->setData(index, text, Qt::EditRole);
}

void GridClipboard::cut() {
    if (!grid_.dataSource()) return;
    QModelIndexList cells = cellsToCut();
    for (const QModelIndex& index : cells) {
        // Cutting would clear a value that was never on the clipboard.
        if (index.data(dal::QueryModel::MaskedRole).toBool()) {
            showErrorPrompt(&grid_,
                            QCoreApplication::translate("GridClipboard", "密码已隐藏，不能剪切！"));
            return;
        }
    }
    copy();
    // Sorting by row then column clears one row after another, without returning to a row already
    // left.
    std::sort(cells.begin(), cells.end());
    const QModelIndex keep = grid_.currentIndex();
    for (const QModelIndex& index : cells)
        if (!writeCell(index, QString())) break;
    // Returns to the cell that was current before the cells' rows were visited.
    if (keep.isValid()) grid_.setCurrentIndex(keep);
}

void GridClipboard::paste() {
    dal::QueryModel* model = grid_.dataSource();
    const QModelIndex start = grid_.currentIndex();
    if (!model || !start.isValid()) return;
    const QVector<int> columns = grid_.visibleModelColumns();
    // Paste positions count from the current cell's place among the shown columns.
    const int firstPosition = columns.indexOf(start.column());
    if (firstPosition < 0) return;
    const QStringList lines = splitRows(QApplication::clipboard()->text());
    for (int i = 0; i < lines.size(); ++i) {
        const int row = start.row() + i;
        // Lines beyond the last row are dropped; paste never appends rows.
        if (row >= model->rowCount()) break;
        const QStringList fields = lines[i].split(QChar('\t'));
        // Fields past the rightmost shown column are dropped. For example, pasting "a\tb\tc" at
        // position 2 of 4 columns writes a and b; c is lost.
        for (int j = 0; j < fields.size() && firstPosition + j < columns.size(); ++j) {
            const int column = columns[firstPosition + j];
            // A mask is no value: the cell keeps what it holds.
            if (model->isMaskText(column, fields[j])) continue;
            // Stops the whole paste once a row cannot be made current or a write fails.
            if (!writeCell(model->index(row, column), fields[j])) return;
        }
    }
}

}  // namespace controls
