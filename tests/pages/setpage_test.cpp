// The settings page driven with real clicks and typing over a fresh database.
#include "pages/setpage.h"

#include <QClipboard>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <functional>

#include "pages/acctinfopage.h"
#include "support/buttonnames.h"
#include "support/layoutchecks.h"
#include "support/pagefixture.h"

using namespace pagetest;
using testing_support::captionFits;
using testing_support::inOneRowLeftToRight;
using testing_support::rectIn;
using testing_support::textFits;

namespace {

// The page's messages, compared whole against the texts of the prompts it shows.
const QString kEmptyUserName = QStringLiteral("用户名不能为空！");
const QString kEmptyCategory = QStringLiteral("分类名称不能为空！");
const QString kOnlyOneUser = QStringLiteral("只有一个用户，不可以删除！");
const QString kLoggedInUser = QStringLiteral("不可以删除当前登录的用户！");

class SetPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // As after the login form: the users list is open, a user is logged in.
        DM->OpenUserList();
        ASSERT_TRUE(DM->Login(kAdmin, kAdminPwd, 1));
        page = std::make_unique<TSetPage>();
        showActive(page.get());
        page->EnterPage();
    }

    // Buttons are found by the object names collected in buttons.
    void click(const char* name) const {
        QTest::mouseClick(page->findChild<QPushButton*>(name), Qt::LeftButton);
    }
    // A new GridDriver is built on each call; it only wraps the grid.
    GridDriver users() const { return GridDriver(page->usersGrid()); }
    GridDriver categories() const { return GridDriver(page->categoriesGrid()); }
    // The texts of all prompts shown so far, in the order they appeared.
    QStringList texts() const {
        QStringList t;
        for (const controls::PromptRequest& p : prompts.shown()) t.append(p.text);
        return t;
    }
    QStringList storedUsers() {
        // Gives each user as name/password in id order. In SQLite, || with a NULL yields NULL,
        // which is why the nameless-row check further down wraps each field in coalesce.
        return db.column("select username || '/' || userpwd from userinfo order by id");
    }
    QStringList storedCategories() {
        // Category names are the syscfg rows keyed ACCTTYPE, in id order. The tests compare this
        // order directly with the grid's.
        return db.column("select groupcode from syscfg where groupkey='ACCTTYPE' order by id");
    }
    // Selects the rows from..to of a grid with a click and a shift-click, then Ctrl+Delete.
    void deleteByShortcut(controls::DBGridEh* grid, int from, int to, const QString& field) {
        GridDriver(grid).click(from, field);
        // A shift-click on a second row extends the selection to a range. When from equals to,
        // only the first click is made and one row is selected.
        if (to != from) GridDriver(grid).click(to, field, Qt::ShiftModifier);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    }

    testing_support::PromptRecorder prompts;
    Database db;
    std::unique_ptr<TSetPage> page;
};

