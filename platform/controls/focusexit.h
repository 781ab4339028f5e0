#pragma once

class QWidget;

namespace controls {

// Ctrl+Tab and Ctrl+Shift+Tab move the keyboard focus from anywhere inside widget (itself, a
// cell editor, a scroll bar) to the next or previous widget outside it, as Qt's own widgets that
// use Tab for themselves do. For widgets that keep Tab, such as a grid moving between its cells.
void addFocusExitKeys(QWidget* widget);

// The widget that takes the focus when it leaves widget forward (or backward): the next (or
// previous) visible, enabled widget in the focus chain, outside widget, that takes focus by Tab.
// Null when there is none.
QWidget* focusExitTarget(QWidget* widget, bool forward);

}  // namespace controls
