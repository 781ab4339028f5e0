#pragma once

#include <QStringList>
#include <QVector>
#include <algorithm>

#include "controls/columnlayout.h"

// A column list standing in for the accounts grid: columns keep their designed index, and a
// visual order that moves like a header view's sections (taking a column out and putting it in
// at the new position shifts the others).
class StandInColumns : public controls::ColumnLayout {
public:
    StandInColumns() {
        fields = {"acctname", "acctuser", "acctpwd", "accturl", "note"};
        widths = {120, 100, 90, 200, 150};
        for (int i = 0; i < fields.size(); ++i) visual.append(i);
    }

    // The grid as it would look after the user dragged columns around.
    void moveColumn(int column, int position) {
        visual.removeAll(column);
        visual.insert(std::clamp(position, 0, int(visual.size())), column);
    }
    int positionOf(int column) const { return visual.indexOf(column); }
    QStringList visualFields() const {
        QStringList names;
        for (int column : visual) names.append(fields[column]);
        return names;
    }

    QString layoutName() const override { return "grid"; }
    int layoutColumnCount() const override { return fields.size(); }
    QString layoutFieldName(int column) const override { return fields[column]; }
    QVector<int> layoutValues(int column) const override {
        // Position and width, then seven values of the control's own (sort marker, visibility…).
        return {positionOf(column), widths[column], 1, 1, column, 7, 0, 0, 0};
    }
    void applyLayout(int column, int position, int width) override {
        moveColumn(column, position);
        if (width > 0) widths[column] = width;
    }
    QVector<int> defaultLayoutValues() const override { return {18, 1}; }

    QStringList fields;
    QVector<int> widths;
    QVector<int> visual;
};
