#pragma once

#include <QString>
#include <QVector>

namespace controls {

// A grid's column layout as the settings file keeps it: one entry per column, nine integers
// with the display position (0 = leftmost data column) and the width in pixels first, and a
// "(Default)" entry for the grid as a whole. Implemented by the grid control.
class ColumnLayout {
public:
    virtual ~ColumnLayout() = default;

    virtual QString layoutName() const = 0;  // key prefix, e.g. "grid"
    virtual int layoutColumnCount() const = 0;
    virtual QString layoutFieldName(int column) const = 0;  // column in designed order
    // Nine values: position, width, then the control's own seven layout values.
    virtual QVector<int> layoutValues(int column) const = 0;
    // Applies a stored position and width; out-of-range values are the control's to refuse.
    virtual void applyLayout(int column, int position, int width) = 0;
    // Row height and row-line count, written as "(Default)" and never read back.
    virtual QVector<int> defaultLayoutValues() const = 0;
    // False while the widths are placeholders (a grid that has not seen its fields yet): such a
    // layout is not worth writing over a stored one.
    virtual bool layoutKnown() const { return true; }
};

}  // namespace controls
