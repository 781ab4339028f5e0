// The main window as a desktop user meets it, over a real database in a temporary folder: text
// that users typed shows as typed, never as markup; every handler that reaches the database
// reports a failing one in the error report.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleOption>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "app/delayproc.h"
#include "app/uMain.h"
#include "controls/dbgrideh.h"
#include "controls/dbmemo.h"
#include "controls/focusexit.h"
#include "controls/modalprompt.h"
#include "dal/connection.h"
#include "dal/query.h"
#include "data/dbkey.h"
#include "data/uDataModule.h"
#include "forms/pubfunc.h"
#include "forms/uDelayMsg.h"
#include "forms/uLogin.h"
#include "forms/uShowMemo.h"
#include "pages/acctinfopage.h"
#include "pages/setpage.h"
#include "support/buttonnames.h"
#include "support/pagefixture.h"
#include "support/programsuite.h"
#include "support/prompts.h"

namespace {

// One run of the program's main window on its own copy of a new database.
class Session {
public:
    explicit Session(const testing_support::TemplateDatabase& templateDb) {
        EXPECT_TRUE(testing_support::installProgram(dir.path(), templateDb, &files));
        dm = std::make_unique<TDM>();
        DM = dm.get();
    }
    ~Session() {
        form.reset();  // its pages are bound to the data module's queries
        if (DM == dm.get()) DM = nullptr;
        dm.reset();
    }

    // A second connection to the file, as another program would have.
    dal::Connection& other() {
        if (!other_) {
            other_ = std::make_unique<dal::Connection>();
            other_->open(files.DataFile, DatabaseKey());
        }
        return *other_;
    }

    void start() {
        form = std::make_unique<TMainForm>(files);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->isVisible(); }, 5000));
    }
    void startAndLogIn() {
        start();
        ASSERT_NE(login(), nullptr);
        QTest::mouseClick(login()->findChild<QPushButton*>(buttons::kLogIn), Qt::LeftButton);
        ASSERT_TRUE(form->IsLogin());
    }
    // Every table the program reads and writes goes away: each statement fails from now on.
    void breakDatabase() {
        for (const char* table : {"acctinfo", "userinfo", "syscfg"})
            other().execute(QStringLiteral("drop table %1").arg(QLatin1String(table)));
    }

    TLoginForm* login() const { return form->findChild<TLoginForm*>(); }
    template <typename T = QWidget>
    T* child(const char* name) const {
        return form->findChild<T*>(name);
    }
    void click(const char* name) const {
        QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton);
    }
    // The settings page's buttons (a login form button has the name of one of them).
    void clickOnSettings(const char* name) const {
        QTest::mouseClick(form->setPage()->findChild<QAbstractButton*>(name), Qt::LeftButton);
    }

    QTemporaryDir dir;
    AppPaths files;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TMainForm> form;

private:
    std::unique_ptr<dal::Connection> other_;
};

class DesktopUse : public testing_support::ProgramSuite {
protected:
    testing_support::PromptRecorder prompts;
};

TEST_F(DesktopUse, UserNamesWithMarkupShowAsTyped) {
    const QString names[] = {
        QStringLiteral("<b>粗体</b>"),
        QStringLiteral("<img src=\"file:///etc/hostname\">"),
        QStringLiteral("<a href=\"https://example.org\">链接</a>"),
        QStringLiteral("A &amp; B"),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        Session s(*templateDb);
        s.other().execute(QStringLiteral("update userinfo set username = ?"), {name});
        s.start();
        auto* users = s.login()->findChild<QComboBox*>("username");
        ASSERT_EQ(users->currentText(), name);
        QTest::mouseClick(s.login()->findChild<QPushButton*>(buttons::kLogIn), Qt::LeftButton);
        ASSERT_TRUE(s.form->IsLogin());

        QLabel* notice = PubFunc->MsgForm()->label();
        EXPECT_EQ(notice->text(), QStringLiteral("欢迎%1成功登录！").arg(name));
        auto* welcome = s.child<QLabel>("lbWelcome");
        EXPECT_EQ(welcome->text(), name + QStringLiteral("的专用Quillbox"));
        // Every label that shows the name renders it as plain text.
        QList<QLabel*> labels = s.form->findChildren<QLabel*>();
        labels.append(notice);
        for (QLabel* label : labels) {
            if (!label->text().contains(name)) continue;
            SCOPED_TRACE(label->objectName().toStdString());
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
        EXPECT_EQ(prompts.count(), 0);
    }
}

// A message box shows its text as typed: a name with tags in it (an account in a conflict, a
// user) is text, never formatting or a picture fetched from a path.
TEST_F(DesktopUse, MessageBoxesShowTheirTextAsTyped) {
    const QString text = QStringLiteral(
        "名称：<b>粗体</b> <img src=\"file:///etc/hostname\"> <a href=\"x\">链接</a>");
    // A real box this time, not the recorder.
    const controls::PromptHandler recorder = controls::setPromptHandler({});
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        look.stop();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            shown = label->text();
            format = label->textFormat();
        }
        box->button(QMessageBox::Ok)->click();
    });
    look.start(5);
    controls::showErrorPrompt(nullptr, text);
    controls::setPromptHandler(recorder);
    EXPECT_EQ(shown, text);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(DesktopUse, WindowsKeepTheirOwnCaptions) {
    Session s(*templateDb);
    s.startAndLogIn();
    EXPECT_EQ(s.form->windowTitle(), QStringLiteral("Quillbox V1.0"));
    // Qt appends a display name set by the program to every other window's caption.
    EXPECT_NE(QGuiApplication::applicationDisplayName(), s.form->windowTitle());
}

