#include "controls/secretlineedit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace controls {

SecretLineEdit::SecretLineEdit(QWidget* parent) : QLineEdit(parent) {
    setDragEnabled(false);
    setEchoMode(QLineEdit::Password);
}

void SecretLineEdit::setHidden(bool hidden) {
    setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
}

template <typename Handler>
void SecretLineEdit::withoutExport(Handler handler) {
    if (echoMode() != QLineEdit::Normal) {
        handler();
        return;
    }
    // Only for the length of one event: nothing is painted in between.
    const bool signalsWereBlocked = blockSignals(true);
    setEchoMode(QLineEdit::Password);
    blockSignals(signalsWereBlocked);
    handler();
    blockSignals(true);
    setEchoMode(QLineEdit::Normal);
    blockSignals(signalsWereBlocked);
}

void SecretLineEdit::keyPressEvent(QKeyEvent* event) {
    // Copying or cutting a password goes through the program's own copy, never the editor's.
    if (event == QKeySequence::Copy || event == QKeySequence::Cut) {
        event->accept();
        return;
    }
    withoutExport([&] { QLineEdit::keyPressEvent(event); });
}

void SecretLineEdit::mouseReleaseEvent(QMouseEvent* event) {
    withoutExport([&] { QLineEdit::mouseReleaseEvent(event); });
}

void SecretLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The standard menu without the entries that hand the text out.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    for (QAction* action : menu->actions()) {
        const QString name = action->objectName();
        if (name == QLatin1String("edit-cut") || name == QLatin1String("edit-copy"))
            action->setVisible(false);
    }
    menu->exec(event->globalPos());
}

}  // namespace controls
