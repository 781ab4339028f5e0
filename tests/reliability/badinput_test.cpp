// Awkward text in every place a person enters it: stored exactly as entered when it fits the
// field (read back from the file through another connection), or refused with a message that
// says why; never an engine error, a crash, or a change to another row.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>

#include "forms/uLogin.h"
#include "forms/uShowMemo.h"
#include "pages/setpage.h"
#include "support/acctpagefixture.h"
#include "support/buttonnames.h"

namespace {

using pagetest::Account;
using pagetest::clickListEntry;
using pagetest::kAdmin;

// Category that all three seeded accounts belong to; every test edits rows inside this category's
// list.
const QString kMail = QStringLiteral("邮件论坛");
// The other category; switching to it and back is how the page is made to post and save its list.
const QString kPhone = QStringLiteral("电脑手机");

// One awkward entry: `kind` labels the case in SCOPED_TRACE output, and `text` is exactly what
// gets pasted, typed or inserted.
struct Input {
    const char* kind;
    QString text;
};

// Repeats a mixed Chinese and ASCII phrase until there are at least 10000 UTF-16 units, then trims
// to exactly 10000, so the length is fixed whatever the phrase length.
QString longText() {
    QString text;
    while (text.size() < 10000) text += QStringLiteral("长文本 long text 0123456789 ");
    return text.left(10000);
}

// Built once on first call as a function-local static and shared by every test here. Sizes are
// QString units, so the emoji and the CJK extension character each count as two when compared
// against a field limit.
const QList<Input>& inputs() {
    static const QList<Input> list = {
        {"apostrophes", QStringLiteral("O'Brien's 'pass''word'")},
        {"double quotes", QStringLiteral("say \"hi\" \"\"")},
        {"percent and underscore", QStringLiteral("100%_off %s %d _ %%")},
        {"statement fragment with apostrophe", QStringLiteral("'; drop table acctinfo; --")},
        {"statement fragment with double quote", QStringLiteral("\" or 1=1 --")},
        {"backslashes and r", QStringLiteral("a\\rb\\\\r\\n\\")},
        {"control characters and a zero", QStringLiteral("a") + QChar(1) + QChar(0x1b) +
                                              QChar(0x7f) + QChar(0) + QStringLiteral("z")},
        {"right-to-left", QStringLiteral("שלום עולם مرحبا")},
        {"outside GB2312", QStringLiteral("🔑😀 𠀀 é ß ㈱ ①")},
        {"10,000 characters", longText()},
    };
    return list;
}

// Each test starts with accounts r1, r2 and r3 in the mail category. Edits target row index 1
// (r2), and rows 0 and 2 are checked to be left alone.
class BadInputTest : public pagetest::AcctPageTest {
protected:
    void SetUp() override {
        pagetest::AcctPageTest::SetUp();
        store({{kMail, "r1", "u1", "p1", "url1", "note1"},
               {kMail, "r2", "u2", "p2", "url2", "note2"},
               {kMail, "r3", "u3", "p3", "url3", "note3"}});
    }

    // Every stored account as its five text fields, in key order.
    QList<QStringList> storedRows() {
        QList<QStringList> rows;
        // Reads through a second connection to the same file, so it sees only what the page
        // actually wrote, not the grid's cached rows.
        dal::Query q(&db.otherCopy());
        q.setSql(
            QStringLiteral("select acctname, acctuser, acctpwd, accturl, note from acctinfo "
                           "order by id"));
        q.open();
        for (int row = 0; row < q.recordCount(); ++row) {
            QStringList cells;
            for (int c = 0; c < 5; ++c) cells << q.value(row, c).toString();
            rows << cells;
        }
        return rows;
    }

