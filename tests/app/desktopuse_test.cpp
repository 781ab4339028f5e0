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
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include "app/delayproc.h"
#include "app/uMain.h"
#include "dal/connection.h"
#include "dal/query.h"
#include "data/dbkey.h"
#include "data/uDataModule.h"
#include "forms/pubfunc.h"
#include "forms/uDelayMsg.h"
#include "forms/uLogin.h"
#include "pages/acctinfopage.h"
#include "pages/pagefixture.h"
#include "pages/setpage.h"
#include "support/prompts.h"
#include "support/templatedatabase.h"

namespace {

// One run of the program's main window on its own copy of a new database.
class Session {
public:
    explicit Session(const testing_support::TemplateDatabase& templateDb) {
        files.AppDir = dir.path() + "/";
        files.CfgDir = files.AppDir + "softcfg/";
        files.DataFile = files.AppDir + "data/data.db";
        files.CfgFile = files.CfgDir + "cfg.ini";
        QDir().mkpath(files.CfgDir);
        QDir().mkpath(files.AppDir + "data");
        templateDb.copyTo(files.DataFile);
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
        QTest::mouseClick(login()->findChild<QPushButton*>("RzBitBtn1"), Qt::LeftButton);
        ASSERT_TRUE(form->IsLogin);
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
    // The settings page's buttons (the login form has an "RzBitBtn2" too).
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

class DesktopUse : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CreateDelayManager();
        CreatePubFunc();
        templateDb = std::make_unique<testing_support::TemplateDatabase>();
    }
    static void TearDownTestSuite() {
        templateDb.reset();
        FreePubFunc();
        FreeDelayManager();
    }

    static inline std::unique_ptr<testing_support::TemplateDatabase> templateDb;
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
        QTest::mouseClick(s.login()->findChild<QPushButton*>("RzBitBtn1"), Qt::LeftButton);
        ASSERT_TRUE(s.form->IsLogin);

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
             QTest::mouseClick(s.login()->findChild<QPushButton*>("RzBitBtn1"), Qt::LeftButton);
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
         [](Session& s) { s.clickOnSettings("RzBitBtn8"); }},
        {"settings page: users 保存", true,
         [&](Session& s) {
             onSettings(s);
             pagetest::GridDriver(usersGrid(s)).type(0, "username", QStringLiteral("新名字"));
         },
         [](Session& s) { s.clickOnSettings("RzBitBtn7"); }},
        {"settings page: users 删除", true,
         [&](Session& s) {
             s.dm->AddUser(QStringLiteral("第二个"), QString(), 0);
             DM->OpenUserList();
             onSettings(s);
             pagetest::GridDriver(usersGrid(s)).click(1, "username");
         },
         [](Session& s) { s.clickOnSettings("RzBitBtn2"); }},
        {"settings page: categories 增加", true, onSettings,
         [](Session& s) { s.clickOnSettings("RzBitBtn11"); }},
        {"settings page: categories 保存", true,
         [&](Session& s) {
             onSettings(s);
             pagetest::GridDriver(categoriesGrid(s)).type(0, "groupcode", QStringLiteral("新分类"));
         },
         [](Session& s) { s.clickOnSettings("RzBitBtn10"); }},
        {"settings page: categories 删除", true, onSettings,
         [](Session& s) { s.clickOnSettings("RzBitBtn9"); }},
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
         {QStringLiteral("确认"), QStringLiteral("错误")}},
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

}  // namespace
