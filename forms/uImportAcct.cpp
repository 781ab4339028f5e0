/*
 * Imports accounts from a CSV file through a preview dialog. ImportFile reads the file as UTF-8
 * and, when the reader hints at GBK and the user agrees, again as GBK, then hands the parsed
 * import to the dialog. The dialog maps file columns to account fields, takes the category, the
 * duplicate and too-long choices and per-row ticks; each change either prepares the import again
 * or re-applies the choices, then rebuilds the preview and summary. Import commits the included
 * rows under a cancellable progress dialog.
 */
#include "forms/uImportAcct.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidgetItem>
#include <QTextDocument>

#include "controls/modalprompt.h"
#include "data/uDataModule.h"
#include "forms/errorreport.h"
#include "forms/pubfunc.h"
#include "ui_uImportAcct.h"

namespace {

// Table columns in display order; the header titles and the texts array in fillPreview follow this
// order from ColLine on.
enum PreviewColumn {
    ColInclude,
    ColLine,
    ColCategory,
    ColName,
    ColUser,
    ColPassword,
    ColUrl,
    ColNote,
    ColRemark,
    ColCount
};

// Long notes and addresses are shown on one line, cut for the cell only.
QString cellText(const QString& text) {
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // CRLF is replaced before lone LF so it becomes one space, not two; a 100-character line shows
    // as its first 80 and "…".
    return line.size() > 80 ? line.left(80) + QStringLiteral("…") : line;
}

}  // namespace

