// A program killed outright (SIGKILL: no handler, no clean-up) while it saves a large batch of
// account changes leaves the data file as it was before the save or as it is after it: never a
// mix of both, never a file that cannot be read.
//
// The saving program is this test program run again on its child test CrashChild.SaveBatch; it
// goes through the data module exactly as the accounts page does (list all accounts, change, delete
// and add rows, save) and tells the parent when the save starts.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/childprogram.h"
#include "support/relfixture.h"

using reltest::dumpFile;
using testing_support::ChildProgram;
using testing_support::KillSchedule;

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

class CrashSafetyTest : public reltest::PristineFileTest<kStoredAccounts> {
protected:
    std::unique_ptr<ChildProgram> startSaver() {
        return std::make_unique<ChildProgram>(
            QStringLiteral("CrashChild.SaveBatch"),
            testing_support::environmentWith({QString::fromLatin1(kChildEnv) + '=' + path}));
    }
};

TEST_F(CrashSafetyTest, KilledAtAnyMomentOfABatchSaveLeavesTheStateBeforeOrAfterIt) {
    // One undisturbed save gives the state after it and how long the save takes.
    restore();
    KillSchedule schedule(kKills, 20261212);
    std::string why;
    ASSERT_TRUE(
        schedule.measure(*startSaver(), QStringLiteral("ready"), QStringLiteral("saved"), &why))
        << why;
    const QStringList after = dumpFile(path);
    ASSERT_NE(after, before);
    {
        datatest::RawDb db(path, DatabaseKey());
        const int deleted = (kStoredAccounts + 3) / 7;  // rows 3, 10, 17, ... of 0..2999
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from acctinfo")).toInt(),
                  kStoredAccounts - deleted + kNewAccounts);
    }

    // Kills spread over the whole save, the last one right after the commit.
    int landed[2] = {0, 0};
    QStringList moments;
    for (int k = 0; k < kKills; ++k) {
        SCOPED_TRACE(k);
        restore();
        ASSERT_TRUE(
            schedule.kill(k, *startSaver(), QStringLiteral("ready"), QStringLiteral("saved"), &why))
            << why;
        const int state = whichState(path, before, after);
        if (state < 0) return;
        ++landed[state];
        moments << QStringLiteral("%1ms:%2")
                       .arg(schedule.lastDelayMs(), 0, 'f', 1)
                       .arg(state ? "after" : "before");

        // The program itself opens the file left behind and saves into it again.
        TDM dm;
        dm.OpenDatabase(path);
        ASSERT_TRUE(dm.Login(reltest::kAdmin, reltest::kAdminPwd, 1));
        dm.CloseDatabase();
    }
    std::printf("save took %.1f ms; %d kills: %d left the state before, %d the state after\n%s\n",
                schedule.workMs(), kKills, landed[0], landed[1],
                moments.join(QLatin1Char(' ')).toUtf8().constData());
    // The first kills come long before the commit, the last one after it.
    EXPECT_GT(landed[0], 0);
    EXPECT_GT(landed[1], 0);
}

// The saving side, started by the test above.
QUILLBOX_CHILD_TEST(CrashChild, SaveBatch) {
    const QString path = qEnvironmentVariable(kChildEnv);
    TDM dm;
    dm.OpenDatabase(path);
    ASSERT_TRUE(dm.Login(reltest::kAdmin, reltest::kAdminPwd, 1));
    dm.QueryAccounts(QStringLiteral("全部"), QString());
    ASSERT_EQ(dm.qracctinfo->recordCount(), kStoredAccounts + 10);
    changeAccounts(dm);
    testing_support::tellParent(QStringLiteral("ready"));
    dm.SaveAccounts();
    testing_support::tellParent(QStringLiteral("saved"));
    // The parent has what it needs; nothing else of this process matters.
    std::_Exit(0);
}

}  // namespace
