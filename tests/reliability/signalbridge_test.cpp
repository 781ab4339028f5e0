// The signal bridge within one process: signals reach the main thread as a Qt signal, the window
// is closed the ordinary way, and the previous handlers come back.

#include "app/signalbridge.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QCloseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <thread>

namespace {

void (*currentHandler(int number))(int) {
    struct sigaction now = {};
    sigaction(number, nullptr, &now);
    return now.sa_handler;
}

// A window whose close handler can refuse, as the main window does when a save fails.
class Window : public QWidget {
public:
    bool refuse = false;
    int closeRequests = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closeRequests;
        if (refuse)
            event->ignore();
        else
            event->accept();
    }
};

TEST(SignalBridge, SignalsFromAnyThreadArriveOnTheMainThreadAndHandlersComeBack) {
    const auto before = currentHandler(SIGHUP);
    {
        TSignalBridge bridge;
        ASSERT_TRUE(bridge.isActive());
        QList<QThread*> threads;
        QList<int> numbers;
        QObject::connect(&bridge, &TSignalBridge::received, [&](int number) {
            threads << QThread::currentThread();
            numbers << number;
        });
        raise(SIGTERM);
        std::thread([] { kill(getpid(), SIGINT); }).join();
        raise(SIGHUP);
        EXPECT_TRUE(QTest::qWaitFor([&] { return numbers.size() == 3; }, 5000));
        // The order of delivery of distinct pending signals is the kernel's; each arrives once.
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, QList<int>({SIGHUP, SIGINT, SIGTERM}));
        for (QThread* thread : threads) EXPECT_EQ(thread, QThread::currentThread());

        // Only one bridge at a time: a second one stays inactive and does not take over.
        TSignalBridge second;
        EXPECT_FALSE(second.isActive());
    }
    EXPECT_EQ(currentHandler(SIGHUP), before);
}

TEST(SignalBridge, ClosesTheWindowTheOrdinaryWayAndEndsTheEventLoop) {
    Window window;
    window.show();
    TCloseOnSignals closer(&window);
    QTimer::singleShot(0, [] { raise(SIGTERM); });
    QTimer guard;  // a failing test must not hang
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(window.closeRequests, 1);
    EXPECT_FALSE(window.isVisible());
}

TEST(SignalBridge, AWindowThatRefusesStaysOpenAndTheNextSignalHasItsUsualEffect) {
    Window window;
    window.refuse = true;
    window.show();
    const auto usualInt = currentHandler(SIGINT);
    const auto usualTerm = currentHandler(SIGTERM);
    {
        TCloseOnSignals closer(&window);
        raise(SIGINT);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.closeRequests == 1; }, 5000));
        EXPECT_TRUE(window.isVisible());
        // The usual handler is back while the refusing window stays open: a second Ctrl+C or
        // kill ends the program at once.
        EXPECT_EQ(currentHandler(SIGINT), usualInt);
        EXPECT_EQ(currentHandler(SIGTERM), usualTerm);
    }
}

}  // namespace
