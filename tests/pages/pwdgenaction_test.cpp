// "生成密码" on the accounts grid and the users grid: opened by Ctrl+G, from the context menu
// and from the password cell's editor; what the user takes becomes an ordinary edit of the
// current row and is saved with the list.

#include "pages/pwdgenaction.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "forms/uPwdGen.h"
#include "ini/inifile.h"
#include "pages/setpage.h"
#include "support/acctpagefixture.h"
#include "support/buttonnames.h"

using namespace pagetest;

namespace {

// Answers every generator dialog that opens while it exists: notes the password it offers and
// the field limit, then takes it (or cancels).
class GeneratorAnswer {
public:
    // The timer polls every 5 ms instead of waiting on the dialog. The tests read opened as soon
    // as the key click or trigger returns, so the dialog has to be found and answered by a timer
    // tick while that call is still running.
    explicit GeneratorAnswer(bool take = true) : take_(take) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* form = qobject_cast<TPwdGenForm*>(QApplication::activeModalWidget());
            // Ticks with no generator dialog up, or with one not yet visible, do nothing. The
            // answer can therefore be armed before the dialog opens, and it keeps answering any
            // later ones.
            if (!form || !form->isVisible()) return;
            ++opened;
            // The offered password and the limit are read before the button click, because Ok or
            // Cancel closes the form.
            offered = form->password();
            limit = form->lengthLimit();
            auto* box = form->findChild<QDialogButtonBox*>(QStringLiteral("btnBox"));
            QTest::mouseClick(box->button(take_ ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        });
        timer_.start();
    }
    // Counts every dialog answered while the object lives, so a test that expects exactly one
    // dialog asserts 1.
    int opened = 0;
    QString offered;
    // Stays -1 until a dialog has been seen.
    int limit = -1;

private:
    bool take_;
    // The timer is owned by the answer, so polling stops when the object goes out of scope at the
    // end of its test or loop round.
    QTimer timer_;
};

class PwdGenAccountsTest : public AcctPageTest {
protected:
    void SetUp() override {
        AcctPageTest::SetUp();
        // Each test gets a settings file in its own empty temporary directory, so it starts with
        // no generator settings. ItsSettingsGoToTheProgramsCfgIni reads back what the generator
        // wrote there.
        page->setSettingsFile(cfg.filePath(QStringLiteral("cfg.ini")));
    }
    QString stored(const QString& user) {
        const QStringList pw = db.column("select acctpwd from acctinfo where acctuser=?", {user});
        return pw.isEmpty() ? QStringLiteral("<none>") : pw.first();
    }
    QTemporaryDir cfg;
};

