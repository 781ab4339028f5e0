// The data module on a fresh file in a temporary folder: creation, login, the account lists and
// how they are saved.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "dal/dberror.h"
#include "data/dbfunc.h"
#include "data/dbkey.h"
#include "data/uDataModule.h"
#include "support/defaultuser.h"
#include "support/prompts.h"
#include "support/rawdb.h"

using datatest::fileBytes;
using datatest::folderEntries;
using datatest::RawDb;

namespace {

using testing_support::kAdmin;
using testing_support::kAdminPwd;
// The first three are among the five categories a new file is created with; kAll is the name
// QueryAccounts takes for the list of every category of the user, whose blank rows then carry an
// empty accttype.
const QString kMail = QStringLiteral("邮件论坛");
const QString kPhone = QStringLiteral("电脑手机");
const QString kBank = QStringLiteral("银行股票");
const QString kAll = QStringLiteral("全部");

// Each test gets its own temporary folder with a data subfolder, and path names a file that does
// not exist yet, so the first OpenDatabase of a test creates it; tests open the module themselves
// because some of them expect the open to fail.
class DataModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        dataDir = dir.filePath("data");
        ASSERT_TRUE(QDir().mkpath(dataDir));
        // Only the path is set here; nothing creates data.db, which the tests that expect an empty
        // folder rely on.
        path = dataDir + "/data.db";
    }
    // Fails the test if any prompt was recorded while it ran, so every path these tests cover must
    // finish without a message box.
    void TearDown() override { EXPECT_TRUE(prompts.shown().isEmpty()); }

    void openAndLogin() {
        dm.OpenDatabase(path);
        ASSERT_TRUE(dm.Login(kAdmin, kAdminPwd, 1));
    }

    // One reading connection per test: every open of an encrypted file runs the key derivation.
    RawDb& raw() {
        // Made only on first use, so tests that expect an empty folder or a failed open never
        // touch the file; the same DatabaseKey reads the files the module writes.
        if (!raw_) raw_ = std::make_unique<RawDb>(path, DatabaseKey());
        return *raw_;
    }

    // Types into the first blank row of the list, as the grid does, and leaves the row.
    void typeRow(const QString& name, const QString& user, const QString& pwd = QString()) {
        dal::Query* q = dm.qracctinfo;
        for (int row = 0; row < q->recordCount(); ++row) {
            // A blank row has no id, so it was never stored, and an empty name and user, so
            // successive calls fill rows top to bottom and skip rows already typed or loaded.
            if (!q->value(row, q->fieldIndex("id")).isNull()) continue;
            if (!q->value(row, q->fieldIndex("acctname")).toString().isEmpty()) continue;
            if (!q->value(row, q->fieldIndex("acctuser")).toString().isEmpty()) continue;
            q->setCurrentRow(row);
            q->setValue("acctname", name);
            if (!user.isEmpty()) q->setValue("acctuser", user);
            if (!pwd.isEmpty()) q->setValue("acctpwd", pwd);
            // post ends the edit of the row as leaving it in the grid does; the tests show it
            // reaching the file only at the next save, when the list is switched, saved or closed.
            q->post();
            return;
        }
        // A loaded list offers ten blank rows, so an eleventh typeRow on the same load ends up
        // here.
        FAIL() << "no blank row left";
    }

    // acctname of every visible row of the list, blank rows as "".
    QStringList shownNames() const {
        QStringList names;
        const dal::Query* q = dm.qracctinfo;
        for (int row = 0; row < q->recordCount(); ++row)
            names.append(q->value(row, q->fieldIndex("acctname")).toString());
        return names;
    }

    // Moves the current row to the row with that name and returns false when none has it; callers
    // then edit or delete the current row.
    bool selectRow(const QString& name) { return dm.qracctinfo->locate("acctname", name); }

    // "name:recno" of the stored rows of a user (and category), in recno order.
    QStringList stored(const QString& category = QString(), const QString& userId = QString()) {
        RawDb& db = raw();
        // Reads the file through its own connection, not through the module, so the result is what
        // a save really wrote; an empty userId means the user logged in.
        QString sql = "select acctname, recno from acctinfo where userid=?";
        QVariantList params{userId.isEmpty() ? dm.UserID : userId};
        if (!category.isEmpty()) {
            sql += " and accttype=?";
            params.append(category);
        }
        QStringList out;
        // Ordering by id after recno shows two rows with the same recno in the order they were
        // inserted, so duplicates appear as two entries.
        for (const auto& row : db.rows(sql + " order by recno, id", params))
            out.append(row[0].toString() + ":" + row[1].toString());
        return out;
    }

    QTemporaryDir dir;
    // Declared after dir, so it is destroyed before the temporary folder is removed.
    std::unique_ptr<RawDb> raw_;
    QString dataDir;
    QString path;
    testing_support::PromptRecorder prompts;
    // Declared last, so it is destroyed first, while the folder, the reader and the prompt
    // recorder still exist.
    TDM dm;
};

