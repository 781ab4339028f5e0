/*
 * Asks for confirmation with No as the default, gets a file name from the callback or a save
 * dialog, then runs the export under the error reporter and shows a tip with the count; every
 * early exit returns -1.
 */
#include "forms/uExportAcct.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

#include "controls/modalprompt.h"
#include "data/acctexport.h"
#include "data/uDataModule.h"
#include "forms/errorreport.h"
#include "forms/pubfunc.h"

namespace {
QString tr(const char* text) {
    return QCoreApplication::translate("ExportAccounts", text);
}
}  // namespace

int ExportAccounts(QWidget* parent, const QString& category,
                   const std::function<QString()>& chooseFile) {
    // Without a data module nothing is asked or written.
    if (!DM) return -1;
    controls::PromptRequest ask;
    ask.icon = QMessageBox::Warning;
    ask.caption = tr("警告");
    ask.text = tr("导出的文件没有加密：拿到这个文件的人都能读出里面所有的密码。\n"
                  "请把它放在安全的地方，用完就删除。\n\n确定要导出“%1”的帐户吗？")
                   .arg(category);
    ask.buttons = QMessageBox::Yes | QMessageBox::No;
    ask.defaultButton = QMessageBox::No;
    if (controls::showPrompt(parent, ask) != QMessageBox::Yes) return -1;

    const QString fileName =
        chooseFile ? chooseFile()
                   : QFileDialog::getSaveFileName(
                         parent, tr("导出帐户"), QDir::homePath() + QStringLiteral("/quillbox.csv"),
                         tr("CSV 文件 (*.csv)"));
    // The window may have been locked while the question or the file dialog was open.
    if (fileName.isEmpty() || DM->UserID.isEmpty()) return -1;
    int count = -1;
    QString error;
    // A failure the reporter caught returns -1 here with no further message.
    if (!RunReportingErrors(
            [&] { count = TAcctExport::exportFile(*DM, category, fileName, &error); }))
        return -1;
    // A negative count means the export itself failed; its error text goes into the warning.
    if (count < 0) {
        ShowWarnMsg(tr("导出失败：%1").arg(error));
        return -1;
    }
    ShowTipMsg(tr("已导出 %1 个帐户").arg(count));
    return count;
}