TImportAcctForm::TImportAcctForm(QWidget* parent, TAcctImport import, const QString& fileName,
                                 const QString& category)
    : QDialog(parent), ui(std::make_unique<Ui::TImportAcctForm>()), import_(std::move(import)) {
    ui->setupUi(this);
    ui->lblFile->setText(
        tr("文件：%1（%2 行）").arg(QFileInfo(fileName).fileName()).arg(import_.recordCount()));
    ui->lblFormat->setText(tr("格式：%1").arg(FormatName(import_.format())));
    QPushButton* ok = ui->btnBox->button(QDialogButtonBox::Ok);
    ok->setText(tr("导入(&I)"));
    ui->btnBox->button(QDialogButtonBox::Cancel)->setText(tr("取消"));

    const QStringList categories = DM ? DM->GetCategoryList() : QStringList();
    ui->cbCategory->addItems(categories);
    const int index = static_cast<int>(categories.indexOf(category));
    // A category that is not in the list selects the first entry.
    ui->cbCategory->setCurrentIndex(index >= 0 ? index : 0);

    QStringList titles;
    titles << tr("导入") << tr("行") << tr("类型") << tr("名称") << tr("用户") << tr("密码")
           << tr("网址") << tr("备注") << tr("提示");
    ui->tblPreview->setColumnCount(ColCount);
    ui->tblPreview->setHorizontalHeaderLabels(titles);
    ui->tblPreview->verticalHeader()->hide();
    ui->tblPreview->horizontalHeader()->setStretchLastSection(true);

    // Both run before the signals are connected, and the boxes are filled with their signals
    // blocked, so the first preview is built once.
    fillColumnBoxes();
    columnsChange();

    for (int f = 0; f < AcctFieldCount; ++f)
        if (QComboBox* box = columnBox(static_cast<AcctField>(f)))
            connect(box, &QComboBox::currentIndexChanged, this, [this] { columnsChange(); });
    connect(ui->cbCategory, &QComboBox::currentIndexChanged, this, [this] { columnsChange(); });
    connect(ui->rbImportDup, &QRadioButton::toggled, this, [this] { choicesChange(); });
    connect(ui->chkTooLong, &QCheckBox::toggled, this, [this] { choicesChange(); });
    connect(ui->tblPreview, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // fillPreview sets items itself and raises filling_ so its own itemChanged signals are
        // ignored; a tick changes only that row's include flag and the summary, not the whole
        // table.
        if (filling_ || item->column() != ColInclude) return;
        import_.rows()[item->row()].include = item->checkState() == Qt::Checked;
        showSummary();
    });
    connect(ok, &QPushButton::clicked, this, [this] { btnImportClick(); });
    connect(ui->btnBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TImportAcctForm::~TImportAcctForm() = default;

// Fields without a mapping box give null, and every loop over AcctFieldCount skips them.
QComboBox* TImportAcctForm::columnBox(AcctField field) const {
    switch (field) {
        case AcctField::Group:
            return ui->cbGroup;
        case AcctField::Name:
            return ui->cbName;
        case AcctField::User:
            return ui->cbUser;
        case AcctField::Password:
            return ui->cbPassword;
        case AcctField::Url:
            return ui->cbUrl;
        case AcctField::Notes:
            return ui->cbNotes;
        default:
            return nullptr;
    }
}

void TImportAcctForm::fillColumnBoxes() {
    const ColumnMap& map = import_.columns();
    for (int f = 0; f < AcctFieldCount; ++f) {
        QComboBox* box = columnBox(static_cast<AcctField>(f));
        if (!box) continue;
        const QSignalBlocker block(box);
        box->clear();
        // Item data is the file column index, or -1 for none.
        box->addItem(tr("（无）"), -1);
        for (int c = 0; c < import_.header().size(); ++c)
            box->addItem(tr("第 %1 列：%2").arg(c + 1).arg(import_.header().at(c)), c);
        // The box index is the mapped column plus one, because of the leading none entry: unmapped
        // -1 selects 0, column 2 selects the fourth item.
        box->setCurrentIndex(map[static_cast<AcctField>(f)] + 1);
    }
}

// Collects the mapping from the boxes, stores it, prepares the rows against the chosen category
// under the error reporter, sets the two choices and refills the preview; without a data module it
// stops after storing the mapping.
void TImportAcctForm::columnsChange() {
    ColumnMap map = import_.columns();
    for (int f = 0; f < AcctFieldCount; ++f)
        if (QComboBox* box = columnBox(static_cast<AcctField>(f)))
            map[static_cast<AcctField>(f)] = box->currentData().toInt();
    import_.setColumns(map);
    if (!DM) return;
    RunReportingErrors([&] { import_.prepare(*DM, ui->cbCategory->currentText()); });
    import_.setImportDuplicates(ui->rbImportDup->isChecked());
    import_.setImportTooLong(ui->chkTooLong->isChecked());
    fillPreview();
}

// Only the duplicate and too-long choices change, so the rows are not prepared again.
void TImportAcctForm::choicesChange() {
    import_.setImportDuplicates(ui->rbImportDup->isChecked());
    import_.setImportTooLong(ui->chkTooLong->isChecked());
    fillPreview();
}

void TImportAcctForm::fillPreview() {
    filling_ = true;
    QTableWidget* table = ui->tblPreview;
    table->setUpdatesEnabled(false);
    const QVector<ImportRow>& rows = import_.rows();
    table->setRowCount(static_cast<int>(rows.size()));
    // Passwords show only when the data module allows it; an empty one shows as empty instead of
    // "***".
    const bool showPwd = DM && DM->ShowPwd();
    for (int i = 0; i < rows.size(); ++i) {
        const ImportRow& r = rows.at(i);
        auto* tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        tick->setCheckState(r.include ? Qt::Checked : Qt::Unchecked);
        table->setItem(i, ColInclude, tick);
        QStringList remarks;
        if (r.empty) remarks << tr("空行");
        if (r.duplicate) remarks << tr("重复");
        if (!r.tooLong.isEmpty()) remarks << tr("超长：%1").arg(r.tooLong.join(tr("、")));
        if (r.newCategory) remarks << tr("新分类");
        // A non-empty row without a user is remarked on, but its include flag is left as it is.
        if (!r.empty && r.user.isEmpty()) remarks << tr("没有用户");
        const QString texts[] = {
            QString::number(r.line),
            r.category,
            cellText(r.name),
            cellText(r.user),
            showPwd || r.password.isEmpty() ? cellText(r.password) : QStringLiteral("***"),
            cellText(r.url),
            cellText(r.note),
            remarks.join(tr("；"))};
        // Each cell from ColLine on takes its text from texts at c - ColLine, and the whole value
        // array below is indexed the same way.
        for (int c = ColLine; c < ColCount; ++c) {
            auto* item = new QTableWidgetItem(texts[c - ColLine]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // The whole value where the cell cuts it (never the password).
            const QString* whole[] = {nullptr, nullptr, &r.name, &r.user,
                                      nullptr, &r.url,  &r.note, nullptr};
            // As text: a tooltip would take a value that looks like markup for formatting.
            if (const QString* value = whole[c - ColLine]; value && *value != item->text())
                item->setToolTip(Qt::convertFromPlainText(*value, Qt::WhiteSpaceNormal));
            // Remarks for duplicates or too-long values are drawn in a red tone.
            if (c == ColRemark && (r.duplicate || !r.tooLong.isEmpty()))
                item->setForeground(QColor(0xB0, 0x30, 0x20));
            table->setItem(i, c, item);
        }
    }
    table->resizeColumnsToContents();
    // After fitting to contents, the category through note columns are capped at 220 pixels; the
    // remark column, last, stretches.
    for (int c = ColCategory; c < ColRemark; ++c)
        table->setColumnWidth(c, std::min(table->columnWidth(c), 220));
    table->setUpdatesEnabled(true);
    filling_ = false;
    showSummary();
}

void TImportAcctForm::showSummary() {
    QString text = tr("共 %1 行，将导入 %2 个帐户；重复 %3 个，超长 %4 个。")
                       .arg(import_.recordCount())
                       .arg(import_.includedCount())
                       .arg(import_.duplicateCount())
                       .arg(import_.tooLongCount());
    const QStringList made = import_.newCategories();
    if (!made.isEmpty()) text += tr("将新建分类：%1。").arg(made.join(tr("、")));
    if (!import_.columns().usable()) text += tr("请先指定名称、用户或网址在文件的哪一列。");
    ui->lblSummary->setText(text);
    // Import is possible only while at least one row is included.
    ui->btnBox->button(QDialogButtonBox::Ok)->setEnabled(import_.includedCount() > 0);
}

void TImportAcctForm::btnImportClick() {
    // Nothing happens without a data module, with an empty user ID or with no included rows.
    if (!DM || DM->UserID.isEmpty() || import_.includedCount() == 0) return;
    QProgressDialog progress(tr("正在导入帐户……"), tr("取消"), 0, import_.includedCount(), this);
    progress.setWindowTitle(tr("导入帐户"));
    progress.setWindowModality(Qt::WindowModal);
    // The progress dialog appears only if the commit runs longer than about 300 ms.
    progress.setMinimumDuration(300);
    int written = -1;
    const bool ok = RunReportingErrors([&] {
        written = import_.commit(*DM, [&](int done, int) {
            progress.setValue(done);
            // Returning false once Cancel is pressed asks the commit to stop.
            return !progress.wasCanceled();
        });
    });
    progress.reset();
    if (!ok) return;  // the report said why; nothing was written and the preview stays
    // A negative count from commit is taken as a cancel: the tip says nothing was imported and the
    // dialog stays open.
    if (written < 0) {
        ShowTipMsg(tr("已取消，没有导入任何帐户"));
        return;
    }
    // Set before accept() so ImportFile can read the count after exec() returns.
    imported_ = written;
    ShowTipMsg(tr("已导入 %1 个帐户").arg(written));
    accept();
}

bool TImportAcctForm::ImportFile(QWidget* parent, const QString& fileName,
                                 const QString& category) {
    TAcctImport import;
    if (!import.readFile(fileName, CsvEncoding::Utf8)) {
        // Without the GBK hint the failure is final; with it the user may retry as GBK, and a
        // second failure is final too.
        if (!import.error().mayBeGbk) {
            ShowWarnMsg(tr("无法导入：%1").arg(import.error().message));
            return false;
        }
        controls::PromptRequest ask;
        ask.icon = QMessageBox::Question;
        ask.caption = tr("提示");
        ask.text = tr("%1\n\n按 GBK 编码读取这个文件吗？").arg(import.error().message);
        ask.buttons = QMessageBox::Yes | QMessageBox::No;
        ask.defaultButton = QMessageBox::Yes;
        if (controls::showPrompt(parent, ask) != QMessageBox::Yes) return false;
        if (!import.readFile(fileName, CsvEncoding::Gbk)) {
            ShowWarnMsg(tr("无法导入：%1").arg(import.error().message));
            return false;
        }
    }
    TImportAcctForm form(parent, std::move(import), fileName, category);
    // True only when the dialog was accepted and at least one account was written.
    return form.exec() == QDialog::Accepted && form.imported() > 0;
}
