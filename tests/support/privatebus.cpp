/*
 * Starts a private dbus-daemon as a child process, reads the address it prints and hands out named
 * connections to it. When the program cannot be found, does not start or prints nothing, the
 * address stays empty and isRunning() is false. The destructor closes every named connection
 * before stopping the daemon.
 */
#include "support/privatebus.h"

#include <QDBusMessage>
#include <QStandardPaths>

namespace testing_support {

PrivateBus::PrivateBus() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) return;
    daemon_.start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(10000)) return;
    // The first line of its output is the address, once it listens.
    QByteArray out;
    while (!out.contains('\n') && daemon_.waitForReadyRead(10000)) out += daemon_.readAll();
    // The address is the first line without its surrounding whitespace.
    address_ = QString::fromUtf8(out.left(out.indexOf('\n'))).trimmed();
}

PrivateBus::~PrivateBus() {
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        // terminate() asks the daemon to quit; after 5 s without an end it is killed.
        if (!daemon_.waitForFinished(5000)) daemon_.kill();
        daemon_.waitForFinished(2000);
    }
}

QDBusConnection PrivateBus::connect(const QString& name) const {
    // The name is remembered so the destructor can disconnect it; names_ is mutable because
    // connect() is const.
    names_ << name;
    return QDBusConnection::connectToBus(address_, name);
}

bool PrivateBus::sendSignal(QDBusConnection& from, const QString& path, const QString& interface,
                            const QString& name, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
    message.setArguments(arguments);
    return from.send(message);
}

}  // namespace testing_support
