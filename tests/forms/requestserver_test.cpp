// Copy-data requests from other processes: the wire format, the server's handling of good and
// bad senders, and a real second process.
#include "forms/requestserver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest/QTest>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "forms/uBase.h"
#include "support/prompts.h"
#include "support/requestserverfixture.h"

namespace {

// When the suite runs itself as the second process, it only sends one request and exits.
class SecondProcess : public ::testing::Environment {
public:
    // Global environments run before any test. When the send-to variable is set, this process acts
    // only as the second process: it sends one request and exits with 0 on success or 3 on
    // failure.
    void SetUp() override {
        const QString server = qEnvironmentVariable("QUILLBOX_TEST_SEND_TO");
        if (server.isEmpty()) return;
        const bool sent =
            SendCopyDataRequest(server, qEnvironmentVariableIntValue("QUILLBOX_TEST_SEND_KIND"),
                                qEnvironmentVariable("QUILLBOX_TEST_SEND_TEXT"));
        // _Exit skips destructors and atexit handlers, so buffered output is flushed by hand
        // first.
        std::fflush(nullptr);
        std::_Exit(sent ? 0 : 3);
    }
};
::testing::Environment* const secondProcess =
    ::testing::AddGlobalTestEnvironment(new SecondProcess);

using testing_support::requestHeader;

TEST(CopyDataWire, DecodesOnlyWholeRequests) {
    struct Case {
        const char* name;
        QByteArray message;
        bool accepted;
        quint32 kind;
        QString text;
    };
    // A request is a header followed by the byte count it announces. The text ends at the first
    // zero or at the end of the count, so no terminator is required. Any kind decodes, because
    // choosing which kinds to show is the server's job.
    const Case cases[] = {
        {"warning", requestHeader(2, 4) + QByteArray("abc\0", 4), true, 2, QStringLiteral("abc")},
        {"chinese", requestHeader(1, 7) + QByteArray("\xe6\x8f\x90\xe7\xa4\xba\0", 7), true, 1,
         QStringLiteral("提示")},
        {"no terminator", requestHeader(1, 3) + "abc", true, 1, QStringLiteral("abc")},
        {"zero inside", requestHeader(1, 6) + QByteArray("ab\0cd\0", 6), true, 1,
         QStringLiteral("ab")},
        {"empty text", requestHeader(2, 1) + QByteArray(1, '\0'), true, 2, QString()},
        {"no bytes", requestHeader(2, 0), true, 2, QString()},
        {"other kind", requestHeader(7, 2) + QByteArray("x\0", 2), true, 7, QStringLiteral("x")},
        {"largest", requestHeader(1, kMaxCopyDataBytes) + QByteArray(kMaxCopyDataBytes, 'a'), true,
         1, QString(kMaxCopyDataBytes, QLatin1Char('a'))},
        {"nothing", QByteArray(), false, 0, {}},
        {"short header", requestHeader(1, 1).left(7), false, 0, {}},
        {"truncated", requestHeader(1, 4) + "ab", false, 0, {}},
        {"extra bytes", requestHeader(1, 2) + QByteArray("a\0b", 3), false, 0, {}},
        {"over the cap",
         requestHeader(1, kMaxCopyDataBytes + 1) + QByteArray(kMaxCopyDataBytes + 1, 'a'),
         false,
         0,
         {}},
        {"huge count", requestHeader(1, 0xffffffffu) + "abc", false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<CopyDataRequest> request = DecodeCopyDataRequest(c.message);
        ASSERT_EQ(request.has_value(), c.accepted);
        if (!request) continue;
        EXPECT_EQ(request->kind, c.kind);
        EXPECT_EQ(request->text, c.text);
    }
}

TEST(CopyDataWire, EncodesTextWithItsTerminator) {
    // "中" is 3 UTF-8 bytes plus a terminator, so the count is 4 and the whole message is 8 + 4 =
    // 12 bytes.
    EXPECT_EQ(EncodeCopyDataRequest(2, QStringLiteral("中")),
              QByteArray("\x02\0\0\0\x04\0\0\0\xe4\xb8\xad\0", 12));
    for (const QString& text :
         {QString(), QStringLiteral("请先登录！"), QStringLiteral("a") + QChar(0) + "b"}) {
        const std::optional<CopyDataRequest> back =
            DecodeCopyDataRequest(EncodeCopyDataRequest(1, text));
        ASSERT_TRUE(back.has_value());
        // The round trip keeps text only up to the first zero character: "a", zero, "b" comes back
        // as "a".
        EXPECT_EQ(back->text, text.section(QChar(0), 0, 0));
    }
    // The full length is the 8-byte header plus the count, so 5 gives 13. A count above the cap
    // gives nullopt, letting a reader refuse from the header alone.
    EXPECT_EQ(CopyDataRequestLength(requestHeader(1, 5)), std::optional<qsizetype>(13));
    EXPECT_EQ(CopyDataRequestLength(requestHeader(1, kMaxCopyDataBytes + 1)), std::nullopt);
}

TEST(CopyDataWire, DefaultNameIsTheUsersOwn) {
    const QString name = DefaultRequestServerName();
    // The name ends in a per-user suffix built from the effective user id, inside the runtime
    // folder, which has no group or other permissions.
    EXPECT_TRUE(name.endsWith(QStringLiteral("/quillbox-%1").arg(geteuid()))) << name.toStdString();
    const QFileInfo folder(QFileInfo(name).path());
    EXPECT_EQ(folder.absoluteFilePath(),
              QFileInfo(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
                  .absoluteFilePath());
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
}

class RequestServer : public testing_support::RequestServerFixture {
protected:
    // A sender writing raw bytes, optionally closing afterwards.
    void sendRaw(const QByteArray& bytes, bool close) {
        // An empty write has nothing to wait for. Leaving the socket open imitates a sender that
        // stalls or never speaks.
        QLocalSocket* socket = connectAndWrite(bytes);
        ASSERT_NE(socket, nullptr);
        if (!bytes.isEmpty()) ASSERT_TRUE(socket->waitForBytesWritten(3000));
        if (close) socket->disconnectFromServer();
    }
};

TEST_F(RequestServer, ShowsKindsOneAndTwoOnly) {
    const quint32 kinds[] = {0, 1, 2, 3};
    for (quint32 kind : kinds) {
        ASSERT_TRUE(SendCopyDataRequest(name, kind, QStringLiteral("类型%1").arg(kind)));
        // Waiting for one more finished signal per request keeps each send from overlapping the
        // previous one.
        ASSERT_TRUE(waitForFinished(finished.count() + 1));
    }
    // Kinds 0 and 3 finish without a box; only kinds 1 and 2 raise one, with the "提示" and "警告"
    // captions in that order.
    ASSERT_EQ(prompts.count(), 2);
    EXPECT_EQ(prompts.shown()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(prompts.shown()[0].text, QStringLiteral("类型1"));
    EXPECT_EQ(prompts.shown()[1].caption, QStringLiteral("警告"));
    EXPECT_EQ(prompts.shown()[1].text, QStringLiteral("类型2"));
}

TEST_F(RequestServer, RefusesBadSendersWithoutABoxAndKeepsServing) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool close;
    };
    // Senders left open, whether stalled, silent or still sending past the cap, must also end with
    // a false result. An announced count over the cap is refused from the header without reading
    // the body.
    const Case cases[] = {
        {"closed at once", {}, true},
        {"half a header", requestHeader(2, 4).left(5), true},
        {"truncated", requestHeader(2, 10) + "abc", true},
        {"stalled", requestHeader(2, 10) + "abc", false},
        {"silent", {}, false},
        {"over the cap, still sending", requestHeader(2, kMaxCopyDataBytes + 1) + "abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = finished.count();
        sendRaw(c.bytes, c.close);
        ASSERT_TRUE(waitForFinished(before + 1));
        EXPECT_FALSE(finished.last().at(0).toBool());
        EXPECT_EQ(prompts.count(), 0);
    }
    // Every socket the fixture opened has been dropped by the server, either already or within
    // three seconds.
    for (const auto& socket : sockets) {
        EXPECT_TRUE(socket->state() == QLocalSocket::UnconnectedState ||
                    socket->waitForDisconnected(3000))
            << "the server drops the connection";
    }

    // A good request after all the bad ones still shows its box, so the server kept serving.
    sendRaw(requestHeader(2, 3) + "end", true);  // no terminator: read no further than the count
    ASSERT_TRUE(waitForFinished(finished.count() + 1));
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown().first().text, QStringLiteral("end"));
}

TEST_F(RequestServer, RequestFromASecondProcessShowsItsBox) {
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child is this same test binary. SecondProcess sees these variables, sends one kind-2
    // request and exits.
    environment.insert(QStringLiteral("QUILLBOX_TEST_SEND_TO"), server.fullServerName());
    environment.insert(QStringLiteral("QUILLBOX_TEST_SEND_KIND"), QStringLiteral("2"));
    environment.insert(QStringLiteral("QUILLBOX_TEST_SEND_TEXT"), QStringLiteral("另一个进程"));
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(second.waitForStarted(10000));

    ASSERT_TRUE(waitForFinished(1));
    // The first finished signal carries true, meaning the request was accepted.
    EXPECT_TRUE(finished.first().at(0).toBool());
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown().first().caption, QStringLiteral("警告"));
    EXPECT_EQ(prompts.shown().first().text, QStringLiteral("另一个进程"));

    // The child may already have exited by the time the box was counted.
    if (second.state() != QProcess::NotRunning) ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
}

TEST_F(RequestServer, OneServerPerNameAndOnlyForTheUser) {
    TBaseForm otherTarget;
    TRequestServer secondCopy(&otherTarget);
    // A name whose server is alive cannot be taken by a second server.
    EXPECT_FALSE(secondCopy.listen(name)) << "a running copy keeps its socket";

    const QFileInfo socketFile(server.fullServerName());
    EXPECT_TRUE(socketFile.exists());
    // The socket file lacks read and write permission for group and others.
    EXPECT_EQ(socketFile.permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());

    // A file left behind where no copy answers is replaced.
    const QString stale = folder.filePath(QStringLiteral("stale"));
    {
        QFile leftover(stale);
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    }
    // A plain file with no listener behind it does not block listen; it is replaced.
    EXPECT_TRUE(secondCopy.listen(stale));
}

// A running copy that is too busy to take connections: it listens, but its queue of waiting
// connections is full, so a new one can neither be made nor refused.
class BusyCopy {
public:
    explicit BusyCopy(const QString& path) {
        // listen with a backlog of 0 leaves almost no room for pending connections. The
        // non-blocking connects that follow fill that room until one fails, for up to 64 tries.
        listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(path);
        // The path is copied without a terminator. The zeroed address supplies one as long as the
        // path is shorter than sun_path.
        std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
        bound_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(listener_, 0) == 0;
        for (int i = 0; bound_ && i < 64; ++i) {
            const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            waiting_.push_back(client);
            if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                // Only EAGAIN counts as a full queue; any other connect failure leaves full_
                // false, and the test then stops at its assertion.
                full_ = errno == EAGAIN;
                break;
            }
        }
    }
    ~BusyCopy() {
        for (int fd : waiting_) ::close(fd);
        ::close(listener_);
    }
    bool full() const { return bound_ && full_; }

private:
    int listener_ = -1;
    bool bound_ = false;
    bool full_ = false;
    std::vector<int> waiting_;
};