// Each handler that reaches the data module, run against a database whose tables are gone: the
// error shows in one "错误" report, and the program goes on.
TEST_F(DesktopUse, EveryHandlerThatReachesTheDatabaseReportsItsError) {
    struct Case {
        const char* handler;
        bool logIn;
        std::function<void(Session&)> arrange;  // before the database fails
        std::function<void(Session&)> act;
        QStringList captions = {QStringLiteral("错误")};  // the boxes shown, in order
    };
    const auto onSettings = [](Session& s) { s.click("btnSet"); };
    const auto usersGrid = [](Session& s) { return s.form->setPage()->usersGrid(); };
    const auto categoriesGrid = [](Session& s) { return s.form->setPage()->categoriesGrid(); };
    const Case cases[] = {
        {"login form: usernameChange", false,
         [](Session& s) {
             s.dm->AddUser(QStringLiteral("第二个"), QString(), 0);
             DM->qruser->edit();
             DM->qruser->setValue(QStringLiteral("userpwd"), QStringLiteral("changed"));
         },
         [](Session& s) {
             auto* users = s.login()->findChild<QComboBox*>("username");
             users->addItem(QStringLiteral("第二个"));
             users->setFocus();
             QTest::keyClick(users, Qt::Key_Down);
         }},
        {"login form: 登录",
         false,
         {},
         [](Session& s) {
             QTest::mouseClick(s.login()->findChild<QPushButton*>(buttons::kLogIn), Qt::LeftButton);
         }},
        {"main window: 帐户", true, {}, [](Session& s) { s.click("btnAcctInfo"); }},
        {"main window: 设置", true, {}, [](Session& s) { s.click("btnSet"); }},
        {"accounts page: category list",
         true,
         {},
         [](Session& s) {
             pagetest::clickListEntry(s.form->acctPage()->findChild<QListWidget*>("listaccttype"),
                                      QStringLiteral("银行股票"));
         }},
        {"settings page: users 增加", true, onSettings,
         [](Session& s) { s.clickOnSettings(buttons::kAddUser); }},
        {"settings page: users 保存", true,
         [&](Session& s) {
             onSettings(s);
             pagetest::GridDriver(usersGrid(s)).type(0, "username", QStringLiteral("新名字"));
         },
         [](Session& s) { s.clickOnSettings(buttons::kSaveUser); }},
        {"settings page: users 删除", true,
         [&](Session& s) {
             s.dm->AddUser(QStringLiteral("第二个"), QString(), 0);
             DM->OpenUserList();
             onSettings(s);
             pagetest::GridDriver(usersGrid(s)).click(1, "username");
         },
         [](Session& s) { s.clickOnSettings(buttons::kDeleteUser); }},
        {"settings page: categories 增加", true, onSettings,
         [](Session& s) { s.clickOnSettings(buttons::kAddCategory); }},
        {"settings page: categories 保存", true,
         [&](Session& s) {
             onSettings(s);
             pagetest::GridDriver(categoriesGrid(s)).type(0, "groupcode", QStringLiteral("新分类"));
         },
         [](Session& s) { s.clickOnSettings(buttons::kSaveCategory); }},
        {"settings page: categories 删除", true, onSettings,
         [](Session& s) { s.clickOnSettings(buttons::kDeleteCategory); }},
        // The grid's own writes.
        {"categories grid: leaving an edited row", true,
         [&](Session& s) {
             onSettings(s);
             pagetest::GridDriver(categoriesGrid(s)).type(0, "groupcode", QStringLiteral("新分类"));
         },
         [&](Session& s) { QTest::keyClick(categoriesGrid(s), Qt::Key_Down); }},
        {"categories grid: its delete shortcut",
         true,
         [&](Session& s) {
             onSettings(s);
             pagetest::GridDriver(categoriesGrid(s)).click(1, "groupcode");
         },
         [&](Session& s) {
             QTest::keyClick(categoriesGrid(s), Qt::Key_Delete, Qt::ControlModifier);
         },
         // The question needs the file (how many accounts use the category): its failure is
         // the one report, and nothing is deleted blind.
         {QStringLiteral("错误")}},
        {"categories grid: paste over two rows", true,
         [&](Session& s) {
             onSettings(s);
             pagetest::GridDriver(categoriesGrid(s)).click(1, "groupcode");
             QApplication::clipboard()->setText(QStringLiteral("甲\n乙\n"));
         },
         [&](Session& s) { QTest::keySequence(categoriesGrid(s), QKeySequence::Paste); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        Session s(*templateDb);
        if (c.logIn)
            s.startAndLogIn();
        else
            s.start();
        if (c.arrange) c.arrange(s);
        ASSERT_EQ(prompts.count(), 0) << prompts.shown().first().text.toStdString();
        s.breakDatabase();
        c.act(s);
        QStringList captions;
        for (const controls::PromptRequest& box : prompts.shown()) captions.append(box.caption);
        EXPECT_EQ(captions, c.captions);
        EXPECT_TRUE(s.form->isVisible());
        prompts.clear();
    }
}

// Keys for whatever has the focus, as a keyboard-only user presses them.
QWidget* focused() {
    return QApplication::focusWidget();
}
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = focused();
    ASSERT_NE(target, nullptr) << "nothing has the keyboard focus";
    QTest::keyClick(target, key, modifiers);
}
void typeKeys(const QString& text) {
    for (const QChar c : text) {
        QWidget* target = focused();
        ASSERT_NE(target, nullptr);
        if (c.unicode() < 0x80)
            QTest::keyClick(target, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), {});
    }
}
bool insideGrid(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (qobject_cast<controls::DBGridEh*>(w)) return true;
    return false;
}
// Tab (Ctrl+Tab out of a grid, where Tab moves between cells) until target has the focus.
void tabTo(QWidget* target) {
    ASSERT_NE(target, nullptr);
    for (int i = 0; i < 40 && focused() != target; ++i) {
        press(Qt::Key_Tab, insideGrid(focused()) ? Qt::ControlModifier : Qt::NoModifier);
    }
    ASSERT_EQ(focused(), target) << "Tab never reaches " << target->objectName().toStdString();
}
QString focusName() {
    return focused() ? focused()->objectName() : QStringLiteral("<none>");
}

