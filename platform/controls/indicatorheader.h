#pragma once

#include <QHeaderView>

namespace controls {

// The grid's indicator column: each row's number (1, 2, 3, ...) and a marker at the current row.
// Its width follows the number of digits of the row count, never the rows themselves.
class IndicatorHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit IndicatorHeader(QWidget* parent = nullptr);

    void setCurrentRow(int row);
    int currentRow() const { return currentRow_; }
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    void updateRow(int row);

    int currentRow_ = -1;
};

}  // namespace controls
