#pragma once

#include <QObject>
#include <QString>

class QTimer;

// Puts account values on the clipboard. A password is marked so that clipboard managers skip
// it and is taken off the clipboard (and the X11 selection) after a delay, when clear() is
// called (program lock) and when the guard ends (program end); each time only if the clipboard
// still holds what the guard put there, so something the user copied since is left alone.
class TClipboardGuard : public QObject {
    Q_OBJECT
public:
    // The MIME type and value by which password managers mark a secret for clipboard managers.
    static const QString SecretHintFormat;
    static const QByteArray SecretHintValue;
    static constexpr int DefaultClearSeconds = 10;

    explicit TClipboardGuard(QObject* parent = nullptr);
    ~TClipboardGuard() override;

    // Seconds until a copied password is cleared; 0 (or less) = never.
    void setClearDelay(int seconds);
    int clearDelay() const { return clearDelay_; }

    // Copies a plain value (user name, web address); a pending password clear is given up,
    // since the password is no longer on the clipboard.
    void copyText(const QString& text);
    // Copies a password: marked secret, cleared after the delay.
    void copySecret(const QString& text);

    // Takes the password off the clipboard and the selection now if they still hold it.
    void clear();

    // Seconds left before the password is cleared; -1 when none is waiting.
    int secondsLeft() const { return secondsLeft_; }

signals:
    // A password was copied or its countdown moved on (seconds left); 0 when it was cleared,
    // -1 when it is no longer waiting for any other reason (something else was copied).
    void countdown(int secondsLeft);

private:
    void put(const QString& text, bool secret);
    bool stillOurs(int mode) const;
    void tick();
    void stop(int reported);
    void clipboardChanged();

    QTimer* timer_ = nullptr;
    QString secret_;  // the password put on the clipboard, until it is cleared
    int clearDelay_ = DefaultClearSeconds;
    int secondsLeft_ = -1;
    bool putting_ = false;  // the guard itself is changing the clipboard
};
