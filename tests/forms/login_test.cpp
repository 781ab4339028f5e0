// The login form embedded in a container, over a real database in a temporary folder: what it
// shows, logging in and failing to, the remember flag, cancel, dragging.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <utility>

#include "dal/query.h"
#include "data/uDataModule.h"
#include "forms/uLogin.h"
#include "support/buttonnames.h"
#include "support/defaultuser.h"
#include "support/prompts.h"
#include "support/templatedatabase.h"

namespace {

using testing_support::kAdmin;
using testing_support::kAdminPwd;
// The one warning text for every refused login, whether the password is wrong or empty, belongs to
// another user, or there is no user at all; the tests compare the recorded prompts against it.
const QString kBadLogin = QStringLiteral("用户或密码不对！");

// Each test gets a fresh copy of a template database in its own temporary folder, a data module
// opened over that copy and published through the global DM, and a shown 600x400 host widget that
// the login form is embedded in.
class LoginFormTest : public ::testing::Test {
protected:
    // The template is built once for the whole suite; tests only copy it, so what one test writes
    // to its copy never reaches the next.
    static void SetUpTestSuite() {
        templateDb = std::make_unique<testing_support::TemplateDatabase>();
    }
    static void TearDownTestSuite() { templateDb.reset(); }

    // The copy must exist before OpenDatabase reads it, and DM is assigned before any form is
    // shown, so code reaching the data module through the global finds this test's one.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(templateDb->copyTo(dir.filePath("data.db")));
        dm = std::make_unique<TDM>();
        DM = dm.get();
        dm->OpenDatabase(dir.filePath("data.db"));
        host.resize(600, 400);
        host.show();
    }
    // DM is nulled because dm, which it points into, is destroyed with the fixture right after
    // this.
    void TearDown() override {
        if (DM) DM->CloseDatabase();
        DM = nullptr;
    }

    // Shows a login form in the host that records every welcome text it reports.
    TLoginForm* showLogin() {
        // The lambda captures this, so welcomes is this fixture's list; the form is a child of
        // host and is deleted with it unless a test deletes it first.
        return TLoginForm::ShowLogin(&host, [this](const QString& text) { welcomes.append(text); });
    }

    // A further local user, listed after the users made so far.
    void addUser(const QString& name, const QString& pwd, int remember) {
        // Setting recno to id on every row makes recno follow creation order; the tests' list
        // indices assume the users appear as they were added, with the default user at 0.
        dm->AddUser(name, pwd, remember);
        dm->conn->execute("update userinfo set recno=id");
    }

    // The stored remember flag of every user of that name, in id order.
    QVariantList storedRemember(const QString& name) {
        // Reads the flags through a bound parameter, one value per matching row; with no user of
        // that name the list is empty. The values are compared to QVariantList{1} or {0}, so the
        // stored column must compare equal to those ints.
        auto query = dm->NewQuery();
        query->setSql("select isremuser from userinfo where username=? order by id", {name});
        query->open();
        QVariantList flags;
        for (int row = 0; row < query->recordCount(); ++row) flags.append(query->value(row, 0));
        return flags;
    }

