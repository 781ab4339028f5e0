#pragma once

#include <QLineEdit>

namespace controls {

// A line editor for a password. It never hands its text to the window system: nothing goes to
// the X primary selection (which any program can read without the user's say), to the
// clipboard, or out by dragging. While its secret is to stay hidden it echoes dots.
class SecretLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit SecretLineEdit(QWidget* parent = nullptr);

    // Dots (true) or the text itself (false).
    void setHidden(bool hidden);
    bool isHiddenText() const { return echoMode() != QLineEdit::Normal; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Runs a handler of the base class with the echo hidden: the base class only exports a
    // selection while the text shows in clear.
    template <typename Handler>
    void withoutExport(Handler handler);
};

}  // namespace controls