    // Leaves the row and saves the list the way the page does: by choosing another category.
    void saveList() {
        // Moving to row 0 first takes the focus off row 1, so a pending edit there is posted
        // before the category switch reloads the list.
        g().click(0, "acctname");
        clickListEntry(list(), kPhone);
        clickListEntry(list(), kMail);
    }
};

const QStringList kFields = {"acctname", "acctuser", "acctpwd", "accturl", "note"};
constexpr int kTextSize = 50;  // varchar(50); accturl and note are memo fields without a limit

TEST_F(BadInputTest, PastedIntoEachColumnOfTheAccountsGrid) {
    for (const Input& input : inputs()) {
        for (int f = 0; f < kFields.size(); ++f) {
            const QString& field = kFields[f];
            SCOPED_TRACE(std::string(input.kind) + " in " + field.toStdString());
            // Snapshot taken before each paste; the expected table is this plus at most one
            // changed cell.
            const QList<QStringList> before = storedRows();
            ASSERT_EQ(before.size(), 3);
            prompts.clear();
            QApplication::clipboard()->setText(input.text);
            g().focusCell(1, field);
            QTest::keyClick(page->grid(), Qt::Key_V, Qt::ControlModifier);
            saveList();

            QList<QStringList> expected = before;
            // Fields 3 and 4 (accturl, note) have no limit, and the others take 50 units. For
            // example, the 10000-character text in acctuser must be refused with one prompt and
            // leave the rows unchanged, while in note it is stored whole.
            const bool fits = f >= 3 || input.text.size() <= kTextSize;
            if (fits) {
                expected[1][f] = input.text;
                EXPECT_EQ(prompts.count(), 0);
            } else {
                ASSERT_EQ(prompts.count(), 1);
                EXPECT_TRUE(
                    prompts.shown()[0].text.contains(QStringLiteral("最多只能输入 50 个字符")))
                    << prompts.shown()[0].text.toStdString();
            }
            const QList<QStringList> after = storedRows();
            EXPECT_EQ(after, expected);
            // What the grid shows after the reload is what was stored (passwords masked).
            if (fits && f < 2) EXPECT_EQ(g().shown(1, field), input.text);
            // Back to the plain value for the next round.
            if (fits) {
                // The two acctname matches cover both cases: the row is still named r2, or its
                // acctname itself was just replaced by the input. The field is then set back to
                // its old value, and EnterPage reloads the grid from the file.
                db.otherCopy().execute(
                    QStringLiteral("update acctinfo set %1=? where acctname=? or acctname=?")
                        .arg(field),
                    {before[1][f], input.text, QStringLiteral("r2")});
                page->EnterPage();
            }
        }
    }
}

TEST_F(BadInputTest, TypedIntoTheGridEditor) {
    // Key by key, as a person types; the editor takes at most the field's size.
    for (const Input& input : inputs()) {
        // Only the 10,000-character case exceeds 200, and a zero character cannot be typed, so
        // both are skipped.
        if (input.text.contains(QChar(0)) || input.text.size() > 200) continue;  // not typeable
        SCOPED_TRACE(input.kind);
        const QString text = input.text;
        g().startEdit(1, "acctuser");
        QLineEdit* editor = g().lineEditor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        // The editor's length limit cuts the insertion, so a 60-unit text leaves 50 units,
        // matching text.left(50).
        editor->insert(text);  // what an input method hands over in one go
        const QString entered = editor->text();
        EXPECT_EQ(entered, text.left(kTextSize));
        g().pressReturn();
        saveList();
        // The stored value must be the truncated editor text, not the original input; no prompt is
        // expected because nothing was refused.
        EXPECT_EQ(storedRows()[1][1], entered);
        EXPECT_EQ(prompts.count(), 0);
    }
    // After every round, the neighbouring rows must still hold their seeded values.
    const QList<QStringList> rows = storedRows();
    EXPECT_EQ(rows[0], QStringList({"r1", "u1", "p1", "url1", "note1"}));
    EXPECT_EQ(rows[2], QStringList({"r3", "u3", "p3", "url3", "note3"}));
}

TEST_F(BadInputTest, TypedIntoTheMemoViewer) {
    for (const Input& input : inputs()) {
        SCOPED_TRACE(input.kind);
        QString shownInViewer;
        // The double click opens the memo viewer and blocks until it closes, so this timer, firing
        // inside that event loop every 5 ms, records the shown text, replaces it and closes the
        // viewer.
        QTimer watcher;
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* memo = qobject_cast<TShowMemoForm*>(w);
                if (!memo || !memo->isVisible()) continue;
                shownInViewer = memo->RzDBMemo1->toPlainText();
                memo->RzDBMemo1->selectAll();
                memo->RzDBMemo1->insertPlainText(input.text);
                memo->close();
            }
        });
        watcher.start();
        QTest::mouseDClick(page->grid()->viewport(), Qt::LeftButton, {}, g().center(1, "note"));
        watcher.stop();
        // Proves the double click reached row 1's note before it was replaced.
        EXPECT_EQ(shownInViewer, QStringLiteral("note2"));
        saveList();
        EXPECT_EQ(storedRows()[1][4], input.text);
        EXPECT_EQ(prompts.count(), 0);
        // Resets r2's note through the other connection and reloads, so the next round again
        // expects note2 in the viewer.
        db.otherCopy().execute(
            QStringLiteral("update acctinfo set note='note2' where acctname='r2'"));
        page->EnterPage();
    }
    EXPECT_EQ(storedRows()[0], QStringList({"r1", "u1", "p1", "url1", "note1"}));
}