TEST_F(SetPageTest, TwoPanelsWithTheirButtonsAndGrids) {
    page->resize(864, TSetPage::DesignedHeight);  // as in the window at its designed size
    const auto place = [&](const QWidget* w) { return rectIn(w, page.get()); };
    struct Panel {
        const char* title;
        QList<const char*> buttons;  // 增加, 删除, 保存
        controls::DBGridEh* grid;
    };
    const Panel panels[] = {
        {"pnlUsersTitle",
         {buttons::kAddUser, buttons::kDeleteUser, buttons::kSaveUser},
         page->usersGrid()},
        {"pnlCategoriesTitle",
         {buttons::kAddCategory, buttons::kDeleteCategory, buttons::kSaveCategory},
         page->categoriesGrid()},
    };
    const QStringList captions = {"增加", "删除", "保存"};
    // One rectangle per panel, joining its title, its buttons and its grid.
    QList<QRect> shown;  // each panel's title, buttons and grid
    for (const Panel& panel : panels) {
        SCOPED_TRACE(panel.title);
        QList<QWidget*> row;
        for (int i = 0; i < panel.buttons.size(); ++i) {
            auto* button = page->findChild<QPushButton*>(panel.buttons[i]);
            ASSERT_NE(button, nullptr) << panel.buttons[i];
            EXPECT_EQ(button->text(), captions[i]);
            EXPECT_TRUE(captionFits(button));
            row.append(button);
        }
        EXPECT_TRUE(inOneRowLeftToRight(row));
        // The button row's extent, from the first button's rectangle to the last one's.
        const QRect buttons = place(row.first()).united(place(row.last()));
        const QRect grid = place(panel.grid);
        EXPECT_GT(grid.top(), buttons.bottom()) << "the grid below its buttons";
        EXPECT_LE(grid.left(), buttons.left()) << "the buttons over their grid";
        EXPECT_GE(grid.right(), buttons.right()) << "the buttons over their grid";
        auto* title = page->findChild<QLabel*>(panel.title);
        ASSERT_NE(title, nullptr);
        EXPECT_LE(place(title).bottom(), buttons.top()) << "the title above the buttons";
        EXPECT_EQ(place(title).left(), buttons.left()) << "in line with the first button";
        shown.append(place(title).united(buttons).united(grid));
    }
    // The users panel is left of the categories panel, starts at the same top, has the same size,
    // and both lie fully on the page.
    EXPECT_LT(shown[0].right(), shown[1].left()) << "the users beside the categories, left";
    EXPECT_EQ(shown[0].top(), shown[1].top());
    EXPECT_EQ(shown[0].size(), shown[1].size());
    EXPECT_TRUE(page->rect().contains(shown[0].united(shown[1])));

    // The three titles look alike: the grids' title font, in one dark blue, each whole, at the
    // same place in its panel.
    QStringList labels;
    // Labels whose object name ends in "Title": the two panel titles and the passphrase panel's.
    const QList<QLabel*> titles = page->findChildren<QLabel*>(QRegularExpression("Title$"));
    ASSERT_EQ(titles.size(), 3);
    const QFont gridTitles = page->usersGrid()->horizontalHeader()->font();
    for (const QLabel* label : titles) {
        SCOPED_TRACE(label->objectName().toStdString());
        labels.append(label->text());
        EXPECT_TRUE(textFits(label));
        EXPECT_EQ(label->pos(), titles.first()->pos());
        const QColor colour = label->palette().color(QPalette::WindowText);
        EXPECT_EQ(colour, titles.first()->palette().color(QPalette::WindowText));
        // For example, rgb(0,0,128) passes: blue 128 exceeds 0+64, and its lightness of 64 is
        // under 100.
        EXPECT_GT(colour.blue(), qMax(colour.red(), colour.green()) + 64) << "blue";
        EXPECT_LT(colour.lightness(), 100) << "dark";
        EXPECT_EQ(label->font().pixelSize(), gridTitles.pixelSize());
    }
    labels.sort();
    EXPECT_EQ(labels, (QStringList{"分类管理", "数据文件口令", "用户管理"}));

    EXPECT_EQ(page->usersGrid()->dataSource(), DM->dsuser);
    EXPECT_EQ(page->usersGrid()->visibleFields(), (QStringList{"username", "userpwd"}));
    EXPECT_EQ(page->categoriesGrid()->dataSource(), DM->dsaccttype);
    EXPECT_EQ(page->categoriesGrid()->visibleFields(), QStringList{"groupcode"});
    EXPECT_EQ(users().columnText("username"), QStringList{kAdmin});
    EXPECT_EQ(users().columnText("userpwd"), QStringList{"***"});
    EXPECT_EQ(categories().columnText("groupcode"), kDefaultCategories);
}

