#pragma once

#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

#include "forms/uBase.h"

namespace Ui {
class TLoginForm;
}

// The small borderless login form that the main window embeds in its welcome page: pick a
// local user, type (or let it fill in) the password, log in or cancel.
class TLoginForm : public TBaseForm {
    Q_OBJECT
public:
    using LoginCallback = std::function<void(const QString& welcomeText)>;

    explicit TLoginForm(QWidget* parent = nullptr);
    ~TLoginForm() override;

    // Creates a login form as a child of Parent, centres it there once and shows it. OnLogin is
    // called with the welcome text after a successful login, before the form goes away.
    static TLoginForm* ShowLogin(QWidget* Parent, LoginCallback OnLogin);
    // The same, to unlock the program: LockedUser is selected, and no remembered password is
    // filled in for anyone, so that the password must be typed.
    static TLoginForm* ShowUnlock(QWidget* Parent, LoginCallback OnLogin,
                                  const QString& LockedUser);

    LoginCallback OnLogin;

private:
    void FormCreate();
    void usernameChange();
    void RzBitBtn1Click();
    void RzBitBtn2Click();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    std::unique_ptr<Ui::TLoginForm> ui;
    bool unlocking_ = false;
    bool dragging_ = false;
    QPoint dragOffset_;  // where the form was grabbed, in its own coordinates
};
