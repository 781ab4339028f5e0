// A program killed outright (SIGKILL: no handler, no clean-up) while it saves a large batch of
// account changes leaves the data file as it was before the save or as it is after it: never a
// mix of both, never a file that cannot be read.
//
// The saving program is this test program run again on the test CrashChild.SaveBatch; it goes
// through the data module exactly as the accounts page does (list all accounts, change, delete
// and add rows, save) and tells the parent when the save starts.

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <random>

#include "relfixture.h"

using reltest::Child;
using reltest::dumpFile;

namespace {

constexpr int kStoredAccounts = 3000;
constexpr int kNewAccounts = 1000;
constexpr int kKills = 30;
const char kChildEnv[] = "QUILLBOX_CRASH_CHILD_DB";

// The batch: every 7th listed account deleted, every 3rd of the others changed, 1000 added.
// After the save every account is renumbered, so nearly every stored row is written.
void changeAccounts(TDM& dm) {
    dal::Query* q = dm.qracctinfo;
    const int name = q->fieldIndex(QStringLiteral("acctname"));
    for (int row = q->recordCount() - 1; row >= 0; --row) {
        const QString current = q->value(row, name).toString();
        if (current.isEmpty()) continue;  // the blank rows for new accounts
        q->setCurrentRow(row);
        if (row % 7 == 3) {
            q->remove();
        } else if (row % 3 == 0) {
            q->setValue(QStringLiteral("acctname"), current + QStringLiteral(" 改"));
            q->setValue(QStringLiteral("acctpwd"), QStringLiteral("新密码-%1").arg(row));
            q->post();
        }
    }
    for (int i = 0; i < kNewAccounts; ++i) {
        q->append();
        q->setValue(QStringLiteral("accttype"), reltest::categories().at(i % 5));
        q->setValue(QStringLiteral("acctname"), QStringLiteral("new-%1").arg(i));
        q->setValue(QStringLiteral("acctuser"), QStringLiteral("new-user-%1").arg(i));
        q->post();
    }
}

// Checks a file with a fresh connection: readable, intact, and holding exactly one of the two
// states. Returns 0 for the state before the save, 1 for the one after it.
int whichState(const QString& path, const QStringList& before, const QStringList& after) {
    datatest::RawDb db(path, DatabaseKey());
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    const QStringList now = reltest::dumpData(db);
    // The account list is numbered 1..n without gaps in either state.
    const QStringList recnos =
        db.column(QStringLiteral("select recno from acctinfo order by recno"));
    for (int i = 0; i < recnos.size(); ++i)
        if (recnos.at(i).toInt() != i + 1) {
            ADD_FAILURE() << "recno " << i + 1 << " is " << recnos.at(i).toStdString();
            break;
        }
    if (now == before) return 0;
    if (now == after) return 1;
    ADD_FAILURE() << "the file holds neither the state before nor the one after the save ("
                  << now.size() << " rows; before " << before.size() << ", after " << after.size()
                  << ")";
    return -1;
}

class CrashSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("data"))));
        path = dir.filePath(QStringLiteral("data/data.db"));
        pristine = dir.filePath(QStringLiteral("pristine.db"));
        reltest::createDataFile(pristine, kStoredAccounts);
        before = dumpFile(pristine);
    }

    void restore() {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
        ASSERT_TRUE(QFile::copy(pristine, path));
    }

    std::unique_ptr<Child> startSaver() {
        return std::make_unique<Child>(QCoreApplication::applicationFilePath(),
                                       QStringLiteral("CrashChild.SaveBatch"),
                                       QStringList{QString::fromLatin1(kChildEnv) + '=' + path});
    }

    QTemporaryDir dir;
    QString path;
    QString pristine;
    QStringList before;
};

TEST_F(CrashSafetyTest, KilledAtAnyMomentOfABatchSaveLeavesTheStateBeforeOrAfterIt) {
    // One undisturbed save gives the state after it and how long the save takes.
    restore();
    qint64 saveNs = 0;
    {
        auto saver = startSaver();
        ASSERT_TRUE(saver->waitFor("ready", 60000)) << saver->output().toStdString();
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(saver->waitFor("saved", 60000)) << saver->output().toStdString();
        saveNs = timer.nsecsElapsed();
        ASSERT_TRUE(saver->finish(10000));
        ASSERT_EQ(saver->process().exitCode(), 0) << saver->output().toStdString();
    }
    const QStringList after = dumpFile(path);
    ASSERT_NE(after, before);
    {
        datatest::RawDb db(path, DatabaseKey());
        const int deleted = (kStoredAccounts + 3) / 7;  // rows 3, 10, 17, ... of 0..2999
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from acctinfo")).toInt(),
                  kStoredAccounts - deleted + kNewAccounts);
    }

    // Kills spread evenly over the save and a little beyond it, each moved by a random amount
    // within its own slot, so that every part of the save is hit (the machine's load varies, so
    // the last one waits for the commit instead).
    std::mt19937 random(20261212);
    const double window = double(saveNs) * 1.25;
    const double slot = window / kKills;
    int landed[2] = {0, 0};
    QStringList moments;
    for (int k = 0; k < kKills; ++k) {
        SCOPED_TRACE(k);
        restore();
        const auto delayNs = qint64(slot * k + std::uniform_real_distribution<>(0, slot)(random));
        {
            auto saver = startSaver();
            ASSERT_TRUE(saver->waitFor("ready", 60000)) << saver->output().toStdString();
            // The last kill comes right after the commit, whatever the save took this time.
            if (k == kKills - 1)
                ASSERT_TRUE(saver->waitFor("saved", 60000)) << saver->output().toStdString();
            else
                QThread::usleep(static_cast<unsigned long>(delayNs / 1000));
            ASSERT_EQ(::kill(pid_t(saver->pid()), SIGKILL), 0);
            ASSERT_TRUE(saver->finish(10000));
        }
        const int state = whichState(path, before, after);
        if (state < 0) return;
        ++landed[state];
        moments << QStringLiteral("%1ms:%2")
                       .arg(delayNs / 1e6, 0, 'f', 1)
                       .arg(state ? "after" : "before");

        // The program itself opens the file left behind and saves into it again.
        TDM dm;
        dm.OpenDatabase(path);
        ASSERT_TRUE(dm.Login(reltest::kAdmin, reltest::kAdminPwd, 1));
        dm.CloseDatabase();
    }
    std::printf("save took %.1f ms; %d kills: %d left the state before, %d the state after\n%s\n",
                saveNs / 1e6, kKills, landed[0], landed[1],
                moments.join(QLatin1Char(' ')).toUtf8().constData());
    // The first kills come long before the commit, the last one after it.
    EXPECT_GT(landed[0], 0);
    EXPECT_GT(landed[1], 0);
}

// The saving side, run only as a child of the test above.
TEST(CrashChild, SaveBatch) {
    const QString path = qEnvironmentVariable(kChildEnv);
    if (path.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash-safety test";
    TDM dm;
    dm.OpenDatabase(path);
    ASSERT_TRUE(dm.Login(reltest::kAdmin, reltest::kAdminPwd, 1));
    dm.QueryAccounts(QStringLiteral("全部"), QString());
    ASSERT_EQ(dm.qracctinfo->recordCount(), kStoredAccounts + 10);
    changeAccounts(dm);
    reltest::tellParent("ready");
    dm.SaveAccounts();
    reltest::tellParent("saved");
    // The parent has what it needs; nothing else of this process matters.
    std::_Exit(0);
}

}  // namespace
