#include "forms/errorreport.h"

#include <QApplication>

#include "controls/modalprompt.h"
#include "dal/dberror.h"

void ShowErrorReport(const QString& message) {
    controls::PromptRequest request;
    request.icon = QMessageBox::Critical;
    request.caption = QStringLiteral("错误");
    request.text = message;
    request.buttons = QMessageBox::Ok;
    controls::showPrompt(QApplication::activeWindow(), request);
}

void ShowErrorReport(const std::exception& error) {
    if (const auto* dbError = dynamic_cast<const dal::DbError*>(&error))
        ShowErrorReport(dbError->message());
    else
        ShowErrorReport(QString::fromLocal8Bit(error.what()));
}
