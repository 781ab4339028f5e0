/*
 * Hides any tooltip and waits for it to go, then sends a synthetic help event at the point. Shown
 * markup is turned into its plain text.
 */
#include "support/tooltips.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace testing_support {

QString toolTipAt(QWidget* widget, const QPoint& at) {
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    // The widget showed nothing for this point.
    if (!QToolTip::isVisible()) return QString();
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    return shown.toPlainText();
}

}  // namespace testing_support
