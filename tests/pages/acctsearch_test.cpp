// The search box of the accounts page: a view of the loaded list that never changes what a save
// writes.
#include <QLineEdit>

#include "controls/gridfinddialog.h"
#include "support/acctpagefixture.h"
#include "support/buttonnames.h"

using namespace pagetest;

namespace {

const QString kMail = kDefaultCategories[0];
const QString kPhone = kDefaultCategories[1];

struct Seed {
    const char* type;
    const char* name;
    const char* user;
    const char* url;
    const char* note;
    int recno;
};

// Stored numbering with ties and gaps, so that a save has to renumber.
const Seed kSeeds[] = {
    {"邮件论坛", "Mail One", "u1", "https://mail.one", "", 3},
    {"邮件论坛", "Bank", "u2", "", "", 3},
    {"邮件论坛", "mail two", "u3", "", "", 7},
    {"邮件论坛", "Forum", "u4", "", "a MAIL list", 1},
    {"邮件论坛", "mail three", "u5", "", "", 9},
    {"电脑手机", "Mobile mail", "u6", "", "", 2},
    {"电脑手机", "Mobile", "u7", "", "", 5},
};

// One gesture on a row found by its name (the row must be shown).
struct Op {
    enum Kind { Type, Clear, Delete, Add } kind;
    const char* name;  // the row's name; for Add the new row's name
    const char* field = "";
    const char* text = "";
};

class AcctSearchTest : public AcctPageTest {
protected:
    QLineEdit* search() const { return page->searchBox(); }

    // Starts from the same stored accounts, through a list that holds none of them (so that
    // replacing them behind the page's back is no conflict).
    void seed() {
        search()->clear();
        clickListEntry(list(), kDefaultCategories[3]);
        dal::Connection& conn = db.otherCopy();
        conn.execute(QStringLiteral("delete from acctinfo"));
        for (const Seed& s : kSeeds)
            conn.execute(QStringLiteral("insert into acctinfo (userid, accttype, acctname, "
                                        "acctuser, acctpwd, accturl, note, recno) "
                                        "values (?, ?, ?, ?, 'pw', ?, ?, ?)"),
                         {DM->UserID, QString::fromUtf8(s.type), QString::fromUtf8(s.name),
                          QString::fromUtf8(s.user), QString::fromUtf8(s.url),
                          QString::fromUtf8(s.note), s.recno});
        page->EnterPage();
    }

    int rowNamed(const QString& name) const {
        for (int row = 0; row < g().rows(); ++row)
            if (g().shown(row, "acctname") == name) return row;
        return -1;
    }

    void perform(const Op& op) {
        const QString name = QString::fromUtf8(op.name);
        if (op.kind == Op::Add) {
            click(buttons::kAddAccount);
            const int row = g().rows() - 1;
            g().type(row, "acctname", name);
            if (*op.text) g().type(row, op.field, QString::fromUtf8(op.text));
            return;
        }
        const int row = rowNamed(name);
        ASSERT_GE(row, 0) << "not shown: " << op.name;
        switch (op.kind) {
            case Op::Type:
                g().type(row, op.field, QString::fromUtf8(op.text));
                break;
            case Op::Clear:
                g().startEdit(row, op.field);
                ASSERT_NE(g().lineEditor(), nullptr);
                g().lineEditor()->selectAll();
                QTest::keyClick(g().lineEditor(), Qt::Key_Backspace);
                g().pressReturn();
                break;
            case Op::Delete:
                g().click(row, "acctname");
                click(buttons::kDeleteAccount);
                break;
            case Op::Add:
                break;
        }
    }

