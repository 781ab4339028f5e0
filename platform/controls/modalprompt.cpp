/*
 * Sends every message box through one handler slot. showPrompt returns the installed handler's
 * answer, or else builds a plain-text, application-modal QMessageBox with the program's icon,
 * default button and renamed buttons, and runs it. setPromptHandler swaps the slot and returns the
 * old handler so a caller can put it back. showErrorPrompt is showPrompt with a critical icon and
 * OK alone.
 */
#include "controls/modalprompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QStyle>

namespace controls {
namespace {
PromptHandler& handlerSlot() {
    // A function-local static is made on first use, so the slot exists before any handler is
    // installed.
    static PromptHandler handler;
    return handler;
}

// The program's own icons (with double-size versions for scaled screens) in place of the
// style's, which are drawn for one scale only. Null where the program carries none.
QIcon promptIcon(QMessageBox::Icon icon) {
    const char* name = nullptr;
    switch (icon) {
        case QMessageBox::Information:
            name = "information";
            break;
        case QMessageBox::Warning:
            name = "warning";
            break;
        case QMessageBox::Critical:
            name = "critical";
            break;
        case QMessageBox::Question:
            name = "question";
            break;
        default:
            return {};
    }
    // The resource path comes from the kind: Warning, for example, reads :/images/msg-warning.png.
    const QString path = QStringLiteral(":/images/msg-%1.png").arg(QLatin1String(name));
    // A missing resource gives a null icon, which leaves the style's own icon in the box.
    return QFile::exists(path) ? QIcon(path) : QIcon();
}
}  // namespace

QPixmap promptIconPixmap(QMessageBox::Icon icon, const QWidget* box) {
    const QIcon picture = promptIcon(icon);
    // Without a box there is no style size or screen scale to take, so no pixmap is made.
    if (picture.isNull() || !box) return {};
    const int size = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
    // The box's device pixel ratio lets the icon pick its double-size version on screens scaled by
    // two.
    return picture.pixmap(QSize(size, size), box->devicePixelRatioF());
}

QMessageBox::StandardButton showPrompt(QWidget* parent, const PromptRequest& request) {
    // An empty handler converts to false, so the real box is shown.
    if (const PromptHandler& handler = handlerSlot()) return handler(request);
    QMessageBox box(request.icon, request.caption, request.text, request.buttons, parent);
    // Texts come from users and from the engine: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    const QPixmap icon = promptIconPixmap(request.icon, &box);
    if (!icon.isNull()) box.setIconPixmap(icon);
    box.setWindowModality(Qt::ApplicationModal);
    // With NoButton, QMessageBox chooses the default itself.
    if (request.defaultButton != QMessageBox::NoButton) box.setDefaultButton(request.defaultButton);
    for (auto it = request.buttonTexts.cbegin(); it != request.buttonTexts.cend(); ++it)
        if (QAbstractButton* button = box.button(it.key())) button->setText(it.value());
    // exec returns the value of the pressed standard button, hence the cast.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void showErrorPrompt(QWidget* parent, const QString& text) {
    PromptRequest request;
    request.icon = QMessageBox::Critical;
    request.caption = QCoreApplication::translate("ModalPrompt", "错误");
    request.text = text;
    request.buttons = QMessageBox::Ok;
    showPrompt(parent, request);
}

PromptHandler setPromptHandler(PromptHandler handler) {
    // Moving the old handler out and then assigning the new one leaves only the new handler in the
    // slot.
    PromptHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

}  // namespace controls