// Returns 0 when stat fails, which the test rules out before comparing. An unchanged inode shows
// the file was never removed and recreated.
ino_t inodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(RequestServer, ACopyTooBusyToAnswerKeepsItsSocket) {
    const QString busyName = folder.filePath(QStringLiteral("busy"));
    BusyCopy busy(busyName);
    ASSERT_TRUE(busy.full());
    const ino_t before = inodeOf(busyName);
    ASSERT_NE(before, ino_t(0));

    TBaseForm otherTarget;
    TRequestServer secondCopy(&otherTarget);
    // A listener that neither accepts nor refuses still counts as a running copy, so listen fails
    // and leaves the busy copy's socket in place.
    EXPECT_FALSE(secondCopy.listen(busyName));
    EXPECT_EQ(inodeOf(busyName), before) << "the busy copy's socket was replaced";
}

TEST_F(RequestServer, NothingShownOnceTheTargetIsGone) {
    auto shortLived = std::make_unique<TBaseForm>();
    TRequestServer orphan(shortLived.get());
    const QString orphanName = folder.filePath(QStringLiteral("orphan"));
    ASSERT_TRUE(orphan.listen(orphanName));
    QSignalSpy orphanFinished(&orphan, &TRequestServer::requestFinished);
    // The target is destroyed after the server starts listening but before any request arrives.
    shortLived.reset();

    ASSERT_TRUE(SendCopyDataRequest(orphanName, 2, QStringLiteral("无人接收")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return orphanFinished.count() == 1; }, 20000));
    // The request still finishes, with false and no box, since no target is left to show it.
    EXPECT_FALSE(orphanFinished.first().at(0).toBool());
    EXPECT_EQ(prompts.count(), 0);
}

TEST(RequestClient, RefusesWhatCannotBeSent) {
    QTemporaryDir folder;
    // With no server at the path, sending fails.
    EXPECT_FALSE(SendCopyDataRequest(folder.filePath(QStringLiteral("nobody")), 2,
                                     QStringLiteral("x"), 200));
    // A text longer than kMaxCopyDataBytes is refused by the client itself.
    EXPECT_FALSE(SendCopyDataRequest(folder.filePath(QStringLiteral("nobody")), 2,
                                     QString(kMaxCopyDataBytes, QLatin1Char('a')), 200))
        << "a text beyond the cap is never sent";
}

}  // namespace
