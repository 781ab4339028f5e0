#include "pages/setpage.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QMenu>

#include "controls/dbgrideh.h"
#include "controls/modalprompt.h"
#include "dal/query.h"
#include "data/accountcategory.h"
#include "data/dbkey.h"
#include "data/filekey.h"
#include "data/guid.h"
#include "data/uDataModule.h"
#include "forms/errorreport.h"
#include "forms/pubfunc.h"
#include "forms/uPassphrase.h"
#include "pages/pwdgenaction.h"
#include "ui_setpage.h"

namespace {
const QString kUserIdField = QStringLiteral("userid");
const QString kUserNameField = QStringLiteral("username");
const QString kCategoryNameField = QStringLiteral("groupcode");

// The refusals and warnings, worded when shown so that a translation loaded at start applies.
const char* const kOnlyOneUser = QT_TRANSLATE_NOOP("TSetPage", "只有一个用户，不可以删除！");
const char* const kLoggedInUser = QT_TRANSLATE_NOOP("TSetPage", "不可以删除当前登录的用户！");

// Hands the text of a cell editor that is still open to the grid's row, as leaving the cell
// would, so that a button acts on what the user sees.
void finishCellEdit(controls::DBGridEh* grid) {
    QWidget* editor = grid->indexWidget(grid->currentIndex());
    if (!editor) return;
    QAbstractItemDelegate* delegate = grid->itemDelegateForIndex(grid->currentIndex());
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// Scrolls to the row "增加" has just put at the end.
void showLastRow(controls::DBGridEh* grid) {
    if (grid->model()) grid->showRow(grid->model()->rowCount() - 1);
}

// Posts the current row unless the named field is empty (blanks count as a name). False when
// the row is left unsaved; *wrote tells whether a changed row reached the file.
bool postNamedRow(controls::DBGridEh* grid, dal::Query* query, const QString& nameField,
                  const char* emptyWarning, bool* wrote = nullptr) {
    if (wrote) *wrote = false;
    finishCellEdit(grid);
    if (!query->isEditing()) return true;
    if (query->value(nameField).toString().isEmpty()) {
        ShowWarnMsg(TSetPage::tr(emptyWarning));
        return false;
    }
    const bool modified = query->isModified();
    if (!RunReportingErrors([query] { query->post(); })) return false;
    if (wrote) *wrote = modified;
    return true;
}

// The "保存" buttons say briefly that something was written; nothing when nothing was.
void saveWithNotice(controls::DBGridEh* grid, dal::Query* query, const QString& nameField,
                    const char* emptyWarning) {
    bool wrote = false;
    if (postNamedRow(grid, query, nameField, emptyWarning, &wrote) && wrote)
        ShowTipMsg(TSetPage::tr("已保存"));
}

const char* const kEmptyUserName = QT_TRANSLATE_NOOP("TSetPage", "用户名不能为空！");
const char* const kEmptyCategory = QT_TRANSLATE_NOOP("TSetPage", "分类名称不能为空！");
}  // namespace

TSetPage::TSetPage(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TSetPage>()) {
    ui->setupUi(this);
    usersPlace_ = ui->pnlUsers->geometry();
    categoriesPlace_ = ui->pnlCategories->geometry();
    passphrasePlace_ = ui->pnlPassphrase->pos();

    ui->DBGridEh1->setColumns({kUserNameField, QStringLiteral("userpwd")});
    ui->DBGridEh2->setColumns({kCategoryNameField});
    // New rows come only from "增加", which gives a user its identity and a category its group;
    // a row appended by the arrow key would be written without them.
    ui->DBGridEh1->setAppendOnDown(false);
    ui->DBGridEh2->setAppendOnDown(false);
    ui->DBGridEh1->canDeleteRows = [this](const QVector<int>& rows) {
        return canDeleteUsers(rows);
    };
    pwdGen_ = new TPwdGenAction(ui->DBGridEh1, QStringLiteral("userpwd"));
    ui->DBGridEh1->contextMenu()->addAction(pwdGen_->action());
    ui->DBGridEh2->deleteQuestion = [this](const QVector<int>& rows) -> std::optional<QString> {
        QString question;
        // A question that cannot be worked out has been reported; deleting blind is not asked.
        if (!RunReportingErrors([&] { question = categoryDeleteQuestion(rows); }))
            return std::nullopt;
        return question;
    };
    bindData();

    connect(ui->RzBitBtn8, &QAbstractButton::clicked, this, [this] { addUser(); });
    connect(ui->RzBitBtn7, &QAbstractButton::clicked, this, [this] { saveUser(); });
    connect(ui->RzBitBtn2, &QAbstractButton::clicked, this, [this] { deleteUser(); });
    connect(ui->RzBitBtn11, &QAbstractButton::clicked, this, [this] { addCategory(); });
    connect(ui->RzBitBtn10, &QAbstractButton::clicked, this, [this] { saveCategory(); });
    connect(ui->RzBitBtn9, &QAbstractButton::clicked, this, [this] { deleteCategory(); });
    connect(ui->btnSetPassphrase, &QAbstractButton::clicked, this, [this] { setPassphrase(); });
    connect(ui->btnRemovePassphrase, &QAbstractButton::clicked, this,
            [this] { removePassphrase(); });
}

TSetPage::~TSetPage() = default;

void TSetPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Taller than designed: both grids show more rows, the passphrase panel stays below them.
    const int extra = qMax(0, height() - DesignedHeight);
    ui->pnlUsers->setGeometry(usersPlace_.adjusted(0, 0, 0, extra));
    ui->pnlCategories->setGeometry(categoriesPlace_.adjusted(0, 0, 0, extra));
    ui->pnlPassphrase->move(passphrasePlace_ + QPoint(0, extra));
}

