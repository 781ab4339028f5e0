// Locking the main window: by Ctrl+L, after a time without input, and when the desktop locks
// (a real signal on a private D-Bus daemon). The shown list is saved as closing saves it, every
// account and the user are forgotten, and the login form comes back with the user selected and
// no remembered password in it. Whoever logs in next sees nothing of the one before, and nothing
// is ever saved under the wrong user.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "app/delayproc.h"
#include "app/locktriggers.h"
#include "app/paths.h"
#include "app/uMain.h"
#include "controls/dbgrideh.h"
#include "dal/connection.h"
#include "dal/query.h"
#include "data/dbkey.h"
#include "data/guid.h"
#include "data/uDataModule.h"
#include "forms/pubfunc.h"
#include "forms/uLogin.h"
#include "ini/inifile.h"
#include "pages/acctinfopage.h"
#include "pages/setpage.h"
#include "support/buttonnames.h"
#include "support/pagefixture.h"
#include "support/privatebus.h"
#include "support/programsuite.h"
#include "support/prompts.h"

namespace {

using pagetest::GridDriver;
using pagetest::kAdmin;
using pagetest::kAdminPwd;

const QString kSecond = QStringLiteral("李四");
const QString kSecondPwd = QStringLiteral("lisi-pw");

class LockTest : public testing_support::ProgramSuite {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(testing_support::installProgram(dir.path(), *templateDb, &files));
        file.open(files.DataFile, DatabaseKey());
        // A second user, who may log in after a lock.
        secondId = NewGuidStr();
        file.execute(QStringLiteral("insert into userinfo (userid, username, userpwd, isremuser, "
                                    "recno) values (?, ?, ?, 0, 2)"),
                     {secondId, kSecond, kSecondPwd});
        dm = std::make_unique<TDM>();
        DM = dm.get();
    }
    void TearDown() override {
        form.reset();
        DM = nullptr;
        dm.reset();
    }

    void start() {
        form = std::make_unique<TMainForm>(files);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->isVisible(); }, 5000));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // Logs in through the login form as the user would.
    void logIn(const QString& user, const QString& password) {
        TLoginForm* login = form->loginForm();
        ASSERT_NE(login, nullptr);
        ASSERT_TRUE(login->isVisible());
        auto* names = login->findChild<QComboBox*>("username");
        names->setCurrentIndex(names->findText(user));
        auto* pwd = login->findChild<QLineEdit*>("userpwd");
        pwd->clear();
        QTest::keyClicks(pwd, password);
        QTest::mouseClick(login->findChild<QPushButton*>(buttons::kLogIn), Qt::LeftButton);
        ASSERT_TRUE(form->IsLogin());
        ASSERT_EQ(DM->UserName, user);
    }
    void pressCtrlL(QWidget* target = nullptr) {
        QTest::keyClick(target ? target : form->acctPage()->grid(), Qt::Key_L, Qt::ControlModifier);
    }
    GridDriver grid() const { return GridDriver(form->acctPage()->grid()); }
    QListWidget* categories() const { return form->findChild<QListWidget*>("listaccttype"); }
    QStringList stored(const QString& sql, const QVariantList& params = {}) {
        dal::Query q(&file);
        q.setSql(sql, params);
        q.open();
        QStringList values;
        for (int row = 0; row < q.recordCount(); ++row) values << q.value(row, 0).toString();
        return values;
    }
    // Everything the window shows of the accounts, as text.
    QStringList shownAccounts() const {
        QStringList texts;
        for (const QString& field : {"acctname", "acctuser", "acctpwd"})
            for (const QString& text : grid().columnText(field))
                if (!text.isEmpty()) texts << text;
        return texts;
    }
    // The texts of the boxes shown since the last call.
    QStringList takePrompts() {
        QStringList texts;
        for (const auto& request : prompts.shown()) texts << request.text;
        prompts.clear();
        return texts;
    }
    void expectLocked(const QString& lockedUser) {
        EXPECT_FALSE(form->IsLogin());
        EXPECT_TRUE(DM->UserID.isEmpty());
        EXPECT_FALSE(DM->ShowPwd());
        EXPECT_FALSE(DM->qracctinfo->isOpen());
        EXPECT_EQ(form->acctPage()->grid()->model()->rowCount(), 0);
        EXPECT_EQ(categories()->count(), 0);
        EXPECT_EQ(form->findChild<QTabWidget*>("pgMain")->currentIndex(), 0);
        TLoginForm* login = form->loginForm();
        ASSERT_NE(login, nullptr);
        EXPECT_TRUE(login->isVisible());
        EXPECT_EQ(login->findChild<QComboBox*>("username")->currentText(), lockedUser);
        // The default user's password is remembered, yet unlocking needs it typed.
        EXPECT_TRUE(login->findChild<QLineEdit*>("userpwd")->text().isEmpty());
        // The pages are closed again.
        QTest::mouseClick(form->findChild<QToolButton*>("btnAcctInfo"), Qt::LeftButton);
        EXPECT_EQ(takePrompts(), QStringList{QStringLiteral("请先登录！")});
        EXPECT_EQ(form->findChild<QTabWidget*>("pgMain")->currentIndex(), 0);
    }

    // Saves mail/bob, then types carol over bob and a new account shop/erin while another copy
    // (kept open in `other`) changes the saved account to dave: the next save conflicts.
    void typeOverAnAccountAnotherCopyChanges(dal::Connection& other) {
        logIn(kAdmin, kAdminPwd);
        grid().type(0, "acctname", "mail");
        grid().type(0, "acctuser", "bob");
        QCoreApplication::processEvents();
        QTest::mouseClick(form->findChild<QToolButton*>("btnAcctInfo"), Qt::LeftButton);
        ASSERT_EQ(stored("select acctuser from acctinfo"), QStringList{"bob"});
        ASSERT_EQ(grid().shown(0, "acctuser"), "bob");

        grid().type(0, "acctuser", "carol");
        grid().type(1, "acctname", "shop");
        grid().type(1, "acctuser", "erin");
        other.open(files.DataFile, DatabaseKey());
        ASSERT_EQ(
            other.execute("update acctinfo set acctuser=? where acctname=?", {"dave", "mail"}), 1);
    }

    QTemporaryDir dir;
    AppPaths files;
    dal::Connection file;
    QString secondId;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TMainForm> form;
    testing_support::PromptRecorder prompts;
};

