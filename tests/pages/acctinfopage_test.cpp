// The accounts page driven with real clicks and typing over a fresh database.
#include <QClipboard>
#include <QSplitter>
#include <QTextDocument>
#include <QToolTip>
#include <functional>

#include "app/wndsettings.h"
#include "dal/dberror.h"
#include "support/acctpagefixture.h"
#include "support/buttonnames.h"
#include "support/layoutchecks.h"
#include "support/tooltips.h"

using namespace pagetest;

namespace {

const QStringList kGridFields = {"accttype", "acctname", "acctuser",  "acctpwd",
                                 "accturl",  "note",     "createdate"};
const QString kMail = kDefaultCategories[0];
const QString kPhone = kDefaultCategories[1];

QStringList blanks(int count) {
    return QStringList(count, QString());
}

TEST_F(AcctPageTest, EnteringListsTheCategoriesAndTenBlankRowsOfTheFirst) {
    EXPECT_EQ(listTexts(list()), kDefaultCategories + QStringList{kAll});
    EXPECT_EQ(selectedCategory(), kMail);
    EXPECT_EQ(g().columnText("accttype"), QStringList(10, kMail));
    EXPECT_EQ(g().columnText("acctname"), blanks(10));

    controls::DBGridEh* grid = page->grid();
    EXPECT_EQ(grid->objectName(), QStringLiteral("grid"));
    EXPECT_EQ(grid->dataSource(), DM->dsacctinfo);
    EXPECT_EQ(grid->visibleFields(), kGridFields);
    QStringList titles;
    for (const QString& field : kGridFields)
        titles.append(
            grid->model()->headerData(grid->modelColumnOf(field), Qt::Horizontal).toString());
    EXPECT_EQ(titles, (QStringList{"类型", "名称", "用户", "密码", "网址", "备注", "创建日期"}));
    // The drop-down offers the real categories only.
    EXPECT_EQ(grid->pickList("accttype"), kDefaultCategories);
    EXPECT_TRUE(grid->hasEditButton("accturl"));
    EXPECT_FALSE(grid->hasEditButton("note"));

    // Every category name shows whole in the list.
    for (int i = 0; i < list()->count(); ++i)
        EXPECT_LT(list()->fontMetrics().horizontalAdvance(list()->item(i)->text()),
                  list()->viewport()->width())
            << list()->item(i)->text().toStdString();
    // The buttons stand in a row on their strip, in this order, each with its picture and its
    // whole caption.
    const QWidget* strip = page->findChild<QWidget*>("RzPanel2");
    QList<QWidget*> row;
    const std::pair<const char*, QString> captions[] = {{buttons::kAddAccount, "增加"},
                                                        {buttons::kDeleteAccount, "删除"},
                                                        {buttons::kShowPasswords, "显示密码"}};
    for (const auto& [name, caption] : captions) {
        QPushButton* b = button(name);
        row << b;
        EXPECT_EQ(b->text(), caption) << name;
        EXPECT_FALSE(b->icon().isNull()) << name;
        EXPECT_TRUE(testing_support::captionFits(b)) << name;
        EXPECT_TRUE(strip->rect().contains(testing_support::rectIn(b, strip))) << name;
    }
    EXPECT_TRUE(testing_support::inOneRowLeftToRight(row));
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(AcctPageTest, EachCategoryShowsItsOwnAccountsAndAllShowsEveryOne) {
    store({{kMail, "mail1", "u1"}, {kPhone, "pc1", "u2"}, {kMail, "mail2", "u3"}});
    store({{kMail, "foreign", "x"}}, QStringLiteral("SOMEONEELSE"));

    EXPECT_EQ(g().columnText("acctname"), QStringList({"mail1", "mail2"}) + blanks(10));

    clickListEntry(list(), kAll);
    EXPECT_EQ(selectedCategory(), kAll);
    EXPECT_EQ(g().columnText("acctname"), QStringList({"mail1", "pc1", "mail2"}) + blanks(10));
    // The rows for typing new accounts are left without a category.
    EXPECT_EQ(g().columnText("accttype"), QStringList({kMail, kPhone, kMail}) + blanks(10));

    clickListEntry(list(), kPhone);
    EXPECT_EQ(g().columnText("acctname"), QStringList{"pc1"} + blanks(10));
    EXPECT_EQ(g().columnText("accttype"), QStringList(11, kPhone));

    // Keyboard moves in the list choose a category as well.
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Up);
    EXPECT_EQ(selectedCategory(), kMail);
    EXPECT_EQ(g().columnText("acctname"), QStringList({"mail1", "mail2"}) + blanks(10));
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(AcctPageTest, AddAppendsARowOfTheSelectedEntryAndKeepsTheCurrentRow) {
    for (const QString& category : {kMail, kAll}) {
        SCOPED_TRACE(category.toStdString());
        clickListEntry(list(), category);
        g().click(2, "acctname");
        click(buttons::kAddAccount);
        ASSERT_EQ(g().rows(), 11);
        // Also the pseudo-category: the new row reads 全部 until the user picks another.
        EXPECT_EQ(g().shown(10, "accttype"), category);
        EXPECT_EQ(DM->qracctinfo->currentRow(), 2);
        EXPECT_EQ(page->grid()->currentIndex().row(), 2);
    }

    // Without a selected entry there is nothing to add to.
    list()->setCurrentRow(-1);
    click(buttons::kAddAccount);
    EXPECT_EQ(g().rows(), 11);
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(AcctPageTest, TypedRowsAreKeptOnlyWithAUserAndFollowTheStoredOnes) {
    store({{kMail, "old1", "u1"}, {kMail, "old2", "u2"}});
    g().type(2, "acctname", "nouser");
    g().type(2, "acctpwd", "pw1");
    g().type(3, "acctname", "withuser");
    g().type(3, "acctuser", "bob");
    g().click(4, "acctname");  // leaves the row, which posts it

    prompts.queueAnswer(QMessageBox::No);  // the row without a user is dropped, as asked
    clickListEntry(list(), kPhone);
    clickListEntry(list(), kMail);
    EXPECT_EQ(g().columnText("acctname"), QStringList({"old1", "old2", "withuser"}) + blanks(10));
    EXPECT_EQ(
        db.column("select acctname from acctinfo where userid=? order by recno", {DM->UserID}),
        QStringList({"old1", "old2", "withuser"}));
    EXPECT_EQ(db.column("select recno from acctinfo where acctname='withuser'"), QStringList{"3"});

    // A click on the entry that is already shown saves and reloads as well.
    g().type(3, "acctname", "again");
    g().type(3, "acctuser", "carol");
    clickListEntry(list(), kMail);
    EXPECT_EQ(g().rows(), 14);
    EXPECT_EQ(db.column("select acctname from acctinfo order by recno"),
              QStringList({"old1", "old2", "withuser", "again"}));
    EXPECT_EQ(prompts.count(), 1);
}

TEST_F(AcctPageTest, ARowWithTextButNoUserIsDroppedOnlyWhenTheUserSaysSo) {
    store({{kMail, "old1", "u1"}});
    const auto stored = [&] {
        return db.column("select acctname from acctinfo where userid=? order by recno",
                         {DM->UserID});
    };

    // Untouched blank rows (their category is preset) go without a word.
    clickListEntry(list(), kPhone);
    clickListEntry(list(), kMail);
    EXPECT_EQ(prompts.count(), 0);

    // Name and password typed, user left empty: switching category asks first. The default
    // answer goes back to the row, on its empty user cell, and nothing is saved or lost.
    g().type(1, "acctname", "Mail");
    g().type(1, "acctpwd", "pw");
    prompts.queueAnswer(QMessageBox::Yes);
    clickListEntry(list(), kPhone);
    ASSERT_EQ(prompts.count(), 1);
    const controls::PromptRequest& asked = prompts.shown()[0];
    EXPECT_EQ(asked.defaultButton, QMessageBox::Yes);
    EXPECT_TRUE(asked.text.contains(QStringLiteral("第2行"))) << asked.text.toStdString();
    EXPECT_TRUE(asked.text.contains(QStringLiteral("用户"))) << asked.text.toStdString();
    EXPECT_EQ(selectedCategory(), kMail);
    EXPECT_EQ(g().shown(1, "acctname"), QStringLiteral("Mail"));
    EXPECT_EQ(page->grid()->currentIndex(), g().cell(1, "acctuser"));
    EXPECT_EQ(page->grid()->hasFocus(), true);
    EXPECT_EQ(stored(), QStringList{"old1"});

    // The "帐户" button reloads the page: it asks the same way.
    prompts.queueAnswer(QMessageBox::Yes);
    page->EnterPage();
    EXPECT_EQ(prompts.count(), 2);
    EXPECT_EQ(g().shown(1, "acctname"), QStringLiteral("Mail"));

    // With the user filled in, it is saved without a question.
    g().type(1, "acctuser", "bob");
    clickListEntry(list(), kPhone);
    EXPECT_EQ(prompts.count(), 2);
    EXPECT_EQ(stored(), QStringList({"old1", "Mail"}));

    // Several such rows, dropped on the user's word.
    g().type(0, "note", "n1");
    g().type(3, "acctname", "x");
    prompts.queueAnswer(QMessageBox::No);
    clickListEntry(list(), kMail);
    ASSERT_EQ(prompts.count(), 3);
    EXPECT_TRUE(prompts.shown()[2].text.contains(QStringLiteral("第1、4行")))
        << prompts.shown()[2].text.toStdString();
    EXPECT_EQ(selectedCategory(), kMail);
    EXPECT_EQ(stored(), QStringList({"old1", "Mail"}));
    clickListEntry(list(), kPhone);
    EXPECT_EQ(g().columnText("acctname"), blanks(10));
    EXPECT_EQ(prompts.count(), 3);
}

TEST_F(AcctPageTest, HoveringANoteShowsItWholeAndAHiddenPasswordStaysMasked) {
    const QString note = QStringLiteral("第一行 <i>不是标记</i>\n第二行");
    const QString password(40, QChar('s'));
    store({{kMail, "short", "u", password, "", note}, {kMail, "plain", "u", "p", "", "一行"}});
    controls::DBGridEh* grid = page->grid();
    const auto tipAt = [&](int row, const QString& field) {
        return testing_support::toolTipAt(grid->viewport(), g().center(row, field));
    };
    EXPECT_EQ(tipAt(0, "note"), QString(note));
    EXPECT_EQ(tipAt(1, "note"), QString("一行")) << "even a note that fits";
    EXPECT_EQ(tipAt(0, "acctpwd"), QString()) << "the mask fits; the password never shows";
    click(buttons::kShowPasswords);  // 显示密码
    EXPECT_EQ(tipAt(0, "acctpwd"), QString(password)) << "shown, and cut by its column";
    QToolTip::hideText();
}

TEST_F(AcctPageTest, ASaveThatWroteSaysSoBrieflyAndOneThatDidNotSaysNothing) {
    NoticeWatcher notice;
    clickListEntry(list(), kPhone);
    EXPECT_EQ(notice.said(), QString()) << "nothing typed, nothing written";

    g().type(0, "acctname", "bank");
    g().type(0, "acctuser", "me");
    clickListEntry(list(), kMail);
    EXPECT_EQ(notice.said(), QStringLiteral("已保存"));
    EXPECT_EQ(db.column("select acctname from acctinfo"), QStringList{"bank"});

    // Entering the page again (the "帐户" button) saves the same way.
    g().type(0, "acctname", "mail");
    g().type(0, "acctuser", "me");
    page->EnterPage();
    EXPECT_EQ(notice.said(), QStringLiteral("已保存"));
    page->EnterPage();
    EXPECT_EQ(notice.said(), QString());

    // A row that the save leaves out writes nothing.
    prompts.queueAnswer(QMessageBox::No);
    g().type(1, "acctname", "no user");
    clickListEntry(list(), kPhone);
    EXPECT_EQ(notice.said(), QString());
    EXPECT_EQ(db.column("select acctname from acctinfo order by acctname"),
              QStringList({"bank", "mail"}));
}

TEST_F(AcctPageTest, AddScrollsTheNewRowIntoView) {
    QList<Account> many;
    for (int i = 0; i < 40; ++i) many.append({kMail, QStringLiteral("a%1").arg(i), "u"});
    store(many);
    g().click(0, "acctname");
    click(buttons::kAddAccount);
    controls::DBGridEh* grid = page->grid();
    const int last = g().rows() - 1;
    ASSERT_EQ(last, 50);
    EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(g().cell(last, "acctname"))));
    EXPECT_EQ(grid->currentIndex().row(), 0) << "the current row stays";
    EXPECT_EQ(DM->qracctinfo->currentRow(), 0);
}

TEST_F(AcctPageTest, DeleteRemovesTheCurrentRowAtOnceWithoutAQuestion) {
    store({{kMail, "a", "u1"}, {kMail, "b", "u2"}, {kMail, "c", "u3"}});
    g().click(1, "acctname");
    click(buttons::kDeleteAccount);
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_EQ(g().columnText("acctname"), QStringList({"a", "c"}) + blanks(10));
    // The file changes with the next save of the list.
    EXPECT_EQ(db.column("select acctname from acctinfo order by recno"),
              QStringList({"a", "b", "c"}));

    clickListEntry(list(), kPhone);
    clickListEntry(list(), kMail);
    EXPECT_EQ(g().columnText("acctname"), QStringList({"a", "c"}) + blanks(10));
    EXPECT_EQ(db.column("select acctname || ':' || recno from acctinfo order by recno"),
              QStringList({"a:1", "c:2"}));
}

TEST_F(AcctPageTest, PasswordButtonTogglesTheCaptionAndTheMask) {
    store({{kMail, "a", "u1", "secret"}, {kMail, "b", "u2", ""}});
    QPushButton* toggle = button(buttons::kShowPasswords);
    struct Step {
        QString caption;
        QString first;
    };
    const QList<Step> steps = {{"显示密码", "***"}, {"隐藏密码", "secret"}, {"显示密码", "***"}};
    for (int i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        if (i > 0) QTest::mouseClick(toggle, Qt::LeftButton);
        EXPECT_EQ(toggle->text(), steps[i].caption);
        EXPECT_EQ(DM->ShowPwd(), steps[i].first == "secret");
        EXPECT_EQ(g().shown(0, "acctpwd"), steps[i].first);
        EXPECT_EQ(g().shown(1, "acctpwd"), QString()) << "an empty password stays empty";
    }

    // Hidden, the editor opens empty with the mask as its hint: a password can be retyped but
    // not read.
    g().startEdit(0, "acctpwd");
    ASSERT_NE(g().lineEditor(), nullptr);
    EXPECT_EQ(g().lineEditor()->text(), QString());
    EXPECT_EQ(g().lineEditor()->placeholderText(), QStringLiteral("***"));
    QTest::keyClick(g().lineEditor(), Qt::Key_Escape);
    g().type(0, "acctpwd", "fresh");
    g().click(1, "acctname");
    EXPECT_EQ(DM->qracctinfo->value(0, DM->qracctinfo->fieldIndex("acctpwd")).toString(),
              QStringLiteral("fresh"));

    // The choice outlives a change of category and a new entry into the page.
    QTest::mouseClick(toggle, Qt::LeftButton);
    clickListEntry(list(), kPhone);
    page->EnterPage();
    EXPECT_EQ(toggle->text(), QStringLiteral("隐藏密码"));
    EXPECT_EQ(g().shown(0, "acctpwd"), QStringLiteral("fresh"));
}

TEST_F(AcctPageTest, DoubleClickOpensTheMemoViewerOnUrlAndNoteCellsOnly) {
    store({{kMail, "a", "u1", "", "http://a.example/", "note a"},
           {kMail, "b", "u2", "", "http://b.example/", "note b"}});
    controls::DBGridEh* grid = page->grid();
    QHeaderView* titles = grid->horizontalHeader();
    const auto titleCenter = [&](const QString& field) {
        const int section = grid->modelColumnOf(field);
        return QPoint(titles->sectionViewportPosition(section) + titles->sectionSize(section) / 2,
                      titles->height() / 2);
    };
    const QPoint belowLastRow(g().center(0, "note").x(), grid->viewport()->height() - 3);
    ASSERT_LT(grid->rowAt(belowLastRow.y()), 0) << "the grid must be taller than its rows";

    struct Case {
        const char* what;
        QWidget* target;
        QPoint pos;
        QString field;  // empty: nothing opens
        QString text;
    };
    const QList<Case> cases = {
        {"note cell", grid->viewport(), g().center(1, "note"), "note", "note b"},
        {"web address cell", grid->viewport(), g().center(0, "accturl"), "accturl",
         "http://a.example/"},
        {"title of the note column, current row", titles->viewport(), titleCenter("note"), "note",
         "note a"},
        {"name cell", grid->viewport(), g().center(1, "acctname"), "", ""},
        {"password title", titles->viewport(), titleCenter("acctpwd"), "", ""},
        {"indicator column", grid->verticalHeader()->viewport(),
         QPoint(grid->verticalHeader()->width() / 2, g().center(1, "note").y()), "", ""},
        {"below the last row", grid->viewport(), belowLastRow, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g().click(0, "acctname");
        MemoWatcher memo;
        // The memo window is modal: the call returns once the watcher has closed it.
        QTest::mouseDClick(c.target, Qt::LeftButton, {}, c.pos);
        EXPECT_EQ(memo.opened, c.field.isEmpty() ? 0 : 1);
        EXPECT_EQ(memo.field, c.field);
        EXPECT_EQ(memo.text, c.text);
    }

    // What is typed in the viewer lands in the row it was opened on.
    MemoWatcher memo;
    memo.typeText = QStringLiteral("!");
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, g().center(1, "note"));
    ASSERT_EQ(memo.opened, 1);
    EXPECT_EQ(g().shown(1, "note"), QStringLiteral("note b!"));
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(AcctPageTest, ColumnLayoutIsRestoredIntoTheNextPage) {
    QTemporaryDir cfgDir;
    const QString ini = cfgDir.filePath("cfg.ini");
    QWidget window;
    const QRect bounds(192, 132, 870, 500);
    QHeaderView* header = page->grid()->horizontalHeader();
    const int pwd = page->grid()->modelColumnOf("acctpwd");
    header->moveSection(header->visualIndex(pwd), 0);
    header->resizeSection(pwd, 150);
    ASSERT_EQ(page->grid()->visibleFields().first(), QStringLiteral("acctpwd"));
    ASSERT_TRUE(WindowSettings(ini, &window, page->grid(), bounds).save());
    page.reset();

    // As at program start: the page is built and its layout read before the data module is
    // open for it, and entered after the login.
    TDM* dm = DM;
    DM = nullptr;
    page = std::make_unique<TAcctInfoPage>();
    WindowSettings(ini, &window, page->grid(), bounds).load();
    DM = dm;
    showActive(page.get(), QSize(900, 700));
    page->EnterPage();

    controls::DBGridEh* grid = page->grid();
    EXPECT_EQ(grid->visibleFields(), (QStringList{"acctpwd", "accttype", "acctname", "acctuser",
                                                  "accturl", "note", "createdate"}));
    EXPECT_EQ(grid->horizontalHeader()->visualIndex(grid->modelColumnOf("acctpwd")), 0);
    EXPECT_EQ(grid->columnWidth(grid->modelColumnOf("acctpwd")), 150);
    EXPECT_EQ(g().rows(), 10);
}

TEST_F(AcctPageTest, AFailedSaveIsReportedAndTheListStaysAsItWas) {
    store({{kMail, "a", "u1"}, {kMail, "b", "u2"}});
    g().type(0, "acctname", "mine");
    g().click(1, "acctname");
    // Another running copy changes the same account meanwhile.
    dal::Connection* other = &db.otherCopy();
    other->execute(QStringLiteral("update acctinfo set acctname='theirs' where acctname='a'"));

    clickListEntry(list(), kPhone);
    ASSERT_EQ(prompts.count(), 1);
    // The conflict names the account and offers a way out; keeping on editing is the default.
    const controls::PromptRequest& box = prompts.shown()[0];
    EXPECT_EQ(box.caption, QStringLiteral("警告"));
    EXPECT_TRUE(box.text.contains("mine")) << box.text.toStdString();
    EXPECT_EQ(box.defaultButton, QMessageBox::Cancel);
    EXPECT_EQ(box.buttonTexts.value(QMessageBox::Cancel), QStringLiteral("继续编辑"));
    EXPECT_EQ(box.buttonTexts.value(QMessageBox::Discard), QStringLiteral("重新读取"));
    EXPECT_EQ(selectedCategory(), kMail);
    EXPECT_EQ(g().columnText("acctname"), QStringList({"mine", "b"}) + blanks(10));
    EXPECT_TRUE(DM->qracctinfo->hasCachedChanges());
    EXPECT_EQ(db.column("select acctname from acctinfo order by recno"),
              QStringList({"theirs", "b"}));

    // Once the other change is gone the same list saves.
    other->execute(QStringLiteral("update acctinfo set acctname='a' where acctname='theirs'"));
    prompts.clear();
    clickListEntry(list(), kPhone);
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_EQ(selectedCategory(), kPhone);
    EXPECT_EQ(db.column("select acctname from acctinfo order by recno"),
              QStringList({"mine", "b"}));
}

// With passwords hidden a stored password can be replaced but never edited or cut through its
// mask: no key, mouse or clipboard gesture stores text built from "***". Ctrl+C on the cell
// copies the real password as a secret copy, never the mask.
TEST_F(AcctPageTest, AHiddenPasswordIsReplacedButNeverEditedThroughItsMask) {
    store({{kMail, "a", "u1", "secret"}});
    QClipboard* clipboard = QApplication::clipboard();
    struct Case {
        const char* what;
        std::function<void()> act;
        QString storedA;         // the password of "a" afterwards
        QString clipboardAfter;  // what the clipboard holds afterwards
        int warnings;
    };
    const auto key = [this](QKeySequence::StandardKey k) {
        const QKeySequence seq(k);
        QTest::keyClick(page->grid(), seq[0].key(), seq[0].keyboardModifiers());
    };
    const QList<Case> cases = {
        {"F2, End, x, Return: what is typed replaces it",
         [&] {
             g().startEdit(0, "acctpwd");
             QTest::keyClick(g().lineEditor(), Qt::Key_End);
             typeText(g().lineEditor(), "x");
             g().pressReturn();
         },
         "x", "before", 0},
        {"F2 and Return with nothing typed keeps it",
         [&] {
             g().startEdit(0, "acctpwd");
             g().pressReturn();
         },
         "secret", "before", 0},
        {"F2, then another cell clicked keeps it",
         [&] {
             g().startEdit(0, "acctpwd");
             g().click(0, "acctname");
         },
         "secret", "before", 0},
        {"Ctrl+X is refused",
         [&] {
             g().focusCell(0, "acctpwd");
             key(QKeySequence::Cut);
         },
         "secret", "before", 1},
        {"Ctrl+C copies the password itself, not its mask",
         [&] {
             g().focusCell(0, "acctpwd");
             key(QKeySequence::Copy);
         },
         "secret", "secret", 0},
        {"a row copied while hidden pasted over it keeps it",
         [&] {
             clipboard->setText("a\tu1\t***");
             g().focusCell(0, "acctname");
             key(QKeySequence::Paste);
         },
         "secret", "a\tu1\t***", 0},
        {"the mask pasted into a new row stores nothing",
         [&] {
             clipboard->setText("n\tu2\t***");
             g().focusCell(1, "acctname");
             key(QKeySequence::Paste);
         },
         "secret", "n\tu2\t***", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.otherCopy().execute("delete from acctinfo where acctname<>'a'");
        db.otherCopy().execute("update acctinfo set acctpwd='secret' where acctname='a'");
        page->EnterPage();
        ASSERT_EQ(g().shown(0, "acctpwd"), "***");
        clipboard->setText("before");
        prompts.clear();
        c.act();
        g().click(2, "acctname");  // leaves the row
        page->EnterPage();         // saves
        EXPECT_EQ(db.column("select acctpwd from acctinfo where acctname='a'"),
                  QStringList{c.storedA});
        EXPECT_EQ(db.column("select acctpwd from acctinfo where acctname<>'a'").filter("*"),
                  QStringList());
        EXPECT_EQ(clipboard->text(), c.clipboardAfter);
        EXPECT_EQ(prompts.count(), c.warnings);
    }
}

// After a conflict the user may give up this list's changes: the list is read again from the
// file and the page goes where it was asked to.
TEST_F(AcctPageTest, AfterAConflictReloadingDropsOnlyThisListsChanges) {
    store({{kMail, "a", "u1"}, {kMail, "b", "u2"}, {kPhone, "p", "u3"}});
    g().type(0, "acctname", "mine");
    g().click(1, "acctname");
    db.otherCopy().execute(
        QStringLiteral("update acctinfo set acctname='theirs' where acctname='a'"));

    prompts.queueAnswer(QMessageBox::Discard);
    clickListEntry(list(), kPhone);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(selectedCategory(), kPhone);
    EXPECT_EQ(g().columnText("acctname"), QStringList({"p"}) + blanks(10));
    EXPECT_EQ(db.column("select acctname from acctinfo order by id"),
              QStringList({"theirs", "b", "p"}));
    clickListEntry(list(), kMail);
    EXPECT_EQ(g().columnText("acctname"), QStringList({"theirs", "b"}) + blanks(10));
    EXPECT_EQ(prompts.count(), 1);
}

// A file from before category names were limited may hold one longer than an account can
// carry: its list still opens, and its blank rows are not preset to what could not be stored.
TEST_F(AcctPageTest, ACategoryNameLongerThanAnAccountHoldsStillWorks) {
    const QString longName(60, QChar(u'长'));
    db.otherCopy().execute(
        QStringLiteral("insert into syscfg (groupkey, groupcode, groupvalue) values (?, ?, '')"),
        {QStringLiteral("ACCTTYPE"), longName});
    store({{kMail, "a", "u1"}});
    clickListEntry(list(), longName);
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_EQ(selectedCategory(), longName);
    EXPECT_EQ(g().columnText("accttype"), blanks(10));
    click(buttons::kAddAccount);
    EXPECT_EQ(g().rows(), 11);
    g().type(0, "acctname", "n");
    g().type(0, "acctuser", "u");
    clickListEntry(list(), kMail);
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_EQ(selectedCategory(), kMail);
    EXPECT_EQ(db.column("select acctname from acctinfo order by id"), QStringList({"a", "n"}));
}

}  // namespace