// A whole session from the keyboard alone: log in, add an account in the second category, show
// the passwords, open the account's note, go to the settings page, add a category, close.
TEST_F(DesktopUse, AWholeSessionFromTheKeyboardAlone) {
    Session s(*templateDb);
    s.start();
    s.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.form.get()));

    // Log in: the remembered password is filled in; Tab to "登录" and press it.
    tabTo(s.login()->findChild<QPushButton*>(buttons::kLogIn));
    press(Qt::Key_Space);
    ASSERT_TRUE(s.form->IsLogin());
    auto* categories = s.form->acctPage()->findChild<QListWidget*>("listaccttype");
    ASSERT_EQ(focused(), categories) << focusName().toStdString();

    // The second category, and an account typed into its first blank row.
    press(Qt::Key_Down);
    ASSERT_EQ(categories->currentItem()->text(), QStringLiteral("电脑手机"));
    controls::DBGridEh* grid = s.form->acctPage()->grid();
    tabTo(grid);
    const QStringList typed = {QStringLiteral("网站"), QStringLiteral("alice"),
                               QStringLiteral("secret"), QStringLiteral("www.example.com"),
                               QStringLiteral("便条")};
    for (const QString& text : typed) {
        press(Qt::Key_Right);
        typeKeys(text);
        press(Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    pagetest::GridDriver cells(grid);
    EXPECT_EQ(cells.shown(0, "acctpwd"), QStringLiteral("***"));

    // Out of the grid backwards, and on with Shift+Tab to "显示密码".
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_FALSE(insideGrid(focused())) << focusName().toStdString();
    auto* showPasswords = s.form->acctPage()->findChild<QPushButton*>(buttons::kShowPasswords);
    for (int i = 0; i < 10 && focused() != showPasswords; ++i)
        press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focused(), showPasswords) << focusName().toStdString();
    EXPECT_TRUE(showPasswords->hasFocus());
    press(Qt::Key_Space);
    EXPECT_EQ(showPasswords->text(), QStringLiteral("隐藏密码"));
    EXPECT_EQ(cells.shown(0, "acctpwd"), QStringLiteral("secret"));

    // Back into the grid, on the note: Ctrl+Return opens it; Escape closes the viewer.
    tabTo(grid);
    ASSERT_EQ(grid->fieldOfModelColumn(grid->currentIndex().column()), QStringLiteral("note"));
    QString noteShown;
    int looks = 0;
    QTimer inMemo;  // the viewer is modal: these keys are pressed from inside its loop
    QObject::connect(&inMemo, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* memo = qobject_cast<TShowMemoForm*>(w);
            if (!memo || !memo->isVisible()) continue;
            // Activation of the new window is delivered a little after it shows.
            if (focused() != memo->RzDBMemo1 && ++looks < 400) return;
            inMemo.stop();
            if (focused() != memo->RzDBMemo1) {
                noteShown = QStringLiteral("<the viewer has no focus>");
                memo->close();
                return;
            }
            noteShown = memo->RzDBMemo1->toPlainText();
            press(Qt::Key_Escape);
        }
    });
    inMemo.start(5);
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(noteShown, QStringLiteral("便条"));
    // The keyboard is back in the grid, on the note.
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.form.get()));
    EXPECT_EQ(focused(), grid) << focusName().toStdString();

    // The settings page, and a new category named in its grid and saved.
    press(Qt::Key_3, Qt::ControlModifier);
    ASSERT_EQ(s.child<QTabWidget>("pgMain")->currentIndex(), 2);
    TSetPage* settings = s.form->setPage();
    ASSERT_TRUE(settings->isAncestorOf(focused())) << focusName().toStdString();
    tabTo(settings->findChild<QPushButton*>(buttons::kAddCategory));
    press(Qt::Key_Space);
    controls::DBGridEh* categoryGrid = settings->categoriesGrid();
    tabTo(categoryGrid);
    press(Qt::Key_End, Qt::ControlModifier);
    typeKeys(QStringLiteral("新分类"));
    press(Qt::Key_Return);
    QCoreApplication::processEvents();
    tabTo(settings->findChild<QPushButton*>(buttons::kSaveCategory));
    press(Qt::Key_Space);

    // Close: Ctrl+Q.
    press(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.form->isVisible(); }, 5000));
    EXPECT_EQ(prompts.count(), 0) << prompts.shown().first().text.toStdString();

    dal::Query stored(&s.other());
    stored.setSql(
        QStringLiteral("select accttype, acctname, acctuser, acctpwd, accturl, note "
                       "from acctinfo"));
    stored.open();
    ASSERT_EQ(stored.recordCount(), 1);
    QStringList row;
    for (int i = 0; i < 6; ++i) row.append(stored.value(0, i).toString());
    EXPECT_EQ(row, QStringList({QStringLiteral("电脑手机")}) + typed);
    stored.close();
    stored.setSql(QStringLiteral("select groupcode from syscfg where groupcode = ?"),
                  {QStringLiteral("新分类")});
    stored.open();
    EXPECT_EQ(stored.recordCount(), 1);
}

