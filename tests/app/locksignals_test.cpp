// The desktop's requests to lock, sent for real on a private D-Bus daemon started by the test:
// the screen saver starting and logind locking this session lock the program; the screen saver
// stopping and another session's lock do not.

#include "session/locksignals.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "support/privatebus.h"

namespace {

using testing_support::PrivateBus;

const QString kOwnSession = QStringLiteral("/org/freedesktop/login1/session/_31");
const QString kOtherSession = QStringLiteral("/org/freedesktop/login1/session/_32");
const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");

struct Signal {
    const char* what;
    QString path;
    QString interface;
    QString name;
    QVariantList arguments;
    bool fromLogind;  // sent by the bus name org.freedesktop.login1
    bool locks;
};

TEST(LockSignals, OnlyTheScreenSaverStartingOrThisSessionLockingAskForTheLock) {
    PrivateBus bus;
    if (!bus.isRunning()) GTEST_SKIP() << "dbus-daemon is not installed";
    QDBusConnection listener = bus.connect(QStringLiteral("listener"));
    QDBusConnection desktop = bus.connect(QStringLiteral("desktop"));
    QDBusConnection logind = bus.connect(QStringLiteral("logind"));
    ASSERT_TRUE(listener.isConnected() && desktop.isConnected() && logind.isConnected());
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

    // The one bus stands for both the session and the system bus.
    session::LockSignals signals_(listener, listener, kOwnSession);
    QSignalSpy locks(&signals_, &session::LockSignals::lockRequested);

    const QList<Signal> cases = {
        {"screen saver starts",
         "/org/freedesktop/ScreenSaver",
         kScreenSaver,
         "ActiveChanged",
         {true},
         false,
         true},
        {"screen saver starts (KDE path)",
         "/ScreenSaver",
         kScreenSaver,
         "ActiveChanged",
         {true},
         false,
         true},
        {"screen saver stops",
         "/org/freedesktop/ScreenSaver",
         kScreenSaver,
         "ActiveChanged",
         {false},
         false,
         false},
        {"logind locks this session", kOwnSession, kSession, "Lock", {}, true, true},
        {"logind locks another session", kOtherSession, kSession, "Lock", {}, true, false},
        {"logind unlocks this session", kOwnSession, kSession, "Unlock", {}, true, false},
        {"someone else claims to be logind", kOwnSession, kSession, "Lock", {}, false, false},
    };
    // Each case is followed by a lock from the same sender, which surely arrives after it
    // (messages of one sender keep their order), so that a signal that asks for nothing is known to
    // have been heard and ignored.
    for (const Signal& s : cases) {
        SCOPED_TRACE(s.what);
        locks.clear();
        QDBusConnection& from = s.fromLogind ? logind : desktop;
        ASSERT_TRUE(PrivateBus::sendSignal(from, s.path, s.interface, s.name, s.arguments));
        if (s.fromLogind)
            ASSERT_TRUE(PrivateBus::sendSignal(logind, kOwnSession, kSession, "Lock"));
        else
            ASSERT_TRUE(PrivateBus::sendSignal(desktop, "/org/freedesktop/ScreenSaver",
                                               kScreenSaver, "ActiveChanged", {true}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return locks.count() >= (s.locks ? 2 : 1); }, 10000));
        QTest::qWait(50);
        EXPECT_EQ(locks.count(), s.locks ? 2 : 1);
    }
}

}  // namespace
