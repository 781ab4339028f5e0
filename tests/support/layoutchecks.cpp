/*
 * Checks a window's layout by measuring widgets in one ancestor's coordinates and comparing the
 * size their text needs, from the widget's own font metrics, with the room the widget or its style
 * leaves for it. Each check returns a GoogleTest AssertionResult, so it can stand inside
 * EXPECT_TRUE. On failure the message names the widget (object name, or class name when it has
 * none) and gives the sizes or rectangles involved. The helpers in the unnamed namespace only
 * format those messages and strip mnemonic markers.
 */
#include "support/layoutchecks.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QWidget>

namespace testing_support {
namespace {

QString describe(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                     : w->objectName();
}

QString describe(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The caption as shown: an "&" marks the mnemonic and is not drawn; "&&" draws one "&".
QString shownCaption(const QAbstractButton* button) {
    // Drops each "&" not followed by another "&": "&Open" becomes "Open", and "A&&B" keeps the
    // first "&" and drops the second, giving "A&B".
    return button->text().remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

}  // namespace

QRect rectIn(const QWidget* widget, const QWidget* ancestor) {
    // The widget's origin mapped into the ancestor gives the top-left corner, and its size is kept
    // as it is; `ancestor` must really be an ancestor of `widget`.
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

::testing::AssertionResult inOneRowLeftToRight(const QList<QWidget*>& widgets) {
    if (widgets.isEmpty()) return ::testing::AssertionFailure() << "no widgets";
    // Every widget is measured in the first widget's window, so all of them must belong to that
    // window.
    const QWidget* top = widgets.first()->window();
    // Only neighbours are compared, so a single widget always passes.
    for (int i = 1; i < widgets.size(); ++i) {
        const QRect before = rectIn(widgets[i - 1], top);
        const QRect after = rectIn(widgets[i], top);
        const QString pair = describe(widgets[i - 1]) + describe(before) + " then " +
                             describe(widgets[i]) + describe(after);
        if (after.top() != before.top() || after.height() != before.height())
            return ::testing::AssertionFailure() << "not on one line: " << pair.toStdString();
        // QRect::right() is left + width - 1, so touching widgets pass: a widget at x 0 with width
        // 80 ends at 79, and the next one may start at 80.
        if (after.left() <= before.right())
            return ::testing::AssertionFailure()
                   << "not left to right without overlap: " << pair.toStdString();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult captionFits(const QAbstractButton* button) {
    const QFontMetrics metrics(button->font());
    const QString caption = shownCaption(button);
    const QSize text(metrics.horizontalAdvance(caption), metrics.height());
    // With no icon, QSize() is invalid (-1 x -1), so the isValid() tests below leave it out.
    const QSize icon = button->icon().isNull() ? QSize() : button->iconSize();
    QRect room;
    QSize needed;
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
        // The style's contents rectangle is the area inside the button's bevel and margins where
        // the caption and picture are drawn.
        room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
        // The picture stands before the caption, with a small gap.
        needed = QSize(text.width() + (icon.isValid() ? icon.width() + 4 : 0),
                       qMax(text.height(), icon.height()));
    } else {
        const int frame =
            button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        // Other buttons lose one default frame width on each side.
        room = button->rect().adjusted(frame, frame, -frame, -frame);
        const auto* tool = qobject_cast<const QToolButton*>(button);
        const bool under = tool && tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon;
        // With the text under the icon, the widths take the larger and the heights add up: a 60x16
        // caption under a 32x32 icon needs 60x48. Otherwise the two sit side by side with no gap.
        needed = under && icon.isValid()
                     ? QSize(qMax(text.width(), icon.width()), text.height() + icon.height())
                     : QSize(text.width() + (icon.isValid() ? icon.width() : 0),
                             qMax(text.height(), icon.height()));
    }
    // A fit on both sides is needed, and an exact fit passes.
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << describe(button).toStdString() << " shows " << room.width() << "x" << room.height()
           << " of a caption needing " << needed.width() << "x" << needed.height();
}

::testing::AssertionResult textFits(const QLabel* label) {
    // The ink of each line, not the font's line height: a fallback font's line height may be
    // taller than a label made to the text's own size, with nothing of the text cut.
    const QFontMetrics metrics(label->font());
    // Only explicit line breaks make separate lines.
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    QSize needed;
    for (const QString& line : lines) {
        needed.setWidth(qMax(needed.width(), metrics.horizontalAdvance(line)));
        // A single line counts only the height of its ink. Several lines count one line spacing
        // each, so three lines at a spacing of 17 need 51.
        needed.setHeight(needed.height() + (lines.size() == 1
                                                ? metrics.tightBoundingRect(line).height()
                                                : metrics.lineSpacing()));
    }
    // contentsRect() leaves out the label's frame and margins.
    const QRect room = label->contentsRect();
    // An empty text fails even though it would need no room.
    if (label->text().isEmpty())
        return ::testing::AssertionFailure() << describe(label).toStdString() << " has no text";
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << describe(label).toStdString() << " shows " << room.width() << "x" << room.height()
           << " of a text needing " << needed.width() << "x" << needed.height();
}

}  // namespace testing_support
