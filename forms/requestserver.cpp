#include "forms/requestserver.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include "forms/uFrmComm.h"

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {
QString currentUserId() {
#ifdef Q_OS_UNIX
    return QString::number(geteuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

// The socket file already lives where only this user can reach it; the peer's credentials are
// checked as well, so a socket reachable by others for any reason still serves no one else.
bool peerIsSameUser(qintptr descriptor) {
#ifdef Q_OS_LINUX
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) !=
            0 ||
        length != sizeof credentials)
        return false;
    return credentials.uid == geteuid();
#else
    Q_UNUSED(descriptor);
    return true;
#endif
}

// Ends a connection: no more of its signals reach the server, and it goes away with the loop.
void closeConnection(QLocalSocket* socket, QObject* server) {
    for (QTimer* timer : socket->findChildren<QTimer*>()) timer->stop();
    socket->disconnect(server);
    socket->abort();
    socket->deleteLater();
}
}  // namespace

QString DefaultRequestServerName() {
    const QString name = QStringLiteral("quillbox-") + currentUserId();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

bool SendCopyDataRequest(const QString& serverName, quint32 kind, const QString& text,
                         int timeoutMs) {
    const QByteArray message = EncodeCopyDataRequest(kind, text);
    if (message.size() - kCopyDataHeaderBytes > qsizetype(kMaxCopyDataBytes)) return false;
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs)) return false;
    if (socket.write(message) != message.size()) return false;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs)) return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

TRequestServer::TRequestServer(TCommForm* target, QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), target_(target) {
    connect(server_, &QLocalServer::newConnection, this, &TRequestServer::acceptConnections);
}

TRequestServer::~TRequestServer() = default;

namespace {
enum class NameState { Free, Stale, Taken };

// Only a name where nobody listens may be taken over. A copy that is alive but busy (its queue
// of waiting connections full, or slow to answer) still owns its socket.
NameState probeName(const QString& name) {
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(1000)) return NameState::Taken;
    switch (probe.error()) {
        case QLocalSocket::ServerNotFoundError:
            return NameState::Free;
        case QLocalSocket::ConnectionRefusedError:
            return NameState::Stale;  // a file left behind by a copy that is gone
        default:
            return NameState::Taken;
    }
}
}  // namespace

bool TRequestServer::listen(const QString& name) {
    server_->close();
    // Two copies starting at once must not both find the name free, or the second would remove
    // the first one's new socket.
    QLockFile starting(name + QStringLiteral(".lock"));
    if (!starting.tryLock(3000)) return false;
    switch (probeName(name)) {
        case NameState::Taken:
            return false;
        case NameState::Stale:
            QLocalServer::removeServer(name);
            break;
        case NameState::Free:
            break;
    }
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    return server_->listen(name);
}

QString TRequestServer::fullServerName() const {
    return server_->fullServerName();
}

void TRequestServer::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!peerIsSameUser(socket->socketDescriptor())) {
            refuse(socket);
            continue;
        }
        // The whole request must arrive within the timeout, so a stalled sender cannot keep
        // a connection open.
        auto* timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, this, [this, socket] { refuse(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // What arrived before the close may complete the request; anything less is short.
            if (!readFrom(socket)) refuse(socket);
        });
        timeout->start(readTimeoutMs_);
        readFrom(socket);
    }
}

bool TRequestServer::readFrom(QLocalSocket* socket) {
    const QByteArray header = socket->peek(kCopyDataHeaderBytes);
    if (header.size() < kCopyDataHeaderBytes) return false;
    const std::optional<qsizetype> length = CopyDataRequestLength(header);
    if (!length) {
        refuse(socket);
        return true;
    }
    if (socket->bytesAvailable() < *length) return false;
    const QByteArray message = socket->read(*length);
    closeConnection(socket, this);
    const std::optional<CopyDataRequest> request = DecodeCopyDataRequest(message);
    if (!request) {
        emit requestFinished(false);
        return true;
    }
    // Shown from the event loop, not from inside the socket's signal: the box runs a loop of
    // its own, during which further requests may arrive.
    QMetaObject::invokeMethod(
        this, [this, request = *request] { deliver(request); }, Qt::QueuedConnection);
    return true;
}

void TRequestServer::refuse(QLocalSocket* socket) {
    closeConnection(socket, this);
    emit requestFinished(false);
}

void TRequestServer::deliver(const CopyDataRequest& request) {
    if (!target_) {
        emit requestFinished(false);
        return;
    }
    TCopyDataEvent event(request.kind, EncodeCopyDataText(request.text));
    QCoreApplication::sendEvent(target_, &event);
    emit requestFinished(true);
}
