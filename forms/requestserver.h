#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "forms/copydata.h"

class QLocalServer;
class QLocalSocket;
class TCommForm;

// Copy-data requests from other processes of the same user, over a local socket, in the wire
// format of forms/copydata.h. The connection is closed once the request has arrived; the sender
// gets no reply. A request whose count exceeds the cap, one that stops short (connection closed,
// or nothing more within the read timeout) and any other malformed input is dropped without
// showing anything.

// The current user's socket: "quillbox-<uid>" in the user's own runtime folder.
QString DefaultRequestServerName();

// Sends one request and returns once it has been written (true) or could not be (false: no
// server, a text beyond the cap, a timeout).
bool SendCopyDataRequest(const QString& serverName, quint32 kind, const QString& text,
                         int timeoutMs = 3000);

// Listens for requests and hands each one to its target form as a copy-data request, which
// shows its box there. The main window owns one.
class TRequestServer : public QObject {
    Q_OBJECT
public:
    explicit TRequestServer(TCommForm* target, QObject* parent = nullptr);
    ~TRequestServer() override;

    // Starts listening. Refuses (false) while another running copy listens on the name, also
    // when that copy is too busy to answer; only a socket (or file) where nobody listens any
    // more is replaced.
    bool listen(const QString& name = DefaultRequestServerName());
    QString fullServerName() const;

    // How long a connection may stay silent before its request is dropped.
    void setReadTimeout(int ms) { readTimeoutMs_ = ms; }

signals:
    // Every connection ends in one of these: accepted (handed to the target) or refused.
    void requestFinished(bool accepted);

private:
    void acceptConnections();
    // True once the connection is done with (request taken or refused).
    bool readFrom(QLocalSocket* socket);
    void refuse(QLocalSocket* socket);
    void deliver(const CopyDataRequest& request);

    QLocalServer* server_;
    QPointer<TCommForm> target_;
    int readTimeoutMs_ = 5000;
};
