/*
 * A fixed-size vertical header that numbers each row from 1 and draws a triangle marker at the row
 * the parent view's selection model holds as current when a section is painted. setCurrentRow does
 * not decide where the marker goes; it only repaints the previously requested row and the new one,
 * so the marker's old and new places are redrawn. sizeHint reserves room for at least SteadyDigits
 * nines, plus the marker and padding.
 */
#include "controls/indicatorheader.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

namespace controls {
namespace {
constexpr int kMarkerWidth = 12;
constexpr int kPadding = 6;
}  // namespace

IndicatorHeader::IndicatorHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(true);
    setHighlightSections(false);
}

void IndicatorHeader::setCurrentRow(int row) {
    // paintedRow_ remembers the last requested row, so that the area where the old marker was can
    // be repainted.
    const int old = paintedRow_;
    paintedRow_ = row;
    updateRow(old);
    updateRow(row);
}

int IndicatorHeader::currentRow() const {
    const auto* view = qobject_cast<const QAbstractItemView*>(parentWidget());
    if (!view || !view->selectionModel()) return -1;
    return view->selectionModel()->currentIndex().row();
}

void IndicatorHeader::updateRow(int row) {
    // Rows outside the header are ignored, so -1 (no row) repaints nothing.
    if (row < 0 || row >= count()) return;
    viewport()->update(0, sectionViewportPosition(row), viewport()->width(), sectionSize(row));
}

QSize IndicatorHeader::sizeHint() const {
    // For example, 1234 rows give 4 digits, while 50 rows still reserve 3.
    const int digits = qMax<int>(QString::number(count()).size(), SteadyDigits);
    const QString widest(digits, QChar('9'));
    const int width = fontMetrics().horizontalAdvance(widest) + kMarkerWidth + 2 * kPadding;
    return QSize(width, defaultSectionSize());
}

void IndicatorHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid()) return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.text = QString::number(logicalIndex + 1);
    opt.textAlignment = Qt::AlignRight | Qt::AlignVCenter;
    opt.position = QStyleOptionHeader::Middle;
    opt.state |= QStyle::State_Enabled;
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    painter->setPen(palette().color(QPalette::ButtonText));
    // The number is right-aligned in the section, with kMarkerWidth left free on the left for the
    // marker and kPadding on the right.
    painter->drawText(rect.adjusted(kMarkerWidth, 0, -kPadding, 0), opt.textAlignment, opt.text);
    if (logicalIndex == currentRow()) {
        // A right-pointing triangle, drawn rather than taken from a font.
        const int h = qMin(rect.height() - 6, 8);
        const int x = rect.left() + 3;
        const int y = rect.center().y();
        QPainterPath marker;
        marker.moveTo(x, y - h / 2);
        marker.lineTo(x + h * 3 / 4, y);
        marker.lineTo(x, y + h / 2);
        marker.closeSubpath();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(marker, palette().color(QPalette::ButtonText));
    }
    // Restoring undoes the pen and antialiasing, so later sections paint unaffected.
    painter->restore();
}

}  // namespace controls