    // The controls are found by object name; findChild returns nullptr if the name is absent.
    static QComboBox* users(TLoginForm* form) { return form->findChild<QComboBox*>("username"); }
    static QLineEdit* password(TLoginForm* form) { return form->findChild<QLineEdit*>("userpwd"); }
    static QCheckBox* remember(TLoginForm* form) {
        return form->findChild<QCheckBox*>("isremuser");
    }
    // The control that Tab moves to from widget.
    static QWidget* nextTabStop(QWidget* widget) {
        // Follows the focus chain, skipping widgets whose policy lacks the Tab bit (TabFocus,
        // StrongFocus and WheelFocus all have it); if no other widget takes Tab, the walk comes
        // back round and returns widget itself.
        QWidget* next = widget->nextInFocusChain();
        while (next != widget && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        return next;
    }
    static void clickLogin(TLoginForm* form) {
        // buttons::kLogIn is the button's object name, shared with the form.
        QTest::mouseClick(form->findChild<QPushButton*>(buttons::kLogIn), Qt::LeftButton);
    }
    static void typePassword(TLoginForm* form, const QString& text) {
        // Cleared first because keyClicks appends to what is there, such as the default user's
        // password filled in from the database.
        password(form)->clear();
        QTest::keyClicks(password(form), text);
    }

    // Shared by every test in the suite; created in SetUpTestSuite and released in
    // TearDownTestSuite.
    static inline std::unique_ptr<testing_support::TemplateDatabase> templateDb;
    // Members are destroyed in reverse order, so the prompt recorder, the host with its forms and
    // then dm go before the temporary folder and its database file are removed.
    QTemporaryDir dir;
    std::unique_ptr<TDM> dm;
    QWidget host;
    QStringList welcomes;
    // Collects the prompts raised during the test; the tests read count() and each shown caption
    // and text.
    testing_support::PromptRecorder prompts;
};

TEST_F(LoginFormTest, OnANewDatabaseTheDefaultUserIsReadyAndLogsInAtOnce) {
    TLoginForm* form = showLogin();
    EXPECT_EQ(form->parentWidget(), &host);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->size(), QSize(288, 178));

    EXPECT_EQ(users(form)->count(), 1);
    EXPECT_EQ(users(form)->currentText(), kAdmin);
    EXPECT_TRUE(remember(form)->isChecked());
    EXPECT_EQ(password(form)->text(), kAdminPwd);
    // Masked with "*", also when filled in from the database.
    EXPECT_EQ(password(form)->echoMode(), QLineEdit::Password);
    // The displayed text is one '*' per character of the real password.
    EXPECT_EQ(password(form)->displayText(), QString(kAdminPwd.size(), QLatin1Char('*')));

    clickLogin(form);
    EXPECT_EQ(welcomes, QStringList{QStringLiteral("欢迎管理员成功登录！")});
    EXPECT_EQ(dm->UserName, kAdmin);
    // After a login the data module holds the user's name and a 32-character UserID.
    EXPECT_EQ(dm->UserID.size(), 32);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(LoginFormTest, FieldsCaptionsPlacesAndTabOrder) {
    TLoginForm* form = showLogin();
    struct Expected {
        const char* name;
        QString caption;
    };
    const Expected fields[] = {
        {"RzLabel1", QStringLiteral("用户名：")},
        {"RzLabel2", QStringLiteral("密  码：")},
        {"Label1", QStringLiteral("默认密码357159")},
        {"isremuser", QStringLiteral("记住密码")},
        {buttons::kLogIn, QStringLiteral("登录")},
        {buttons::kCancelLogIn, QStringLiteral("取消")},
        {"userpwd", QString()},
        {"username", QString()},
    };
    // Geometries of the fields checked so far, so each field is tested for overlap against every
    // earlier one.
    QVector<QRect> placed;
    for (const Expected& field : fields) {
        SCOPED_TRACE(field.name);
        auto* widget = form->findChild<QWidget*>(field.name);
        ASSERT_NE(widget, nullptr);
        // Whole inside the form and clear of every other field.
        EXPECT_TRUE(form->rect().contains(widget->geometry()));
        for (const QRect& other : placed) EXPECT_FALSE(widget->geometry().intersects(other));
        placed << widget->geometry();
        // Only the cast that matches applies; the combo box and the line edit have no caption, so
        // their empty entries are never compared.
        if (auto* label = qobject_cast<QLabel*>(widget)) EXPECT_EQ(label->text(), field.caption);
        if (auto* box = qobject_cast<QCheckBox*>(widget)) EXPECT_EQ(box->text(), field.caption);
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), field.caption);
            EXPECT_FALSE(button->icon().isNull());
        }
    }
    // Each caption sits left of its field on the same line; the buttons come last, below.
    const auto widget = [form](const char* name) { return form->findChild<QWidget*>(name); };
    // Pairs each caption label with the control it names.
    for (const auto& [caption, field] :
         {std::pair{"RzLabel1", "username"}, std::pair{"RzLabel2", "userpwd"}}) {
        SCOPED_TRACE(caption);
        const QRect c = widget(caption)->geometry();
        const QRect f = widget(field)->geometry();
        EXPECT_LE(c.right(), f.left());
        // The caption's vertical centre must fall between the field's top and bottom rows.
        EXPECT_TRUE(c.center().y() >= f.top() && c.center().y() <= f.bottom());
    }
    EXPECT_LT(widget("username")->geometry().bottom(), widget("userpwd")->geometry().top());
    for (const char* button : {buttons::kLogIn, buttons::kCancelLogIn})
        EXPECT_GT(widget(button)->geometry().top(), widget("isremuser")->geometry().bottom());
    EXPECT_FALSE(users(form)->isEditable());
    // The hint is small and green.
    auto* hint = form->findChild<QLabel*>("Label1");
    // QFontInfo gives the pixel size the font actually resolves to, so point-sized and pixel-sized
    // fonts compare alike.
    EXPECT_LT(QFontInfo(hint->font()).pixelSize(),
              QFontInfo(widget("RzLabel1")->font()).pixelSize());
    const QColor green = hint->palette().color(hint->foregroundRole());
    // Green must exceed twice the larger of red and blue: (0,128,0) passes, while (100,150,60)
    // fails because 150 is not above 200.
    EXPECT_GT(green.green(), 2 * std::max(green.red(), green.blue())) << green.name().toStdString();

    // Tab order: log in, cancel, password, remember, user list.
    const QStringList order{buttons::kLogIn, buttons::kCancelLogIn, "userpwd", "isremuser",
                            "username"};
    // Checks each consecutive pair of the order; whether Tab wraps from the user list back to log
    // in is not checked.
    for (int i = 0; i + 1 < order.size(); ++i) {
        SCOPED_TRACE(order[i].toStdString());
        EXPECT_EQ(nextTabStop(form->findChild<QWidget*>(order[i])),
                  form->findChild<QWidget*>(order[i + 1]));
    }
}

