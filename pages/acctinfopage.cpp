#include "pages/acctinfopage.h"

#include <QAbstractButton>
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>

#include "controls/dbgrideh.h"
#include "controls/modalprompt.h"
#include "dal/dberror.h"
#include "dal/query.h"
#include "data/accountcategory.h"
#include "data/uDataModule.h"
#include "forms/clipboardguard.h"
#include "forms/errorreport.h"
#include "forms/pubfunc.h"
#include "forms/uExportAcct.h"
#include "forms/uImportAcct.h"
#include "forms/uPwdGen.h"
#include "forms/uPwdHealth.h"
#include "forms/uShowMemo.h"
#include "forms/webviewers.h"
#include "pages/pwdgenaction.h"
#include "ui_acctinfopage.h"

namespace {
constexpr int kCategoryListWidth = 185;

const QString kTypeField = QStringLiteral("accttype");
const QString kUserField = QStringLiteral("acctuser");
const QString kPasswordField = QStringLiteral("acctpwd");
const QString kUrlField = QStringLiteral("accturl");
const QString kNoteField = QStringLiteral("note");

// The fields a search looks in; never the password.
const QStringList kSearchFields = {QStringLiteral("acctname"), QStringLiteral("acctuser"),
                                   kUrlField, kNoteField};

bool isLongTextField(const QString& field) {
    return field.compare(kUrlField, Qt::CaseInsensitive) == 0 ||
           field.compare(kNoteField, Qt::CaseInsensitive) == 0;
}
}  // namespace

TAcctInfoPage::TAcctInfoPage(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TAcctInfoPage>()) {
    ui->setupUi(this);

    ui->RzSizePanel1->setStretchFactor(0, 0);
    ui->RzSizePanel1->setStretchFactor(1, 1);
    ui->RzSizePanel1->setSizes({kCategoryListWidth, width() - kCategoryListWidth});

    controls::DBGridEh* g = ui->grid;
    g->setColumns({kTypeField, QStringLiteral("acctname"), QStringLiteral("acctuser"),
                   QStringLiteral("acctpwd"), kUrlField, kNoteField, QStringLiteral("createdate")});
    g->setEditButton(kUrlField);
    // A note is often several lines, which its cell puts on one: hovering shows it whole.
    g->setWholeTextTip(kNoteField);
    // A window made wider than designed gives the room to the notes.
    g->setStretchField(kNoteField);
    pwdGen_ = new TPwdGenAction(g, QStringLiteral("acctpwd"));
    actHealth_ = new QAction(tr("密码体检(&H)…"), this);
    actHealth_->setObjectName(QStringLiteral("actPasswordHealth"));
    actHealth_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    actHealth_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(actHealth_, &QAction::triggered, this, [this] { showPasswordHealth(); });
    actHealth_->setShortcutVisibleInContextMenu(true);
    addAction(actHealth_);
    bindData();

    // Ctrl+F belongs to the search box here; the grid's own find dialog moves to F3.
    search_.setFields(kSearchFields);
    g->setFindKey(QKeySequence(Qt::Key_F3));
    auto* find = new QShortcut(QKeySequence::Find, this, [this] { focusSearch(); });
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(ui->edtSearch, &QLineEdit::textChanged, this, [this] { applySearch(); });
    ui->edtSearch->installEventFilter(this);
    g->installEventFilter(this);
    ui->listaccttype->installEventFilter(this);
    setupCopyActions();

    // Keyboard moves and the press of a click choose a category (the page's own selection
    // changes are made with the list's signals blocked).
    connect(ui->listaccttype, &QListWidget::currentRowChanged, this, [this] { chooseCategory(); });
    connect(ui->listaccttype, &QListWidget::itemClicked, this, [this] {
        // A click on the entry already shown reloads it as well.
        if (!clickHandled_) chooseCategory();
    });
    ui->listaccttype->viewport()->installEventFilter(this);

    connect(ui->RzBitBtn6, &QAbstractButton::clicked, this, [this] { addAccount(); });
    connect(ui->RzBitBtn4, &QAbstractButton::clicked, this, [this] { deleteAccount(); });
    connect(ui->RzBitBtn5, &QAbstractButton::clicked, this, [this] { togglePasswords(); });
    connect(ui->btnImport, &QAbstractButton::clicked, this, [this] { importAccounts(); });
    connect(ui->btnExport, &QAbstractButton::clicked, this, [this] { exportAccounts(); });
    connect(g, &controls::DBGridEh::mouseDown, this, &TAcctInfoPage::gridMouseDown);
    // Ctrl+Return on a 网址 or 备注 cell opens it as a double click does.
    connect(g, &controls::DBGridEh::openCellRequested, this, &TAcctInfoPage::openLongText);
    connect(g, &controls::DBGridEh::editButtonClicked, this, [this](const QString& field) {
        if (field.compare(kUrlField, Qt::CaseInsensitive) == 0) viewWebAddress();
    });
}