// Ctrl+Tab and Ctrl+Shift+Tab leave each grid, from a cell or from an open cell editor, while
// Tab and Shift+Tab still move between its cells.
TEST_F(DesktopUse, CtrlTabLeavesEveryGrid) {
    Session s(*templateDb);
    s.startAndLogIn();
    s.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.form.get()));
    s.click("btnSet");
    const std::pair<const char*, controls::DBGridEh*> grids[] = {
        {"accounts", s.form->acctPage()->grid()},
        {"users", s.form->setPage()->usersGrid()},
        {"categories", s.form->setPage()->categoriesGrid()},
    };
    for (const auto& [name, grid] : grids) {
        SCOPED_TRACE(name);
        s.click(grid == s.form->acctPage()->grid() ? "btnAcctInfo" : "btnSet");
        for (const bool editing : {false, true}) {
            for (const bool forward : {true, false}) {
                grid->setFocus();
                grid->setCurrentIndex(
                    grid->model()->index(0, grid->modelColumnOf(grid->visibleFields().first())));
                if (editing) press(Qt::Key_F2);
                ASSERT_TRUE(insideGrid(focused()));
                // As after a click: the window shows no keyboard focus yet.
                s.form->setAttribute(Qt::WA_KeyboardFocusChange, false);
                const QModelIndex cell = grid->currentIndex();
                press(forward ? Qt::Key_Tab : Qt::Key_Backtab,
                      Qt::ControlModifier | (forward ? Qt::NoModifier : Qt::ShiftModifier));
                EXPECT_FALSE(insideGrid(focused())) << focusName().toStdString();
                EXPECT_EQ(focused(), controls::focusExitTarget(grid, forward));
                // The widget that took the focus is drawn with its focus frame.
                QStyleOption look;
                look.initFrom(focused());
                EXPECT_TRUE(look.state & QStyle::State_HasFocus);
                EXPECT_TRUE(look.state & QStyle::State_KeyboardFocusChange)
                    << focusName().toStdString();
                EXPECT_EQ(grid->currentIndex(), cell) << "the grid kept its place";
            }
        }
        grid->setFocus();
        const QModelIndex first = grid->currentIndex();
        if (grid->visibleFields().size() > 1) {
            press(Qt::Key_Tab);
            EXPECT_TRUE(insideGrid(focused()));
            EXPECT_NE(grid->currentIndex(), first) << "Tab moves to the next cell";
        }
    }
    EXPECT_EQ(prompts.count(), 0);
}

