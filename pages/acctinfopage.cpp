#include "pages/acctinfopage.h"

#include <QAbstractButton>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QSignalBlocker>

#include "controls/dbgrideh.h"
#include "dal/query.h"
#include "data/uDataModule.h"
#include "forms/errorreport.h"
#include "forms/uExportAcct.h"
#include "forms/uImportAcct.h"
#include "forms/uShowMemo.h"
#include "forms/uWebLook.h"
#include "ui_acctinfopage.h"

namespace {
constexpr int kCategoryListWidth = 185;

const QString kTypeField = QStringLiteral("accttype");
const QString kUrlField = QStringLiteral("accturl");
const QString kNoteField = QStringLiteral("note");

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
    bindData();

    // Keyboard moves and the press of a click choose a category (the page's own selection
    // changes are made with the list's signals blocked).
    connect(ui->listaccttype, &QListWidget::currentRowChanged, this,
            [this] { listaccttypeClick(); });
    connect(ui->listaccttype, &QListWidget::itemClicked, this, [this] {
        // A click on the entry already shown reloads it as well.
        if (!clickHandled_) listaccttypeClick();
    });
    ui->listaccttype->viewport()->installEventFilter(this);

    connect(ui->RzBitBtn6, &QAbstractButton::clicked, this, [this] { RzBitBtn6Click(); });
    connect(ui->RzBitBtn4, &QAbstractButton::clicked, this, [this] { RzBitBtn4Click(); });
    connect(ui->RzBitBtn5, &QAbstractButton::clicked, this,
            [this] { RzBitBtn5Click(ui->RzBitBtn5); });
    connect(ui->btnImport, &QAbstractButton::clicked, this, [this] { importAccounts(); });
    connect(ui->btnExport, &QAbstractButton::clicked, this, [this] { exportAccounts(); });
    connect(g, &controls::DBGridEh::mouseDown, this, &TAcctInfoPage::gridMouseDown);
    connect(g, &controls::DBGridEh::editButtonClicked, this, [this](const QString& field) {
        if (field.compare(kUrlField, Qt::CaseInsensitive) == 0) gridColumns4EditButtonClick();
    });
}

TAcctInfoPage::~TAcctInfoPage() = default;

QString TAcctInfoPage::AllCategories() {
    return QStringLiteral("全部");
}

controls::DBGridEh* TAcctInfoPage::grid() const {
    return ui->grid;
}

void TAcctInfoPage::bindData() {
    // The main window may be built before the data module exists; the page binds on entry then.
    if (DM && ui->grid->dataSource() != DM->dsacctinfo) ui->grid->setDataSource(DM->dsacctinfo);
}

bool TAcctInfoPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->listaccttype->viewport() && event->type() == QEvent::MouseButtonPress)
        clickHandled_ = false;
    return QWidget::eventFilter(watched, event);
}

void TAcctInfoPage::selectCategoryRow(int row) {
    const QSignalBlocker quiet(ui->listaccttype);
    ui->listaccttype->setCurrentRow(row);
}

void TAcctInfoPage::showPasswordCaption() {
    ui->RzBitBtn5->setText(DM && DM->ShowPwd ? QStringLiteral("隐藏密码")
                                             : QStringLiteral("显示密码"));
}

void TAcctInfoPage::EnterPage() {
    if (!DM) return;
    bindData();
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
        if (list->count() > 0) listaccttypeClick();
    });
}

void TAcctInfoPage::ClearPage() {
    // An import preview shows the file's accounts: it goes with the user.
    for (TImportAcctForm* preview : findChildren<TImportAcctForm*>()) preview->reject();
    {
        const QSignalBlocker quiet(ui->listaccttype);
        ui->listaccttype->clear();
    }
    ui->grid->setPickList(kTypeField, {});
    shownCategory_.clear();
    showPasswordCaption();
}

void TAcctInfoPage::listaccttypeClick() {
    QListWidgetItem* item = ui->listaccttype->currentItem();
    if (!DM || !item) return;
    clickHandled_ = true;
    const QString category = item->text();
    const bool ok = RunReportingErrors([&] { DM->QueryAccounts(category, QString()); });
    if (ok) {
        shownCategory_ = category;
        return;
    }
    // The old list could not be saved, so it is still what the grid shows (with the user's
    // changes): the list points at it again.
    const QList<QListWidgetItem*> shown =
        ui->listaccttype->findItems(shownCategory_, Qt::MatchExactly);
    if (!shown.isEmpty()) selectCategoryRow(ui->listaccttype->row(shown.first()));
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
        listaccttypeClick();
    }
}

void TAcctInfoPage::exportAccounts() {
    if (!DM || DM->UserID.isEmpty()) return;
    // What the grid shows is what goes out: its pending edits are written first.
    if (!RunReportingErrors([] { DM->SaveAccounts(); })) return;
    ExportAccounts(this, shownCategory_.isEmpty() ? AllCategories() : shownCategory_);
}

void TAcctInfoPage::RzBitBtn6Click() {
    QListWidgetItem* item = ui->listaccttype->currentItem();
    if (!DM || !item) return;
    const QString category = item->text();
    RunReportingErrors([&] {
        if (DM->qracctinfo->isOpen()) DM->AppendRows(DM->qracctinfo, 1, category, kTypeField);
    });
}

void TAcctInfoPage::RzBitBtn4Click() {
    if (!DM) return;
    RunReportingErrors([] { DM->DeleteRecord(DM->qracctinfo); });
}

void TAcctInfoPage::RzBitBtn5Click(QAbstractButton* sender) {
    if (!DM) return;
    DM->ShowPwd = !DM->ShowPwd;
    if (sender)
        sender->setText(DM->ShowPwd ? QStringLiteral("隐藏密码") : QStringLiteral("显示密码"));
    // The cells take their text from the data module's rule again; nothing is re-read.
    ui->grid->viewport()->update();
}

void TAcctInfoPage::gridMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, bool doubleClick,
                                  const QPoint& pos) {
    if (!doubleClick || !DM) return;
    const QPoint cell = ui->grid->mouseCoord(pos);
    // Outside every cell, or on the indicator column.
    if (cell.x() <= 0 || cell.y() < 0) return;
    const QString field = ui->grid->fieldAtPosition(cell.x() - 1);
    if (!isLongTextField(field)) return;
    const dal::Query* query = DM->qracctinfo;
    // The viewer edits the current row; without one there is nothing to show.
    if (!query->isOpen() || query->currentRow() < 0) return;
    RunReportingErrors([&] { TShowMemoForm::ShowMemo(DM->dsacctinfo, field); });
}

void TAcctInfoPage::gridColumns4EditButtonClick() {
    if (!DM) return;
    const dal::Query* query = DM->qracctinfo;
    if (!query->isOpen() || query->isEmpty()) return;
    // Blanks are an address too: only an empty one opens nothing.
    const QString url = query->value(kUrlField).toString();
    if (url.isEmpty()) return;
    RunReportingErrors([&] { OpenUrl(url); });
}
