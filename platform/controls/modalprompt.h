#pragma once

#include <QMap>
#include <QMessageBox>
#include <QPixmap>
#include <QString>
#include <functional>

class QWidget;

namespace controls {

// Every modal message box of the program goes through showPrompt, so that a test can see
// which box would be shown and answer it without a nested event loop blocking the suite.
struct PromptRequest {
    QMessageBox::Icon icon = QMessageBox::Information;
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Captions in place of the standard ones, for choices that "Yes" and "No" would not name.
    QMap<QMessageBox::StandardButton, QString> buttonTexts;
};

using PromptHandler = std::function<QMessageBox::StandardButton(const PromptRequest&)>;

// Shows an application-modal box and returns the button pressed; with a handler installed, the
// handler answers instead and no window is shown.
QMessageBox::StandardButton showPrompt(QWidget* parent, const PromptRequest& request);

// The application's error report: a box "错误" with the error's text and OK, for a data-access
// failure that ends what the user was doing.
void showErrorPrompt(QWidget* parent, const QString& text);

// The picture a box of the kind shows: the program's own icon at the box's scale (sharp on
// screens that scale by two); null when the program carries none for the kind.
QPixmap promptIconPixmap(QMessageBox::Icon icon, const QWidget* box);

// Installs (or, with an empty handler, removes) the answering handler. Returns the previous one.
PromptHandler setPromptHandler(PromptHandler handler);

}  // namespace controls
