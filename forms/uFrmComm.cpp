/*
 * Implements the shared form base: a Song-style font, the three request events each with its own
 * registered type, a weakly held main-form registration, and customEvent, which dispatches each
 * request to its handler and accepts it.
 */
#include "forms/uFrmComm.h"

#include <QPalette>

#include "forms/msgbox.h"
#include "forms/webviewers.h"

QFont SongFont(int pixelSize) {
    QFont font;
    // Families are tried in order, so where 宋体 is missing the next listed face is used.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(pixelSize);
    return font;
}

namespace {
QEvent::Type registeredType() {
    // Each call registers a new type, so every eventType() keeps its result in a static and
    // registers only on first use.
    return static_cast<QEvent::Type>(QEvent::registerEventType());
}

QPointer<TCommForm>& mainFormSlot() {
    // The QPointer becomes null when the registered window is destroyed, so mainForm() then
    // returns null.
    static QPointer<TCommForm> form;
    return form;
}
}  // namespace

TRunCallbackEvent::TRunCallbackEvent(Callback callback)
    : QEvent(eventType()), callback_(std::move(callback)) {}

QEvent::Type TRunCallbackEvent::eventType() {
    static const QEvent::Type type = registeredType();
    return type;
}

TBrowseUrlEvent::TBrowseUrlEvent(QObject* browser, const QString& url)
    : QEvent(eventType()), browser_(browser), url_(url) {}

TBrowseUrlEvent::~TBrowseUrlEvent() = default;

QEvent::Type TBrowseUrlEvent::eventType() {
    static const QEvent::Type type = registeredType();
    return type;
}

TCopyDataEvent::TCopyDataEvent(quint32 kind, QByteArray bytes)
    : QEvent(eventType()), kind_(kind), bytes_(std::move(bytes)) {}

QEvent::Type TCopyDataEvent::eventType() {
    static const QEvent::Type type = registeredType();
    return type;
}

TCommForm::TCommForm(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    setWindowTitle(QStringLiteral("CommForm"));
    resize(870, 500);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setForegroundRole(QPalette::WindowText);
    setFont(SongFont(15));
}

void TCommForm::setMainForm(TCommForm* form) {
    mainFormSlot() = form;
}

TCommForm* TCommForm::mainForm() {
    return mainFormSlot().data();
}

void TCommForm::customEvent(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == TCopyDataEvent::eventType()) {
        WMCopyData(static_cast<TCopyDataEvent*>(event));
    } else if (type == TRunCallbackEvent::eventType()) {
        static_cast<TRunCallbackEvent*>(event)->run();
    } else if (type == TBrowseUrlEvent::eventType()) {
        WMBrowseUrl(static_cast<TBrowseUrlEvent*>(event));
    } else {
        // Other custom events go to QWidget unchanged and are not accepted here.
        QWidget::customEvent(event);
        return;
    }
    event->accept();
}

void TCommForm::WMCopyData(TCopyDataEvent* request) {
    const quint32 kind = request->kind();
    // Only kinds 1 and 2 show a box; any other kind is dropped before decoding.
    if (kind != 1 && kind != 2) return;
    const QString text = DecodeCopyDataText(request->bytes());
    ShowKindMsgBox(text, static_cast<int>(kind));
}

void TCommForm::WMBrowseUrl(TBrowseUrlEvent* request) {
    // The request's own copy of the address; a browser already gone is left out.
    QObject* browser = request->browser();
    // The guarded pointer is null once the browser is destroyed, so the request then does nothing.
    if (browser) BrowseUrlIn(browser, request->url());
}
