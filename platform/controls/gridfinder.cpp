/*
 * Searches the grid's model cell by cell in display order, and opens the find dialog on the find
 * key. findText numbers the cells row by row over the shown columns only, maps a running number
 * back to a row and column, wraps at either end, and stops at the first cell whose display text
 * contains the text. showDialog makes the dialog once and afterwards only brings it forward.
 */
#include "controls/gridfinder.h"

#include <QKeyEvent>

#include "controls/dbgrideh.h"
#include "controls/gridfinddialog.h"

namespace controls {

GridFinder::GridFinder(DBGridEh& grid) : grid_(grid), key_(QKeySequence::Find) {}

bool GridFinder::findText(const QString& text, bool forward, Qt::CaseSensitivity cs) {
    const dal::QueryModel* model = grid_.dataSource();
    if (!model || text.isEmpty()) return false;
    const QVector<int> columns = grid_.visibleModelColumns();
    const int rows = model->rowCount();
    const int perRow = columns.size();
    const qint64 cells = qint64(rows) * perRow;
    if (cells == 0) return false;
    // Cells are numbered row by row in display order; the search starts after the current one.
    qint64 start = -1;
    // With no current cell, start stays -1, so a forward search begins at cell 0 and a backward
    // one at the last cell.
    const QModelIndex current = grid_.currentIndex();
    if (current.isValid()) {
        const int position = columns.indexOf(current.column());
        // A current column that is not shown counts as the row's first shown cell. For example,
        // with 4 shown columns, row 2 and position 1, start is 9.
        start = qint64(current.row()) * perRow + qMax(position, 0);
    }
    // Step goes up to cells, so the last cell tried is the start cell itself, and a match in the
    // current cell is found only after a full lap.
    for (qint64 step = 1; step <= cells; ++step) {
        qint64 cell = forward ? start + step : start - step;
        // The double modulo keeps negatives in range: with 12 cells, -1 becomes 11.
        cell = ((cell % cells) + cells) % cells;
        const QModelIndex index = model->index(int(cell / perRow), columns[int(cell % perRow)]);
        if (index.data(Qt::DisplayRole).toString().contains(text, cs)) {
            grid_.setCurrentIndex(index);
            grid_.scrollTo(index);
            return true;
        }
    }
    return false;
}

void GridFinder::showDialog() {
    if (!dialog_) dialog_ = new GridFindDialog(&grid_);
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

bool GridFinder::handleKey(const QKeyEvent* event) {
    if (key_.isEmpty() || QKeySequence(event->keyCombination()) != key_) return false;
    showDialog();
    return true;
}

}  // namespace controls
