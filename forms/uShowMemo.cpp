#include "forms/uShowMemo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>

#include "controls/dbmemo.h"
#include "dal/query.h"
#include "dal/querymodel.h"
#include "ui_uShowMemo.h"

namespace {
constexpr int kLeft = 312;
constexpr int kTop = 194;

// Posts the row, with the text of a grid cell editor still open on it.
void postPendingEdit(dal::Query* query) {
    if (query && query->isOpen()) query->post();
}
}  // namespace

TShowMemoForm::TShowMemoForm(QWidget* parent)
    : TBaseForm(parent, Qt::Window), ui(std::make_unique<Ui::TShowMemoForm>()) {
    ui->setupUi(this);
    RzDBMemo1 = ui->RzDBMemo1;
    // Opens where it was designed to, not centred.
    move(kLeft, kTop);
}

TShowMemoForm::~TShowMemoForm() = default;

void TShowMemoForm::closeEvent(QCloseEvent* event) {
    TBaseForm::closeEvent(event);
    if (event->isAccepted()) emit closed();
}

void TShowMemoForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    TBaseForm::keyPressEvent(event);
}

void TShowMemoForm::execModal() {
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &TShowMemoForm::closed, &loop, &QEventLoop::quit);
    show();
    RzDBMemo1->setFocus();
    if (isVisible()) loop.exec(QEventLoop::DialogExec);
}

void TShowMemoForm::ShowMemo(dal::QueryModel* DataSource, const QString& Field) {
    TShowMemoForm form;
    form.RzDBMemo1->setDataField(Field);
    form.RzDBMemo1->setDataSource(DataSource);
    // The query may go away while the window is open.
    QPointer<dal::Query> query = DataSource ? DataSource->query() : nullptr;
    postPendingEdit(query);
    // The keyboard goes back to where it was, as after a dialog.
    QPointer<QWidget> returnTo = QApplication::focusWidget();
    form.execModal();
    form.hide();
    if (returnTo) {
        returnTo->activateWindow();
        returnTo->setFocus(Qt::OtherFocusReason);
    }
    postPendingEdit(query);
}
