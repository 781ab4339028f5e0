#pragma once

#include <QModelIndexList>
#include <QString>
#include <QStringList>

class QKeyEvent;

namespace controls {

class DBGridEh;

// The clipboard keys of a grid, over its shown columns in display order.
// - Copy puts the selected cells (or the current one) on the clipboard as text: one line per
//   row, cells separated by tabs, an unselected or hidden-value cell as an empty field. A single
//   cell goes to the grid's copyCell hook first, which may copy it itself (a hidden password).
// - Cut refuses, with "密码已隐藏，不能剪切！", when a cell holds a hidden value; otherwise it
//   copies, then empties every editable cell it took.
// - Paste writes the clipboard's rows and tab-separated fields into the cells from the current
//   one rightwards and downwards, within the rows and columns there are. A field that is a
//   column's mask leaves its cell alone.
// Writing a cell on another row makes that row current first; where the grid cannot leave its
// row (a refused post, reported by the grid), the rest is not written.
// It reaches the grid only through the grid's public interface; the grid owns it and forwards
// its own clipboard calls to it.
class GridClipboard {
public:
    explicit GridClipboard(DBGridEh& grid);

    void copy();
    void cut();
    void paste();
    // Does what the copy, cut or paste key asks for; true when the event was one of them.
    bool handleKey(const QKeyEvent* event);

    // The rows of clipboard text: lines end with "\n" or "\r\n"; the last line ending adds no
    // empty row.
    static QStringList splitRows(QString text);

private:
    // Selected cells that are shown (not in a hidden row or column), or else the current cell.
    QModelIndexList cellsToCut() const;
    // False when the cell's row could not be made current; the cell is then left as it was.
    bool writeCell(const QModelIndex& index, const QString& text);

    DBGridEh& grid_;
};

}  // namespace controls