TAcctInfoPage::~TAcctInfoPage() = default;

QString TAcctInfoPage::AllCategories() {
    return AllCategoriesName();
}

void TAcctInfoPage::setSettingsFile(const QString& path) {
    pwdGen_->setSettingsFile(path);
}

controls::DBGridEh* TAcctInfoPage::grid() const {
    return ui->grid;
}

QLineEdit* TAcctInfoPage::searchBox() const {
    return ui->edtSearch;
}

void TAcctInfoPage::bindData() {
    // The main window may be built before the data module exists; the page binds on entry then.
    if (!DM || ui->grid->dataSource() == DM->dsacctinfo) return;
    ui->grid->setDataSource(DM->dsacctinfo);
    dal::Query* query = DM->qracctinfo;
    connect(query, &dal::Query::dataReset, this, [this] { updateStatus(); });
    connect(query, &dal::Query::rowsAppended, this, [this] { updateStatus(); });
    connect(query, &dal::Query::rowRemoved, this, [this] { updateStatus(); });
    connect(DM, &TDM::showPwdChanged, this, [this] {
        showPasswordCaption();
        // The cells take their text from the data module's rule again; nothing is re-read.
        ui->grid->viewport()->update();
    });
}

bool TAcctInfoPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->listaccttype->viewport() && event->type() == QEvent::MouseButtonPress)
        clickHandled_ = false;
    if (event->type() == QEvent::KeyPress && searchKeyPress(watched, event)) return true;

    return QWidget::eventFilter(watched, event);
}

bool TAcctInfoPage::searchKeyPress(QObject* watched, QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
    if (watched == ui->edtSearch) {
        // Esc clears the search and goes back to the list; Return and Down go to the matches.
        if (key->key() == Qt::Key_Escape && plain) {
            ui->edtSearch->clear();
            ui->grid->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
             key->key() == Qt::Key_Down) &&
            plain) {
            ui->grid->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
        return false;
    }
    // "/" starts a search from the list or the grid; in a cell being edited it is just a
    // character (the editor has the focus then, not the grid), and F2 starts an edit with it.
    if ((watched == ui->grid || watched == ui->listaccttype) && key->text() == QLatin1String("/") &&
        (plain || key->modifiers() == Qt::ShiftModifier)) {
        focusSearch();
        return true;
    }
    return false;
}

void TAcctInfoPage::focusSearch() {
    ui->edtSearch->setFocus(Qt::ShortcutFocusReason);
    ui->edtSearch->selectAll();
}

void TAcctInfoPage::applySearch() {
    search_.setText(ui->edtSearch->text());
    ui->grid->setHighlight(search_.words(), kSearchFields);
    if (!DM || !DM->qracctinfo->isOpen()) {
        updateStatus();
        return;
    }
    RunReportingErrors([this] { search_.apply(*DM->qracctinfo); });
    updateStatus();
}

void TAcctInfoPage::updateStatus() {
    searchStatus_.clear();
    if (search_.isActive() && DM && DM->qracctinfo->isOpen())
        searchStatus_ = tr("找到 %1 个帐户").arg(DM->qracctinfo->recordCount());
    QStringList parts;
    for (const QString& part : {searchStatus_, clipboardStatus_})
        if (!part.isEmpty()) parts << part;
    const QString text = parts.join(QStringLiteral("　　"));
    if (text == statusText_) return;
    statusText_ = text;
    emit statusTextChanged(text);
}

