// Copying an account's user name, password and web address from the accounts page, on the
// real clipboard, and opening the address in the user's browser.
#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "forms/clipboardguard.h"
#include "support/acctpagefixture.h"

using namespace pagetest;

namespace {

const QString kMail = kDefaultCategories[0];

// Receives what the page hands to the user's browser.
class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    BrowserStandIn() {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~BrowserStandIn() override {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class AcctCopyTest : public AcctPageTest {
protected:
    void SetUp() override {
        AcctPageTest::SetUp();
        QApplication::clipboard()->clear();
        store({{kMail, "mail", "alice", "p@ss word", "mail.example.com", ""},
               {kMail, "blank", "bob", "", "", ""}});
        g().click(0, "acctname");
    }
    void TearDown() override { QApplication::clipboard()->clear(); }

    QString clip() const { return QApplication::clipboard()->text(); }
    bool hinted() const {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return data && data->data(TClipboardGuard::SecretHintFormat) == QByteArray("secret");
    }
    QAction* action(const char* name) const { return page->findChild<QAction*>(name); }

    // Opens the grid's context menu with a right click on a cell and triggers one of its
    // entries the way a user does, with the keyboard inside the open menu.
    QStringList menuEntries(int row, const QString& field, const QString& choose = {}) {
        return menuAt(g().center(row, field), choose);
    }
    QStringList menuAt(const QPoint& at, const QString& choose = {}) {
        QStringList entries;
        // A timer of this scope: gone with it when no menu opens.
        QTimer look;
        look.setSingleShot(true);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) entries << a->text() + (a->isEnabled() ? "" : " (off)");
            for (QAction* a : menu->actions())
                if (!choose.isEmpty() && a->text() == choose && a->isEnabled()) {
                    menu->setActiveAction(a);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            menu->close();
        });
        look.start(50);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                page->grid()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(page->grid()->viewport(), &event);
        return entries;
    }
};

TEST_F(AcctCopyTest, ShortcutsCopyTheRealValuesWhichStayMasked) {
    QWidget* grid = page->grid();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(clip(), QStringLiteral("alice"));
    EXPECT_FALSE(hinted());
    EXPECT_EQ(page->statusText(), QStringLiteral("用户已复制"));

    QTest::keyClick(grid, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clip(), QStringLiteral("mail.example.com"));

    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clip(), QStringLiteral("p@ss word"));
    EXPECT_TRUE(hinted());
    EXPECT_EQ(page->statusText(), QStringLiteral("密码已复制，10 秒后从剪贴板清除"));
    // Still masked on the screen.
    EXPECT_EQ(g().shown(0, "acctpwd"), QStringLiteral("***"));

    // Ctrl+C on the masked cell copies the password too; on other cells the shown text.
    g().click(0, "acctname");
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clip(), QStringLiteral("mail\n"));
    g().click(0, "acctpwd");
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clip(), QStringLiteral("p@ss word"));
    EXPECT_TRUE(hinted());
    EXPECT_EQ(g().shown(0, "acctpwd"), QStringLiteral("***"));

    // From the search box as well, on the first match.
    page->focusSearch();
    typeText(page->searchBox(), QStringLiteral("bob"));
    QTest::keyClick(page->searchBox(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(clip(), QStringLiteral("bob"));
    // A row without a password copies nothing and says so.
    QTest::keyClick(page->searchBox(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clip(), QStringLiteral("bob"));
    EXPECT_EQ(page->statusText(), QStringLiteral("找到 1 个帐户　　这个帐户没有密码"));
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(AcctCopyTest, TheContextMenuCopiesAndOpensTheRowClickedOn) {
    EXPECT_EQ(
        menuEntries(1, "acctname"),
        QStringList({"复制用户", "复制密码 (off)", "复制网址 (off)", "在浏览器中打开网址 (off)",
                     "在查看窗口中打开网址 (off)", "生成密码(&G)…", "密码体检(&H)…"}));
    EXPECT_EQ(DM->qracctinfo->currentRow(), 1);
    menuEntries(0, "note", QStringLiteral("复制密码"));
    EXPECT_EQ(DM->qracctinfo->currentRow(), 0);
    EXPECT_EQ(clip(), QStringLiteral("p@ss word"));
    EXPECT_TRUE(hinted());

    BrowserStandIn browser;
    menuEntries(0, "acctuser", QStringLiteral("在浏览器中打开网址"));
    // An address without a scheme is still a web address.
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(QStringLiteral("http://mail.example.com"))});
    // Below the last row there is no account to act on: no menu.
    EXPECT_EQ(menuAt(g().center(11, "acctname") + QPoint(0, 80)), QStringList());
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(AcctCopyTest, LockingTakesThePasswordAndTheSearchAway) {
    page->focusSearch();
    typeText(page->searchBox(), QStringLiteral("alice"));
    QTest::keyClick(page->searchBox(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(clip(), QStringLiteral("p@ss word"));
    page->ClearPage();  // what the main window runs when it locks
    EXPECT_EQ(clip(), QString());
    EXPECT_EQ(page->searchBox()->text(), QString());
    EXPECT_EQ(page->clipboardGuard()->secondsLeft(), -1);
}

TEST_F(AcctCopyTest, TheMenuKeyOpensTheMenuOnTheCurrentRow) {
    g().click(0, "acctname");
    QStringList entries;
    QTimer::singleShot(50, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && a->isEnabled()) entries << a->text();
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(),
                            page->grid()->mapToGlobal(QPoint()));
    QApplication::sendEvent(page->grid(), &event);
    EXPECT_EQ(entries.size(), 7);  // with the password generator and the password check
}

}  // namespace

#include "acctcopy_test.moc"