void TSetPage::setSettingsFile(const QString& path) {
    pwdGen_->setSettingsFile(path);
}

controls::DBGridEh* TSetPage::usersGrid() const {
    return ui->DBGridEh1;
}

controls::DBGridEh* TSetPage::categoriesGrid() const {
    return ui->DBGridEh2;
}

void TSetPage::bindData() {
    // The main window may be built before the data module exists; the page binds on entry then.
    if (!DM) return;
    if (ui->DBGridEh1->dataSource() != DM->dsuser) ui->DBGridEh1->setDataSource(DM->dsuser);
    if (ui->DBGridEh2->dataSource() != DM->dsaccttype) ui->DBGridEh2->setDataSource(DM->dsaccttype);
}

void TSetPage::showPassphraseState() {
    const bool has = DM && DM->HasPassphrase();
    ui->btnSetPassphrase->setText(has ? tr("更改口令") : tr("设置口令"));
    ui->btnRemovePassphrase->setEnabled(has);
    ui->lbPassphraseState->setText(
        has ? tr("数据文件已设口令：每次启动程序时先要输入它。")
            : tr("数据文件未设口令，只用程序内置的密钥加密：复制了文件的人就能打开它。"));
}

void TSetPage::setPassphrase() {
    if (!DM) return;
    QString passphrase;
    if (!TPassphraseForm::Choose(window(), &passphrase)) return;
    const bool changed = RunReportingErrors(
        [&] { DM->ChangeFileKey(filekey::PassphraseKey(passphrase, filekey::NewSalt())); });
    passphrase.fill(QLatin1Char(' '));
    showPassphraseState();
    if (changed) ShowTipMsg(tr("数据文件口令已设置！"));
}

void TSetPage::removePassphrase() {
    if (!DM || !DM->HasPassphrase()) return;
    controls::PromptRequest ask;
    ask.icon = QMessageBox::Question;
    ask.caption = tr("提示");
    ask.text = tr(
        "删除口令后，数据文件只用程序内置的密钥加密，复制了文件的人就能打开它。确定删除口令吗？");
    ask.buttons = QMessageBox::Yes | QMessageBox::No;
    ask.defaultButton = QMessageBox::No;
    if (controls::showPrompt(window(), ask) != QMessageBox::Yes) return;
    const bool changed = RunReportingErrors([] { DM->ChangeFileKey(DatabaseKey()); });
    showPassphraseState();
    if (changed) ShowTipMsg(tr("数据文件口令已删除！"));
}

bool TSetPage::SavePendingEdits() {
    if (!DM) return true;
    const auto save = [](controls::DBGridEh* grid, dal::Query* query, const QString& nameField,
                         const char* emptyWarning) {
        finishCellEdit(grid);
        // A row opened for editing but left as it was needs no name check.
        if (query->isEditing() && !query->isModified()) query->cancel();
        return postNamedRow(grid, query, nameField, emptyWarning);
    };
    return save(ui->DBGridEh1, DM->qruser, kUserNameField, kEmptyUserName) &&
           save(ui->DBGridEh2, DM->qraccttype, kCategoryNameField, kEmptyCategory);
}