TEST_F(PwdGenAccountsTest, CtrlGPutsTheTakenPasswordIntoTheRowAndItIsSavedWithTheList) {
    store({{kDefaultCategories[0], "bank", "alice", "old"}});
    // A non-password cell is selected, so Ctrl+G reaches the grid's action and not a cell editor.
    g().click(0, "acctname");
    GeneratorAnswer answer;
    QTest::keyClick(page->grid(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(answer.opened, 1);
    EXPECT_EQ(answer.limit, 50);  // the account password field's size
    ASSERT_FALSE(answer.offered.isEmpty());
    // The taken password is already in the current row of qracctinfo before anything is saved.
    EXPECT_EQ(DM->qracctinfo->value("acctpwd").toString(), answer.offered);
    EXPECT_EQ(g().shown(0, "acctpwd"), QStringLiteral("***"));  // still masked
    EXPECT_EQ(stored("alice"), QStringLiteral("old"));          // waits for the save, as typing
    // Choosing the "all" entry leaves the shown list, which posts and saves the edited row. Only
    // after that does the file hold the new password.
    clickListEntry(list(), kAll);
    EXPECT_EQ(stored("alice"), answer.offered);
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(PwdGenAccountsTest, CancelChangesNothing) {
    store({{kDefaultCategories[0], "bank", "alice", "old"}});
    g().click(0, "acctname");
    // With false, the answer presses Cancel.
    GeneratorAnswer answer(false);
    QTest::keyClick(page->grid(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(answer.opened, 1);
    // After Cancel the dataset is still in Browse: no edit was opened that a later save could
    // write.
    EXPECT_EQ(DM->qracctinfo->state(), dal::DataSetState::Browse);
    clickListEntry(list(), kAll);
    EXPECT_EQ(stored("alice"), QStringLiteral("old"));
}

TEST_F(PwdGenAccountsTest, FromThePasswordCellsEditorByItsButtonOrByCtrlG) {
    store({{kDefaultCategories[0], "bank", "alice", "old"},
           {kDefaultCategories[0], "mail", "bob", "older"}});
    struct Case {
        int row;
        bool byButton;
        QString user;
    };
    // Row 0 uses the editor's action button and row 1 uses Ctrl+G inside the editor, so each way
    // is checked on its own account.
    const Case cases[] = {{0, true, "alice"}, {1, false, "bob"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        // The window the dialog returns to is active again, as a window manager makes it.
        page->activateWindow();
        // The page is made active again before each round, because the previous dialog took the
        // active window away.
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
        g().startEdit(c.row, "acctpwd");
        QLineEdit* editor = g().lineEditor();
        ASSERT_NE(editor, nullptr);
        GeneratorAnswer answer;
        if (c.byButton) {
            QAction* button =
                editor->findChild<QAction*>(QStringLiteral("actEditorGeneratePassword"));
            ASSERT_NE(button, nullptr);
            button->trigger();
        } else {
            QTest::keyClick(editor, Qt::Key_G, Qt::ControlModifier);
        }
        ASSERT_EQ(answer.opened, 1);
        EXPECT_EQ(g().editor(), nullptr);  // committed as if Return was pressed
        EXPECT_EQ(DM->qracctinfo->currentRow(), c.row);
        EXPECT_EQ(DM->qracctinfo->value("acctpwd").toString(), answer.offered);
        clickListEntry(list(), kAll);
        EXPECT_EQ(stored(c.user), answer.offered);
        // Goes back to the first category, so the next round sees the same two rows.
        clickListEntry(list(), kDefaultCategories[0]);
    }
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(PwdGenAccountsTest, OnlyThePasswordEditorGetsTheButton) {
    // No accounts are stored, so row 0 is the grid's blank row.
    g().startEdit(0, "acctname");
    ASSERT_NE(g().lineEditor(), nullptr);
    EXPECT_EQ(g().lineEditor()->findChild<QAction*>(QStringLiteral("actEditorGeneratePassword")),
              nullptr);
}

TEST_F(PwdGenAccountsTest, TheGridsContextMenuOffersIt) {
    controls::DBGridEh* grid = page->grid();
    // The same QAction object sits in the context menu and carries Ctrl+G, so the menu, the key
    // and the shortcut all run one path.
    ASSERT_TRUE(grid->contextMenu()->actions().contains(page->passwordGenerator()->action()));
    EXPECT_EQ(page->passwordGenerator()->action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    // A new account typed into a blank row gets its password the same way.
    g().type(0, "acctuser", "carol");
    GeneratorAnswer answer;
    // Triggering the action directly runs the menu's path without opening the menu.
    page->passwordGenerator()->action()->trigger();
    ASSERT_EQ(answer.opened, 1);
    clickListEntry(list(), kAll);
    EXPECT_EQ(stored("carol"), answer.offered);
}

TEST_F(PwdGenAccountsTest, ItsSettingsGoToTheProgramsCfgIni) {
    store({{kDefaultCategories[0], "bank", "alice", "old"}});
    g().click(0, "acctname");
    GeneratorAnswer answer;
    QTest::keyClick(page->grid(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(answer.opened, 1);
    const ini::IniFile file = ini::IniFile::load(cfg.filePath(QStringLiteral("cfg.ini")));
    // Only the section's presence is checked: one use of the generator is enough to write it into
    // the page's settings file.
    EXPECT_TRUE(file.hasSection(QStringLiteral("PwdGen")));
}

class PwdGenUsersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Like the login form, the users list is opened and the admin is logged in before the
        // settings page is built.
        DM->OpenUserList();
        ASSERT_TRUE(DM->Login(kAdmin, kAdminPwd, 1));
        page = std::make_unique<TSetPage>();
        // The settings file is set before the page is shown and entered.
        page->setSettingsFile(cfg.filePath(QStringLiteral("cfg.ini")));
        showActive(page.get());
        page->EnterPage();
    }
    testing_support::PromptRecorder prompts;
    Database db;
    QTemporaryDir cfg;
    std::unique_ptr<TSetPage> page;
};

TEST_F(PwdGenUsersTest, AUsersPasswordIsGeneratedThenSavedWithSave) {
    GridDriver users(page->usersGrid());
    users.click(0, "username");
    GeneratorAnswer answer;
    QTest::keyClick(page->usersGrid(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(answer.opened, 1);
    // The users' password field takes 50 characters, the same limit the accounts field has.
    EXPECT_EQ(answer.limit, 50);
    EXPECT_EQ(users.shown(0, "userpwd"), QStringLiteral("***"));
    // On this page a user's edit is written by the 保存 button and not by leaving a list. userinfo
    // then holds just the admin's row, with the new password.
    QTest::mouseClick(page->findChild<QPushButton*>(buttons::kSaveUser), Qt::LeftButton);  // 保存
    EXPECT_EQ(db.column("select userpwd from userinfo"), QStringList{answer.offered});
    EXPECT_EQ(prompts.count(), 0);
    // The same generator action is also in the users grid's menu.
    EXPECT_TRUE(
        page->usersGrid()->contextMenu()->actions().contains(page->passwordGenerator()->action()));
}

}  // namespace
