// A program killed outright (SIGKILL) while it encrypts the data file again under a new
// passphrase leaves a file that opens with the old key or with the new one, and that holds every
// account either way: never a file that neither key opens, never a file with rows missing.
//
// The re-keying program is this test program run again on its child test RekeyChild.Rekey; it
// goes through the data module as the settings page does, and tells the parent when it starts.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "data/filekey.h"
#include "support/childprogram.h"
#include "support/relfixture.h"

using testing_support::ChildProgram;
using testing_support::KillSchedule;

namespace {

constexpr int kStoredAccounts = 3000;
constexpr int kKills = 30;
const char kChildEnv[] = "QUILLBOX_REKEY_CHILD_DB";
const char kKeyEnv[] = "QUILLBOX_REKEY_CHILD_KEY";

// The dump of the file under whichever key opens it: 0 for the old key, 1 for the new, -1 for
// neither.
int openWith(const QString& path, const QByteArray& oldKey, const QByteArray& newKey,
             QStringList* dump) {
    const QByteArray keys[] = {oldKey, newKey};
    for (int k = 0; k < 2; ++k) {
        try {
            datatest::RawDb db(path, keys[k]);
            if (db.scalar(QStringLiteral("PRAGMA integrity_check")).toString() != "ok") continue;
            *dump = reltest::dumpData(db);
            return k;
        } catch (const std::exception&) {
        }
    }
    return -1;
}

class RekeySafetyTest : public reltest::PristineFileTest<kStoredAccounts> {
protected:
    void SetUp() override {
        PristineFileTest::SetUp();
        newKey =
            filekey::PassphraseKey(QStringLiteral("新的口令 correct horse"), filekey::NewSalt());
    }
    std::unique_ptr<ChildProgram> startRekeyer() {
        return std::make_unique<ChildProgram>(
            QStringLiteral("RekeyChild.Rekey"),
            testing_support::environmentWith(
                {QString::fromLatin1(kChildEnv) + '=' + path,
                 QString::fromLatin1(kKeyEnv) + '=' + QString::fromLatin1(newKey)}));
    }
    QStringList leftovers() const {
        QStringList names = QDir(dir.filePath("data")).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("data.db"));
        return names;
    }

    QByteArray newKey;
};

TEST_F(RekeySafetyTest, KilledAtAnyMomentOfARekeyTheFileOpensWithOneKeyAndHoldsEveryAccount) {
    // One undisturbed run gives the time the re-key takes.
    restore();
    KillSchedule schedule(kKills, 20261213);
    std::string why;
    ASSERT_TRUE(
        schedule.measure(*startRekeyer(), QStringLiteral("ready"), QStringLiteral("rekeyed"), &why))
        << why;
    {
        QStringList dump;
        ASSERT_EQ(openWith(path, DatabaseKey(), newKey, &dump), 1);
        EXPECT_EQ(dump, before);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    }

    int landed[2] = {0, 0};
    int strays = 0;
    QStringList moments;
    for (int k = 0; k < kKills; ++k) {
        SCOPED_TRACE(k);
        restore();
        ASSERT_TRUE(schedule.kill(k, *startRekeyer(), QStringLiteral("ready"),
                                  QStringLiteral("rekeyed"), &why))
            << why;
        QStringList dump;
        const int key = openWith(path, DatabaseKey(), newKey, &dump);
        ASSERT_GE(key, 0) << "neither key opens the file";
        EXPECT_EQ(dump, before) << "accounts are missing";
        ++landed[key];
        if (!leftovers().isEmpty()) ++strays;
        moments << QStringLiteral("%1ms:%2")
                       .arg(schedule.lastDelayMs(), 0, 'f', 1)
                       .arg(key ? "new" : "old");

        // The program itself opens what was left, with the key that opens it, and cleans up.
        TDM dm;
        dm.SetFileKey(key ? newKey : DatabaseKey());
        dm.OpenDatabase(path);
        ASSERT_TRUE(dm.Login(reltest::kAdmin, reltest::kAdminPwd, 1));
        dm.CloseDatabase();
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    }
    std::printf(
        "re-key took %.1f ms; %d kills: %d left the old key, %d the new one; %d left a "
        "half-made copy beside it (removed at the next open)\n%s\n",
        schedule.workMs(), kKills, landed[0], landed[1], strays,
        moments.join(QLatin1Char(' ')).toUtf8().constData());
    EXPECT_GT(landed[0], 0);
    EXPECT_GT(landed[1], 0);
}

// The re-keying side, started by the test above.
QUILLBOX_CHILD_TEST(RekeyChild, Rekey) {
    const QString path = qEnvironmentVariable(kChildEnv);
    const QByteArray key = qgetenv(kKeyEnv);
    TDM dm;
    dm.OpenDatabase(path);
    ASSERT_TRUE(dm.Login(reltest::kAdmin, reltest::kAdminPwd, 1));
    dm.QueryAccounts(QStringLiteral("全部"), QString());
    testing_support::tellParent(QStringLiteral("ready"));
    dm.ChangeFileKey(key);
    testing_support::tellParent(QStringLiteral("rekeyed"));
    std::_Exit(0);
}

}  // namespace