// The form is centred with integer halves: in 600x400, (600-288)/2=156 and (400-178)/2=111; in
// 283x175, -5/2 gives -2 and -3/2 gives -1; in 289x179, 1/2 and 1/2 both give 0.
TEST_F(LoginFormTest, IsCentredOnceInItsContainerTruncatingTowardZero) {
    struct Case {
        QSize container;
        QPoint topLeft;
    };
    const Case cases[] = {
        {{600, 400}, {156, 111}},
        {{288, 178}, {0, 0}},
        {{283, 175}, {-2, -1}},  // narrower than the form: a negative half, cut toward zero
        {{289, 179}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.container.width() << "x" << c.container.height());
        host.resize(c.container);
        TLoginForm* form = showLogin();
        EXPECT_EQ(form->pos(), c.topLeft);
        host.resize(c.container + QSize(100, 100));
        EXPECT_EQ(form->pos(), c.topLeft) << "placed once, not again when the container grows";
        // Deleted so the next case shows a new form, placed afresh in the resized host.
        delete form;
    }
}

// Index 0 is the default user and index 1 is 张三; prompts are cleared each round so every case must
// raise exactly one warning of its own.
TEST_F(LoginFormTest, AFailedLoginWarnsAndChangesNothing) {
    addUser(QStringLiteral("张三"), QStringLiteral("abc"), 0);
    struct Case {
        int userIndex;
        QString typed;
        bool tick;
    };
    const Case cases[] = {
        {0, QStringLiteral("357158"), true},  // wrong password
        {0, QString(), false},                // empty password
        {1, QStringLiteral("ABC"), true},     // the case of the letters counts
        {1, kAdminPwd, true},                 // another user's password
    };
    TLoginForm* form = showLogin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        prompts.clear();
        users(form)->setCurrentIndex(c.userIndex);
        typePassword(form, c.typed);
        remember(form)->setChecked(c.tick);
        clickLogin(form);

        ASSERT_EQ(prompts.count(), 1);
        EXPECT_EQ(prompts.shown()[0].caption, QStringLiteral("警告"));
        EXPECT_EQ(prompts.shown()[0].text, kBadLogin);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(password(form)->text(), c.typed);
        EXPECT_EQ(remember(form)->isChecked(), c.tick);
        EXPECT_TRUE(welcomes.isEmpty());
        EXPECT_TRUE(dm->UserName.isEmpty());
    }
    // The remember flags are stored only by a successful login.
    EXPECT_EQ(storedRemember(kAdmin), QVariantList{1});
    EXPECT_EQ(storedRemember(QStringLiteral("张三")), QVariantList{0});
}