// n empty strings: the form shownNames gives for blank rows and syscfg gives for the group values
// of a new file.
QStringList blanks(int n) {
    return QStringList(n, QString());
}

// ---------------------------------------------------------------------------------------------

TEST_F(DataModuleTest, NewFileGetsItsDefaultContentAndALaterStartKeepsIt) {
    // Opening a missing path creates the file with its schema and default content; the folder then
    // holds data.db alone, with no journal or other file beside it.
    dm.OpenDatabase(path);
    EXPECT_EQ(folderEntries(dataDir), QStringList{"data.db"});
    EXPECT_TRUE(dm.conn->isOpen());
    EXPECT_EQ(dm.DBFunc()->DbVersion(), "1.0");
    const QStringList categories{kMail, kPhone, kBank, "淘宝微信", "数据库服务器"};
    EXPECT_EQ(dm.GetCategoryList(), categories);
    // The open reads the category list but leaves the settings query closed.
    EXPECT_FALSE(dm.qrSysCfg->isOpen());
    {
        RawDb& db = raw();
        const auto users =
            db.rows("select username, userpwd, isremuser, userid, recno from userinfo");
        ASSERT_EQ(users.size(), 1);
        EXPECT_EQ(users[0][0].toString(), kAdmin);
        EXPECT_EQ(users[0][1].toString(), kAdminPwd);
        EXPECT_EQ(users[0][2].toInt(), 1);
        // The default user's id is 32 upper-case hexadecimal characters, and its recno is left
        // unset.
        EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(users[0][3].toString()).hasMatch());
        EXPECT_TRUE(users[0][4].isNull());
        // The five categories are syscfg rows under the single group key ACCTTYPE, each with an
        // empty groupvalue.
        EXPECT_EQ(db.column("select groupvalue from syscfg"), blanks(5));
        EXPECT_EQ(db.column("select distinct groupkey from syscfg"), QStringList{"ACCTTYPE"});
        EXPECT_EQ(db.scalar("select count(*) from acctinfo").toInt(), 0);
        EXPECT_EQ(db.column("select verno from userver"), QStringList{"1.0"});
    }
    dm.CloseDatabase();
    EXPECT_FALSE(dm.conn->isOpen());
    // After closing, DBFunc returns null until the next open.
    EXPECT_EQ(dm.DBFunc(), nullptr);

    // A second module on the existing file must read what is there and add no defaults again:
    // still five categories and one user.
    TDM second;
    second.OpenDatabase(path);
    EXPECT_EQ(second.GetCategoryList(), categories);
    second.OpenUserList();
    EXPECT_EQ(second.qruser->recordCount(), 1);
    second.CloseDatabase();
}

TEST_F(DataModuleTest, CloseWithoutOpenDoesNothing) {
    dm.CloseDatabase();
    EXPECT_FALSE(dm.conn->isOpen());
    // Closing a module that was never opened must not create the file.
    EXPECT_TRUE(folderEntries(dataDir).isEmpty());
}

