// Two running copies of the program on one data file, each with its own data module and
// connection: a change that conflicts with one the other copy has saved is refused with a message
// a person can act on, the refused copy keeps every typed change, and nothing the other copy
// saved is overwritten. Changes that do not conflict are all kept.

#include <QDir>
#include <QTemporaryDir>
#include <functional>

#include "dal/dberror.h"
#include "support/prompts.h"
#include "support/relfixture.h"

namespace {

const QString kMail = QStringLiteral("邮件论坛");
const QString kPhone = QStringLiteral("电脑手机");

// One running copy: its own data module logged in as the default user, showing one category.
class Copy {
public:
    explicit Copy(const QString& path) {
        dm.OpenDatabase(path);
        if (!dm.Login(reltest::kAdmin, reltest::kAdminPwd, 1)) throw std::runtime_error("login");
        dm.QueryAccounts(kMail, QString());
    }
    // Types into the row of the account with this name, as the grid does, and leaves the row.
    void set(const QString& account, const QString& field, const QString& value) {
        ASSERT_TRUE(dm.qracctinfo->locate(QStringLiteral("acctname"), account))
            << account.toStdString();
        dm.qracctinfo->setValue(field, value);
        dm.qracctinfo->post();
    }
    void remove(const QString& account) {
        ASSERT_TRUE(dm.qracctinfo->locate(QStringLiteral("acctname"), account));
        dm.DeleteRecord(dm.qracctinfo);
    }
    void add(const QString& account, const QString& user) {
        dal::Query* q = dm.qracctinfo;
        for (int row = 0; row < q->recordCount(); ++row) {
            if (!q->value(row, q->fieldIndex(QStringLiteral("acctname"))).toString().isEmpty())
                continue;
            q->setCurrentRow(row);
            q->setValue(QStringLiteral("acctname"), account);
            q->setValue(QStringLiteral("acctuser"), user);
            q->post();
            return;
        }
        FAIL() << "no blank row";
    }
    // What this copy shows for an account ("" when it does not show it).
    QString shown(const QString& account, const QString& field) {
        dal::Query* q = dm.qracctinfo;
        for (int row = 0; row < q->recordCount(); ++row)
            if (q->value(row, q->fieldIndex(QStringLiteral("acctname"))).toString() == account)
                return q->value(row, q->fieldIndex(field)).toString();
        return QString();
    }

    TDM dm;
};

class TwoCopiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("data.db"));
        reltest::createDataFile(path, 0);
        datatest::RawDb db(path, DatabaseKey());
        const QString user = db.scalar(QStringLiteral("select userid from userinfo")).toString();
        for (int i = 1; i <= 3; ++i)
            db.rows(QStringLiteral("insert into acctinfo (userid, accttype, acctname, acctuser, "
                                   "acctpwd, recno) values (?,?,?,?,?,?)"),
                    {user, kMail, QStringLiteral("site-%1").arg(i),
                     QStringLiteral("user-%1").arg(i), QStringLiteral("pwd-%1").arg(i), i});
    }
    void TearDown() override { EXPECT_EQ(prompts.count(), 0); }

    // "name:user:password" of every stored account, in list order.
    QStringList stored() {
        QStringList out;
        datatest::RawDb db(path, DatabaseKey());
        for (const QVariantList& row :
             db.rows(QStringLiteral("select acctname, acctuser, acctpwd from acctinfo order by "
                                    "recno, id")))
            out << row.value(0).toString() + ':' + row.value(1).toString() + ':' +
                       row.value(2).toString();
        return out;
    }

    testing_support::PromptRecorder prompts;
    QTemporaryDir dir;
    QString path;
};

struct Race {
    const char* name;
    std::function<void(Copy&)> first;   // saved first, always succeeds
    std::function<void(Copy&)> second;  // saved after it
    bool conflict;
    QStringList expected;  // the file afterwards
    // For a conflict: an account and field, and the value the refused copy must still show.
    QString keptAccount, keptField, keptValue;
};