TEST_F(LockTest, CtrlLSavesTheListForgetsItAndAsksForThePasswordAgain) {
    start();
    logIn(kAdmin, kAdminPwd);
    // Typed but not saved yet, with the passwords shown; the last cell's editor still open.
    grid().type(0, "acctname", "bank");
    grid().type(0, "acctuser", "alice");
    grid().type(0, "acctpwd", "alice-pw");
    QTest::mouseClick(form->findChild<QPushButton*>(buttons::kShowPasswords), Qt::LeftButton);
    ASSERT_TRUE(DM->ShowPwd());
    grid().focusCell(0, "note");
    pagetest::typeText(form->acctPage()->grid(), "n");
    ASSERT_NE(grid().lineEditor(), nullptr);

    pressCtrlL(grid().lineEditor());
    expectLocked(kAdmin);
    EXPECT_EQ(stored("select acctname || '|' || acctuser || '|' || acctpwd || '|' || note "
                     "from acctinfo"),
              QStringList{"bank|alice|alice-pw|n"});
    EXPECT_TRUE(shownAccounts().isEmpty());

    // Unlocking with the password typed shows the list again, masked.
    logIn(kAdmin, kAdminPwd);
    EXPECT_EQ(form->findChild<QTabWidget*>("pgMain")->currentIndex(), 1);
    EXPECT_TRUE(shownAccounts().contains("alice"));
    EXPECT_TRUE(shownAccounts().contains("***"));
    EXPECT_FALSE(shownAccounts().contains("alice-pw"));
    // A wrong password is refused as at the first login.
    pressCtrlL();
    auto* pwd = form->loginForm()->findChild<QLineEdit*>("userpwd");
    QTest::keyClicks(pwd, "wrong");
    QTest::mouseClick(form->loginForm()->findChild<QPushButton*>(buttons::kLogIn), Qt::LeftButton);
    EXPECT_FALSE(form->IsLogin());
    EXPECT_EQ(takePrompts(), QStringList{QStringLiteral("用户或密码不对！")});
}