void TSetPage::EnterPage() {
    if (!DM) return;
    bindData();
    showPassphraseState();
    // Re-reading the categories would drop a row still being typed.
    if (!SavePendingEdits()) return;
    RunReportingErrors([] {
        // The users list is the one the login form opened; it is opened here only if it never
        // was, and never re-read.
        if (!DM->qruser->isOpen()) DM->OpenUserList();
        DM->OpenCategoryList();
    });
}

void TSetPage::addUser() {
    if (!DM || !DM->qruser->isOpen()) return;
    finishCellEdit(ui->DBGridEh1);
    RunReportingErrors([] { DM->AppendRows(DM->qruser, 1, NewGuidStr(), kUserIdField); });
    showLastRow(ui->DBGridEh1);
}

void TSetPage::saveUser() {
    if (!DM) return;
    saveWithNotice(ui->DBGridEh1, DM->qruser, kUserNameField, kEmptyUserName);
}

void TSetPage::deleteUser() {
    if (!DM) return;
    finishCellEdit(ui->DBGridEh1);
    dal::Query* users = DM->qruser;
    if (!users->isOpen() || users->currentRow() < 0) return;
    if (!canDeleteUsers({users->currentRow()})) return;
    RunReportingErrors([users] { DM->DeleteRecord(users); });
}

bool TSetPage::canDeleteUsers(const QVector<int>& rows) const {
    if (!DM) return false;
    const dal::Query* users = DM->qruser;
    const int idColumn = users->fieldIndex(kUserIdField);
    if (users->recordCount() == 1) {
        ShowWarnMsg(tr(kOnlyOneUser));
        return false;
    }
    for (int row : rows) {
        if (row >= 0 && row < users->recordCount() &&
            users->value(row, idColumn).toString() == DM->UserID) {
            ShowWarnMsg(tr(kLoggedInUser));
            return false;
        }
    }
    // Someone must be left who can log in.
    if (rows.size() >= users->recordCount()) {
        ShowWarnMsg(tr(kOnlyOneUser));
        return false;
    }
    return true;
}

void TSetPage::addCategory() {
    if (!DM || !DM->qraccttype->isOpen()) return;
    finishCellEdit(ui->DBGridEh2);
    RunReportingErrors([] { DM->AppendRows(DM->qraccttype, 1, CategoryGroupKey(), "groupkey"); });
    showLastRow(ui->DBGridEh2);
}

void TSetPage::saveCategory() {
    if (!DM) return;
    saveWithNotice(ui->DBGridEh2, DM->qraccttype, kCategoryNameField, kEmptyCategory);
}

void TSetPage::deleteCategory() {
    if (!DM) return;
    finishCellEdit(ui->DBGridEh2);
    dal::Query* categories = DM->qraccttype;
    if (!categories->isOpen() || categories->isEmpty()) return;
    QString question;
    if (!RunReportingErrors([&] { question = categoryDeleteQuestion({categories->currentRow()}); }))
        return;
    if (!question.isEmpty()) {
        controls::PromptRequest request;
        request.icon = QMessageBox::Question;
        request.caption = tr("确认");
        request.text = question;
        request.buttons = QMessageBox::Yes | QMessageBox::No;
        request.defaultButton = QMessageBox::No;
        if (controls::showPrompt(this, request) != QMessageBox::Yes) return;
    }
    RunReportingErrors([categories] { DM->DeleteRecord(categories); });
}

QString TSetPage::categoryDeleteQuestion(const QVector<int>& rows) const {
    if (!DM) return {};
    const dal::Query* categories = DM->qraccttype;
    const int nameColumn = categories->fieldIndex(kCategoryNameField);
    QStringList names;
    int used = 0;
    for (int row : rows) {
        const QString name = categories->value(row, nameColumn).toString();
        if (name.isEmpty() || names.contains(name)) continue;
        names.append(name);
        used += DM->CountAccountsOfCategory(name);
    }
    if (used == 0) return {};
    const QString quoted = tr("“%1”").arg(names.join(tr("”、“")));
    return tr("有%1个帐户使用分类%2。删除分类后，这些帐户保留原来的分类名，"
              "只在“全部”中显示。\n\n确定删除吗？")
        .arg(QString::number(used), quoted);
}