void TAcctInfoPage::setupCopyActions() {
    clipboard_ = new TClipboardGuard(this);
    connect(clipboard_, &TClipboardGuard::countdown, this, &TAcctInfoPage::showCountdown);
    noteTimer_ = new QTimer(this);
    noteTimer_->setSingleShot(true);
    noteTimer_->setInterval(3000);
    connect(noteTimer_, &QTimer::timeout, this, [this] {
        if (clipboard_->secondsLeft() >= 0) return;  // a countdown has the bar now
        clipboardStatus_.clear();
        updateStatus();
    });

    // The shortcuts work from the grid and from the search box, so a password can be copied
    // straight from the first match.
    const auto makeAction = [this](const char* name, const QString& text, const QKeySequence& key,
                                   void (TAcctInfoPage::*slot)()) {
        auto* action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setShortcutVisibleInContextMenu(true);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        return action;
    };
    actCopyUser_ = makeAction("actCopyUser", tr("复制用户"), QKeySequence(Qt::CTRL | Qt::Key_B),
                              &TAcctInfoPage::copyUserName);
    actCopyPassword_ =
        makeAction("actCopyPassword", tr("复制密码"),
                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), &TAcctInfoPage::copyPassword);
    actCopyUrl_ =
        makeAction("actCopyUrl", tr("复制网址"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U),
                   &TAcctInfoPage::copyWebAddress);
    actOpenUrl_ = makeAction("actOpenUrl", tr("在浏览器中打开网址"), QKeySequence(),
                             &TAcctInfoPage::openWebAddressInBrowser);
    actViewUrl_ = makeAction("actViewUrl", tr("在查看窗口中打开网址"), QKeySequence(),
                             &TAcctInfoPage::viewWebAddress);

    QMenu* menu = ui->grid->contextMenu();
    menu->addActions({actCopyUser_, actCopyPassword_, actCopyUrl_});
    menu->addSeparator();
    menu->addActions({actOpenUrl_, actViewUrl_});
    menu->addSeparator();
    menu->addActions({pwdGen_->action(), actHealth_});
    connect(ui->grid, &controls::DBGridEh::contextMenuAboutToShow, this,
            [this] { enableRowActions(); });

    // The copy key on a password cell copies the password itself, masked or not.
    ui->grid->copyCell = [this](const QModelIndex& cell) {
        if (ui->grid->fieldOfModelColumn(cell.column())
                .compare(kPasswordField, Qt::CaseInsensitive) != 0)
            return false;
        copyPassword();
        return true;
    };
}

void TAcctInfoPage::enableRowActions() {
    actCopyUser_->setEnabled(!currentValue(kUserField).isEmpty());
    actCopyPassword_->setEnabled(!currentValue(kPasswordField).isEmpty());
    const bool hasUrl = !currentValue(kUrlField).isEmpty();
    for (QAction* action : {actCopyUrl_, actOpenUrl_, actViewUrl_}) action->setEnabled(hasUrl);
}

QString TAcctInfoPage::currentValue(const QString& field) const {
    if (!DM || !DM->qracctinfo->isOpen() || DM->qracctinfo->currentRow() < 0) return {};
    // The value itself, never the text shown for it.
    return DM->qracctinfo->value(field).toString();
}

void TAcctInfoPage::copied(const QString& note) {
    clipboardStatus_ = note;
    noteTimer_->start();
    updateStatus();
}

void TAcctInfoPage::copyUserName() {
    const QString user = currentValue(kUserField);
    if (user.isEmpty()) return copied(tr("这个帐户没有用户"));
    clipboard_->copyText(user);
    copied(tr("用户已复制"));
}

void TAcctInfoPage::copyPassword() {
    const QString password = currentValue(kPasswordField);
    if (password.isEmpty()) return copied(tr("这个帐户没有密码"));
    clipboard_->copySecret(password);
    if (clipboard_->secondsLeft() < 0) copied(tr("密码已复制"));
}

void TAcctInfoPage::copyWebAddress() {
    const QString url = currentValue(kUrlField);
    if (url.isEmpty()) return copied(tr("这个帐户没有网址"));
    clipboard_->copyText(url);
    copied(tr("网址已复制"));
}

void TAcctInfoPage::showCountdown(int secondsLeft) {
    if (secondsLeft > 0)
        clipboardStatus_ = tr("密码已复制，%1 秒后从剪贴板清除").arg(secondsLeft);
    else if (secondsLeft == 0)
        clipboardStatus_ = tr("剪贴板中的密码已清除");
    else
        clipboardStatus_.clear();
    if (secondsLeft <= 0) noteTimer_->start();
    updateStatus();
}

