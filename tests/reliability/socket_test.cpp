// The per-user request socket under hostile use: other users, requests at and beyond the size
// cap sent in full, several requests crammed into one connection, requests trickling in byte by
// byte, and a stream of mangled requests. Nothing but a whole, well-formed request of kind 1 or 2
// may ever show a box, and the server keeps serving afterwards.
#include <errno.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest/QTest>
#include <cstring>
#include <memory>
#include <vector>

#include "forms/requestserver.h"
#include "forms/uBase.h"
#include "support/otheruser.h"
#include "support/prompts.h"
#include "support/requestserverfixture.h"

namespace {

using testing_support::requestHeader;

// Large requests are written by the event loop while the test waits, so the server in the same
// thread reads them as they come.
class SocketHardening : public testing_support::RequestServerFixture {
protected:
    SocketHardening() : RequestServerFixture(500) {}
};

// 0: connected and sent the request; 1: connect refused for lack of permission; 2: other error.
int connectAndSend(const QByteArray& path, const QByteArray& request) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return 2;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path)) return 2;
    std::memcpy(address.sun_path, path.constData(), path.size());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return errno == EACCES ? 1 : 2;
    const bool sent = write(fd, request.constData(), request.size()) == request.size();
    close(fd);
    return sent ? 0 : 2;
}

TEST_F(SocketHardening, AnotherUserCannotConnectNorBeHeard) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const QByteArray path = QFile::encodeName(server.fullServerName());
    const QByteArray request = EncodeCopyDataRequest(2, QStringLiteral("来自别的用户"));

    EXPECT_EQ(testing_support::runAsNobody([&] { return connectAndSend(path, request); }), 1)
        << "the socket is out of reach of other users";

    // Even if the socket were opened up to everyone, the server asks who is calling.
    ASSERT_EQ(chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    ASSERT_EQ(chmod(path.constData(), 0777), 0);
    ASSERT_EQ(testing_support::runAsNobody([&] { return connectAndSend(path, request); }), 0);
    ASSERT_TRUE(waitForFinished(1));
    EXPECT_FALSE(finished.first().at(0).toBool());
    EXPECT_EQ(prompts.count(), 0);

    // The owner is still served.
    ASSERT_TRUE(SendCopyDataRequest(name, 1, QStringLiteral("本人")));
    ASSERT_TRUE(waitForFinished(2));
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown().first().text, QStringLiteral("本人"));
}

TEST_F(SocketHardening, SizeCapHoldsForRequestsSentInFull) {
    const QByteArray atCap(kMaxCopyDataBytes - 1, 'a');
    struct Case {
        const char* name;
        QByteArray bytes;
        bool shown;
    };
    const Case cases[] = {
        {"largest request", requestHeader(2, kMaxCopyDataBytes) + atCap + '\0', true},
        {"one byte over", requestHeader(2, kMaxCopyDataBytes + 1) + atCap + "bb" + '\0', false},
        {"far over",
         requestHeader(2, 4 * kMaxCopyDataBytes) + QByteArray(4 * kMaxCopyDataBytes, 'c'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = finished.count();
        const int boxes = prompts.count();
        ASSERT_NE(connectAndWrite(c.bytes), nullptr);
        ASSERT_TRUE(waitForFinished(before + 1));
        EXPECT_EQ(finished.last().at(0).toBool(), c.shown);
        ASSERT_EQ(prompts.count(), boxes + (c.shown ? 1 : 0));
        if (c.shown) EXPECT_EQ(prompts.shown().last().text, QString::fromLatin1(atCap));
    }
}

TEST_F(SocketHardening, OneRequestPerConnectionWhateverFollows) {
    const QByteArray twoRequests = EncodeCopyDataRequest(2, QStringLiteral("第一")) +
                                   EncodeCopyDataRequest(2, QStringLiteral("第二"));
    ASSERT_NE(connectAndWrite(twoRequests), nullptr);
    ASSERT_TRUE(waitForFinished(1));

    // A request trickling in one byte at a time is still taken whole.
    const QByteArray slow = EncodeCopyDataRequest(1, QStringLiteral("慢慢来"));
    QLocalSocket* socket = connectAndWrite({});
    ASSERT_NE(socket, nullptr);
    for (char byte : slow) {
        socket->write(&byte, 1);
        ASSERT_TRUE(socket->waitForBytesWritten(3000));
        QTest::qWait(1);
    }
    ASSERT_TRUE(waitForFinished(2));

    QTest::qWait(50);  // give a second request in the first connection every chance to show
    EXPECT_EQ(finished.count(), 2);
    ASSERT_EQ(prompts.count(), 2);
    EXPECT_EQ(prompts.shown()[0].text, QStringLiteral("第一"));
    EXPECT_EQ(prompts.shown()[1].text, QStringLiteral("慢慢来"));
}

TEST_F(SocketHardening, MangledRequestsShowNothingButWholeOnes) {
    // Requests with random kinds, counts a little off their bodies and random body bytes, each
    // on its own connection, closed after writing. Fixed seed: a failure replays the same way.
    QRandomGenerator random(20240611);
    int expectedBoxes = 0;
    const int senders = 40;
    for (int i = 0; i < senders; ++i) {
        const quint32 kinds[] = {0, 1, 2, 3, random.generate()};
        const quint32 kind = kinds[random.bounded(5)];
        QByteArray body(random.bounded(40), '\0');
        for (char& byte : body) byte = char(random.bounded(256));
        const qint64 count = qMax<qint64>(0, body.size() + random.bounded(-2, 3));
        QByteArray bytes = requestHeader(kind, quint32(count)) + body;
        if (random.bounded(4) == 0) bytes.truncate(random.bounded(int(bytes.size()) + 1));

        // The server reads as many bytes as the header announces and ignores what follows.
        const std::optional<qsizetype> length = CopyDataRequestLength(bytes);
        std::optional<CopyDataRequest> request;
        if (length && *length <= bytes.size())
            request = DecodeCopyDataRequest(QByteArrayView(bytes).first(*length));
        const bool whole = request && (kind == 1 || kind == 2);
        expectedBoxes += whole ? 1 : 0;

        const int before = finished.count();
        QLocalSocket* socket = connectAndWrite(bytes);
        ASSERT_NE(socket, nullptr);
        socket->disconnectFromServer();
        ASSERT_TRUE(waitForFinished(before + 1)) << "sender " << i;
        EXPECT_EQ(prompts.count(), expectedBoxes) << "sender " << i;
        if (whole) EXPECT_EQ(prompts.shown().last().text, request->text) << "sender " << i;
    }
    EXPECT_GT(expectedBoxes, 0) << "the mix holds some good requests";
    EXPECT_LT(expectedBoxes, senders) << "and some bad ones";

    ASSERT_TRUE(SendCopyDataRequest(name, 2, QStringLiteral("仍在服务")));
    ASSERT_TRUE(waitForFinished(senders + 1));
    EXPECT_EQ(prompts.shown().last().text, QStringLiteral("仍在服务"));
}

}  // namespace
