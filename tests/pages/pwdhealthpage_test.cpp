// "密码体检" on the accounts page: what it checks (the file and the shown list's unsaved
// changes, only the logged-in user's) and the jump back to an account in the grid.

#include <QAction>
#include <QMenu>
#include <QTableView>

#include "forms/uPwdHealth.h"
#include "support/acctpagefixture.h"
#include "support/buttonnames.h"

using namespace pagetest;

namespace {

class PwdHealthPageTest : public AcctPageTest {
protected:
    // Runs the check from the page's shortcut and waits for its result.
    TPwdHealthForm* check() {
        page->grid()->setFocus();
        QTest::keyClick(page->grid(), Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        TPwdHealthForm* form = page->healthForm();
        EXPECT_NE(form, nullptr);
        if (!form) return nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isRunning(); }, 60000));
        return form;
    }
    static QStringList names(const TPwdHealthForm* form) {
        QStringList n;
        for (const auto& f : form->report().findings) n.append(form->entries()[f.entry].name);
        return n;
    }
    static QStringList checked(const TPwdHealthForm* form) {
        QStringList n;
        for (const auto& e : form->entries()) n.append(e.name);
        n.sort();
        return n;
    }
};

TEST_F(PwdHealthPageTest, ChecksEveryCategoryOfTheUserWithTheListsUnsavedChanges) {
    const QString strong = QStringLiteral("kK9#mQ2$vL8@nR4^tY6&");
    store({{kDefaultCategories[0], "mail", "m", strong},
           {kDefaultCategories[0], "forum", "f", "password"},
           {kDefaultCategories[0], "gone", "g", ""},
           {kDefaultCategories[2], "bank", "b", "123456"},
           {kDefaultCategories[3], "shop", "s", strong}});
    store({{kDefaultCategories[2], "other", "o", "123456"}}, QStringLiteral("SOMEONE-ELSE"));
    // Unsaved, in the shown list (邮件论坛): a stronger password for "forum", "gone" deleted,
    // a new account with a user and a blank row with a password but no user.
    g().type(1, "acctpwd", "Zq7#Lm2!Vx9$Tb4&Yw");
    g().click(2, "acctname");
    click(buttons::kDeleteAccount);
    g().type(2, "acctname", "new");
    g().type(2, "acctuser", "n");
    g().type(3, "acctname", "draft");
    g().type(3, "acctpwd", "1");

    TPwdHealthForm* form = check();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(checked(form), (QStringList{"bank", "forum", "mail", "new", "shop"}));
    // mail and shop share a password; bank is weak; new has none.
    QStringList found = names(form);
    found.sort();
    EXPECT_EQ(found, (QStringList{"bank", "mail", "new", "shop"}));
    EXPECT_EQ(form->report().weak, 1);
    EXPECT_EQ(form->report().reused, 2);
    EXPECT_EQ(form->report().empty, 1);
    EXPECT_EQ(prompts.count(), 0);
    // Nothing was saved for the check.
    EXPECT_EQ(db.column("select acctpwd from acctinfo where acctname='forum'"),
              QStringList{"password"});
}

TEST_F(PwdHealthPageTest, ChoosingARowShowsTheAccountInTheGridAcrossCategories) {
    store({{kDefaultCategories[0], "mail", "m", "password"},
           {kDefaultCategories[2], "other", "o", "kK9#mQ2$vL8@nR4^tY6&"},
           {kDefaultCategories[2], "bank", "b", "123456"}});
    TPwdHealthForm* form = check();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(names(form), (QStringList{"mail", "bank"}));
    auto* table = form->findChild<QTableView*>(QStringLiteral("tblFindings"));
    struct Case {
        int row;
        QString category;
        QString name;
    };
    const Case cases[] = {{1, kDefaultCategories[2], "bank"}, {0, kDefaultCategories[0], "mail"}};
    for (const Case& c : cases) {
        const QPoint at = table->visualRect(table->model()->index(c.row, 1)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(selectedCategory(), c.category);
        EXPECT_EQ(DM->qracctinfo->value("acctname").toString(), c.name);
        EXPECT_EQ(page->grid()->currentIndex().column(), page->grid()->modelColumnOf("acctpwd"));
    }
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(PwdHealthPageTest, ANewRowOfTheShownListIsFoundWithoutASave) {
    g().type(0, "acctname", "fresh");
    g().type(0, "acctuser", "u");
    g().click(4, "acctname");
    TPwdHealthForm* form = check();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(names(form), QStringList{"fresh"});
    EXPECT_TRUE(page->showAccount(form->entries()[form->report().findings[0].entry]));
    EXPECT_EQ(DM->qracctinfo->currentRow(), 0);
    EXPECT_TRUE(db.column("select acctname from acctinfo").isEmpty());
}

TEST_F(PwdHealthPageTest, TheCheckGoesWhenTheProgramLocks) {
    store({{kDefaultCategories[0], "mail", "m", "password"}});
    ASSERT_NE(check(), nullptr);
    page->ClearPage();
    EXPECT_EQ(page->healthForm(), nullptr);
}

TEST_F(PwdHealthPageTest, OfferedInTheGridsContextMenu) {
    EXPECT_TRUE(page->grid()->contextMenu()->actions().contains(page->healthAction()));
    EXPECT_EQ(page->healthAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
}

}  // namespace