TEST_F(LockTest, TheNextUserSeesNothingOfTheFirstAndEachKeepsOnlyTheirOwnRows) {
    start();
    logIn(kAdmin, kAdminPwd);
    grid().type(0, "acctname", "admin-site");
    grid().type(0, "acctuser", "admin-user");
    grid().type(0, "acctpwd", "admin-pw");
    QTest::mouseClick(form->findChild<QPushButton*>(buttons::kShowPasswords), Qt::LeftButton);
    pressCtrlL();
    expectLocked(kAdmin);

    logIn(kSecond, kSecondPwd);
    EXPECT_EQ(DM->UserID, secondId);
    EXPECT_FALSE(DM->ShowPwd());
    EXPECT_EQ(form->findChild<QPushButton*>(buttons::kShowPasswords)->text(),
              QStringLiteral("显示密码"));
    EXPECT_TRUE(shownAccounts().isEmpty()) << shownAccounts().join(',').toStdString();
    EXPECT_EQ(pagetest::listTexts(categories()),
              pagetest::kDefaultCategories + QStringList{QStringLiteral("全部")});
    // The second user's own account, saved by the next lock.
    grid().type(0, "acctname", "lisi-site");
    grid().type(0, "acctuser", "lisi-user");
    pressCtrlL();
    expectLocked(kSecond);

    EXPECT_EQ(stored("select acctname from acctinfo where userid=? order by id", {secondId}),
              QStringList{"lisi-site"});
    EXPECT_EQ(stored("select userid from acctinfo where acctname='admin-site'"),
              QStringList{stored("select userid from userinfo where username=?", {kAdmin})});

    // Back to the first user: only their own row.
    logIn(kAdmin, kAdminPwd);
    EXPECT_TRUE(shownAccounts().contains("admin-user"));
    EXPECT_FALSE(shownAccounts().contains("lisi-user"));
}

TEST_F(LockTest, TimeWithoutInputLocksAndInputPutsItOff) {
    start();
    logIn(kAdmin, kAdminPwd);
    TLockTriggers* triggers = form->lockTriggers();
    constexpr int kLongWaitMs = 60000;
    triggers->setIdleTimeout(std::chrono::milliseconds(kLongWaitMs));
    QTimer* idle = nullptr;
    for (QTimer* timer : triggers->findChildren<QTimer*>())
        if (timer->isActive() && timer->interval() == kLongWaitMs) idle = timer;
    ASSERT_NE(idle, nullptr) << "no wait for input runs";
    // Each input starts the wait again: stopped here, a mouse move starts it.
    for (int i = 0; i < 3; ++i) {
        idle->stop();
        QTest::mouseMove(form->acctPage()->grid()->viewport(), QPoint(20 + i, 20));
        // The move reaches the program through the event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return idle->isActive(); })) << i;
        EXPECT_EQ(idle->interval(), kLongWaitMs);
        ASSERT_TRUE(form->IsLogin()) << i;
    }
    // Without input it locks.
    triggers->setIdleTimeout(std::chrono::milliseconds(200));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->IsLogin(); }, 10000));
    expectLocked(kAdmin);
}

TEST_F(LockTest, TheDesktopLockingItsSessionLocksTheProgram) {
    testing_support::PrivateBus bus;
    if (!bus.isRunning()) GTEST_SKIP() << "dbus-daemon is not installed";
    QDBusConnection listener = bus.connect(QStringLiteral("program"));
    QDBusConnection logind = bus.connect(QStringLiteral("logind"));
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    const QString session = QStringLiteral("/org/freedesktop/login1/session/_7");

    start();
    form->lockTriggers()->listenToDesktop(listener, listener, session);
    logIn(kAdmin, kAdminPwd);
    grid().type(0, "acctname", "bus-site");
    grid().type(0, "acctuser", "bus-user");
    ASSERT_TRUE(testing_support::PrivateBus::sendSignal(
        logind, session, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->IsLogin(); }, 10000));
    expectLocked(kAdmin);
    EXPECT_EQ(stored("select acctuser from acctinfo"), QStringList{"bus-user"});
}

