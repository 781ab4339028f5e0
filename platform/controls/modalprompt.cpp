#include "controls/modalprompt.h"

#include <QAbstractButton>
#include <QApplication>

namespace controls {
namespace {
PromptHandler& handlerSlot() {
    static PromptHandler handler;
    return handler;
}
}  // namespace

QMessageBox::StandardButton showPrompt(QWidget* parent, const PromptRequest& request) {
    if (const PromptHandler& handler = handlerSlot()) return handler(request);
    QMessageBox box(request.icon, request.caption, request.text, request.buttons, parent);
    // Texts come from users and from the engine: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    if (request.defaultButton != QMessageBox::NoButton) box.setDefaultButton(request.defaultButton);
    for (auto it = request.buttonTexts.cbegin(); it != request.buttonTexts.cend(); ++it)
        if (QAbstractButton* button = box.button(it.key())) button->setText(it.value());
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void showErrorPrompt(QWidget* parent, const QString& text) {
    PromptRequest request;
    request.icon = QMessageBox::Critical;
    request.caption = QStringLiteral("错误");
    request.text = text;
    request.buttons = QMessageBox::Ok;
    showPrompt(parent, request);
}

PromptHandler setPromptHandler(PromptHandler handler) {
    PromptHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

}  // namespace controls