TEST_F(SetPageTest, ATallerPageGivesItsHeightToTheTwoPanels) {
    const auto place = [&](const char* name) {
        return rectIn(page->findChild<QWidget*>(name), page.get());
    };
    // Layout is compared by object name for the two grids, one button and the passphrase panel.
    const char* const names[] = {"DBGridEh1", "DBGridEh2", buttons::kSaveUser, "pnlPassphrase"};
    page->resize(864, TSetPage::DesignedHeight);
    QMap<QString, QRect> designed;
    for (const char* name : names) designed[name] = place(name);
    EXPECT_GT(designed["pnlPassphrase"].top(), designed["DBGridEh1"].bottom())
        << "the passphrase panel below the grids";
    EXPECT_EQ(designed["pnlPassphrase"].left(), designed["DBGridEh1"].left());
    EXPECT_LE(designed["pnlPassphrase"].bottom(), TSetPage::DesignedHeight - 1)
        << "all of it on the page";

    struct Case {
        QSize size;
        int extra;
    };
    // Only height beyond the designed height stretches the grids, and the passphrase panel moves
    // down by the same amount. With 300 extra both grid bottoms and the panel shift by 300, while
    // a page 50 shorter keeps the designed layout (extra 0).
    for (const Case& c : {Case{{1400, TSetPage::DesignedHeight + 300}, 300},
                          Case{{700, TSetPage::DesignedHeight - 50}, 0},
                          Case{{864, TSetPage::DesignedHeight}, 0}}) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        page->resize(c.size);
        EXPECT_EQ(place("DBGridEh1"), designed["DBGridEh1"].adjusted(0, 0, 0, c.extra));
        EXPECT_EQ(place("DBGridEh2"), designed["DBGridEh2"].adjusted(0, 0, 0, c.extra));
        EXPECT_EQ(place(buttons::kSaveUser), designed[buttons::kSaveUser])
            << "the buttons stay on top";
        EXPECT_EQ(place("pnlPassphrase"), designed["pnlPassphrase"].translated(0, c.extra));
    }
}

TEST_F(SetPageTest, AUserIsAddedAtOnceThenNamedAndSaved) {
    click(buttons::kAddUser);
    // The new user is appended as a second row, while the current row stays 0.
    ASSERT_EQ(users().rows(), 2);
    EXPECT_EQ(DM->qruser->currentRow(), 0) << "the highlighted row stays where it was";
    const QString newId = DM->qruser->value(1, DM->qruser->fieldIndex("userid")).toString();
    // A new userid is 32 uppercase hex digits.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(newId).hasMatch())
        << newId.toStdString();
    EXPECT_EQ(users().shown(1, "username"), QString());
    EXPECT_EQ(users().shown(1, "userpwd"), QString());
    // Already in the file, nameless.
    EXPECT_EQ(
        db.column("select coalesce(username, '<null>') from userinfo where userid=?", {newId}),
        QStringList{"<null>"});

    users().type(1, "username", "alice");
    users().type(1, "userpwd", "pw1");
    EXPECT_EQ(users().shown(1, "userpwd"), QStringLiteral("***"));
    click(buttons::kSaveUser);
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_EQ(DM->qruser->state(), dal::DataSetState::Browse);
    EXPECT_EQ(storedUsers(), (QStringList{kAdmin + "/" + kAdminPwd, "alice/pw1"}));

    // "保存" with nothing being edited does nothing and says nothing.
    click(buttons::kSaveUser);
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(SetPageTest, SavingAUserNeedsANameButAnyName) {
    struct Case {
        QString name;  // empty: only the password is typed
        bool saved;
    };
    // An empty name is refused, but a name of spaces and a copy of the admin's name are both
    // saved. The check is for emptiness only.
    const QList<Case> cases = {{"", false}, {"   ", true}, {kAdmin, true}};
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        prompts.clear();
        click(buttons::kAddUser);
        // Each case appends a row at the end. The refused first case's row remains and is posted
        // later, so the three cases use rows 1, 2 and 3.
        const int row = users().rows() - 1;
        if (!c.name.isEmpty()) users().type(row, "username", c.name);
        users().type(row, "userpwd", QStringLiteral("p%1").arg(i));
        click(buttons::kSaveUser);
        EXPECT_EQ(texts(), c.saved ? QStringList() : QStringList{kEmptyUserName});
        EXPECT_EQ(DM->qruser->state(),
                  c.saved ? dal::DataSetState::Browse : dal::DataSetState::Edit);
        // coalesce keeps a nameless row readable: its NULL name would otherwise make the whole
        // string NULL.
        const QString stored =
            db.column(
                  "select coalesce(username, '<null>') || '/' || coalesce(userpwd, '') "
                  "from userinfo order by id")
                .at(row + 0);
        EXPECT_EQ(stored,
                  c.saved ? c.name + QStringLiteral("/p%1").arg(i) : QStringLiteral("<null>/"));
        if (!c.saved) {
            // Leaving the row is the grid's own post, without the check of the button.
            users().click(0, "username");
            EXPECT_EQ(DM->qruser->state(), dal::DataSetState::Browse);
            EXPECT_EQ(db.column("select coalesce(userpwd, '') from userinfo order by id").at(row),
                      QStringLiteral("p%1").arg(i));
        }
    }
}