void TAcctInfoPage::openWebAddressInBrowser() {
    const QString text = currentValue(kUrlField).trimmed();
    if (text.isEmpty()) return;
    // An address typed without a scheme ("example.com") is a web address all the same.
    const QUrl url = QUrl::fromUserInput(text);
    if (!url.isValid() || !QDesktopServices::openUrl(url))
        ShowWarnMsg(tr("无法在浏览器中打开网址：%1").arg(text));
}

void TAcctInfoPage::selectCategoryRow(int row) {
    const QSignalBlocker quiet(ui->listaccttype);
    ui->listaccttype->setCurrentRow(row);
}

QString TAcctInfoPage::passwordButtonText() {
    // The button offers the opposite of what the grid shows.
    return DM && DM->ShowPwd() ? tr("隐藏密码") : tr("显示密码");
}

void TAcctInfoPage::showPasswordCaption() {
    ui->RzBitBtn5->setText(passwordButtonText());
}

bool TAcctInfoPage::confirmDroppedRows() {
    if (!DM) return true;
    controls::DBGridEh* g = ui->grid;
    // Text still in a cell editor belongs to the row too.
    RunReportingErrors([] { DM->qracctinfo->updateRecord(); });
    const QVector<int> rows = DM->RowsDroppedAtSave();
    if (rows.isEmpty()) return true;
    QStringList numbers;
    for (int row : rows) numbers.append(QString::number(row + 1));
    emit wantsToBeShown();
    controls::PromptRequest request;
    request.icon = QMessageBox::Question;
    request.caption = tr("确认");
    request.text = rows.size() == 1
                       ? tr("第%1行填写了内容，但没有填写“用户”，保存时这一行不会保留。\n\n"
                            "要回到这一行补填“用户”吗？选“否”则丢弃这一行。")
                             .arg(numbers.first())
                       : tr("第%1行填写了内容，但没有填写“用户”，保存时这些行不会保留。\n\n"
                            "要回去补填“用户”吗？选“否”则丢弃这些行。")
                             .arg(numbers.join(tr("、")));
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::Yes;
    if (controls::showPrompt(this, request) == QMessageBox::No) return true;
    // Back to the first such row, on its empty "用户" cell.
    const int column = g->modelColumnOf(kUserField);
    if (column >= 0) {
        g->setFocus(Qt::OtherFocusReason);
        g->setCurrentIndex(g->model()->index(rows.first(), column));
        g->showRow(rows.first());
    }
    return false;
}

void TAcctInfoPage::EnterPage() {
    if (!DM) return;
    bindData();
    // The reload saves the shown list first.
    if (!confirmDroppedRows()) return;
    showPasswordCaption();
    RunReportingErrors([this] {
        QListWidget* list = ui->listaccttype;
        {
            const QSignalBlocker quiet(list);
            list->clear();
        }
        QStringList names = DM->GetCategoryList();
        ui->grid->setPickList(kTypeField, names);
        names.append(AllCategories());
        {
            const QSignalBlocker quiet(list);
            list->addItems(names);
            if (list->count() > 0) list->setCurrentRow(0);
        }
        if (list->count() > 0) querySelected();  // the user has been asked already
    });
}

void TAcctInfoPage::ClearPage() {
    // An import preview shows the file's accounts: it goes with the user.
    for (TImportAcctForm* preview : findChildren<TImportAcctForm*>()) preview->reject();
    // So does the password check, which holds copies of the passwords, and any generator left
    // open over the window (its password would have no row to go to).
    delete health_;
    for (TPwdGenForm* generator : window()->findChildren<TPwdGenForm*>()) generator->reject();
    {
        const QSignalBlocker quiet(ui->listaccttype);
        ui->listaccttype->clear();
    }
    ui->grid->setPickList(kTypeField, {});
    shownCategory_.clear();
    showPasswordCaption();
    // Neither a copied password nor what was looked for outlives the lock.
    clipboard_->clear();
    ui->edtSearch->clear();
}

void TAcctInfoPage::chooseCategory() {
    QListWidgetItem* item = ui->listaccttype->currentItem();
    if (!DM || !item) return;
    clickHandled_ = true;
    if (confirmDroppedRows())
        querySelected();
    else
        pointListAtShownCategory();  // the user went back to a row of the shown list
}

