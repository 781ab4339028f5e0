#include "forms/errorreport.h"

#include <QApplication>

#include "controls/modalprompt.h"
#include "dal/dberror.h"

void ShowErrorReport(const QString& message) {
    controls::showErrorPrompt(QApplication::activeWindow(), message);
}

void ShowErrorReport(const std::exception& error) {
    if (const auto* dbError = dynamic_cast<const dal::DbError*>(&error))
        ShowErrorReport(dbError->message());
    else
        ShowErrorReport(QString::fromLocal8Bit(error.what()));
}
