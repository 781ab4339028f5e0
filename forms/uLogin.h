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
    // Fills the user list from the users table and shows the first user.
    void fillUserList();
    // Ticks "记住密码" as stored for the chosen user and fills in a remembered password.
    void showChosenUser();
    // "登录": checks the user and password; on success calls OnLogin and goes away.
    void logIn();
    // "取消": closes the main window (and so ends the program).
    void closeProgram();

    // Handler names of the form's design, kept so they can be found; each only forwards.
    void FormCreate() { fillUserList(); }
    void usernameChange() { showChosenUser(); }
    void RzBitBtn1Click() { logIn(); }
    void RzBitBtn2Click() { closeProgram(); }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    std::unique_ptr<Ui::TLoginForm> ui;
    bool unlocking_ = false;
    bool dragging_ = false;
    QPoint dragOffset_;  // where the form was grabbed, in its own coordinates
};
