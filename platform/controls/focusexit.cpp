#include "controls/focusexit.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace controls {

QWidget* focusExitTarget(QWidget* widget, bool forward) {
    QWidget* candidate = widget;
    // The chain is a ring; once round it is enough.
    for (int step = 0; step < 10000; ++step) {
        candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == widget) return nullptr;
        if (widget->isAncestorOf(candidate) || candidate->window() != widget->window()) continue;
        if (candidate->isVisible() && candidate->isEnabled() &&
            (candidate->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            return candidate;
    }
    return nullptr;
}

void addFocusExitKeys(QWidget* widget) {
    const auto leave = [widget](bool forward) {
        QWidget* target = focusExitTarget(widget, forward);
        if (!target) return;
        // Qt marks a window as moved through by keyboard (so that buttons draw their focus
        // frame) only for its own Tab handling, not for a shortcut.
        target->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    };
    auto* next = new QShortcut(widget);
    next->setKeys({QKeySequence(Qt::CTRL | Qt::Key_Tab)});
    next->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(next, &QShortcut::activated, widget, [leave] { leave(true); });
    // Shift+Tab arrives as Backtab, with or without the Shift.
    auto* previous = new QShortcut(widget);
    previous->setKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                       QKeySequence(Qt::CTRL | Qt::Key_Backtab)});
    previous->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(previous, &QShortcut::activated, widget, [leave] { leave(false); });
    // A platform may offer one key press as more than one of these sequences (X11 gives both
    // Ctrl+Shift+Backtab and Ctrl+Backtab); they all belong to this shortcut, so that is no
    // real ambiguity.
    QObject::connect(previous, &QShortcut::activatedAmbiguously, widget, [leave] { leave(false); });
    QObject::connect(next, &QShortcut::activatedAmbiguously, widget, [leave] { leave(true); });
}

}  // namespace controls
