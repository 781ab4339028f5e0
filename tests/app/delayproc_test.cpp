#include "app/delayproc.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QObject>
#include <QTest>
#include <QThread>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "support/prompts.h"

namespace {

// Each test gets a fresh manager and leaves none behind.
class DelayCalls : public ::testing::Test {
protected:
    void SetUp() override { CreateDelayManager(); }
    void TearDown() override { FreeDelayManager(); }

    // Waits until no call is pending any more; a freed call can never run again.
    static bool settles() {
        return QTest::qWaitFor([] { return DelayProcManager->pendingCount() == 0; }, 5000);
    }
};

// A manager whose platform timer can be told to refuse, from a given start on.
class RefusingManager : public TDelayProcManager {
public:
    int refuseFrom = 1;  // 1 = the first start is refused
    int starts = 0;

protected:
    int startSystemTimer(int intervalMs) override {
        return ++starts >= refuseFrom ? 0 : TDelayProcManager::startSystemTimer(intervalMs);
    }
};

}  // namespace

TEST(DelayInterval, RoundsSecondsToTheNearestMillisecond) {
    const struct {
        double seconds;
        int ms;
    } cases[] = {
        {0.002, 2},
        {1.5, 1500},
        {0.0017, 2},
        {0.0014, 1},
        {0.0004, 0},
        {0, 0},
        {2, 2000},
        {-1, 0},
        {std::nan(""), 0},
        {1e12, std::numeric_limits<int>::max()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases) EXPECT_EQ(DelayIntervalMs(c.seconds), c.ms) << c.seconds;
}

TEST_F(DelayCalls, LoopAndTimesDecideHowOftenACallRuns) {
    const struct {
        bool loop;
        int times;
        int runs;
    } cases[] = {
        {false, 1, 1}, {false, 5, 1}, {false, 0, 1}, {true, 1, 1},
        {true, 3, 3},  {true, 0, 1},  {true, -2, 1},
    };
    for (const auto& c : cases) {
        QStringList seen;
        ASSERT_TRUE(DelayCallProc([&seen](const QString& p) { seen.append(p); }, "param", 0.001,
                                  c.loop, c.times));
        EXPECT_TRUE(seen.isEmpty()) << "a call never runs before scheduling returns";
        ASSERT_TRUE(settles());
        EXPECT_EQ(seen.size(), c.runs) << "loop " << c.loop << " times " << c.times;
        EXPECT_EQ(seen.count("param"), c.runs) << "the parameter reaches every run";
    }
}

TEST_F(DelayCalls, MethodRunsOnItsTargetAndNeverOnADestroyedOne) {
    QObject alive;
    QObject* doomed = new QObject;
    QString aliveGot;
    bool doomedRan = false;
    ASSERT_TRUE(DelayCallMethod("x", 0.001, false, 1, &alive,
                                [&aliveGot](const QString& p) { aliveGot = p; }));
    ASSERT_TRUE(DelayCallMethod("y", 0.001, true, 3, doomed,
                                [&doomedRan](const QString&) { doomedRan = true; }));
    delete doomed;
    ASSERT_TRUE(settles());
    EXPECT_EQ(aliveGot, "x");
    EXPECT_FALSE(doomedRan);

    // Nothing to call: refused at once.
    EXPECT_FALSE(DelayCallMethod("", 0.001, false, 1, nullptr, [](const QString&) {}));
    EXPECT_FALSE(DelayCallMethod("", 0.001, false, 1, &alive, nullptr));
    EXPECT_FALSE(DelayCallProc(nullptr, "", 0.001, false, 1));
    EXPECT_EQ(DelayProcManager->pendingCount(), 0);
}

TEST_F(DelayCalls, TwoCallsWithTheSameDelayBothRunOnce) {
    QStringList order;
    DelayCallProc([&order](const QString& p) { order.append(p); }, "first", 0.002, false, 1);
    DelayCallProc([&order](const QString& p) { order.append(p); }, "second", 0.002, false, 1);
    EXPECT_EQ(DelayProcManager->pendingCount(), 2);
    ASSERT_TRUE(settles());
    order.sort();
    EXPECT_EQ(order, QStringList({"first", "second"}));
}

TEST_F(DelayCalls, WhileItsTargetRunsACallIsNeitherListedNorTimed) {
    // The target schedules another call and spins a nested event loop (as a modal dialog
    // would) far longer than its own interval: the new call runs in that loop, the target
    // itself is not entered again.
    int depth = 0;
    int maxDepth = 0;
    int runs = 0;
    std::vector<int> pendingDuringRun;
    bool innerRan = false;
    DelayCallProc(
        [&](const QString&) {
            ++runs;
            maxDepth = std::max(maxDepth, ++depth);
            if (runs == 1)
                DelayCallProc([&innerRan](const QString&) { innerRan = true; }, "", 0.001, false,
                              1);
            pendingDuringRun.push_back(DelayProcManager->pendingCount());
            if (runs == 1) QTest::qWait(30);
            --depth;
        },
        "", 0.001, true, 3);
    ASSERT_TRUE(settles());
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_TRUE(innerRan);
    // First run: only the new call is listed; later runs: nothing.
    EXPECT_EQ(pendingDuringRun, std::vector<int>({1, 0, 0}));
}

TEST_F(DelayCalls, TheIntervalCountsFromTheEndOfARun) {
    // Each run takes longer than the interval; a fixed-rate timer would start the next run at
    // once, a restarted one waits the full interval after the run ends.
    constexpr qint64 intervalNs = 20'000'000;
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> starts;
    std::vector<qint64> ends;
    DelayCallProc(
        [&](const QString&) {
            starts.push_back(clock.nsecsElapsed());
            QThread::msleep(30);
            ends.push_back(clock.nsecsElapsed());
        },
        "", intervalNs / 1e9, true, 3);
    ASSERT_TRUE(settles());
    ASSERT_EQ(starts.size(), 3u);
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_GE(starts[i] - ends[i - 1], intervalNs - 1'000'000) << "gap before run " << i;
}

TEST_F(DelayCalls, NothingRunsAfterUnitEnd) {
    bool ran = false;
    DelayCallProc([&ran](const QString&) { ran = true; }, "", 0.001, true, 5);
    DelayCallProc([&ran](const QString&) { ran = true; }, "", 0.001, false, 1);
    FreeDelayManager();
    EXPECT_EQ(DelayProcManager, nullptr);
    QTest::qWait(20);
    EXPECT_FALSE(ran);

    // Without a manager nothing can be scheduled; the user is told as for a refused timer.
    testing_support::PromptRecorder prompts;
    EXPECT_FALSE(DelayCallProc([&ran](const QString&) { ran = true; }, "", 0.001, false, 1));
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown()[0].text, "定时器创建失败！");
    CreateDelayManager();
}

