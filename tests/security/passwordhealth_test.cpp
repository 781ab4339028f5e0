// Strength levels from the zxcvbn estimate, and the health check's findings.

#include "security/passwordhealth.h"

#include <gtest/gtest.h>

#include <atomic>

#include "security/passwordgenerator.h"

using security::HealthEntry;
using security::PasswordHealth;
using security::PasswordStrength;
using security::Strength;

// Each case checks the estimated level against the expected one. It also checks that the level
// equals levelFor applied to the estimate's own bits, so the estimate and the level table cannot
// drift apart. The bits go into the failure message to show how far a case missed.
TEST(PasswordStrength, LevelsFollowTheEstimate) {
    struct Case {
        const char* password;
        Strength::Level level;
    };
    const Case cases[] = {
        {"", Strength::VeryWeak},
        {"password", Strength::VeryWeak},
        {"qwerty123", Strength::VeryWeak},
        {"123456", Strength::VeryWeak},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", Strength::VeryWeak},  // length alone is not strength
        {"x7Hk2mPq", Strength::Fair},
        {"a8#kL2pQ9!zX", Strength::Strong},
        {"kK9#mQ2$vL8@nR4^tY6&wE1*uI3(oP5)aS7", Strength::VeryStrong},
    };
    for (const Case& c : cases) {
        const Strength s = PasswordStrength::estimate(QString::fromUtf8(c.password));
        EXPECT_EQ(s.level, c.level) << c.password << " " << s.bits;
        EXPECT_EQ(s.level, PasswordStrength::levelFor(s.bits));
    }
}

// 27.9 bits is still VeryWeak while 28 is already Weak, which pins the lower edge of Weak at 28.
// The other values only need to land in Fair, Strong and VeryStrong.
TEST(PasswordStrength, LevelBoundariesAndNames) {
    EXPECT_EQ(PasswordStrength::levelFor(27.9), Strength::VeryWeak);
    EXPECT_EQ(PasswordStrength::levelFor(28), Strength::Weak);
    EXPECT_EQ(PasswordStrength::levelFor(40), Strength::Fair);
    EXPECT_EQ(PasswordStrength::levelFor(65), Strength::Strong);
    EXPECT_EQ(PasswordStrength::levelFor(100), Strength::VeryStrong);
    const QStringList names = {QStringLiteral("很弱"), QStringLiteral("弱"), QStringLiteral("中"),
                               QStringLiteral("强"), QStringLiteral("很强")};
    // Names are looked up by the enum's integer value starting at 0, so the enum order must match
    // this list, weakest first.
    for (int level = 0; level < names.size(); ++level)
        EXPECT_EQ(PasswordStrength::levelName(Strength::Level(level)), names[level]);
}

TEST(PasswordStrength, GeneratedDefaultsAreNeverWeak) {
    // A random draw may hold a short word or keyboard run that zxcvbn discounts, so some
    // defaults rate 强 rather than 很强; none comes near the weak levels.
    const security::PasswordGenerator generator;
    // Two hundred draws with default options. EXPECT_GE works because Level is ordered from
    // weakest to strongest, so Strong or VeryStrong both pass.
    for (int i = 0; i < 200; ++i) {
        const QString pw = generator.characters({});
        EXPECT_GE(PasswordStrength::estimate(pw).level, Strength::Strong) << pw.toStdString();
    }
}

namespace {
// Name and user are derived from the id, for example id 3 gives "acct3" and "user3". Only the
// password sets the entries apart.
HealthEntry entry(qint64 id, const QString& password) {
    HealthEntry e;
    e.id = id;
    e.name = QStringLiteral("acct%1").arg(id);
    e.user = QStringLiteral("user%1").arg(id);
    e.password = password;
    return e;
}
}  // namespace

