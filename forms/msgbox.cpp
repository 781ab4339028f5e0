/*
 * Shows an information or warning box with only an OK button and a translated caption. The box has
 * no parent window.
 */
#include "forms/msgbox.h"

#include <QCoreApplication>

#include "controls/modalprompt.h"

void ShowKindMsgBox(const QString& text, int kind) {
    controls::PromptRequest request;
    request.text = text;
    request.buttons = QMessageBox::Ok;
    if (kind == 1) {
        request.icon = QMessageBox::Information;
        request.caption = QCoreApplication::translate("MsgBox", "提示");
    } else if (kind == 2) {
        request.icon = QMessageBox::Warning;
        request.caption = QCoreApplication::translate("MsgBox", "警告");
    } else {
        // Any kind other than 1 or 2 returns here, before any prompt is built or shown.
        return;
    }
    controls::showPrompt(nullptr, request);
}
