/*
 * Turns two desktop lock events into one lockRequested signal: a screen saver becoming active on
 * the session bus, and logind locking this process's own session on the system bus. The default
 * constructor looks up this process's logind session path and then subscribes. The second
 * constructor takes the buses and the path as given. Either way, listen() subscribes only on
 * connected buses, and it skips logind when no session path is known.
 */
#include "session/locksignals.h"

#include <unistd.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

namespace session {

namespace {
const QString kScreenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kLogindSession = QStringLiteral("org.freedesktop.login1.Session");
// Asking logind must not hold up the start where the bus does not answer.
constexpr int kCallTimeoutMs = 2000;

// Calls a logind Manager method that returns an object path and extracts that path. An error, a
// timeout after two seconds or a reply without arguments gives an empty string.
QString callForPath(const QDBusConnection& bus, const QString& method, const QVariant& arg) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kLogindService, kLogindManagerPath, kLogindManager, method);
    call << arg;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().constFirst().value<QDBusObjectPath>().path();
}
}  // namespace

LockSignals::LockSignals(QObject* parent) : QObject(parent) {
    const QDBusConnection system = QDBusConnection::systemBus();
    // A system bus that is not connected leaves the path empty, so listen() does not subscribe to
    // logind.
    sessionPath_ = system.isConnected() ? ownSessionPath(system) : QString();
    listen(QDBusConnection::sessionBus(), system);
}

LockSignals::LockSignals(const QDBusConnection& sessionBus, const QDBusConnection& systemBus,
                         const QString& sessionPath, QObject* parent)
    : QObject(parent), sessionPath_(sessionPath) {
    listen(sessionBus, systemBus);
}

QString LockSignals::ownSessionPath(const QDBusConnection& systemBus) {
    QString path = callForPath(systemBus, QStringLiteral("GetSessionByPID"),
                               QVariant::fromValue(uint(::getpid())));
    // Used only when the lookup by PID fails and the environment names a session.
    if (path.isEmpty() && qEnvironmentVariableIsSet("XDG_SESSION_ID"))
        path = callForPath(systemBus, QStringLiteral("GetSession"),
                           qEnvironmentVariable("XDG_SESSION_ID"));
    return path;
}

void LockSignals::listen(const QDBusConnection& sessionBus, const QDBusConnection& systemBus) {
    if (sessionBus.isConnected()) {
        // Screen savers publish the interface under either path; any sender may be the one
        // that implements it.
        QDBusConnection bus = sessionBus;
        for (const QString& path :
             {QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("/ScreenSaver")})
            bus.connect(QString(), path, kScreenSaverInterface, QStringLiteral("ActiveChanged"),
                        this, SLOT(screenSaverActiveChanged(bool)));
    }
    if (systemBus.isConnected() && !sessionPath_.isEmpty()) {
        // Only logind itself, and only for this session: another user's lock is not ours.
        QDBusConnection bus = systemBus;
        // Naming the logind service and this session's path limits the match to that one object's
        // Lock signal.
        bus.connect(kLogindService, sessionPath_, kLogindSession, QStringLiteral("Lock"), this,
                    SLOT(sessionLock()));
    }
}

void LockSignals::screenSaverActiveChanged(bool active) {
    // ActiveChanged(false), the screen saver stopping, is ignored.
    if (active) emit lockRequested();
}

void LockSignals::sessionLock() {
    emit lockRequested();
}

}  // namespace session
