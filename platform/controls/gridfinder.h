#pragma once

#include <QKeySequence>
#include <QString>

class QKeyEvent;

namespace controls {

class DBGridEh;
class GridFindDialog;

// Find in a grid: moves the grid's current cell to the next (or previous) cell whose shown text
// contains a text, in display order from the current cell, wrapping around; a hidden value's
// mask is its shown text, so a hidden value is never found. The find key (Ctrl+F unless set
// otherwise) opens the grid's modeless find dialog, made once as a child of the grid.
// It reaches the grid only through the grid's public interface (model, shown columns, current
// cell); the grid owns it and forwards its own find calls to it.
class GridFinder {
public:
    explicit GridFinder(DBGridEh& grid);

    // False (and the current cell unchanged) when no shown cell holds the text.
    bool findText(const QString& text, bool forward, Qt::CaseSensitivity cs);
    void showDialog();
    GridFindDialog* dialog() const { return dialog_; }  // null until first shown

    void setKey(const QKeySequence& key) { key_ = key; }
    QKeySequence key() const { return key_; }
    // Opens the dialog when the event is the find key; true when it was.
    bool handleKey(const QKeyEvent* event);

private:
    DBGridEh& grid_;
    QKeySequence key_;
    GridFindDialog* dialog_ = nullptr;  // a child of the grid
};

}  // namespace controls