TEST_F(DataModuleTest, AnExistingFileThatDoesNotOpenIsNeverReplaced) {
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    // Three existing files the module cannot read: encrypted with another key, text that starts
    // like a SQLite header but holds no valid pages, and a zero-length file.
    const Case cases[] = {
        {"another key",
         [&] {
             dal::Connection::createDatabase(path, "another key");
             dal::Connection c;
             c.open(path, "another key");
             c.execute("create table acctinfo(a int)");
         }},
        {"not a database",
         [&] {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("SQLite format 3 but not really\n" + QByteArray(5000, '\x07'));
         }},
        {"empty file",
         [&] {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        c.make();
        const QByteArray before = fileBytes(path);
        TDM module;
        // The open must throw DbError instead of treating the file as missing and creating a new
        // one over it.
        EXPECT_THROW(module.OpenDatabase(path), dal::DbError);
        // Comparing the bytes and the folder listing shows that nothing was written to the file,
        // renamed or added beside it.
        EXPECT_EQ(fileBytes(path), before);
        EXPECT_EQ(folderEntries(dataDir), QStringList{"data.db"});
        EXPECT_EQ(module.DBFunc(), nullptr);
        module.CloseDatabase();  // nothing to do after a failed open
    }
}

TEST_F(DataModuleTest, ALockedFileFailsToOpenAndStaysAsItIs) {
    dm.OpenDatabase(path);
    dm.CloseDatabase();
    const QByteArray before = fileBytes(path);
    RawDb& other = raw();
    // An exclusive transaction on the other connection keeps the module from reading the file.
    other.rows("begin exclusive");
    TDM module;
    // A timeout of 1 keeps the module's wait on the lock short, so the open fails instead of
    // hanging.
    module.conn->setCommandTimeout(1);
    EXPECT_THROW(module.OpenDatabase(path), dal::DbError);
    other.rows("rollback");
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(folderEntries(dataDir), QStringList{"data.db"});
}

TEST_F(DataModuleTest, FailedCreationLeavesNoFileBehind) {
    // With a script name that cannot be loaded, creation fails and must leave no file behind, so
    // the next open starts again from a missing file.
    dm.SetSchemaScript("NO_SUCH_SCRIPT");
    EXPECT_THROW(dm.OpenDatabase(path), dal::DbError);
    EXPECT_TRUE(folderEntries(dataDir).isEmpty());
    EXPECT_FALSE(dm.conn->isOpen());

    // A folder that does not exist: the open reports it, nothing is made anywhere.
    dm.SetSchemaScript("DATA");
    EXPECT_THROW(dm.OpenDatabase(dir.filePath("missing/data.db")), dal::DbError);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing")));

    // The same module recovers after both failures: with the real script the open creates the file
    // and its five categories.
    dm.OpenDatabase(path);
    EXPECT_EQ(folderEntries(dataDir), QStringList{"data.db"});
    EXPECT_EQ(dm.GetCategoryList().size(), 5);
}

TEST_F(DataModuleTest, LoginMatchesNameAndPasswordExactly) {
    dm.OpenDatabase(path);
    dm.AddUser("Alice", "Secret", 1);
    // Apostrophes in the name and in the password must be matched as ordinary characters.
    dm.AddUser("O'Brien", "it's 'quoted'", 0);
    struct Case {
        QString name;
        QString pwd;
        bool ok;
    };
    // A trailing blank, an empty password, a difference in case, a LIKE wildcard and a statement
    // fragment all fail, so matching is exact and case-sensitive.
    const Case cases[] = {
        {kAdmin, "357159 ", false},
        {kAdmin, "", false},
        {"", "", false},
        {"Alice", "secret", false},
        {"alice", "Secret", false},
        {"Alice", "Sec%", false},
        {"Alice", "' or '1'='1", false},
        {"O'Brien", "it's 'quoted'", true},
        {"Alice", "Secret", true},
        {kAdmin, kAdminPwd, true},
    };
    RawDb& db = raw();
    for (const auto& c : cases) {
        SCOPED_TRACE((c.name + "/" + c.pwd).toStdString());
        // The user id before the attempt, which a failed login must leave unchanged.
        const QString userBefore = dm.UserID;
        const auto remembered = db.rows("select username, isremuser from userinfo order by id");
        // A failed login stores nothing, a successful one the remember flag it was given.
        EXPECT_EQ(dm.Login(c.name, c.pwd, 0), c.ok);
        if (!c.ok) {
            EXPECT_EQ(dm.UserID, userBefore);
            EXPECT_EQ(db.rows("select username, isremuser from userinfo order by id"), remembered);
            continue;
        }
        EXPECT_EQ(dm.UserName, c.name);
        EXPECT_EQ(dm.UserID,
                  db.scalar("select userid from userinfo where username=?", {c.name}).toString());
        EXPECT_EQ(db.scalar("select isremuser from userinfo where username=?", {c.name}).toInt(),
                  0);
    }
    // Logging in again with 1 stores 1, so each successful login overwrites isremuser with the
    // flag it was given.
    EXPECT_TRUE(dm.Login(kAdmin, kAdminPwd, 1));
    EXPECT_EQ(db.scalar("select isremuser from userinfo where username=?", {kAdmin}).toInt(), 1);
}

TEST_F(DataModuleTest, AccountListsShowTheUsersRowsOfACategoryWithTenBlankRows) {
    openAndLogin();
    // Rows of someone else, in every category.
    {
        RawDb& db = raw();
        for (const QString& cat : {kMail, kPhone})
            db.rows(
                "insert into acctinfo(userid, accttype, acctname, acctuser, recno) "
                "values('OTHER', ?, 'theirs', 'x', 1)",
                {cat});
    }
    // A category without rows of this user shows exactly ten blank rows, each already carrying the
    // category, so a row typed into it is stored under that category.
    dm.QueryAccounts(kMail, "");
    EXPECT_EQ(shownNames(), blanks(10));
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(dm.qracctinfo->value(row, dm.qracctinfo->fieldIndex("accttype")).toString(),
                  kMail);
    typeRow("m1", "u");
    typeRow("m2", "u");
    // Switching lists saves the list being left, so m1 and m2 are written before the phone list
    // loads.
    dm.QueryAccounts(kPhone, "");
    typeRow("p1", "u");
    dm.QueryAccounts(kMail, "");
    // Stored rows come first in number order, then ten fresh blank rows, and the first row is
    // current.
    EXPECT_EQ(shownNames(), QStringList({"m1", "m2"}) + blanks(10));
    EXPECT_EQ(dm.qracctinfo->currentRow(), 0);

    // m1 and p1 both have number 1 in their own categories, so in the list of all categories only
    // the set of the first three names is checked, not their order.
    dm.QueryAccounts(kAll, "");
    EXPECT_EQ(shownNames().mid(0, 3).size(), 3);
    QStringList names = shownNames().mid(0, 3);
    names.sort();
    EXPECT_EQ(names, QStringList({"m1", "m2", "p1"}));
    EXPECT_EQ(shownNames().mid(3), blanks(10));
    // Blank rows of the list of all categories carry no category.
    for (int row = 3; row < 13; ++row)
        EXPECT_TRUE(
            dm.qracctinfo->value(row, dm.qracctinfo->fieldIndex("accttype")).toString().isEmpty());

    // Search text matches name, address or note anywhere inside.
    dm.QueryAccounts(kAll, "2");
    EXPECT_EQ(shownNames(), QStringList{"m2"} + blanks(10));
    // Another user's row stays hidden even when the search text matches it, and it keeps its
    // stored number 1.
    dm.QueryAccounts(kMail, "theirs");
    EXPECT_EQ(shownNames(), blanks(10));
    EXPECT_EQ(stored(kMail, "OTHER"), QStringList{"theirs:1"});
}

TEST_F(DataModuleTest, OnlyRowsWithAnAccountUserAreSavedInListOrder) {
    openAndLogin();
    dm.QueryAccounts(kMail, "");
    typeRow("first", "u1", "p1");
    // An account user without a password is enough for a row to be stored.
    typeRow("second", "u2");
    dm.QueryAccounts(kPhone, "");
    // Leaving the list wrote both rows, numbered 1 and 2 in list order.
    EXPECT_EQ(stored(kMail), QStringList({"first:1", "second:2"}));

    dm.QueryAccounts(kMail, "");
    typeRow("ghost", "", "secret");  // no account user: never written
    typeRow("third", "u3");
    dm.QueryAccounts(kPhone, "");
    // third gets 3, not 4: rows that are not written are not counted either.
    EXPECT_EQ(stored(kMail), QStringList({"first:1", "second:2", "third:3"}));
    dm.QueryAccounts(kMail, "");
    EXPECT_EQ(shownNames(), QStringList({"first", "second", "third"}) + blanks(10));

    // A stored row whose account user is emptied keeps its stored state.
    ASSERT_TRUE(selectRow("second"));
    dm.qracctinfo->setValue("acctname", "renamed");
    dm.qracctinfo->setValue("acctuser", "");
    dm.qracctinfo->post();
    dm.QueryAccounts(kPhone, "");
    // Hidden at the save, it is neither written nor counted: the rows after it move up.
    EXPECT_EQ(stored(kMail), QStringList({"first:1", "second:2", "third:2"}));

    // Every row belongs to the user logged in when it is written.
    RawDb& db = raw();
    EXPECT_EQ(db.column("select distinct userid from acctinfo"), QStringList{dm.UserID});

    // Closing the database saves the list being shown.
    typeRow("atclose", "u");
    dm.CloseDatabase();
    // atclose was typed into the phone list, the one shown when closing, and is number 1 there.
    EXPECT_EQ(stored(kPhone), QStringList{"atclose:1"});
}

TEST_F(DataModuleTest, DeletionsReachTheFileAndNumbersCloseUp) {
    openAndLogin();
    RawDb& db = raw();
    // A row of another user with number 7 in the same category shows that deletions and
    // renumbering touch only the rows of the user logged in.
    db.rows(
        "insert into acctinfo(userid, accttype, acctname, acctuser, recno) "
        "values('OTHER', ?, 'theirs', 'x', 7)",
        {kMail});
    dm.QueryAccounts(kMail, "");
    for (const char* n : {"a", "b", "c", "d"}) typeRow(n, "u");
    dm.QueryAccounts(kPhone, "");
    typeRow("p", "u");
    dm.QueryAccounts(kMail, "");

    ASSERT_TRUE(selectRow("b"));
    // The deletion reaches the file at the next save, and the remaining rows are numbered 1 to 3
    // with no gap.
    dm.DeleteRecord(dm.qracctinfo);
    dm.QueryAccounts(kPhone, "");
    EXPECT_EQ(stored(kMail), QStringList({"a:1", "c:2", "d:3"}));

    // Every stored row of a category deleted, only blank rows left: still written.
    dm.QueryAccounts(kMail, "");
    for (const char* n : {"a", "c", "d"}) {
        ASSERT_TRUE(selectRow(n));
        dm.DeleteRecord(dm.qracctinfo);
    }
    dm.QueryAccounts(kPhone, "");
    // The save still runs when only blank rows are left, so deleting every stored row empties the
    // category in the file.
    EXPECT_TRUE(stored(kMail).isEmpty());
    dm.QueryAccounts(kMail, "");
    EXPECT_EQ(shownNames(), blanks(10));

    // Every row of the list deleted, blank rows included.
    dm.QueryAccounts(kAll, "");
    while (!dm.qracctinfo->isEmpty()) dm.DeleteRecord(dm.qracctinfo);
    dm.DeleteRecord(dm.qracctinfo);  // an empty list is left alone
    // SaveAccounts writes the list currently shown without switching to another.
    dm.SaveAccounts();
    EXPECT_TRUE(stored().isEmpty());
    // The other user's row keeps its number 7.
    EXPECT_EQ(stored(kMail, "OTHER"), QStringList{"theirs:7"});
}

TEST_F(DataModuleTest, TheListOfAllCategoriesRenumbersEveryRowOfTheUser) {
    openAndLogin();
    for (const QString& cat : {kMail, kPhone, kBank}) {
        dm.QueryAccounts(cat, "");
        typeRow(cat + "1", "u");
        typeRow(cat + "2", "u");
    }
    dm.QueryAccounts(kAll, "");
    // Equal numbers from different lists come in the engine's order; the save keeps that order.
    const QStringList order = shownNames().mid(0, 6);
    typeRow("new", "u");
    dm.SaveAccounts();
    QStringList expected;
    // The expected numbers are positions in the shown list: the six rows of three categories get 1
    // to 6, and new gets 7.
    for (int i = 0; i < order.size(); ++i) expected.append(order[i] + ":" + QString::number(i + 1));
    expected.append("new:7");
    EXPECT_EQ(stored(), expected);
    dm.QueryAccounts(kAll, "");
    // Reloading shows the same order, now given by the stored numbers.
    EXPECT_EQ(shownNames(), order + QStringList{"new"} + blanks(10));
    EXPECT_EQ(stored(), expected);
}

TEST_F(DataModuleTest, SavingAnUntouchedListWritesNothing) {
    openAndLogin();
    dm.QueryAccounts(kMail, "");
    typeRow("a", "u");
    typeRow("b", "u");
    dm.QueryAccounts(kPhone, "");
    typeRow("c", "u");
    dm.QueryAccounts(kMail, "");

    // A category list that was saved, and the list of all categories once it has been saved,
    // come back numbered as they are stored.
    for (const QString& cat : {kMail, kAll}) {
        SCOPED_TRACE(cat.toStdString());
        // Loading twice: the first load saves the list being left, the second saves this list once
        // more, so the state recorded below is what a save of this list keeps.
        dm.QueryAccounts(cat, "");
        dm.QueryAccounts(cat, "");
        // File bytes and rows are taken after both loads; the third load and the explicit save
        // must change neither.
        const QByteArray before = fileBytes(path);
        const auto rowsBefore = raw().rows("select * from acctinfo order by id");
        dm.QueryAccounts(cat, "");
        dm.SaveAccounts();
        EXPECT_EQ(raw().rows("select * from acctinfo order by id"), rowsBefore);
        EXPECT_EQ(fileBytes(path), before);
    }
}

TEST_F(DataModuleTest, PasswordsAreMaskedAtDisplayTime) {
    openAndLogin();
    dm.QueryAccounts(kMail, "");
    typeRow("with", "u", "s3cret");
    typeRow("without", "u");
    dal::Query* q = dm.qracctinfo;
    const int pwd = q->fieldIndex("acctpwd");
    ASSERT_TRUE(selectRow("with"));
    const int withRow = q->currentRow();
    ASSERT_TRUE(selectRow("without"));
    const int withoutRow = q->currentRow();
    const QModelIndex cell = dm.dsacctinfo->index(withRow, dm.dsacctinfo->fieldColumn("acctpwd"));

    dm.SetShowPwd(false);
    // A password shows as three stars whatever its length, while an empty one shows as empty, so
    // rows with and without a password can still be told apart.
    EXPECT_EQ(q->displayText(withRow, pwd), "***");
    EXPECT_EQ(q->displayText(withoutRow, pwd), "");
    EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), "***");
    EXPECT_EQ(cell.data(Qt::EditRole).toString(), "***");
    // Only the displayed text is masked; the value in the query stays the real password.
    EXPECT_EQ(q->value(withRow, pwd).toString(), "s3cret");
    // Toggling shows the new text at the next paint, without reloading.
    dm.SetShowPwd(true);
    EXPECT_EQ(q->displayText(withRow, pwd), "s3cret");
    EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), "s3cret");
    EXPECT_EQ(q->displayText(withoutRow, pwd), "");

    // User list passwords stay masked whichever way SetShowPwd was set; only the account list
    // follows it.
    dm.AddUser("nopwd", "", 0);
    dm.OpenUserList();
    const int upwd = dm.qruser->fieldIndex("userpwd");
    for (bool show : {false, true}) {
        dm.SetShowPwd(show);
        ASSERT_TRUE(dm.qruser->locate("username", kAdmin));
        EXPECT_EQ(dm.qruser->displayText(dm.qruser->currentRow(), upwd), "***");
        EXPECT_EQ(dm.qruser->value("userpwd").toString(), kAdminPwd);
        ASSERT_TRUE(dm.qruser->locate("username", "nopwd"));
        EXPECT_EQ(dm.qruser->displayText(dm.qruser->currentRow(), upwd), "");
    }
}

