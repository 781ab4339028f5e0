#pragma once

#include <QPoint>
#include <QString>

class QWidget;

namespace testing_support {

// What a mouse hovering at a point of a widget is shown: the tooltip's text as it reads on the
// screen (a tooltip taken as markup reads without its tags), or empty when no tooltip shows.
// Any tooltip already showing is hidden first, so an answer is never an older tooltip.
QString toolTipAt(QWidget* widget, const QPoint& at);

}  // namespace testing_support
