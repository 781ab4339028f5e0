// The accounts grid's web-address button, which opens real browser windows.
#include <QWebEngineView>

#include "forms/uWebLook.h"
#include "support/acctpagefixture.h"

using namespace pagetest;

namespace {

// Fixture that creates WebFunc before the base SetUp and frees it only after the base TearDown, so
// it exists for the whole life of the page.
class AcctPageWebTest : public AcctPageTest {
protected:
    void SetUp() override {
        CreateWebFunc();
        AcctPageTest::SetUp();
    }
    void TearDown() override {
        AcctPageTest::TearDown();
        FreeWebFunc();
    }

    // Clicks the centre of the edit button inside the row's accturl cell, using the cell's
    // rectangle on the grid's viewport.
    void clickAddressButton(int row) const {
        controls::DBGridEh* grid = page->grid();
        const QRect button =
            controls::DBGridEh::editButtonRect(grid->visualRect(g().cell(row, "accturl")));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, button.center());
    }
};

TEST_F(AcctPageWebTest, TheAddressButtonOpensAViewerForAnyAddressThatIsNotEmpty) {
    const QString mail = kDefaultCategories[0];
    store({{mail, "none", "u1", "", ""},
           {mail, "blanks", "u2", "", "   "},
           {mail, "site", "u3", "", "about:blank"}});
    struct Case {
        const char* what;
        int row;
        int viewers;  // open afterwards
    };
    // Cases run in order on one page, so viewers is a running total (0, 0, 1, 2, 3): row 5 lies
    // past the three stored rows, an address of blanks still counts as not empty, and repeating an
    // address opens another viewer.
    const QList<Case> cases = {
        {"empty address", 0, 0},          {"blank row below the accounts", 5, 0},
        {"address of blanks", 1, 1},      {"an address", 2, 2},
        {"the same address again", 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clickAddressButton(c.row);
        EXPECT_EQ(DM->qracctinfo->currentRow(), c.row) << "the button's row becomes current";
        EXPECT_EQ(WebFunc->ViewerCount(), c.viewers);
    }
    // Viewer(2) is the third viewer, from the last click; its page loads asynchronously, hence the
    // wait on its url.
    TWebLookForm* last = WebFunc->Viewer(2);
    EXPECT_TRUE(last->isVisible());
    EXPECT_FALSE(last->isModal());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return last->webBrowser->url() == QUrl(QStringLiteral("about:blank")); }));
    // None of the clicks may raise a message box.
    EXPECT_EQ(prompts.count(), 0);
}

// F4 on a 网址 cell does what its button does; on any other cell it opens nothing.
TEST_F(AcctPageWebTest, F4OnAnAddressCellOpensItAsItsButtonDoes) {
    const QString mail = kDefaultCategories[0];
    store({{mail, "site", "u1", "", "about:blank"}, {mail, "none", "u2", "", ""}});
    struct Case {
        const char* what;
        int row;
        const char* field;
        int viewers;  // open afterwards
    };
    // Running totals again: only accturl cells with an address add a viewer, so the empty address
    // leaves the count at 1.
    const Case cases[] = {
        {"the name cell", 0, "acctname", 0},
        {"the note cell", 0, "note", 0},
        {"an address", 0, "accturl", 1},
        {"an empty address", 1, "accturl", 1},
        {"the address again, while its cell is being edited", 0, "accturl", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g().focusCell(c.row, c.field);
        // F2 opens the cell editor, which then holds focus, so F4 is sent to whatever widget has
        // focus.
        if (QString::fromLatin1(c.what).contains("edited"))
            QTest::keyClick(page->grid(), Qt::Key_F2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
        EXPECT_EQ(WebFunc->ViewerCount(), c.viewers);
    }
    // Viewer(1) is the one opened from the edited cell.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return WebFunc->Viewer(1)->webBrowser->url() == QUrl(QStringLiteral("about:blank"));
    }));
    EXPECT_EQ(prompts.count(), 0);
}

}  // namespace