// The page buttons take the focus by Tab and show it; Ctrl+1, Ctrl+2, Ctrl+3 press them, say so
// in their tooltips, and put the focus on the page; before login they only ask to log in.
TEST_F(DesktopUse, PageKeysAndFocusablePageButtons) {
    Session s(*templateDb);
    s.start();
    s.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.form.get()));
    auto* pages = s.child<QTabWidget>("pgMain");
    struct Page {
        const char* button;
        Qt::Key key;
        const char* tooltip;
    };
    const Page buttons[] = {{"btnWelcome", Qt::Key_1, "欢迎 (Ctrl+1)"},
                            {"btnAcctInfo", Qt::Key_2, "帐户 (Ctrl+2)"},
                            {"btnSet", Qt::Key_3, "设置 (Ctrl+3)"}};
    for (const Page& b : buttons) {
        auto* button = s.child<QToolButton>(b.button);
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << b.button;
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.tooltip));
    }
    // Before login no key reaches another page: the page control's own Ctrl+Tab and
    // Ctrl+PageDown do not switch its (hidden) tabs.
    tabTo(s.login()->findChild<QPushButton*>(buttons::kLogIn));
    const std::pair<Qt::Key, Qt::KeyboardModifiers> pageKeys[] = {
        {Qt::Key_Tab, Qt::ControlModifier},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_PageDown, Qt::ControlModifier},
        {Qt::Key_PageUp, Qt::ControlModifier},
    };
    for (const auto& [key, modifiers] : pageKeys) {
        press(key, modifiers);
        EXPECT_EQ(pages->currentIndex(), 0);
    }
    press(Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown()[0].text, QStringLiteral("请先登录！"));
    EXPECT_EQ(pages->currentIndex(), 0);
    prompts.clear();

    QTest::mouseClick(s.login()->findChild<QPushButton*>(buttons::kLogIn), Qt::LeftButton);
    ASSERT_TRUE(s.form->IsLogin());
    for (const int index : {2, 0, 1}) {
        SCOPED_TRACE(index);
        press(buttons[index].key, Qt::ControlModifier);
        EXPECT_EQ(pages->currentIndex(), index);
        QWidget* page = pages->currentWidget();
        // On the page, or on its button when nothing on the page takes the focus.
        EXPECT_TRUE(page->isAncestorOf(focused()) ||
                    focused() == s.child<QToolButton>(buttons[index].button))
            << focusName().toStdString();
    }
    // Tab reaches the page buttons; Space presses the focused one.
    tabTo(s.child<QToolButton>("btnSet"));
    press(Qt::Key_Space);
    EXPECT_EQ(pages->currentIndex(), 2);
    EXPECT_EQ(prompts.count(), 0);
}

}  // namespace
