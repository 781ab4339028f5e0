#pragma once

#include <QStyledItemDelegate>

namespace controls {

class DBGridEh;

// Paints the grid's cells (even-row stripe, long text on one line, ellipsis buttons) and makes
// their editors: a line edit limited to the field's size, or an editable drop-down for a column
// with a pick list.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(DBGridEh* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The cell's tooltip as plain text: its whole shown text when the cell cuts it or puts it on
    // one line (or its column always wants it); empty otherwise.
    QString cellTip(const QStyleOptionViewItem& option, const QModelIndex& index) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    int maxLength(const QModelIndex& index) const;
    // Draws the cell with the grid's highlighted words marked; false when none occurs in it.
    bool paintHighlighted(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const;
    bool hasButton(const QModelIndex& index) const;
    // Where the text of a cell (styled by initStyleOption) is drawn.
    QRect textRect(const QStyleOptionViewItem* cell) const;

    DBGridEh* grid_;
};

}  // namespace controls
