#pragma once

#include <QHash>
#include <QKeySequence>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QVector>
#include <functional>
#include <optional>

#include "controls/columnlayout.h"
#include "controls/gridclipboard.h"
#include "controls/gridfinder.h"
#include "dal/querymodel.h"

class QMenu;

namespace controls {

class GridDelegate;
class IndicatorHeader;

// The data-bound grid: a table view over a query's model adapter that shows only its configured
// columns, numbers and marks rows in an indicator column, stripes even rows, edits in place and
// keeps the query's current row and its own in step. Its column order and widths are kept here,
// not only in the header, so they survive the query being closed and reopened. The clipboard
// keys (GridClipboard) and find (GridFinder) are classes of their own that the grid owns.
class DBGridEh : public QTableView, public ColumnLayout {
    Q_OBJECT
public:
    explicit DBGridEh(QWidget* parent = nullptr);
    ~DBGridEh() override;

    // The background of even rows (2nd, 4th, ... counted from 1).
    static QColor evenRowColor() { return QColor(204, 251, 206); }

    void setDataSource(dal::QueryModel* model);
    dal::QueryModel* dataSource() const;
    dal::Query* query() const;

    // Columns in designed order, by field name; fields not listed stay hidden. With no column
    // configured, every field of the query is shown.
    void setColumns(const QStringList& fieldNames);
    void addColumn(const QString& fieldName);
    QStringList columnFields() const;                     // designed order
    QStringList visibleFields() const;                    // display order
    QString fieldAtPosition(int position) const;          // display order, 0 = leftmost data column
    int positionOfField(const QString& fieldName) const;  // -1 when not a column
    int widthOfField(const QString& fieldName) const;     // pixels; -1 when not a column

    // Editable drop-down of fixed choices for a column's cells.
    void setPickList(const QString& fieldName, const QStringList& items);
    QStringList pickList(const QString& fieldName) const;
    // An ellipsis button in every cell of the column; a click makes the row current and emits
    // editButtonClicked.
    void setEditButton(const QString& fieldName, bool shown = true);
    bool hasEditButton(const QString& fieldName) const;
    // Width of the ellipsis button inside a cell rectangle (0 when the cell is too narrow).
    static QRect editButtonRect(const QRect& cellRect);
    // A cell whose text is cut (or put on one line) shows its whole shown text as its tooltip;
    // a column marked here shows it whenever the cell holds text. A hidden value's tooltip is
    // its mask, never the value.
    void setWholeTextTip(const QString& fieldName, bool always = true);
    bool wholeTextTip(const QString& fieldName) const;
    // The column that takes the room the columns leave free when the grid is wider than they
    // are: shown that much wider, while its own width (the one kept in the settings) stays.
    void setStretchField(const QString& fieldName);
    QString stretchField() const { return stretchField_; }
    // The width the column is shown at (its own, or wider when it stretches); -1 if none.
    int shownWidthOfField(const QString& fieldName) const;

    // Down on the last row appends a new row (cancelled again if left untouched).
    void setAppendOnDown(bool on) { appendOnDown_ = on; }
    bool appendOnDown() const { return appendOnDown_; }

    // Cell under a point of the grid widget in grid coordinates: x = column (0 = indicator,
    // 1.. = data columns in display order), y = row (0 = title row, 1.. = data rows).
    // A coordinate is -1 where the point is outside every cell.
    QPoint mouseCoord(const QPoint& gridPos) const;

    // Consulted with the rows about to be deleted by the grid's own delete shortcut, before the
    // confirmation is asked; false refuses the deletion (the hook tells the user why).
    std::function<bool(const QVector<int>& rows)> canDeleteRows;

    // The question the delete shortcut asks about the rows; unset or empty: "删除选中的记录吗？".
    // No value stops the deletion without asking (the hook has already told the user why, for
    // example that the question could not be worked out).
    std::function<std::optional<QString>(const QVector<int>& rows)> deleteQuestion;

    // Scrolls a row into view without changing the current cell.
    void showRow(int row);

    // Asks "删除选中的记录吗？" and deletes the selected rows (or the current one) on Yes.
    void deleteSelectedRows();
    // Rows the delete shortcut would remove: those with a selected cell, else the current one.
    QVector<int> rowsToDelete() const;

    // Marks every occurrence of the words (ignoring case) in the cells of the given fields.
    void setHighlight(const QStringList& words, const QStringList& fieldNames);
    QStringList highlightWords() const { return highlightWords_; }
    bool highlightsField(const QString& fieldName) const;