TEST_F(DataModuleTest, QueriesCarryTheirFieldSettings) {
    openAndLogin();
    dm.QueryAccounts(kMail, "");
    dm.OpenUserList();
    dm.OpenCategoryList();
    struct Case {
        dal::Query* query;
        const char* field;
        const char* label;
        int width;
    };
    // Each case is a field with the label and display width its query gives it; createdate has
    // width 0.
    const Case cases[] = {
        {dm.qracctinfo, "accttype", "类型", 10},      {dm.qracctinfo, "note", "备注", 20},
        {dm.qracctinfo, "createdate", "创建日期", 0}, {dm.qruser, "isremuser", "记住密码", 10},
        {dm.qraccttype, "groupcode", "分类", 20},
    };
    for (const auto& c : cases) {
        const dal::FieldDef& f = c.query->field(c.query->fieldIndex(c.field));
        EXPECT_EQ(f.label, c.label) << c.field;
        EXPECT_EQ(f.displayWidth, c.width) << c.field;
    }
    EXPECT_EQ(dm.qraccttype->field(dm.qraccttype->fieldIndex("groupcode")).size, 50);
    EXPECT_EQ(dm.qracctinfo->field(dm.qracctinfo->fieldIndex("acctname")).size, 50);
    EXPECT_EQ(dm.qracctinfo->field(dm.qracctinfo->fieldIndex("createdate")).displayFormat,
              "YYYY-MM-DD");
    EXPECT_TRUE(dm.qracctinfo->field(dm.qracctinfo->fieldIndex("id")).readOnly);
    // The category query holds the five default categories.
    EXPECT_EQ(dm.qraccttype->recordCount(), 5);
}

