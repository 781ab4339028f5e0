#pragma once

#include <QHeaderView>

namespace controls {

// The grid's indicator column: each row's number (1, 2, 3, ...) and a marker at the current row.
// The marker is drawn at the view's current index as it is at paint time, so it cannot lag
// behind when rows above it are removed or inserted. The column is wide enough for three-digit
// numbers and widens only beyond that, so the columns beside it do not jump as rows come and go.
class IndicatorHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit IndicatorHeader(QWidget* parent = nullptr);

    // Asks for a repaint of the old and the new current row.
    void setCurrentRow(int row);
    // The row the marker is drawn at: the view's current row, -1 when none.
    int currentRow() const;
    QSize sizeHint() const override;

    // Row numbers of up to this many digits fit without widening the column.
    static constexpr int SteadyDigits = 3;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    void updateRow(int row);

    int paintedRow_ = -1;
};

}  // namespace controls
