#include "forms/clipboardguard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

const QString TClipboardGuard::SecretHintFormat = QStringLiteral("x-kde-passwordManagerHint");
const QByteArray TClipboardGuard::SecretHintValue = QByteArrayLiteral("secret");

namespace {
QClipboard* clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

QMimeData* mimeFor(const QString& text, bool secret) {
    auto* data = new QMimeData;
    data->setText(text);
    if (secret) data->setData(TClipboardGuard::SecretHintFormat, TClipboardGuard::SecretHintValue);
    return data;
}
}  // namespace

TClipboardGuard::TClipboardGuard(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &TClipboardGuard::tick);
    if (QClipboard* board = clipboard())
        connect(board, &QClipboard::changed, this, [this] { clipboardChanged(); });
    // The program's end: the password must not outlive it on the clipboard.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &TClipboardGuard::clear);
}

TClipboardGuard::~TClipboardGuard() {
    clear();
}

void TClipboardGuard::setClearDelay(int seconds) {
    clearDelay_ = qMax(0, seconds);
}

void TClipboardGuard::copyText(const QString& text) {
    put(text, false);
    if (!secret_.isEmpty()) {
        secret_.clear();
        stop(-1);
    }
}

void TClipboardGuard::copySecret(const QString& text) {
    put(text, true);
    secret_ = text;
    if (clearDelay_ > 0) {
        secondsLeft_ = clearDelay_;
        timer_->start();
    } else {
        secondsLeft_ = -1;
        timer_->stop();
    }
    emit countdown(secondsLeft_ < 0 ? -1 : secondsLeft_);
}

void TClipboardGuard::put(const QString& text, bool secret) {
    QClipboard* board = clipboard();
    if (!board) return;
    putting_ = true;
    board->setMimeData(mimeFor(text, secret), QClipboard::Clipboard);
    // A middle click pastes the selection; it carries the same value so that it can be cleared
    // the same way.
    if (board->supportsSelection())
        board->setMimeData(mimeFor(text, secret), QClipboard::Selection);
    putting_ = false;
}

bool TClipboardGuard::stillOurs(int mode) const {
    QClipboard* board = clipboard();
    if (!board || secret_.isEmpty()) return false;
    const auto m = QClipboard::Mode(mode);
    const QMimeData* data = board->mimeData(m);
    if (!data || data->text() != secret_) return false;
    // Where the platform tells who owns the clipboard, someone else copying the same text owns
    // it now; elsewhere our mark tells our copy from another one.
    const bool owned = m == QClipboard::Selection ? board->ownsSelection() : board->ownsClipboard();
    return owned || data->data(SecretHintFormat) == SecretHintValue;
}

void TClipboardGuard::clear() {
    if (secret_.isEmpty()) return;
    if (QClipboard* board = clipboard()) {
        // Our own clearing is no news from the clipboard.
        putting_ = true;
        for (QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
            if (mode == QClipboard::Selection && !board->supportsSelection()) continue;
            if (stillOurs(mode)) board->clear(mode);
        }
        putting_ = false;
    }
    secret_.clear();
    stop(0);
}

void TClipboardGuard::tick() {
    if (secondsLeft_ <= 0) return;
    --secondsLeft_;
    if (secondsLeft_ == 0) {
        clear();
        return;
    }
    emit countdown(secondsLeft_);
}

void TClipboardGuard::stop(int reported) {
    timer_->stop();
    const bool wasWaiting = secondsLeft_ >= 0 || reported == 0;
    secondsLeft_ = -1;
    if (wasWaiting) emit countdown(reported);
}

void TClipboardGuard::clipboardChanged() {
    if (putting_ || secret_.isEmpty()) return;
    // The user copied something else: nothing of ours is left to clear on the clipboard.
    QClipboard* board = clipboard();
    if (board && !stillOurs(QClipboard::Clipboard) &&
        (!board->supportsSelection() || !stillOurs(QClipboard::Selection))) {
        secret_.clear();
        stop(-1);
    }
}
