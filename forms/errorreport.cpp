/*
 * Turns a caught exception into an error text and shows it in a box over the active window.
 */
#include "forms/errorreport.h"

#include <QApplication>

#include "controls/modalprompt.h"
#include "dal/dberror.h"

void ShowErrorReport(const QString& message) {
    controls::showErrorPrompt(QApplication::activeWindow(), message);
}

QString ErrorText(const std::exception& error) {
    // A dal::DbError gives its own message; any other exception gives what(), read as local 8-bit
    // text.
    if (const auto* dbError = dynamic_cast<const dal::DbError*>(&error)) return dbError->message();
    return QString::fromLocal8Bit(error.what());
}

void ShowErrorReport(const std::exception& error) {
    ShowErrorReport(ErrorText(error));
}