TEST_F(DataModuleTest, AFailedBatchKeepsTheListAndItsChanges) {
    openAndLogin();
    dm.QueryAccounts(kMail, "");
    typeRow("mine", "u");
    typeRow("other", "u");
    dm.QueryAccounts(kPhone, "");
    dm.QueryAccounts(kMail, "");
    ASSERT_TRUE(selectRow("mine"));
    dm.qracctinfo->setValue("acctname", "edited here");
    dm.qracctinfo->post();
    typeRow("new one", "u");

    // Another running copy changes the same row meanwhile.
    raw().rows("update acctinfo set acctname='edited there' where acctname='mine'");
    const QByteArray before = fileBytes(path);
    // The query text before the save, which shows that the failed save did not reload the list.
    const QString sqlBefore = dm.qracctinfo->sql();

    // The save that switching starts meets the row changed in the file, so the whole batch fails
    // and DbError reaches the caller.
    EXPECT_THROW(dm.QueryAccounts(kPhone, ""), dal::DbError);
    EXPECT_TRUE(dm.qracctinfo->isOpen());
    EXPECT_EQ(dm.qracctinfo->sql(), sqlBefore);
    EXPECT_TRUE(dm.qracctinfo->hasCachedChanges());
    // The list stays as edited, with its cached changes, no filter and its controls enabled.
    EXPECT_EQ(shownNames().mid(0, 3), QStringList({"edited here", "other", "new one"}));
    EXPECT_EQ(dm.qracctinfo->filter(), "");
    EXPECT_FALSE(dm.qracctinfo->isFiltered());
    EXPECT_FALSE(dm.qracctinfo->controlsDisabled());
    // Nothing of the batch was written: neither the edit nor the new row, and the other copy's
    // change stands.
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(stored(kMail), QStringList({"edited there:1", "other:2"}));
}

