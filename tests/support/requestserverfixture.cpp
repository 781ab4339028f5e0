/*
 * Starts a request server in the test's own folder and gives tests ways to reach it. SetUp must
 * listen before connectAndWrite can connect, and waitForFinished counts the server's finished
 * signals.
 */
#include "support/requestserverfixture.h"

#include <QTest>
#include <QtEndian>

#include "forms/copydata.h"

namespace testing_support {

void RequestServerFixture::SetUp() {
    ASSERT_TRUE(folder.isValid());
    name = folder.filePath(QStringLiteral("requests"));
    server.setReadTimeout(readTimeoutMs_);
    ASSERT_TRUE(server.listen(name));
}

bool RequestServerFixture::waitForFinished(int connections) {
    return QTest::qWaitFor([&] { return finished.count() >= connections; }, 20000);
}

QLocalSocket* RequestServerFixture::connectAndWrite(const QByteArray& bytes) {
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(name);
    // A socket that cannot connect within 3 s is dropped, not kept.
    if (!socket->waitForConnected(3000)) return nullptr;
    if (!bytes.isEmpty()) socket->write(bytes);
    sockets.push_back(std::move(socket));
    return sockets.back().get();
}

// Kind fills bytes 0 to 3 and count bytes 4 to 7, both little-endian; any further header bytes
// stay zero.
QByteArray requestHeader(quint32 kind, quint32 count) {
    QByteArray bytes(kCopyDataHeaderBytes, '\0');
    qToLittleEndian<quint32>(kind, bytes.data());
    qToLittleEndian<quint32>(count, bytes.data() + 4);
    return bytes;
}

}  // namespace testing_support
