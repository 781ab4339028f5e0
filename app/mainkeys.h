#pragma once

#include <QList>
#include <QObject>

class QAbstractButton;
class QTabWidget;
class QWidget;

// The main window's own keys. Ctrl+1, Ctrl+2 and Ctrl+3 press the page buttons 欢迎, 帐户 and
// 设置 (their tooltips say so) and then put the focus on the first control of the page shown;
// Ctrl+Q closes the window, which ends the program. The page buttons themselves take the focus
// by Tab and are pressed with Space. The page control's own keys (Ctrl+Tab, Ctrl+PageDown, ...)
// would switch its hidden tabs past the login; Ctrl+Tab and Ctrl+Shift+Tab move to the next and
// previous control instead, and the others do nothing.
class TMainKeys : public QObject {
    Q_OBJECT
public:
    TMainKeys(QWidget* window, QTabWidget* pages, const QList<QAbstractButton*>& pageButtons);

    // Gives the focus to the first widget of page that takes it by Tab; false when none does.
    static bool focusFirstIn(QWidget* page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pressPageButton(QAbstractButton* button);

    QTabWidget* pages_;
};