// Three users are added, remembered only for the last, so the list holds four entries with 李四 at
// index 3.
TEST_F(LoginFormTest, SwitchingUsersFillsOnlyARememberedPassword) {
    addUser(QStringLiteral("张三"), QStringLiteral("abc"), 0);
    addUser(QStringLiteral("王五"), QStringLiteral("def"), 0);
    addUser(QStringLiteral("李四"), QStringLiteral("xyz"), 1);
    TLoginForm* form = showLogin();
    ASSERT_EQ(users(form)->count(), 4);
    EXPECT_EQ(users(form)->itemText(1), QStringLiteral("张三"));

    // From a remembered password to a user without one: the box is cleared, the password stays.
    users(form)->setCurrentIndex(1);
    EXPECT_FALSE(remember(form)->isChecked());
    EXPECT_EQ(password(form)->text(), kAdminPwd);

    // A typed password also stays.
    typePassword(form, QStringLiteral("typed"));
    users(form)->setCurrentIndex(2);
    EXPECT_FALSE(remember(form)->isChecked());
    EXPECT_EQ(password(form)->text(), QStringLiteral("typed"));

    // A remembered one replaces it: the stored password, not the masked text of the list.
    users(form)->setCurrentIndex(3);
    EXPECT_TRUE(remember(form)->isChecked());
    EXPECT_EQ(password(form)->text(), QStringLiteral("xyz"));

    // Picking with the keyboard runs the same handler.
    users(form)->setFocus();
    // Key_Up moves from 李四 at index 3 to 王五 at index 2, whose password is not remembered.
    QTest::keyClick(users(form), Qt::Key_Up);
    EXPECT_EQ(users(form)->currentIndex(), 2);
    EXPECT_FALSE(remember(form)->isChecked());
}

// The first round stores 张三's flag as 1; the second logs the default user in unticked, so on the
// third showing the default user is selected with an empty box.
TEST_F(LoginFormTest, TheRememberFlagOfASuccessfulLoginDecidesTheNextStart) {
    addUser(QStringLiteral("张三"), QStringLiteral("abc"), 0);
    {
        TLoginForm* form = showLogin();
        users(form)->setCurrentIndex(1);
        typePassword(form, QStringLiteral("abc"));
        remember(form)->setChecked(true);
        clickLogin(form);
        ASSERT_EQ(welcomes, QStringList{QStringLiteral("欢迎张三成功登录！")});
        delete form;
    }
    EXPECT_EQ(storedRemember(QStringLiteral("张三")), QVariantList{1});
    {
        TLoginForm* form = showLogin();
        users(form)->setCurrentIndex(1);
        EXPECT_TRUE(remember(form)->isChecked());
        EXPECT_EQ(password(form)->text(), QStringLiteral("abc"));

        users(form)->setCurrentIndex(0);
        remember(form)->setChecked(false);
        clickLogin(form);  // the admin's password is still in the box
        ASSERT_EQ(welcomes.size(), 2);
        delete form;
    }
    EXPECT_EQ(storedRemember(kAdmin), QVariantList{0});
    TLoginForm* form = showLogin();
    EXPECT_EQ(users(form)->currentText(), kAdmin);
    EXPECT_FALSE(remember(form)->isChecked());
    EXPECT_TRUE(password(form)->text().isEmpty());
    EXPECT_EQ(prompts.count(), 0);
}

// The second user with the default name is stored with flag 0 and another password, yet selecting
// it shows the first one's tick and password; the box is emptied first, so the filled text can
// only come from the switch.
TEST_F(LoginFormTest, UsersOfTheSameNameShowTheFirstOnesFlagAndPassword) {
    addUser(kAdmin, QStringLiteral("other"), 0);
    TLoginForm* form = showLogin();
    ASSERT_EQ(users(form)->count(), 2);
    typePassword(form, QString());
    users(form)->setCurrentIndex(1);
    EXPECT_TRUE(remember(form)->isChecked());
    EXPECT_EQ(password(form)->text(), kAdminPwd);
}