// A save that fails at the lock (another running copy changed the same account) asks as closing
// does. No, the default, keeps the program unlocked with everything typed, whatever asked for the
// lock; Yes locks and drops the unsaved changes.
TEST_F(LockTest, AFailedSaveAsksAndNoKeepsTheProgramUnlockedWithEveryEdit) {
    start();
    dal::Connection other;
    ASSERT_NO_FATAL_FAILURE(typeOverAnAccountAnotherCopyChanges(other));

    const auto expectStillOpenWithTheEdits = [&] {
        EXPECT_TRUE(form->IsLogin());
        EXPECT_FALSE(DM->UserID.isEmpty());
        EXPECT_EQ(form->findChild<QTabWidget*>("pgMain")->currentIndex(), 1);
        EXPECT_EQ(grid().shown(0, "acctuser"), "carol");
        EXPECT_EQ(grid().shown(1, "acctname"), "shop");
        EXPECT_EQ(grid().shown(1, "acctuser"), "erin");
        ASSERT_EQ(prompts.count(), 1);
        const controls::PromptRequest asked = prompts.shown()[0];
        EXPECT_EQ(asked.caption, "警告");
        EXPECT_TRUE(asked.text.contains("carol")) << asked.text.toStdString();
        EXPECT_TRUE(asked.text.contains(QStringLiteral("仍然锁定吗？")))
            << asked.text.toStdString();
        EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(asked.defaultButton, QMessageBox::No);
        prompts.clear();
    };

    // Ctrl+L, with the last cell's editor still open.
    prompts.queueAnswer(QMessageBox::No);
    pressCtrlL(grid().lineEditor());
    expectStillOpenWithTheEdits();

    // The idle time: the same question, the same answer.
    prompts.queueAnswer(QMessageBox::No);
    form->lockTriggers()->setIdleTimeout(std::chrono::milliseconds(200));
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.count() > 0; }, 10000));
    form->lockTriggers()->setIdleTimeout(std::chrono::milliseconds(0));
    expectStillOpenWithTheEdits();
    EXPECT_EQ(stored("select acctuser from acctinfo order by acctname"), QStringList{"dave"});

    // Yes locks without saving: the other copy's change stands.
    prompts.queueAnswer(QMessageBox::Yes);
    pressCtrlL();
    ASSERT_EQ(prompts.count(), 1);
    prompts.clear();
    expectLocked(kAdmin);
    EXPECT_EQ(stored("select acctuser from acctinfo order by acctname"), QStringList{"dave"});
    logIn(kAdmin, kAdminPwd);
    EXPECT_TRUE(shownAccounts().contains("dave"));
    EXPECT_FALSE(shownAccounts().contains("carol"));
    EXPECT_FALSE(shownAccounts().contains("shop"));
}

// Kept edits are saved by the next lock once the save can succeed.
TEST_F(LockTest, EditsKeptAfterAFailedLockAreSavedByTheNextOne) {
    start();
    dal::Connection other;
    ASSERT_NO_FATAL_FAILURE(typeOverAnAccountAnotherCopyChanges(other));
    // While the question waits, the idle time runs out too: one question, not a second over it.
    int asked = 0;
    const controls::PromptHandler recorder =
        controls::setPromptHandler([&](const controls::PromptRequest&) {
            if (++asked == 1) emit form->lockTriggers()->lockRequested();
            return QMessageBox::No;
        });
    pressCtrlL();
    controls::setPromptHandler(recorder);
    ASSERT_TRUE(form->IsLogin());
    ASSERT_EQ(asked, 1);

    // The other copy puts the account back; the next lock saves what was typed, unasked.
    other.execute("update acctinfo set acctuser=? where acctname=?", {"bob", "mail"});
    pressCtrlL();
    expectLocked(kAdmin);
    EXPECT_EQ(stored("select acctname || '|' || acctuser from acctinfo order by acctname"),
              (QStringList{"mail|carol", "shop|erin"}));
}

