/*
 * A modeless find dialog that hands its text and case choice to the grid's findText in either
 * direction; when the grid finds nothing, it tells the user through showPrompt, naming the text
 * that was looked for.
 */
#include "controls/gridfinddialog.h"

#include "controls/dbgrideh.h"
#include "controls/modalprompt.h"
#include "ui_gridfinddialog.h"

namespace controls {

GridFindDialog::GridFindDialog(DBGridEh* grid)
    : QDialog(grid), ui(std::make_unique<Ui::GridFindDialog>()), grid_(grid) {
    ui->setupUi(this);
    setModal(false);
    connect(ui->btnNext, &QPushButton::clicked, this, &GridFindDialog::findNext);
    connect(ui->btnPrev, &QPushButton::clicked, this, &GridFindDialog::findPrevious);
}

GridFindDialog::~GridFindDialog() = default;

void GridFindDialog::setText(const QString& text) {
    ui->editText->setText(text);
}

QString GridFindDialog::text() const {
    return ui->editText->text();
}

bool GridFindDialog::findNext() {
    return find(true);
}

bool GridFindDialog::findPrevious() {
    return find(false);
}

bool GridFindDialog::find(bool forward) {
    const QString wanted = text();
    // An empty text searches nothing and shows no prompt.
    if (wanted.isEmpty()) return false;
    const auto cs = ui->chkCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // On a match the grid has already moved and scrolled to the cell, so no prompt is shown.
    if (grid_->findText(wanted, forward, cs)) return true;
    PromptRequest request;
    request.icon = QMessageBox::Information;
    request.caption = tr("提示");
    request.text = tr("找不到“%1”。").arg(wanted);
    showPrompt(this, request);
    return false;
}

}  // namespace controls