void TAcctInfoPage::querySelected() {
    QListWidgetItem* item = ui->listaccttype->currentItem();
    if (!DM || !item) return;
    const QString category = item->text();
    const int writtenBefore = DM->WrittenSaves();
    if (loadAccounts(category)) {
        shownCategory_ = category;
        // The shown list was saved on the way: a brief word when that wrote something.
        if (DM->WrittenSaves() != writtenBefore) ShowTipMsg(tr("已保存"));
        // The search goes on over the newly loaded list.
        applySearch();
        return;
    }
    // The old list could not be saved, so it is still what the grid shows (with the user's
    // changes): the list points at it again.
    pointListAtShownCategory();
}

void TAcctInfoPage::pointListAtShownCategory() {
    const QList<QListWidgetItem*> shown =
        ui->listaccttype->findItems(shownCategory_, Qt::MatchExactly);
    if (shown.isEmpty()) return;
    const int row = ui->listaccttype->row(shown.first());
    selectCategoryRow(row);
    // A mouse press that chose the entry selects it once this handler returns: point back again
    // after it.
    QTimer::singleShot(0, this, [this, row] { selectCategoryRow(row); });
}

bool TAcctInfoPage::loadAccounts(const QString& category) {
    try {
        DM->QueryAccounts(category, QString());
        return true;
    } catch (const dal::ConflictError& error) {
        if (!AskToReloadAfterConflict(this, error.message())) return false;
    } catch (const std::exception& error) {
        ShowErrorReport(error);
        return false;
    }
    return RunReportingErrors([&] {
        DM->DiscardAccountChanges();
        DM->QueryAccounts(category, QString());
    });
}

bool TAcctInfoPage::AskToReloadAfterConflict(QWidget* parent, const QString& message) {
    controls::PromptRequest request;
    request.icon = QMessageBox::Warning;
    request.caption = tr("警告");
    request.text = message + tr("\n\n“继续编辑”保留您的修改，可以改正后再保存；"
                                "“重新读取”放弃这个列表中尚未保存的修改，从文件重新读取。");
    request.buttons = QMessageBox::Cancel | QMessageBox::Discard;
    request.defaultButton = QMessageBox::Cancel;
    request.buttonTexts = {{QMessageBox::Cancel, tr("继续编辑")},
                           {QMessageBox::Discard, tr("重新读取")}};
    return controls::showPrompt(parent, request) == QMessageBox::Discard;
}

void TAcctInfoPage::importAccounts() {
    if (!DM || DM->UserID.isEmpty()) return;
    const QString fileName = QFileDialog::getOpenFileName(this, tr("导入帐户"), QDir::homePath(),
                                                          tr("CSV 文件 (*.csv);;所有文件 (*)"));
    if (!fileName.isEmpty()) importFile(fileName);
}

void TAcctInfoPage::importFile(const QString& fileName) {
    if (!DM || DM->UserID.isEmpty()) return;
    // The list's pending edits go in first, so the imported rows are numbered after them.
    if (!RunReportingErrors([] { DM->SaveAccounts(); })) return;
    const QString shown = shownCategory_;
    if (!TImportAcctForm::ImportFile(this, fileName, shown) || DM->UserID.isEmpty()) return;
    // New categories and rows: the page is filled again, on the category it showed.
    EnterPage();
    const QList<QListWidgetItem*> items = ui->listaccttype->findItems(shown, Qt::MatchExactly);
    if (!items.isEmpty() && ui->listaccttype->row(items.first()) != 0) {
        selectCategoryRow(ui->listaccttype->row(items.first()));
        chooseCategory();
    }
}

void TAcctInfoPage::exportAccounts() {
    if (!DM || DM->UserID.isEmpty()) return;
    // What the grid shows is what goes out: its pending edits are written first.
    if (!RunReportingErrors([] { DM->SaveAccounts(); })) return;
    ExportAccounts(this, shownCategory_.isEmpty() ? AllCategories() : shownCategory_);
}

void TAcctInfoPage::addAccount() {
    QListWidgetItem* item = ui->listaccttype->currentItem();
    if (!DM || !item) return;
    const QString category = item->text();
    RunReportingErrors([&] {
        if (!DM->qracctinfo->isOpen()) return;
        // A category name from an older file that no account can hold presets nothing.
        if (TDM::FitsField(DM->qracctinfo, kTypeField, category))
            DM->AppendRows(DM->qracctinfo, 1, category, kTypeField);
        else
            DM->AppendRows(DM->qracctinfo, 1, QString());
    });
    // The new row is the last one; the current row stays where it was.
    ui->grid->showRow(ui->grid->model() ? ui->grid->model()->rowCount() - 1 : -1);
}