TEST_F(SetPageTest, DeleteUserRefusesTheLastAndTheLoggedInUser) {
    click(buttons::kDeleteUser);
    EXPECT_EQ(texts(), QStringList{kOnlyOneUser});

    click(buttons::kAddUser);
    const QString otherId = DM->qruser->value(1, DM->qruser->fieldIndex("userid")).toString();
    db.otherCopy().execute("insert into acctinfo (userid, acctname, acctuser) values (?, ?, ?)",
                           {otherId, "kept", "x"});
    prompts.clear();
    // Row 0 is the admin, who is logged in.
    users().click(0, "username");
    click(buttons::kDeleteUser);
    EXPECT_EQ(texts(), QStringList{kLoggedInUser});
    EXPECT_EQ(users().rows(), 2);

    prompts.clear();
    users().click(1, "username");
    click(buttons::kDeleteUser);
    // Deleting another user asks nothing and removes only its userinfo row; the account added for
    // it stays in acctinfo.
    EXPECT_EQ(prompts.count(), 0) << "no question asked";
    EXPECT_EQ(users().columnText("username"), QStringList{kAdmin});
    EXPECT_EQ(storedUsers(), QStringList{kAdmin + "/" + kAdminPwd});
    EXPECT_EQ(db.column("select acctname from acctinfo where userid=?", {otherId}),
              QStringList{"kept"});

    // Back to one user, the delete is refused again.
    click(buttons::kDeleteUser);
    EXPECT_EQ(texts(), QStringList{kOnlyOneUser});
    EXPECT_EQ(users().rows(), 1);
}