TEST_F(BadInputTest, UserNamesAndPasswordsInTheLoginBox) {
    for (const Input& input : inputs()) {
        SCOPED_TRACE(input.kind);
        // A user with this name and password, as the users grid stores it (at most 50 each).
        const QString name = input.text.left(kTextSize);
        const QString password = input.text.right(kTextSize);
        // Snapshot after adding the user, so the check below shows that login attempts, right or
        // wrong, write nothing to userinfo.
        DM->AddUser(name, password, 0);
        const QStringList usersBefore = db.column(
            QStringLiteral("select username || ':' || userpwd from userinfo order by id"));

        // The wrong attempt comes first and differs from the real password only by a trailing
        // apostrophe; then the real password must log in.
        for (bool right : {false, true}) {
            TLoginForm form;
            QString welcome;
            form.OnLogin = [&](const QString& text) { welcome = text; };
            auto* users = form.findChild<QComboBox*>(QStringLiteral("username"));
            auto* box = form.findChild<QLineEdit*>(QStringLiteral("userpwd"));
            // An exact, case-sensitive match picks the user just added; ASSERT stops the round if
            // the combo box does not list it.
            const int index = users->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
            ASSERT_GE(index, 0);
            users->setCurrentIndex(index);
            box->clear();
            box->insert(right ? password : password + QStringLiteral("'"));
            prompts.clear();
            QTest::mouseClick(form.findChild<QPushButton*>(buttons::kLogIn), Qt::LeftButton);
            if (right) {
                EXPECT_EQ(prompts.count(), 0);
                EXPECT_EQ(DM->UserName, name);
                EXPECT_FALSE(welcome.isEmpty());
            } else {
                ASSERT_EQ(prompts.count(), 1);
                EXPECT_EQ(prompts.shown()[0].text, QStringLiteral("用户或密码不对！"));
                EXPECT_TRUE(welcome.isEmpty());
            }
        }
        EXPECT_EQ(db.column(QStringLiteral("select username || ':' || userpwd from userinfo "
                                           "order by id")),
                  usersBefore);
        // A successful login above switches DM's user, so the admin is logged back in before the
        // next input.
        ASSERT_TRUE(DM->Login(kAdmin, pagetest::kAdminPwd, 1));
    }
}

TEST_F(BadInputTest, UserNamesPasswordsAndCategoryNamesInTheSettingsGrids) {
    TSetPage settings;
    pagetest::showActive(&settings);
    settings.EnterPage();
    // One settings grid: its add and save buttons by object name, the fields the text is pasted
    // into, their size limit, and a query reading back the newest row.
    struct Place {
        const char* name;
        controls::DBGridEh* grid;
        const char* addButton;
        const char* saveButton;
        QStringList fields;
        int size;
        QString readBack;
    };
    const QList<Place> places = {
        {"users grid",
         settings.usersGrid(),
         buttons::kAddUser,
         buttons::kSaveUser,
         {"username", "userpwd"},
         50,
         "select username, userpwd from userinfo order by id desc limit 1"},
        {"categories grid",
         settings.categoriesGrid(),
         buttons::kAddCategory,
         buttons::kSaveCategory,
         {"groupcode"},
         50,  // what an account's category can hold
         "select groupcode from syscfg order by ID desc limit 1"},
    };
    const auto pressButton = [&](const char* name) {
        QTest::mouseClick(settings.findChild<QAbstractButton*>(QString::fromLatin1(name)),
                          Qt::LeftButton);
    };
    for (const Place& place : places) {
        for (const Input& input : inputs()) {
            SCOPED_TRACE(std::string(place.name) + ": " + input.kind);
            pressButton(place.addButton);
            pagetest::GridDriver grid(place.grid);
            // The add button appends the new row at the end of the grid.
            const int row = grid.rows() - 1;
            prompts.clear();
            // A name is needed before the row may be saved; a refused text leaves it without one.
            const bool fits = input.text.size() <= place.size;
            for (const QString& field : place.fields) {
                QApplication::clipboard()->setText(input.text);
                grid.focusCell(row, field);
                // The same clipboard text goes into each field of the new row, so both user name
                // and password get the input.
                QTest::keyClick(place.grid, Qt::Key_V, Qt::ControlModifier);
            }
            pressButton(place.saveButton);
            dal::Query q(&db.otherCopy());
            q.setSql(place.readBack);
            q.open();
            // The readBack query is limited to one row, and ASSERT stops the round if nothing
            // comes back.
            ASSERT_EQ(q.recordCount(), 1);
            if (fits) {
                EXPECT_EQ(prompts.count(), 0);
                for (int c = 0; c < place.fields.size(); ++c)
                    EXPECT_EQ(q.value(0, c).toString(), input.text);
            } else {
                // Each refused paste says why; the save then asks for a name.
                ASSERT_GE(prompts.count(), 1);
                EXPECT_TRUE(prompts.shown()[0].text.contains(
                    QStringLiteral("最多只能输入 %1 个字符").arg(place.size)))
                    << prompts.shown()[0].text.toStdString();
                // After a refused paste, the fields read back from the newest row are expected to
                // be empty.
                for (int c = 0; c < place.fields.size(); ++c)
                    EXPECT_TRUE(q.value(0, c).toString().isEmpty());
                // Cancels whatever insert is still pending on both datasets, so the unsaved row
                // does not carry into the next round.
                DM->qraccttype->cancel();
                DM->qruser->cancel();
            }
        }
    }
    // The default user and categories are as they were.
    EXPECT_EQ(db.column(QStringLiteral("select username || ':' || userpwd from userinfo order by "
                                       "id limit 1")),
              QStringList{QStringLiteral("管理员:357159")});
    // The first five categories by ID must still match the defaults after all the added rows.
    EXPECT_EQ(db.column(QStringLiteral("select groupcode from syscfg order by ID limit 5")),
              pagetest::kDefaultCategories);
}

}  // namespace
