#pragma once

// Checks of a window's layout as a person sees it, for tests that must not copy the forms'
// pixel numbers: where widgets stand relative to each other and whether their texts show whole.

#include <gtest/gtest.h>

#include <QList>
#include <QRect>

class QAbstractButton;
class QLabel;
class QWidget;

namespace testing_support {

// A widget's rectangle in the coordinates of one of its ancestors.
QRect rectIn(const QWidget* widget, const QWidget* ancestor);

// The widgets stand on one line (same top and height) in this order from left to right, none
// overlapping the next.
::testing::AssertionResult inOneRowLeftToRight(const QList<QWidget*>& widgets);

// The button's whole caption shows, with its picture beside it (a push button) or above it (a
// tool button with the text under the picture): nothing cut by the button's edges.
::testing::AssertionResult captionFits(const QAbstractButton* button);

// The label's whole text shows: the label's contents are at least as wide as its longest line
// and as high as the ink of its text (a single line) or its lines.
::testing::AssertionResult textFits(const QLabel* label);

}  // namespace testing_support