// An empty combo box reports -1 as its current index.
TEST_F(LoginFormTest, WithoutUsersTheListIsEmptyAndLoginIsRefused) {
    dm->conn->execute("delete from userinfo");
    TLoginForm* form = showLogin();
    EXPECT_EQ(users(form)->count(), 0);
    EXPECT_EQ(users(form)->currentIndex(), -1);
    EXPECT_TRUE(password(form)->text().isEmpty());
    EXPECT_FALSE(remember(form)->isChecked());
    clickLogin(form);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown()[0].text, kBadLogin);
    EXPECT_TRUE(welcomes.isEmpty());
}

// Neither button is default or auto-default, so Return and Enter in the line edit trigger no
// button; both keys are tried.
TEST_F(LoginFormTest, EnterInThePasswordBoxDoesNotLogIn) {
    TLoginForm* form = showLogin();
    for (const char* name : {buttons::kLogIn, buttons::kCancelLogIn}) {
        auto* button = form->findChild<QPushButton*>(name);
        EXPECT_FALSE(button->isDefault());
        EXPECT_FALSE(button->autoDefault());
    }
    password(form)->setFocus();
    QTest::keyClick(password(form), Qt::Key_Return);
    QTest::keyClick(password(form), Qt::Key_Enter);
    QCoreApplication::processEvents();
    EXPECT_TRUE(welcomes.isEmpty());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(host.isVisible());
}

TEST_F(LoginFormTest, CancelClosesTheWindowItSitsIn) {
    TLoginForm* form = showLogin();
    QTest::mouseClick(form->findChild<QPushButton*>(buttons::kCancelLogIn), Qt::LeftButton);
    // Posted: the click returns first, the window closes from the event loop.
    EXPECT_TRUE(host.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.isVisible(); }, 2000));
    EXPECT_TRUE(welcomes.isEmpty());
}

// The second drag asks for a move of 5000 pixels each way; the pointer stops at the container's
// last pixel, so form position plus grab equals (599,399) in the 600x400 host.
TEST_F(LoginFormTest, DraggingTheSurfaceMovesTheFormInsideItsContainer) {
    TLoginForm* form = showLogin();
    const QPoint start = form->pos();
    const QPoint grab(270, 10);  // bare surface at the top right
    ASSERT_EQ(form->childAt(grab), nullptr);

    QTest::mousePress(form, Qt::LeftButton, {}, grab);
    QTest::mouseMove(form, grab + QPoint(30, 20));
    QTest::mouseRelease(form, Qt::LeftButton, {}, grab + QPoint(30, 20));
    EXPECT_EQ(form->pos(), start + QPoint(30, 20));

    // The pointer is held inside the container, so the form stays within reach.
    const QPoint moved = form->pos();
    QTest::mousePress(form, Qt::LeftButton, {}, grab);
    QTest::mouseMove(form, grab + QPoint(5000, 5000));
    QTest::mouseRelease(form, Qt::LeftButton, {}, grab + QPoint(5000, 5000));
    EXPECT_EQ(form->pos(), QPoint(host.width() - 1, host.height() - 1) - grab);
    EXPECT_NE(form->pos(), moved);

    // A press on one of its controls does not drag.
    const QPoint before = form->pos();
    auto* label = form->findChild<QLabel*>("RzLabel1");
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(label, QPoint(40, 40));
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(form->pos(), before);
}

// With the database closed, the check itself fails, and an error prompt captioned 错误 is raised
// rather than the 警告 of a refused login.
TEST_F(LoginFormTest, ADatabaseErrorWhileCheckingIsReportedAndTheFormStays) {
    TLoginForm* form = showLogin();
    dm->CloseDatabase();
    clickLogin(form);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown()[0].caption, QStringLiteral("错误"));
    EXPECT_FALSE(prompts.shown()[0].text.isEmpty());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(welcomes.isEmpty());
}

}  // namespace