TEST_F(TwoCopiesTest, ConflictingSavesAreRefusedAndTheRestIsKept) {
    const QList<Race> races = {
        {"same account, same field: the later save is refused",
         [](Copy& c) { c.set("site-1", "acctpwd", "from A"); },
         [](Copy& c) {
             c.set("site-1", "acctpwd", "from B");
             c.set("site-3", "acctpwd", "B, no conflict");  // goes with the refused batch
         },
         true,
         {"site-1:user-1:from A", "site-2:user-2:pwd-2", "site-3:user-3:pwd-3"},
         "site-1",
         "acctpwd",
         "from B"},
        {"an account the other copy deleted cannot be changed",
         [](Copy& c) { c.remove("site-2"); },
         [](Copy& c) { c.set("site-2", "acctuser", "B's user"); },
         true,
         {"site-1:user-1:pwd-1", "site-3:user-3:pwd-3"},
         "site-2",
         "acctuser",
         "B's user"},
        {"different accounts: both saves are kept",
         [](Copy& c) { c.set("site-1", "acctpwd", "from A"); },
         [](Copy& c) { c.set("site-3", "acctpwd", "from B"); },
         false,
         {"site-1:user-1:from A", "site-2:user-2:pwd-2", "site-3:user-3:from B"}},
        {"different fields of one account: both changes are kept",
         [](Copy& c) { c.set("site-2", "acctpwd", "from A"); },
         [](Copy& c) { c.set("site-2", "acctuser", "from B"); },
         false,
         {"site-1:user-1:pwd-1", "site-2:from B:from A", "site-3:user-3:pwd-3"}},
        {"both copies add accounts: both are kept",
         [](Copy& c) { c.add("new-A", "ua"); },
         [](Copy& c) { c.add("new-B", "ub"); },
         false,
         {"site-1:user-1:pwd-1", "site-2:user-2:pwd-2", "site-3:user-3:pwd-3",
          "new-A:ua:", "new-B:ub:"}},
        {"each copy deletes another account: both renumber the rest, both are kept",
         [](Copy& c) { c.remove("site-1"); },
         [](Copy& c) { c.remove("site-2"); },
         false,
         {"site-3:user-3:pwd-3"}},
        {"both copies delete the same account and renumber the rest alike",
         [](Copy& c) { c.remove("site-1"); },
         [](Copy& c) { c.remove("site-1"); },
         false,
         {"site-2:user-2:pwd-2", "site-3:user-3:pwd-3"}},
        {"an account changed by one copy is not deleted unseen by the other",
         [](Copy& c) { c.set("site-2", "acctpwd", "from A"); },
         [](Copy& c) { c.remove("site-2"); },
         true,
         {"site-1:user-1:pwd-1", "site-2:user-2:from A", "site-3:user-3:pwd-3"},
         "site-2",
         "acctpwd",
         ""},
        {"an account deleted by one copy is renumbered by the other: the delete stands",
         [](Copy& c) { c.remove("site-2"); },
         [](Copy& c) {
             c.remove("site-1");
             c.add("new-B", "ub");
         },
         false,
         {"site-3:user-3:pwd-3", "new-B:ub:"}},
    };
    const QString pristine = dir.filePath(QStringLiteral("pristine.db"));
    ASSERT_TRUE(QFile::copy(path, pristine));
    for (const Race& race : races) {
        SCOPED_TRACE(race.name);
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(pristine, path));
        Copy a(path);
        Copy b(path);
        race.first(a);
        race.second(b);
        a.dm.SaveAccounts();
        const QStringList afterFirst = stored();
        if (!race.conflict) {
            b.dm.SaveAccounts();
            EXPECT_EQ(stored(), race.expected);
            continue;
        }
        try {
            b.dm.SaveAccounts();
            ADD_FAILURE() << "the conflicting save went through";
        } catch (const dal::ConflictError& error) {
            // What the accounts page shows: it says what happened, to which account, and that
            // nothing is lost.
            EXPECT_TRUE(error.message().contains(QStringLiteral("已被其他用户或程序修改或删除")))
                << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QStringLiteral("您的修改仍然保留")));
            EXPECT_TRUE(error.message().contains(race.keptAccount))
                << error.message().toStdString();
        }
        // All or nothing: B's batch wrote nothing, also not its harmless part.
        EXPECT_EQ(stored(), afterFirst);
        EXPECT_EQ(stored(), race.expected);
        // B still shows what its user typed, and still has it to save.
        EXPECT_EQ(b.shown(race.keptAccount, race.keptField), race.keptValue);
        EXPECT_TRUE(b.dm.qracctinfo->hasCachedChanges());
        // Choosing another category saves first; the refusal keeps the list as it is.
        const int rows = b.dm.qracctinfo->recordCount();
        EXPECT_THROW(b.dm.QueryAccounts(kPhone, QString()), dal::ConflictError);
        EXPECT_EQ(b.dm.qracctinfo->recordCount(), rows);
        EXPECT_EQ(b.shown(race.keptAccount, race.keptField), race.keptValue);
        EXPECT_EQ(stored(), race.expected);
        // Every retry is refused the same way; the way out reloads the list from the file,
        // dropping only this list's unsaved changes, and the copy goes on working.
        EXPECT_THROW(b.dm.SaveAccounts(), dal::ConflictError);
        b.dm.DiscardAccountChanges();
        b.dm.QueryAccounts(kMail, QString());
        EXPECT_EQ(stored(), race.expected);
        const QStringList fileRows = stored();
        EXPECT_EQ(b.dm.qracctinfo->recordCount(), fileRows.size() + 10);
        for (const QString& row : fileRows) {
            const QStringList parts = row.split(':');
            EXPECT_EQ(b.shown(parts[0], "acctpwd"), parts[2]) << row.toStdString();
        }
        b.set("site-1", "note", "after reload");
        b.dm.QueryAccounts(kPhone, QString());
    }
}

TEST_F(TwoCopiesTest, ASaveWaitingOnTheOtherCopysWriteKeepsItsChangesAndWritesThemLater) {
    Copy b(path);
    b.dm.conn->setCommandTimeout(1);
    b.set(QStringLiteral("site-1"), QStringLiteral("acctpwd"), QStringLiteral("from B"));
    {
        // The other copy is in the middle of a long write.
        dal::Connection other;
        other.open(path, DatabaseKey());
        dal::Transaction busy(other);
        other.execute(QStringLiteral("update acctinfo set note='busy' where acctname='site-3'"));
        try {
            b.dm.SaveAccounts();
            ADD_FAILURE() << "saved through another copy's write lock";
        } catch (const dal::DbError& error) {
            EXPECT_FALSE(error.message().isEmpty());
        }
        EXPECT_EQ(b.shown(QStringLiteral("site-1"), QStringLiteral("acctpwd")),
                  QStringLiteral("from B"));
        busy.commit();
    }
    b.dm.SaveAccounts();
    EXPECT_EQ(stored(),
              QStringList({"site-1:user-1:from B", "site-2:user-2:pwd-2", "site-3:user-3:pwd-3"}));
}

}  // namespace