// A user row on the settings page that cannot be saved (no name yet) stops the lock the same way:
// the settings page says why, then the question; No keeps the row as typed.
TEST_F(LockTest, AnUnsavableSettingsRowAsksBeforeTheLock) {
    start();
    logIn(kAdmin, kAdminPwd);
    QTest::mouseClick(form->findChild<QToolButton*>("btnSet"), Qt::LeftButton);
    QTest::mouseClick(form->setPage()->findChild<QPushButton*>(buttons::kAddUser), Qt::LeftButton);
    GridDriver users(form->setPage()->usersGrid());
    ASSERT_EQ(users.rows(), 3);
    users.type(2, "userpwd", "new-pw");

    prompts.queueAnswer(QMessageBox::Ok);
    prompts.queueAnswer(QMessageBox::No);
    pressCtrlL(form->setPage()->usersGrid());
    const QStringList asked = takePrompts();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], QStringLiteral("用户名不能为空！"));
    EXPECT_TRUE(asked[1].contains(QStringLiteral("仍然锁定吗？"))) << asked[1].toStdString();
    EXPECT_TRUE(form->IsLogin());
    EXPECT_EQ(DM->qruser->value(2, DM->qruser->fieldIndex("userpwd")).toString(), "new-pw");

    // Named, it is saved by the lock.
    users.type(2, "username", "wang");
    pressCtrlL(form->setPage()->usersGrid());
    EXPECT_TRUE(takePrompts().isEmpty());
    expectLocked(kAdmin);
    EXPECT_EQ(stored("select userpwd from userinfo where username=?", {"wang"}),
              QStringList{"new-pw"});
}

// A row with text but no user, which the save would leave out, is asked about as at closing:
// going back (the default) keeps the program unlocked on that row; dropping it locks.
TEST_F(LockTest, ARowTheSaveWouldLeaveOutIsAskedAboutBeforeTheLock) {
    start();
    logIn(kAdmin, kAdminPwd);
    grid().type(0, "acctname", "draft");
    grid().type(0, "acctpwd", "draft-pw");

    prompts.queueAnswer(QMessageBox::Yes);
    pressCtrlL(grid().lineEditor());
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_TRUE(prompts.shown()[0].text.contains(QStringLiteral("第1行")))
        << prompts.shown()[0].text.toStdString();
    prompts.clear();
    EXPECT_TRUE(form->IsLogin());
    EXPECT_EQ(grid().shown(0, "acctname"), "draft");
    EXPECT_EQ(form->acctPage()->grid()->currentIndex(), grid().cell(0, "acctuser"));

    prompts.queueAnswer(QMessageBox::No);
    pressCtrlL();
    EXPECT_EQ(takePrompts().size(), 1);
    expectLocked(kAdmin);
    EXPECT_TRUE(stored("select acctname from acctinfo").isEmpty());
}

TEST(LockSettings, IdleMinutesComeFromCfgIniAndAreWrittenWhenMissing) {
    QTemporaryDir dir;
    const QString cfg = dir.filePath("cfg.ini");
    struct Case {
        const char* written;  // nullptr: no key
        int minutes;
    };
    for (const Case& c : {Case{nullptr, 10}, Case{"0", 0}, Case{"5", 5}, Case{"0x1e", 30},
                          Case{"-3", 10}, Case{"abc", 10}, Case{"", 10}}) {
        SCOPED_TRACE(c.written ? c.written : "(missing)");
        ini::IniFile file;
        file.writeString("Wnd", "Left", "1");
        if (c.written) file.writeString("Lock", "IdleMinutes", QString::fromLatin1(c.written));
        ASSERT_TRUE(file.save(cfg));
        EXPECT_EQ(TLockTriggers::ReadIdleMinutes(cfg), c.minutes);
    }
    ASSERT_TRUE(QFile::remove(cfg));
    TLockTriggers::WriteIdleMinutes(cfg, 10);
    EXPECT_EQ(ini::IniFile::load(cfg).readString("Lock", "IdleMinutes"), QStringLiteral("10"));
    // A value the user set is left alone.
    ini::IniFile file = ini::IniFile::load(cfg);
    file.writeString("Lock", "IdleMinutes", "0");
    ASSERT_TRUE(file.save(cfg));
    TLockTriggers::WriteIdleMinutes(cfg, 10);
    EXPECT_EQ(ini::IniFile::load(cfg).readString("Lock", "IdleMinutes"), QStringLiteral("0"));
}

}  // namespace