    // ---- find: forwarded to GridFinder ----
    // Moves to the next (or previous) cell whose shown text contains text, wrapping around.
    bool findText(const QString& text, bool forward, Qt::CaseSensitivity cs = Qt::CaseInsensitive) {
        return finder_.findText(text, forward, cs);
    }
    void showFindDialog() { finder_.showDialog(); }
    GridFindDialog* findDialog() const { return finder_.dialog(); }
    // The key that opens the find dialog (Ctrl+F unless a page gives that key another use).
    void setFindKey(const QKeySequence& key) { finder_.setKey(key); }
    QKeySequence findKey() const { return finder_.key(); }

    // ---- clipboard: forwarded to GridClipboard ----
    void copySelection() { clipboard_.copy(); }
    void cutSelection() { clipboard_.cut(); }
    void pasteClipboard() { clipboard_.paste(); }
    // Consulted when the copy key copies a single cell: true when the hook copied the cell
    // itself (a masked value, say), false to copy the cell's shown text as usual.
    std::function<bool(const QModelIndex& cell)> copyCell;

    // The menu that a right click on a cell (or the menu key) opens, once its row is current.
    // Other parts put their actions into it; while it has none it does not open.
    QMenu* contextMenu();

    // Column layout as kept in the settings file.
    QString layoutName() const override;
    int layoutColumnCount() const override;
    QString layoutFieldName(int column) const override;
    QVector<int> layoutValues(int column) const override;
    void applyLayout(int column, int position, int width) override;
    QVector<int> defaultLayoutValues() const override;
    bool layoutKnown() const override;

    int modelColumnOf(const QString& fieldName) const;  // -1 when absent
    QString fieldOfModelColumn(int modelColumn) const;
    QVector<int> visibleModelColumns() const;  // model columns of the shown ones, display order

signals:
    // Every mouse press on the grid (cells, titles, indicator), position in grid coordinates.
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, bool doubleClick,
                   const QPoint& pos);
    // A double click on a cell: position -1 for the indicator column, row -1 for the title row.
    void cellDoubleClicked(int position, int row, const QString& fieldName);
    void editButtonClicked(const QString& fieldName);  // also F4 on a cell with the button
    // Ctrl+Return on the current cell: the keyboard's way to what a double click on it does.
    void openCellRequested(const QString& fieldName);
    // The context menu is about to open on the current row: time to enable its actions.
    void contextMenuAboutToShow(QMenu* menu);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    struct Column {
        QString field;
        int width = 0;  // 0 = from the field's display width
        QStringList pickList;
        bool editButton = false;
        bool wholeTextTip = false;
    };

    int indexOfColumn(const QString& fieldName) const;
    int defaultWidth(const QString& fieldName) const;
    int effectiveWidth(int column) const;
    void applyColumnsToView();
    void readOrderFromHeader();
    void placePinnedColumns();
    void onModelReset();
    void onSectionMoved();
    void onSectionResized(int logical, int oldSize, int newSize);
    void followQueryRow(int row);
    void moveQueryTo(int row);
    void cancelUntouchedInsert();
    // Writes the text of an open cell editor into the query's current row, as Return would.
    void commitOpenEditor();
    void onFocusChanged(QWidget* old, QWidget* now);
    void showError(const QString& message);
    void emitMouse(QMouseEvent* event, const QPoint& gridPos, bool doubleClick);
    bool handleEditButtonPress(QMouseEvent* event);
    bool openCurrentCell(QKeyEvent* event);
    void updateRowMetrics();
    // Widens the stretch column over the room the other columns leave free.
    void fitStretchColumn();

    QPointer<dal::QueryModel> model_;
    QVector<Column> columns_;
    QVector<int> order_;     // indices into columns_, in display order
    QHash<int, int> pins_;   // column -> position asked for by applyLayout
    QVector<int> pinOrder_;  // columns in the order they were pinned
    GridDelegate* delegate_ = nullptr;
    IndicatorHeader* indicator_ = nullptr;
    bool syncing_ = false;
    bool followingQuery_ = false;
    bool removingRows_ = false;
    bool movingQuery_ = false;
    bool appendOnDown_ = true;
    bool committingEditor_ = false;
    int batchDepth_ = 0;
    QMetaObject::Connection focusConnection_;
    QStringList highlightWords_;
    QStringList highlightFields_;
    QMenu* contextMenu_ = nullptr;
    QString stretchField_;
    GridFinder finder_{*this};
    GridClipboard clipboard_{*this};
};

}  // namespace controls