TEST_F(DelayCalls, UnitEndFromInsideARunningCallStopsEverything) {
    int loopRuns = 0;
    bool otherRan = false;
    DelayCallProc([&otherRan](const QString&) { otherRan = true; }, "", 5, false, 1);
    DelayCallProc(
        [&loopRuns](const QString&) {
            ++loopRuns;
            FreeDelayManager();
        },
        "", 0.001, true, 5);
    ASSERT_TRUE(QTest::qWaitFor([] { return DelayProcManager == nullptr; }, 5000));
    QTest::qWait(20);
    EXPECT_EQ(loopRuns, 1);
    EXPECT_FALSE(otherRan);
    CreateDelayManager();
}

TEST_F(DelayCalls, CreatingTwiceKeepsTheOneManager) {
    TDelayProcManager* first = DelayProcManager;
    DelayCallProc([](const QString&) {}, "", 10, false, 1);
    CreateDelayManager();
    EXPECT_EQ(DelayProcManager, first);
    EXPECT_EQ(DelayProcManager->pendingCount(), 1);
}

TEST_F(DelayCalls, RefusedTimersAreReportedAndTheCallNeverRunsAgain) {
    testing_support::PromptRecorder prompts;
    FreeDelayManager();
    auto* manager = new RefusingManager;
    DelayProcManager = manager;

    // Refused when scheduled.
    bool ran = false;
    manager->refuseFrom = 1;
    EXPECT_FALSE(DelayCallProc([&ran](const QString&) { ran = true; }, "", 0.001, false, 1));
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown()[0].text, "定时器创建失败！");
    EXPECT_EQ(manager->pendingCount(), 0);

    // Refused when a looping call restarts: it ran once and stays listed, without a timer.
    prompts.clear();
    manager->starts = 0;
    manager->refuseFrom = 2;
    int runs = 0;
    EXPECT_TRUE(DelayCallProc([&runs](const QString&) { ++runs; }, "", 0.001, true, 3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.count() == 1; }, 5000));
    EXPECT_EQ(prompts.shown()[0].caption, "fail DelayFunc");
    EXPECT_EQ(prompts.shown()[0].text, "setTimer fail");
    QTest::qWait(20);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(ran);
    EXPECT_EQ(manager->pendingCount(), 1);
    // TearDown frees it, and with it the stranded call.
}

TEST_F(DelayCalls, AFailingTargetIsReportedAndEndsItsCallOnly) {
    testing_support::PromptRecorder prompts;
    int failingRuns = 0;
    int healthyRuns = 0;
    DelayCallProc(
        [&failingRuns](const QString&) {
            ++failingRuns;
            throw std::runtime_error("数据库打不开");
        },
        "", 0.001, true, 3);
    DelayCallProc([&healthyRuns](const QString&) { ++healthyRuns; }, "", 0.001, true, 2);
    ASSERT_TRUE(settles());
    EXPECT_EQ(failingRuns, 1);
    EXPECT_EQ(healthyRuns, 2);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(prompts.shown()[0].text, "数据库打不开");
}