TEST(PasswordHealth, FindsEmptyReusedAndWeakWithTheirCounts) {
    const QString strong = QStringLiteral("kK9#mQ2$vL8@nR4^tY6&");
    const QVector<HealthEntry> entries = {
        entry(1, strong),                              // fine
        entry(2, QString()),                           // empty
        entry(3, QStringLiteral("password")),          // weak and reused (with 5)
        entry(4, QStringLiteral("Zq7#Lm2!Vx9$Tb4&")),  // reused strong (with 6)
        entry(5, QStringLiteral("password")),          //
        entry(6, QStringLiteral("Zq7#Lm2!Vx9$Tb4&")),  //
        entry(7, QStringLiteral("123456")),            // weak only
        entry(8, QString()),                           // empty: two empties are not "reused"
    };
    // Worked counts: 8 entries are checked, and ids 2 and 8 are empty. Ids 3, 5, 4 and 6 each
    // share a non-empty password, so reused is 4. Ids 3, 5 and 7 are weak, so weak is 3; the
    // empties count as empty, not as weak.
    const security::HealthReport report = PasswordHealth::check(entries);
    EXPECT_EQ(report.checked, 8);
    EXPECT_EQ(report.empty, 2);
    EXPECT_EQ(report.reused, 4);
    EXPECT_EQ(report.weak, 3);
    QVector<qint64> ids;
    // A finding points at its entry by index into the input vector, not by id. Ids 2 to 8 in order
    // show that findings follow input order and that entry 1 yields none.
    for (const auto& f : report.findings) ids.append(entries[f.entry].id);
    EXPECT_EQ(ids, (QVector<qint64>{2, 3, 4, 5, 6, 7, 8}));

    // findings[1] is entry 3. sharedWith counts the other entries holding the same password, here
    // only entry 5, not the entry itself.
    const auto& weakReused = report.findings[1];
    EXPECT_EQ(weakReused.problems, security::WeakPassword | security::ReusedPassword);
    EXPECT_EQ(weakReused.sharedWith, 1);
    EXPECT_EQ(report.findings[0].problems, unsigned(security::EmptyPassword));
    // findings[2] is entry 4, reused but strong. findings[5] is entry 7, weak only.
    EXPECT_EQ(report.findings[2].problems, unsigned(security::ReusedPassword));
    EXPECT_EQ(report.findings[5].problems, unsigned(security::WeakPassword));
}

TEST(PasswordHealth, ManyAccountsAreCheckedByEveryThreadAlike) {
    // Enough distinct passwords for the work to be shared; every tenth one weak, pairs reused.
    QVector<HealthEntry> entries;
    const security::PasswordGenerator generator;
    // In each block of ten, i%10==0 gets "1234", i%10==1 copies the previous password, and the
    // other eight get random 16-character passwords.
    for (int i = 0; i < 3000; ++i) {
        if (i % 10 == 0)
            entries.append(entry(i, QStringLiteral("1234")));
        else if (i % 10 == 1)
            entries.append(entries.last().password.isEmpty() ? entry(i, QString())
                                                             : entry(i, entries[i - 1].password));
        else
            entries.append(entry(i, generator.characters({16})));
    }
    int lastDone = -1, lastTotal = -1, calls = 0;
    // The callback checks that done never goes back, that the last report has done equal to total,
    // and that progress was reported more than twice.
    const auto report = PasswordHealth::check(entries, [&](int done, int total) {
        EXPECT_GE(done, lastDone);
        lastDone = done;
        lastTotal = total;
        ++calls;
    });
    // 3000 / 10 = 300 blocks, each with one "1234" and one copy of it, so 600 entries are weak.
    // All 600 share that password, so all 600 also count as reused.
    EXPECT_EQ(report.weak, 600);  // "1234" at i%10 == 0 and its copy at i%10 == 1
    EXPECT_EQ(report.reused, 600);
    EXPECT_EQ(report.empty, 0);
    EXPECT_EQ(lastDone, lastTotal);
    EXPECT_GT(calls, 2);
}

TEST(PasswordHealth, CancelStopsEarlyAndSaysSo) {
    QVector<HealthEntry> entries;
    const security::PasswordGenerator generator;
    for (int i = 0; i < 2000; ++i) entries.append(entry(i, generator.characters({24})));
    // The flag is raised at the first report with done above zero. The check must then mark the
    // report cancelled and return no findings, which drops any partial results.
    std::atomic_bool cancel{false};
    const auto report = PasswordHealth::check(
        entries, [&](int done, int) { cancel = done > 0; }, &cancel);
    EXPECT_TRUE(report.cancelled);
    EXPECT_TRUE(report.findings.isEmpty());
}
