#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace session {

// Tells when the desktop wants the screen locked: the freedesktop screen saver starts
// (org.freedesktop.ScreenSaver ActiveChanged(true) on the session bus) or logind locks this
// login session (org.freedesktop.login1.Session Lock on the system bus). Buses or services that
// are missing are simply not heard.
class LockSignals : public QObject {
    Q_OBJECT
public:
    // Listens on the user's session bus and on the system bus for the session this process
    // runs in.
    explicit LockSignals(QObject* parent = nullptr);
    // Listens on the given buses; the logind session is the one at sessionPath (none when
    // empty).
    LockSignals(const QDBusConnection& sessionBus, const QDBusConnection& systemBus,
                const QString& sessionPath, QObject* parent = nullptr);

    // The logind session object of this process on the bus, or empty.
    static QString ownSessionPath(const QDBusConnection& systemBus);

    QString sessionPath() const { return sessionPath_; }

signals:
    void lockRequested();

private slots:
    void screenSaverActiveChanged(bool active);
    void sessionLock();

private:
    void listen(const QDBusConnection& sessionBus, const QDBusConnection& systemBus);

    QString sessionPath_;
};

}  // namespace session
