// The clipboard guard on the real clipboard of the platform the tests run on.
#include "forms/clipboardguard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

namespace {

QClipboard* board() {
    return QApplication::clipboard();
}

// Long enough for the one-second ticks of a short delay on a busy machine.
constexpr int kWaitMs = 10000;

class ClipboardGuardTest : public ::testing::Test {
protected:
    // Clearing before and after each test keeps one test's clipboard text from showing up in the
    // next.
    void SetUp() override { board()->clear(); }
    void TearDown() override { board()->clear(); }
    // This is true only when the clipboard's data carries the guard's hint format with the bytes
    // "secret"; without data it is false.
    bool hinted() const {
        const QMimeData* data = board()->mimeData();
        return data && data->data(TClipboardGuard::SecretHintFormat) == QByteArray("secret");
    }
};

TEST_F(ClipboardGuardTest, APasswordIsMarkedCountedDownAndCleared) {
    TClipboardGuard guard;
    EXPECT_EQ(guard.clearDelay(), 10);  // the default
    guard.setClearDelay(2);
    // The spy keeps every countdown value in the order it was emitted.
    QSignalSpy ticks(&guard, &TClipboardGuard::countdown);
    guard.copySecret(QStringLiteral("s3cret pass"));
    EXPECT_EQ(board()->text(), QStringLiteral("s3cret pass"));
    EXPECT_TRUE(hinted());
    EXPECT_EQ(guard.secondsLeft(), 2);
    // qWaitFor keeps the event loop running so the guard's timer can fire, giving up after
    // kWaitMs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return board()->text().isEmpty(); }, kWaitMs));
    QList<int> seen;
    for (const QList<QVariant>& args : ticks) seen << args.at(0).toInt();
    // A delay of 2 gives one tick for each value from 2 down to 0, where the clipboard is cleared,
    // and afterwards secondsLeft is -1 because no countdown is running.
    EXPECT_EQ(seen, (QList<int>{2, 1, 0}));
    EXPECT_EQ(guard.secondsLeft(), -1);
}

TEST_F(ClipboardGuardTest, WhatTheUserCopiedMeanwhileIsLeftAlone) {
    TClipboardGuard guard;
    guard.setClearDelay(1);
    QSignalSpy ticks(&guard, &TClipboardGuard::countdown);
    guard.copySecret(QStringLiteral("pw"));
    // When another owner replaces the clipboard, the countdown ends at once and a final -1 is
    // emitted.
    board()->setText(QStringLiteral("the user's own text"));
    // The countdown stops at once.
    EXPECT_EQ(guard.secondsLeft(), -1);
    ASSERT_FALSE(ticks.isEmpty());
    EXPECT_EQ(ticks.last().at(0).toInt(), -1);
    // This wait outlasts the one-second delay, so a pending clear would have happened by now.
    QTest::qWait(1500);
    EXPECT_EQ(board()->text(), QStringLiteral("the user's own text"));
    guard.clear();
    EXPECT_EQ(board()->text(), QStringLiteral("the user's own text"));

    // Even the same text copied by someone else is theirs: it has not got our mark.
    guard.copySecret(QStringLiteral("same"));
    // The text matches what the guard copied, but it has no hint, so equal text alone does not
    // make it the guard's.
    board()->setText(QStringLiteral("same"));
    guard.clear();
    EXPECT_EQ(board()->text(), QStringLiteral("same"));
}

TEST_F(ClipboardGuardTest, NeverMeansUntilLockOrEnd) {
    struct Case {
        const char* what;
        std::function<void(std::unique_ptr<TClipboardGuard>&)> end;
    } cases[] = {
        {"lock", [](std::unique_ptr<TClipboardGuard>& g) { g->clear(); }},
        {"program end", [](std::unique_ptr<TClipboardGuard>& g) { g.reset(); }},
        {"application quits",
         [](std::unique_ptr<TClipboardGuard>&) {
             // Emitting aboutToQuit directly acts like an application shutdown without ending the
             // test's own application.
             QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection);
         }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh guard held in a unique_ptr, so the program-end case can destroy
        // it with reset.
        auto guard = std::make_unique<TClipboardGuard>();
        // A delay of 0 starts no countdown, so the text stays until one of the three endings
        // clears it.
        guard->setClearDelay(0);
        guard->copySecret(QStringLiteral("kept until the end"));
        EXPECT_EQ(guard->secondsLeft(), -1);
        QTest::qWait(1200);
        EXPECT_EQ(board()->text(), QStringLiteral("kept until the end"));
        c.end(guard);
        EXPECT_EQ(board()->text(), QString());
    }
}

TEST_F(ClipboardGuardTest, PlainValuesAreNeitherMarkedNorCleared) {
    TClipboardGuard guard;
    guard.setClearDelay(1);
    guard.copySecret(QStringLiteral("pw"));
    // Copying the user name next takes the password off the clipboard, so nothing waits.
    guard.copyText(QStringLiteral("alice"));
    EXPECT_EQ(guard.secondsLeft(), -1);
    EXPECT_FALSE(hinted());
    guard.clear();
    EXPECT_EQ(board()->text(), QStringLiteral("alice"));
}

}  // namespace