void TAcctInfoPage::deleteAccount() {
    if (!DM) return;
    RunReportingErrors([] { DM->DeleteRecord(DM->qracctinfo); });
}

void TAcctInfoPage::togglePasswords() {
    // The button's caption and the cells follow the data module's showPwdChanged.
    if (DM) DM->SetShowPwd(!DM->ShowPwd());
}

void TAcctInfoPage::openLongTextAt(const QPoint& pos) {
    if (!DM) return;
    const QPoint cell = ui->grid->mouseCoord(pos);
    // Outside every cell, or on the indicator column.
    if (cell.x() <= 0 || cell.y() < 0) return;
    const QString field = ui->grid->fieldAtPosition(cell.x() - 1);
    openLongText(field);
}

void TAcctInfoPage::openLongText(const QString& field) {
    if (!DM || !isLongTextField(field)) return;
    const dal::Query* query = DM->qracctinfo;
    // The viewer edits the current row; without one there is nothing to show.
    if (!query->isOpen() || query->currentRow() < 0) return;
    RunReportingErrors([&] { TShowMemoForm::ShowMemo(DM->dsacctinfo, field); });
}

void TAcctInfoPage::viewWebAddress() {
    if (!DM) return;
    const dal::Query* query = DM->qracctinfo;
    if (!query->isOpen() || query->isEmpty()) return;
    // Blanks are an address too: only an empty one opens nothing.
    const QString url = query->value(kUrlField).toString();
    if (url.isEmpty()) return;
    RunReportingErrors([&] { ShowWebViewer(url); });
}

TPwdHealthForm* TAcctInfoPage::healthForm() const {
    return health_;
}

void TAcctInfoPage::showPasswordHealth() {
    if (!DM || DM->UserID.isEmpty()) return;
    QVector<security::HealthEntry> entries;
    if (!RunReportingErrors([&] { entries = DM->AccountsForCheck(); })) return;
    if (!health_) {
        health_ = new TPwdHealthForm(this);
        connect(health_, &TPwdHealthForm::accountChosen, this,
                [this](const security::HealthEntry& entry) { showAccount(entry); });
        connect(health_, &TPwdHealthForm::refreshRequested, this, [this] { showPasswordHealth(); });
        // Over the main window, where the user is looking.
        health_->move(window()->geometry().center() - health_->rect().center());
    }
    health_->start(entries);
    health_->show();
    health_->raise();
    health_->activateWindow();
}

bool TAcctInfoPage::showAccount(const security::HealthEntry& entry) {
    if (!DM || !DM->qracctinfo->isOpen()) return false;
    const dal::Query* query = DM->qracctinfo;
    const auto findRow = [&]() -> int {
        const int id = query->fieldIndex(QStringLiteral("id"));
        const int name = query->fieldIndex(QStringLiteral("acctname"));
        const int user = query->fieldIndex(QStringLiteral("acctuser"));
        for (int row = 0; row < query->recordCount(); ++row) {
            const QVariant key = query->value(row, id);
            if (entry.id > 0 ? (!key.isNull() && key.toLongLong() == entry.id)
                             : (key.isNull() && query->value(row, name).toString() == entry.name &&
                                query->value(row, user).toString() == entry.user))
                return row;
        }
        return -1;
    };
    int row = findRow();
    if (row < 0 && entry.id > 0) {
        // Another category holds it: show that one (the shown list is saved on the way, as
        // with any change of category), or every category if its own is not in the list.
        QList<QListWidgetItem*> items =
            ui->listaccttype->findItems(entry.category, Qt::MatchExactly);
        if (items.isEmpty()) items = ui->listaccttype->findItems(AllCategories(), Qt::MatchExactly);
        if (items.isEmpty()) return false;
        selectCategoryRow(ui->listaccttype->row(items.first()));
        chooseCategory();
        row = findRow();
    }
    if (row < 0) return false;
    controls::DBGridEh* g = ui->grid;
    const QModelIndex cell = g->model()->index(row, g->modelColumnOf(QStringLiteral("acctpwd")));
    g->setCurrentIndex(cell);
    g->scrollTo(cell);
    window()->raise();
    window()->activateWindow();
    g->setFocus();
    return true;
}
