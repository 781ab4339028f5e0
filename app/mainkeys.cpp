#include "app/mainkeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QTabWidget>
#include <QWidget>

#include "controls/focusexit.h"

TMainKeys::TMainKeys(QWidget* window, QTabWidget* pages, const QList<QAbstractButton*>& pageButtons)
    : QObject(window), pages_(pages) {
    // The page control's tabs are hidden: as a stop of Tab it would hand the focus to its hidden
    // tab bar, which cannot take it, and Tab would go no further.
    pages->setFocusPolicy(Qt::NoFocus);
    pages->installEventFilter(this);
    const int keys[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3};
    for (int i = 0; i < pageButtons.size() && i < 3; ++i) {
        QAbstractButton* button = pageButtons[i];
        const QKeySequence sequence(Qt::CTRL | keys[i]);
        button->setFocusPolicy(Qt::TabFocus);
        button->setToolTip(QStringLiteral("%1 (%2)").arg(
            button->text(), sequence.toString(QKeySequence::NativeText)));
        auto* shortcut = new QShortcut(sequence, window);
        connect(shortcut, &QShortcut::activated, this, [this, button] { pressPageButton(button); });
    }
    // Written out: not every platform theme binds QKeySequence::Quit.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), window);
    connect(quit, &QShortcut::activated, window, &QWidget::close);
}

bool TMainKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched != pages_ || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!(key->modifiers() & Qt::ControlModifier)) return false;
    switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
            // A key no control used: move on, as Tab would.
            const bool forward =
                key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            if (QWidget* from = QApplication::focusWidget())
                if (QWidget* to = controls::focusExitTarget(from, forward))
                    to->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        default:
            return false;
    }
}

void TMainKeys::pressPageButton(QAbstractButton* button) {
    button->click();
    // Only when the button led to its page (before login it only asks to log in). A page with
    // nothing to type into leaves the focus on its button.
    if (pages_->currentIndex() != button->property("Tag").toInt()) return;
    if (!focusFirstIn(pages_->currentWidget())) button->setFocus(Qt::ShortcutFocusReason);
}

bool TMainKeys::focusFirstIn(QWidget* page) {
    if (!page) return false;
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w)) continue;
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            w->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
    }
    return false;
}
