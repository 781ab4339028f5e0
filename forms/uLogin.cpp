#include "forms/uLogin.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QPalette>

#include "dal/query.h"
#include "data/uDataModule.h"
#include "forms/errorreport.h"
#include "forms/pubfunc.h"
#include "ui_uLogin.h"

namespace {
const QString kUserName = QStringLiteral("username");
const QString kUserPwd = QStringLiteral("userpwd");
const QString kIsRemUser = QStringLiteral("isremuser");
}  // namespace

TLoginForm::TLoginForm(QWidget* parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::TLoginForm>()) {
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("LoginForm"));

    // The hint under the password box shows the default user's password of a new database.
    ui->Label1->setFont(SongFont(13));
    QPalette hint = ui->Label1->palette();
    hint.setColor(QPalette::WindowText, QColor(0, 128, 0));
    ui->Label1->setPalette(hint);
    ui->Label1->setForegroundRole(QPalette::WindowText);

    connect(ui->RzBitBtn1, &QPushButton::clicked, this, [this] { logIn(); });
    connect(ui->RzBitBtn2, &QPushButton::clicked, this, [this] { closeProgram(); });

    fillUserList();
    // Connected after the list is filled: only a change made afterwards runs the handler.
    connect(ui->username, &QComboBox::currentIndexChanged, this, [this] { showChosenUser(); });
}

TLoginForm::~TLoginForm() = default;

TLoginForm* TLoginForm::ShowLogin(QWidget* Parent, LoginCallback OnLogin) {
    auto* form = new TLoginForm(Parent);
    form->OnLogin = std::move(OnLogin);
    if (Parent) {
        // Placed once; C++ division truncates toward zero, as the centring needs.
        form->move((Parent->width() - form->width()) / 2, (Parent->height() - form->height()) / 2);
    }
    form->show();
    return form;
}

TLoginForm* TLoginForm::ShowUnlock(QWidget* Parent, LoginCallback OnLogin,
                                   const QString& LockedUser) {
    TLoginForm* form = ShowLogin(Parent, std::move(OnLogin));
    form->unlocking_ = true;
    form->ui->userpwd->clear();
    const int index = form->ui->username->findText(LockedUser);
    if (index >= 0) form->ui->username->setCurrentIndex(index);  // runs showChosenUser
    form->ui->userpwd->setFocus();
    return form;
}

void TLoginForm::fillUserList() {
    RunReportingErrors([this] {
        DM->OpenUserList();
        dal::Query* users = DM->qruser;
        const int column = users->fieldIndex(kUserName);
        for (int row = 0; row < users->recordCount(); ++row)
            ui->username->addItem(users->value(row, column).toString());
        if (users->recordCount() > 0) {
            ui->username->setCurrentIndex(0);
            showChosenUser();
        }
    });
}

void TLoginForm::showChosenUser() {
    if (!DM) return;
    dal::Query* users = DM->qruser;
    if (!users || !users->isOpen()) return;
    // Moving to another row posts a pending edit of the users list, which may fail.
    if (!RunReportingErrors([&] { users->locate(kUserName, ui->username->currentText()); })) return;
    ui->isremuser->setChecked(users->value(kIsRemUser).toInt() == 1);
    // The stored password itself, not the masked text the query shows; an unticked box leaves
    // whatever the password box holds.
    if (ui->isremuser->isChecked() && !unlocking_)
        ui->userpwd->setText(users->value(kUserPwd).toString());
}

void TLoginForm::logIn() {
    const int remember = ui->isremuser->isChecked() ? 1 : 0;
    const QString password = ui->userpwd->text();
    const QString userName = ui->username->currentText();
    bool loggedIn = false;
    if (!RunReportingErrors([&] { loggedIn = DM->Login(userName, password, remember); })) return;
    if (!loggedIn) {
        ShowWarnMsg(tr("用户或密码不对！"));
        return;
    }
    if (OnLogin) OnLogin(tr("欢迎%1成功登录！").arg(ui->username->currentText()));
    hide();
    close();
}

void TLoginForm::closeProgram() {
    // Posted, so the main window closes from the event loop, after this click has returned.
    QWidget* mainWindow = TCommForm::mainForm();
    if (!mainWindow) mainWindow = window();
    QMetaObject::invokeMethod(mainWindow, "close", Qt::QueuedConnection);
}

// Dragging: a press on the form's own surface (not on one of its controls) moves the form
// inside its container until the button is released.
void TLoginForm::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (parentWidget() && !childAt(at)) {
        dragging_ = true;
        dragOffset_ = at;
        event->accept();
        return;
    }
    TBaseForm::mousePressEvent(event);
}

void TLoginForm::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        TBaseForm::mouseMoveEvent(event);
        return;
    }
    // The pointer is held inside the container, so the form cannot be lost beyond its edges.
    QWidget* container = parentWidget();
    QPoint pointer = mapToParent(event->position().toPoint());
    pointer.setX(qBound(0, pointer.x(), qMax(0, container->width() - 1)));
    pointer.setY(qBound(0, pointer.y(), qMax(0, container->height() - 1)));
    move(pointer - dragOffset_);
    event->accept();
}

void TLoginForm::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_) {
        dragging_ = false;
        event->accept();
        return;
    }
    TBaseForm::mouseReleaseEvent(event);
}