    // The accounts as the file holds them after the gestures and a save, in stored order.
    QStringList runAndSave(const QString& category, const QString& searchText,
                           const QVector<Op>& ops) {
        seed();
        clickListEntry(list(), category);
        if (!searchText.isEmpty()) {
            search()->setFocus();
            typeText(search(), searchText);
        }
        for (const Op& op : ops) perform(op);
        clickListEntry(list(), category);  // saves the list and loads it again
        return db.column(
            "select accttype || '|' || acctname || '|' || ifnull(acctuser, '') || '|' || recno "
            "from acctinfo order by recno, acctname");
    }
};

TEST_F(AcctSearchTest, ASaveWhileSearchingWritesWhatItWouldWriteWithout) {
    const struct Case {
        const char* what;
        const char* category;
        QVector<Op> ops;
        const char* written;            // a row the save must have written ("" for none)
        bool dropsUserlessRow = false;  // the save asks first, and is told to drop it
    } cases[] = {
        {"nothing typed, numbering mended", "全部", {}, "邮件论坛|Bank|u2|4"},
        {"a user changed",
         "邮件论坛",
         {{Op::Type, "mail two", "acctuser", "new"}},
         "邮件论坛|mail two|new|4"},
        {"a row deleted", "邮件论坛", {{Op::Delete, "Mail One"}}, "邮件论坛|Forum|u4|1"},
        {"a row added with a user",
         "邮件论坛",
         {{Op::Add, "mail new", "acctuser", "u9"}},
         "邮件论坛|mail new|u9|6"},
        {"a row added without a user", "邮件论坛", {{Op::Add, "mail lost"}}, "", true},
        {"a match renamed away, another edited",
         "全部",
         {{Op::Type, "mail three", "acctname", "renamed"},
          {Op::Type, "Mobile mail", "acctuser", "p2"}},
         "电脑手机|Mobile mail|p2|3"},
        {"the user of a match emptied",
         "邮件论坛",
         {{Op::Clear, "mail two", "acctuser"}},
         "",
         true},
        {"added under 全部 and deleted",
         "全部",
         {{Op::Add, "mail x", "acctuser", "ux"}, {Op::Delete, "Forum"}},
         "全部|mail x|ux|7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString category = QString::fromUtf8(c.category);
        if (c.dropsUserlessRow) prompts.queueAnswer(QMessageBox::No);
        const QStringList plain = runAndSave(category, QString(), c.ops);
        if (c.dropsUserlessRow) prompts.queueAnswer(QMessageBox::No);
        const QStringList searched = runAndSave(category, QStringLiteral("MAIL"), c.ops);
        EXPECT_EQ(searched, plain);
        // A typed row without 用户 is dropped only after the question, filtered or not.
        const int asked = c.dropsUserlessRow ? 2 : 0;
        EXPECT_EQ(prompts.count(), asked);
        for (const auto& p : prompts.shown())
            EXPECT_TRUE(p.text.contains(QStringLiteral("没有填写“用户”"))) << p.text.toStdString();
        prompts.clear();
        if (*c.written)
            EXPECT_TRUE(plain.contains(QString::fromUtf8(c.written)))
                << plain.join(' ').toStdString();
        // The search stays on over the reloaded list.
        EXPECT_EQ(search()->text(), QStringLiteral("MAIL"));
        for (int row = 0; row < g().rows(); ++row) {
            const QString shown =
                g().shown(row, "acctname") + g().shown(row, "accturl") + g().shown(row, "note");
            EXPECT_TRUE(shown.contains(QStringLiteral("mail"), Qt::CaseInsensitive)) << row;
        }
    }
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(AcctSearchTest, TypingShowsTheMatchesCountsThemAndMarksThem) {
    seed();
    clickListEntry(list(), kAll);
    EXPECT_EQ(page->statusText(), QString());
    search()->setFocus();
    typeText(search(), QStringLiteral("mail"));
    // Name, web address or note; case does not matter; blank rows are not matches.
    EXPECT_EQ(g().columnText("acctname"),
              QStringList({"Forum", "Mail One", "Mobile mail", "mail two", "mail three"}));
    EXPECT_EQ(page->statusText(), QStringLiteral("找到 5 个帐户"));
    typeText(search(), QStringLiteral(" one"));
    EXPECT_EQ(g().columnText("acctname"), QStringList{"Mail One"});
    EXPECT_EQ(page->statusText(), QStringLiteral("找到 1 个帐户"));
    EXPECT_EQ(page->grid()->highlightWords(), (QStringList{"mail", "one"}));

    // The match is marked in the cell: some of its pixels have the mark's colour.
    const QRect cell = page->grid()->visualRect(g().cell(0, "acctname"));
    const QImage image = page->grid()->viewport()->grab(cell).toImage();
    int marked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(255, 214, 0)) ++marked;
    EXPECT_GT(marked, 20);

    // The password is never searched.
    search()->clear();
    typeText(search(), QStringLiteral("pw"));
    EXPECT_EQ(g().rows(), 0);
    EXPECT_EQ(page->statusText(), QStringLiteral("找到 0 个帐户"));
}

TEST_F(AcctSearchTest, KeysToTheSearchBoxAndBack) {
    seed();
    QWidget* grid = page->grid();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(search()->hasFocus());
    typeText(search(), QStringLiteral("two"));
    EXPECT_EQ(g().rows(), 1);
    // Return goes to the matches; "/" comes back with the text selected, ready to be replaced.
    QTest::keyClick(search(), Qt::Key_Return);
    EXPECT_TRUE(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_Slash);
    EXPECT_TRUE(search()->hasFocus());
    EXPECT_EQ(search()->selectedText(), QStringLiteral("two"));
    EXPECT_EQ(g().shown(0, "acctname"), QStringLiteral("mail two"));
    // Esc clears the search and returns to the whole list.
    QTest::keyClick(search(), Qt::Key_Escape);
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(search()->text(), QString());
    EXPECT_EQ(g().rows(), 15);
    EXPECT_EQ(page->statusText(), QString());

    // In a cell being edited "/" is just a character.
    g().startEdit(1, "note");
    typeText(g().lineEditor(), QStringLiteral("a/b"));
    EXPECT_EQ(g().lineEditor()->text(), QStringLiteral("a/b"));
    g().pressReturn();
    EXPECT_EQ(g().shown(1, "note"), QStringLiteral("a/b"));
    EXPECT_FALSE(search()->hasFocus());

    // The grid's own find dialog is on F3 here.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F3);
    auto* grid2 = page->grid();
    ASSERT_NE(grid2->findDialog(), nullptr);
    EXPECT_TRUE(grid2->findDialog()->isVisible());
    grid2->findDialog()->close();
}

}  // namespace
