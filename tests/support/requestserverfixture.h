#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "forms/requestserver.h"
#include "forms/uBase.h"
#include "support/prompts.h"

namespace testing_support {

// The fixed head of a request: its kind and the byte count of the text that follows.
QByteArray requestHeader(quint32 kind, quint32 count);

// A request server listening in a folder of the test's own, serving a bare form whose boxes are
// recorded, for tests that talk to it as other programs would.
class RequestServerFixture : public ::testing::Test {
protected:
    explicit RequestServerFixture(int readTimeoutMs = 300) : readTimeoutMs_(readTimeoutMs) {}

    void SetUp() override;

    // Waits until the server has finished with as many connections in all.
    bool waitForFinished(int connections);
    // A sender connected to the server that has started writing `bytes`; it stays open until the
    // test ends. Null when it could not connect.
    QLocalSocket* connectAndWrite(const QByteArray& bytes);
    PromptRecorder prompts;
    QTemporaryDir folder;
    QString name;
    TBaseForm target;
    TRequestServer server{&target};
    QSignalSpy finished{&server, &TRequestServer::requestFinished};
    std::vector<std::unique_ptr<QLocalSocket>> sockets;

private:
    int readTimeoutMs_;
};

}  // namespace testing_support