TEST_F(DataModuleTest, ValuesWithApostrophesAndWildcardsAreStoredAndFoundExactly) {
    openAndLogin();
    // A category name with apostrophes and double quotes, which is added as the last category.
    const QString category = "O'Neil's \"best\"";
    dm.AddCategory(category);
    EXPECT_EQ(dm.GetCategoryList().last(), category);
    dm.QueryAccounts(category, "");
    typeRow("it's", "d'Artagnan", "p'w;--");
    typeRow("50%", "u");
    typeRow("500", "u");
    typeRow("a_b", "u");
    typeRow("axb", "u");
    dm.QueryAccounts(kMail, "");
    // Names holding % and _ are stored as typed, in list order.
    EXPECT_EQ(stored(category), QStringList({"it's:1", "50%:2", "500:3", "a_b:4", "axb:5"}));
    EXPECT_EQ(raw().scalar("select acctpwd from acctinfo where acctuser=?", {"d'Artagnan"}),
              QVariant("p'w;--"));

    struct Case {
        QString search;
        QStringList found;
    };
    // % and _ in the search are matched as ordinary characters, so 50% finds only 50%, not 500,
    // and a_b does not find axb; a search of two blanks lists every row, as an empty search does.
    const Case cases[] = {
        {"it's", {"it's"}}, {"'", {"it's"}}, {"50%", {"50%"}},
        {"a_b", {"a_b"}},   {"%", {"50%"}},  {"  ", {"it's", "50%", "500", "a_b", "axb"}},
    };
    for (const auto& c : cases) {
        dm.QueryAccounts(category, c.search);
        // Saving a searched list renumbers what it shows, so compare without the order.
        QStringList found = shownNames().mid(0, shownNames().size() - 10);
        found.sort();
        QStringList expected = c.found;
        expected.sort();
        EXPECT_EQ(found, expected) << c.search.toStdString();
    }
}

}  // namespace