TEST_F(SetPageTest, TheGridsDeleteShortcutKeepsTheRefusalsForUsers) {
    click(buttons::kAddUser);
    click(buttons::kAddUser);
    ASSERT_EQ(users().rows(), 3);
    const QString question = QStringLiteral("删除选中的记录吗？");
    struct Case {
        const char* what;
        int from, to;
        QStringList prompts;
        int left;
    };
    // Cases run in order, each on what the previous one left. Row 0 alone is refused. Rows 0 to 2
    // include the admin, so the whole selection is refused and nothing is deleted. Rows 1 to 2 get
    // the grid's question and both go, leaving 1. The last user is refused.
    const QList<Case> cases = {
        {"the logged-in user", 0, 0, {kLoggedInUser}, 3},
        {"every user", 0, 2, {kLoggedInUser}, 3},
        {"the other two users", 1, 2, {question}, 1},
        {"the last user", 0, 0, {kOnlyOneUser}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.clear();
        deleteByShortcut(page->usersGrid(), c.from, c.to, "username");
        EXPECT_EQ(texts(), c.prompts);
        EXPECT_EQ(users().rows(), c.left);
        EXPECT_EQ(storedUsers().size(), c.left);
    }
    EXPECT_EQ(users().columnText("username"), QStringList{kAdmin});

    // Categories have no such limits: the shortcut asks and deletes.
    prompts.clear();
    deleteByShortcut(page->categoriesGrid(), 0, 1, "groupcode");
    EXPECT_EQ(texts(), QStringList{question});
    // The first two default categories are gone from the file.
    EXPECT_EQ(storedCategories(), kDefaultCategories.mid(2));
}

TEST_F(SetPageTest, PasswordCellIsMaskedAlsoForEditingAndKeptUnlessRetyped) {
    DM->SetShowPwd(true);  // the accounts page's choice does not unmask users
    EXPECT_EQ(users().shown(0, "userpwd"), QStringLiteral("***"));
    users().startEdit(0, "userpwd");
    ASSERT_NE(users().lineEditor(), nullptr);
    // Empty, with the mask as its hint: nothing can be built from the mask.
    EXPECT_EQ(users().lineEditor()->text(), QString());
    EXPECT_EQ(users().lineEditor()->placeholderText(), QStringLiteral("***"));
    users().pressReturn();  // left untouched
    // The mask pasted, and a cut, leave the password as it is.
    QApplication::clipboard()->setText("***");
    // The paste of "***" and the cut on the masked cell raise one prompt between them. Afterwards
    // the clipboard still holds "***", so the cut put no password on it.
    QTest::keyClick(page->usersGrid(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(page->usersGrid(), Qt::Key_X, Qt::ControlModifier);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(QApplication::clipboard()->text(), "***");
    prompts.clear();

    users().type(0, "username", "root");
    click(buttons::kSaveUser);
    // Renaming keeps the admin's real password, so the masked cell never overwrote it.
    EXPECT_EQ(storedUsers(), QStringList{"root/" + kAdminPwd});

    users().type(0, "userpwd", "n3w");
    click(buttons::kSaveUser);
    EXPECT_EQ(storedUsers(), QStringList{"root/n3w"});
    // F2, End and a key: the typed text replaces the password, never "***" plus it.
    users().startEdit(0, "userpwd");
    QTest::keyClick(users().lineEditor(), Qt::Key_End);
    typeText(users().lineEditor(), "x");
    users().pressReturn();
    click(buttons::kSaveUser);
    EXPECT_EQ(storedUsers(), QStringList{"root/x"});
    EXPECT_EQ(users().shown(0, "userpwd"), QStringLiteral("***"));
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(SetPageTest, CategoriesAreAddedNamedDeletedAndReachTheAccountsPageAtItsNextEntry) {
    TAcctInfoPage accounts;
    accounts.EnterPage();
    auto* list = accounts.findChild<QListWidget*>("listaccttype");
    ASSERT_EQ(listTexts(list), kDefaultCategories + QStringList{kAll});

    click(buttons::kAddCategory);
    // Five default categories plus the new one. The new row is row 5 at the bottom, while the
    // current row stays 0.
    ASSERT_EQ(categories().rows(), 6);
    EXPECT_EQ(DM->qraccttype->currentRow(), 0);
    EXPECT_EQ(db.column("select coalesce(groupcode, '<null>') from syscfg "
                        "where groupkey='ACCTTYPE' order by id")
                  .last(),
              QStringLiteral("<null>"));

    // A name typed away is no name.
    categories().startEdit(0, "groupcode");
    // Select-all then Backspace leaves row 0 empty. The save refuses that, and the dataset stays
    // in Edit.
    QTest::keyClick(categories().lineEditor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(categories().lineEditor(), Qt::Key_Backspace);
    categories().pressReturn();
    click(buttons::kSaveCategory);
    EXPECT_EQ(texts(), QStringList{kEmptyCategory});
    EXPECT_EQ(DM->qraccttype->state(), dal::DataSetState::Edit);
    // Escape drops the empty edit, so row 0 keeps its name.
    QTest::keyClick(page->categoriesGrid(), Qt::Key_Escape);

    categories().type(5, "groupcode", "游戏");
    click(buttons::kSaveCategory);
    categories().click(1, "groupcode");
    click(buttons::kDeleteCategory);
    // Still only the prompt from the empty name: the unused category in row 1 is deleted without a
    // question.
    EXPECT_EQ(prompts.count(), 1);
    QStringList expected = kDefaultCategories;
    expected.removeAt(1);
    expected.append("游戏");
    EXPECT_EQ(storedCategories(), expected);
    EXPECT_EQ(categories().columnText("groupcode"), expected);

    // The accounts page keeps its old list until EnterPage rereads the categories, which also
    // refreshes the grid's accttype pick list.
    EXPECT_EQ(listTexts(list), kDefaultCategories + QStringList{kAll}) << "until the next entry";
    accounts.EnterPage();
    EXPECT_EQ(listTexts(list), expected + QStringList{kAll});
    EXPECT_EQ(accounts.grid()->pickList("accttype"), expected);
}

TEST_F(SetPageTest, RenamingACategoryRenamesItInEveryAccountOfEveryUser) {
    dal::Connection& other = db.otherCopy();
    const QString mail = kDefaultCategories[0];
    // Users A and B each get two accounts in the first category, and A gets one more in the
    // second. None of them belongs to the logged-in user.
    for (const char* user : {"A", "B"})
        for (int i = 0; i < 2; ++i)
            other.execute(
                "insert into acctinfo (userid, accttype, acctname, acctuser) "
                "values (?, ?, ?, 'u')",
                {QString::fromLatin1(user), mail, QStringLiteral("n%1").arg(i)});
    other.execute(
        "insert into acctinfo (userid, accttype, acctname, acctuser) "
        "values ('A', ?, 'phone', 'u')",
        {kDefaultCategories[1]});
    const auto typesOf = [&] { return db.column("select accttype from acctinfo order by id"); };

    categories().type(0, "groupcode", "Mail");
    click(buttons::kSaveCategory);
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_EQ(storedCategories().first(), QStringLiteral("Mail"));
    // The rename reaches all four accounts of both users, and the account in the other category
    // keeps its name.
    EXPECT_EQ(typesOf(), QStringList({"Mail", "Mail", "Mail", "Mail", kDefaultCategories[1]}));

    // Posted by leaving the row, as the grid does, it is renamed all the same.
    categories().type(0, "groupcode", "邮件");
    categories().click(2, "groupcode");
    EXPECT_EQ(typesOf(), QStringList({"邮件", "邮件", "邮件", "邮件", kDefaultCategories[1]}));

    // A failing write renames neither the category nor the accounts.
    other.execute(
        "create trigger refuse before update on acctinfo "
        "begin select raise(abort, 'refused'); end");
    categories().type(0, "groupcode", "X");
    click(buttons::kSaveCategory);
    EXPECT_EQ(prompts.count(), 1);
    EXPECT_EQ(storedCategories().first(), QStringLiteral("邮件"));
    EXPECT_EQ(typesOf(), QStringList({"邮件", "邮件", "邮件", "邮件", kDefaultCategories[1]}));
    other.execute("drop trigger refuse");
    // Escape drops the refused edit, after the trigger has been removed.
    QTest::keyClick(page->categoriesGrid(), Qt::Key_Escape);

    // Naming a new category touches no account, even one without a category.
    other.execute("insert into acctinfo (userid, acctname, acctuser) values ('A', 'none', 'u')");
    click(buttons::kAddCategory);
    categories().type(5, "groupcode", "游戏");
    click(buttons::kSaveCategory);
    EXPECT_EQ(db.column("select coalesce(accttype, '<null>') from acctinfo where acctname='none'"),
              QStringList{"<null>"});

    // The accounts page lists the renamed category's accounts under the new name.
    TAcctInfoPage accounts;
    accounts.EnterPage();
    clickListEntry(accounts.findChild<QListWidget*>("listaccttype"), QStringLiteral("邮件"));
    EXPECT_EQ(DM->qracctinfo->recordCount(), 10) << "the logged-in user's accounts are elsewhere";
}

TEST_F(SetPageTest, DeletingAUsedCategoryAsksWithTheCountAndKeepsTheAccounts) {
    dal::Connection& other = db.otherCopy();
    const QString phone = kDefaultCategories[1];
    // Three accounts in the second category: one of A and two of B.
    for (const char* user : {"A", "B", "B"})
        other.execute(
            "insert into acctinfo (userid, accttype, acctname, acctuser) "
            "values (?, ?, 'n', 'u')",
            {QString::fromLatin1(user), phone});

    // An unused category goes without a question.
    categories().click(2, "groupcode");
    click(buttons::kDeleteCategory);
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_EQ(storedCategories().size(), 4);

    // A used one: the question names the count; "否" (the default) keeps it.
    categories().click(1, "groupcode");
    prompts.queueAnswer(QMessageBox::No);
    click(buttons::kDeleteCategory);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_TRUE(prompts.shown()[0].text.contains(QStringLiteral("3个帐户")))
        << prompts.shown()[0].text.toStdString();
    EXPECT_EQ(prompts.shown()[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(storedCategories().size(), 4);
    click(buttons::kDeleteCategory);  // answered Yes
    EXPECT_EQ(prompts.count(), 2);
    EXPECT_FALSE(storedCategories().contains(phone));
    // The three accounts keep the deleted name as their category; no account is changed.
    EXPECT_EQ(db.column("select accttype from acctinfo"), QStringList(3, phone));

    // The grid's own delete shortcut asks the same question in place of its own.
    other.execute(
        "insert into acctinfo (userid, accttype, acctname, acctuser) "
        "values ('A', ?, 'n', 'u')",
        {kDefaultCategories[0]});
    prompts.queueAnswer(QMessageBox::No);
    // Row 0 has one account. The shortcut shows the count question instead of the grid's own
    // "删除选中的记录吗？", and No keeps the category.
    deleteByShortcut(page->categoriesGrid(), 0, 0, "groupcode");
    ASSERT_EQ(prompts.count(), 3);
    EXPECT_TRUE(prompts.shown()[2].text.contains(QStringLiteral("1个帐户")));
    EXPECT_EQ(storedCategories().first(), kDefaultCategories[0]);
}

TEST_F(SetPageTest, AddScrollsTheNewRowIntoViewInBothGrids) {
    dal::Connection& other = db.otherCopy();
    // Thirty extra categories and users, so both grids have to scroll to show a new last row.
    for (int i = 0; i < 30; ++i) {
        other.execute("insert into syscfg (groupkey, groupcode) values ('ACCTTYPE', ?)",
                      {QStringLiteral("c%1").arg(i)});
        other.execute("insert into userinfo (userid, username) values (?, ?)",
                      {QStringLiteral("id%1").arg(i), QStringLiteral("u%1").arg(i)});
    }
    // The user list is reopened, because EnterPage rereads the categories but not the users.
    DM->OpenUserList();
    page->EnterPage();
    for (const auto& [grid, button] : {std::pair{page->usersGrid(), buttons::kAddUser},
                                       std::pair{page->categoriesGrid(), buttons::kAddCategory}}) {
        SCOPED_TRACE(button);
        const QString field = grid->visibleFields().first();
        GridDriver(grid).click(0, field);
        click(button);
        const int last = GridDriver(grid).rows() - 1;
        // The new last row is inside the viewport, while the current row stays at 0.
        EXPECT_TRUE(grid->viewport()->rect().contains(
            grid->visualRect(GridDriver(grid).cell(last, field))));
        EXPECT_EQ(grid->currentIndex().row(), 0);
    }
}

TEST_F(SetPageTest, SaveSaysBrieflyThatItWroteAndNothingWhenItDidNot) {
    NoticeWatcher notice;
    struct Step {
        const char* what;
        std::function<void()> act;
        QString said;
    };
    // Steps run in order on one page. Only saves that write something say 已保存. A save with nothing
    // edited, an edit left as it was, or a refused save says nothing.
    const Step steps[] = {
        {"nothing edited", [&] { click(buttons::kSaveUser); }, QString()},
        {"a user renamed",
         [&] {
             users().type(0, "username", "boss");
             click(buttons::kSaveUser);
         },
         "已保存"},
        {"an edit opened and left as it was",
         [&] {
             users().startEdit(0, "username");
             QTest::keyClick(users().lineEditor(), Qt::Key_Return);
             click(buttons::kSaveUser);
         },
         QString()},
        {"a category renamed",
         [&] {
             categories().type(1, "groupcode", "Phone");
             click(buttons::kSaveCategory);
         },
         "已保存"},
        {"a category emptied is refused",
         [&] {
             categories().startEdit(2, "groupcode");
             categories().lineEditor()->clear();
             QTest::keyClick(categories().lineEditor(), Qt::Key_Return);
             click(buttons::kSaveCategory);
         },
         QString()},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(notice.said(), step.said);
    }
    EXPECT_EQ(storedUsers().first(), "boss/" + kAdminPwd);
    EXPECT_EQ(storedCategories()[1], "Phone");
    // Across all steps, the refusal of the emptied category is the only prompt.
    EXPECT_EQ(texts(), QStringList{kEmptyCategory});
}

TEST_F(SetPageTest, EnteringRereadsTheCategoriesButNotTheUsers) {
    dal::Connection& other = db.otherCopy();
    other.execute("insert into syscfg (groupkey, groupcode) values ('ACCTTYPE', '其他')");
    other.execute("insert into userinfo (userid, username) values ('X', 'bob')");
    // Rows added on the other connection: entering the page again shows the new category but not
    // bob.
    page->EnterPage();
    EXPECT_EQ(categories().columnText("groupcode"), kDefaultCategories + QStringList{"其他"});
    EXPECT_EQ(users().columnText("username"), QStringList{kAdmin});
}

TEST_F(SetPageTest, DoubleClickInTheSettingsGridsOpensNothing) {
    for (controls::DBGridEh* grid : {page->usersGrid(), page->categoriesGrid()}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        MemoWatcher memo;
        const QString field = grid->visibleFields().first();
        // A double click on each grid's first cell of row 0 opens no memo and asks nothing.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, GridDriver(grid).center(0, field));
        EXPECT_EQ(memo.opened, 0);
    }
    EXPECT_EQ(prompts.count(), 0);
}

// An account files its category by name in 50 characters, so a category name is no longer.
TEST_F(SetPageTest, CategoryNamesAreLimitedToWhatAnAccountCanHold) {
    // Fifty copies of one character, typed with three more. The editor stops at 50, so exactly 50
    // are stored without a prompt.
    const QString fifty(50, QChar(u'类'));
    categories().type(0, "groupcode", fifty + "xyz");  // the editor takes 50
    click(buttons::kSaveCategory);
    EXPECT_EQ(storedCategories().value(0), fifty);
    EXPECT_EQ(prompts.count(), 0);

    // A 60-character paste skips the editor's limit. It is refused with a prompt naming 50, and
    // row 1 keeps its name.
    QApplication::clipboard()->setText(QString(60, QChar('x')));
    categories().focusCell(1, "groupcode");
    QTest::keyClick(page->categoriesGrid(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_TRUE(prompts.shown()[0].text.contains("50")) << prompts.shown()[0].text.toStdString();
    EXPECT_EQ(storedCategories().value(1), kDefaultCategories[1]);
}

}  // namespace
