// The main window as the program runs it, over a real database and settings file in a temporary
// folder: start, the login gate, page navigation, dragging, closing, and the failures of start
// and close.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "app/delayproc.h"
#include "app/uMain.h"
#include "controls/dbgrideh.h"
#include "dal/connection.h"
#include "dal/query.h"
#include "data/dbkey.h"
#include "data/uDataModule.h"
#include "forms/pubfunc.h"
#include "forms/uDelayMsg.h"
#include "forms/uLogin.h"
#include "ini/inifile.h"
#include "pages/acctinfopage.h"
#include "pages/setpage.h"
#include "support/buttonnames.h"
#include "support/layoutchecks.h"
#include "support/pagefixture.h"
#include "support/programsuite.h"
#include "support/prompts.h"

namespace {

using testing_support::captionFits;
using testing_support::inOneRowLeftToRight;
using testing_support::rectIn;
using testing_support::textFits;

// Caption colours are compared through QColor::name(): the shown page's button has magenta text,
// the others black.
const QString kMagenta = QStringLiteral("#ff00ff");
const QString kBlack = QStringLiteral("#000000");

// Each test gets a fresh install of the program in a temporary folder, built from the suite's
// template database, plus its own data module, which is made the global DM that the window and its
// pages use.
class MainWindowTest : public testing_support::ProgramSuite {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(testing_support::installProgram(dir.path(), *templateDb, &files));
        dm = std::make_unique<TDM>();
        // The global is set before any window is made, since the window's pages work through it.
        DM = dm.get();
    }
    void TearDown() override {
        form.reset();  // its pages are bound to the data module's queries
        // The global is cleared before the module is destroyed, so it never points at a freed
        // module.
        DM = nullptr;
        dm.reset();
    }

    // Creates the window and lets its deferred start sequence place and show it.
    void start() {
        // The window is built with this test's paths; the wait returns once the deferred start has
        // shown it and fails after five seconds.
        form = std::make_unique<TMainForm>(files);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->isVisible(); }, 5000));
    }
    void startAndLogIn() {
        start();
        ASSERT_NE(login(), nullptr);
        // Logs in with what the login form was prefilled with; the login must succeed, or the
        // helper stops the test.
        QTest::mouseClick(login()->findChild<QPushButton*>(buttons::kLogIn), Qt::LeftButton);
        ASSERT_TRUE(form->IsLogin());
    }

    template <typename T = QWidget>
    T* child(const char* name) const {
        return form->findChild<T*>(name);
    }
    QToolButton* button(const char* name) const { return child<QToolButton>(name); }
    // Logs in, saves mail/bob, then types carol over bob while another running copy (kept open
    // in `other`) changes the same account: the next save conflicts.
    void typeOverAnAccountAnotherCopyChanges(dal::Connection& other) {
        startAndLogIn();
        // The user clicks into the window (the welcome notice may have taken the activation).
        form->activateWindow();
        // Typed keys reach only an active window, so this waits for activation before any key is
        // sent.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        pagetest::GridDriver grid(form->acctPage()->grid());
        grid.type(0, "acctname", "mail");
        grid.type(0, "acctuser", "bob");
        QCoreApplication::processEvents();  // the editor commits from the event loop
        // The accounts button saves the shown list, so bob is stored before carol is typed over
        // it.
        button("btnAcctInfo")->click();
        ASSERT_EQ(grid.shown(0, "acctuser"), "bob");

        grid.type(0, "acctuser", "carol");
        QCoreApplication::processEvents();
        // The second connection opens the same file with the program's key and changes the very
        // row the window is editing; a result of 1 means exactly one row changed.
        other.open(files.DataFile, DatabaseKey());
        ASSERT_EQ(
            other.execute("update acctinfo set acctuser=? where acctname=?", {"dave", "mail"}), 1);
    }
    // Null when no login form exists, as after a start that failed.
    TLoginForm* login() const { return form->findChild<TLoginForm*>(); }
    // 0 is the welcome page, 1 the accounts page and 2 the settings page, matching the Tag of the
    // strip's buttons.
    int page() const { return child<QTabWidget>("pgMain")->currentIndex(); }
    // Hex name of a button's caption colour, in the same form as kMagenta and kBlack.
    QString captionColour(const char* name) const {
        return button(name)->palette().color(QPalette::ButtonText).name();
    }
    // In the strip's left-to-right order: welcome, accounts, settings.
    QStringList captionColours() const {
        return {captionColour("btnWelcome"), captionColour("btnAcctInfo"), captionColour("btnSet")};
    }

    QTemporaryDir dir;
    AppPaths files;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TMainForm> form;
    // Records the prompts the window shows and hands them the queued answers; tests check its
    // count to catch any prompt nobody expected.
    testing_support::PromptRecorder prompts;
};

TEST_F(MainWindowTest, StartsOnANewDatabaseWithTheLoginFormCentredOnThePicturePage) {
    // Without a data file the start creates a new database, which then holds five categories.
    ASSERT_TRUE(QFile::remove(files.DataFile));
    start();
    EXPECT_TRUE(QFile::exists(files.DataFile));
    EXPECT_EQ(dm->GetCategoryList().size(), 5);

    EXPECT_EQ(form->windowTitle(), "Quillbox V1.0");
    // The caption is the program's title on the desktop; it is not made the display name, which
    // Qt would append to every other window's caption.
    EXPECT_NE(QGuiApplication::applicationDisplayName(), "Quillbox V1.0");
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form->geometry(), QRect(192, 132, 870, 500));
    EXPECT_EQ(page(), 0);
    EXPECT_FALSE(child<QTabWidget>("pgMain")->tabBar()->isVisible());
    EXPECT_FALSE(form->IsLogin());
    EXPECT_FALSE(dm->ShowPwd());
    EXPECT_FALSE(child("lbWelcome")->isVisible());
    EXPECT_TRUE(child("Image1")->isVisible());
    // At the designed size the picture covers the whole welcome page.
    EXPECT_EQ(child("Image1")->size(), child("TabSheet1")->size());

    TLoginForm* form1 = login();
    ASSERT_NE(form1, nullptr);
    QWidget* welcomePage = child("TabSheet1");
    EXPECT_EQ(form1->parentWidget(), welcomePage);
    EXPECT_TRUE(form1->isVisible());
    // Centred with integer division, so an odd leftover pixel goes to the right and bottom.
    EXPECT_EQ(form1->pos(), QPoint((welcomePage->width() - form1->width()) / 2,
                                   (welcomePage->height() - form1->height()) / 2));
    // The login form comes prefilled with a remembered user and password, with remembering
    // checked.
    EXPECT_EQ(form1->findChild<QComboBox*>("username")->currentText(), "管理员");
    EXPECT_TRUE(form1->findChild<QCheckBox*>("isremuser")->isChecked());
    EXPECT_EQ(form1->findChild<QLineEdit*>("userpwd")->text(), "357159");
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(MainWindowTest, TheLayoutOfTheStripThePagesAndTheStatusBar) {
    start();
    QWidget* strip = child("RzPanel1");
    EXPECT_EQ(strip->width(), child("pgMain")->width());
    EXPECT_LE(rectIn(strip, form.get()).bottom(), rectIn(child("pgMain"), form.get()).top())
        << "the strip above the pages";
    struct Button {
        const char* name;
        QString caption;
        int tag;
    };
    const Button buttons[] = {
        {"btnWelcome", "欢迎", 0}, {"btnAcctInfo", "帐户", 1}, {"btnSet", "设置", 2}};
    QToolButton* first = button("btnWelcome");
    ASSERT_NE(first, nullptr);
    // The first button's face colour is the one every button must share.
    const QColor face = first->palette().color(QPalette::Button);
    QList<QWidget*> row;
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.name);
        QToolButton* tool = button(b.name);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->parentWidget(), strip);
        EXPECT_TRUE(strip->rect().contains(tool->geometry())) << "wholly on the strip";
        EXPECT_EQ(tool->text(), b.caption);
        // Tag holds the index of the page the button opens.
        EXPECT_EQ(tool->property("Tag").toInt(), b.tag);
        EXPECT_EQ(tool->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_FALSE(tool->icon().isNull());
        EXPECT_TRUE(captionFits(tool));
        EXPECT_EQ(tool->font(), first->font());
        EXPECT_GT(QFontInfo(tool->font()).pixelSize(), QFontInfo(form->font()).pixelSize())
            << "larger than the window's ordinary text";
        EXPECT_EQ(tool->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(tool->palette().color(QPalette::Button), face);
        row.append(tool);
    }
    EXPECT_TRUE(inOneRowLeftToRight(row));
    EXPECT_GT(face.lightness(), 200) << "a light face";
    // The shown page's button (the welcome page's) stands out by its caption's colour.
    EXPECT_NE(captionColour("btnWelcome"), captionColour("btnAcctInfo"));
    EXPECT_EQ(captionColour("btnAcctInfo"), captionColour("btnSet"));
    auto* pages = child<QTabWidget>("pgMain");
    ASSERT_EQ(pages->count(), 3);
    EXPECT_EQ(pages->widget(0)->objectName(), "TabSheet1");
    EXPECT_EQ(pages->widget(1)->objectName(), "TabSheet2");
    EXPECT_EQ(pages->widget(2)->objectName(), "TabSheet3");
    EXPECT_EQ(form->acctPage()->parentWidget(), pages->widget(1));

    // The welcome text (empty until a login): on its page, larger than the buttons, dark on the
    // picture.
    auto* welcome = child<QLabel>("lbWelcome");
    EXPECT_TRUE(child("TabSheet1")->rect().contains(welcome->geometry()));
    EXPECT_GT(QFontInfo(welcome->font()).pixelSize(), QFontInfo(first->font()).pixelSize());
    EXPECT_LT(welcome->palette().color(welcome->foregroundRole()).lightness(), 100);
    EXPECT_FALSE(welcome->autoFillBackground());

    // The status bar: along the bottom below the pages, with its grip.
    auto* statusBar = child<QStatusBar>("RzStatusBar1");
    const QRect bar = rectIn(statusBar, form.get());
    EXPECT_GE(bar.top(), rectIn(child("pgMain"), form.get()).bottom());
    // A rect's bottom() is its height minus one, so this proves the bar reaches at least the inner
    // edge of the frame, FrameWidth pixels from the window's edge.
    EXPECT_GE(bar.bottom(), form->height() - 1 - TMainForm::FrameWidth);
    EXPECT_EQ(bar.width(), child("pgMain")->width());
    EXPECT_TRUE(statusBar->isSizeGripEnabled());
    auto* clock = child<QLabel>("RzClockStatus1");
    // The clock is kept current, and its whole time shows.
    const QString shown = clock->text();
    // The clock must read in this format; on failure the message shows only the text's length.
    EXPECT_TRUE(QDateTime::fromString(shown, "yyyy-MM-dd HH:mm:ss").isValid()) << shown.size();
    EXPECT_TRUE(textFits(clock));
    // The text changes within three seconds, so the clock is updated while the window runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clock->text() != shown; }, 3000));
    EXPECT_FALSE(child<QLabel>("RzStatusPane1")->text().isEmpty());
}

TEST_F(MainWindowTest, BeforeLoginEveryPageButtonOnlyAsksToLogIn) {
    start();
    const QStringList coloursBefore = captionColours();
    // Every button, even the welcome page's own, shows the same single warning and changes
    // nothing: not the page, the colours, the accounts query or the login form.
    for (const char* name : {"btnAcctInfo", "btnSet", "btnWelcome"}) {
        SCOPED_TRACE(name);
        // Cleared for each button, so the count covers one click only.
        prompts.clear();
        QTest::mouseClick(button(name), Qt::LeftButton);
        ASSERT_EQ(prompts.count(), 1);
        EXPECT_EQ(prompts.shown()[0].caption, "警告");
        EXPECT_EQ(prompts.shown()[0].text, "请先登录！");
        EXPECT_EQ(page(), 0);
        EXPECT_EQ(captionColours(), coloursBefore);
        EXPECT_FALSE(dm->qracctinfo->isOpen());
        EXPECT_TRUE(login()->isVisible());
    }
}

TEST_F(MainWindowTest, LoggingInOpensTheAccountsPageAndUnlocksTheOthers) {
    startAndLogIn();
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_EQ(page(), 1);
    // After the login page 1 shows, so only the accounts button is magenta.
    EXPECT_EQ(captionColours(), QStringList({kBlack, kMagenta, kBlack}));
    EXPECT_FALSE(login()->isVisible());

    // The welcome notice fades in over the window.
    TDelayMsgForm* notice = PubFunc->MsgForm();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->label()->text(), "欢迎管理员成功登录！");

    // The accounts page is filled: the categories and the blank rows of the first one.
    auto* categories = form->acctPage()->findChild<QListWidget*>("listaccttype");
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(categories->count(), 6);
    EXPECT_EQ(categories->currentRow(), 0);
    EXPECT_TRUE(dm->qracctinfo->isOpen());
    EXPECT_EQ(dm->qracctinfo->recordCount(), 10);

    struct Step {
        const char* button;
        int page;
        QStringList colours;
    };
    const Step steps[] = {
        {"btnSet", 2, {kBlack, kBlack, kMagenta}},
        {"btnWelcome", 0, {kMagenta, kBlack, kBlack}},
        {"btnAcctInfo", 1, {kBlack, kMagenta, kBlack}},
        {"btnAcctInfo", 1, {kBlack, kMagenta, kBlack}},  // again: refreshes the page
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.button);
        // Before each click the categories query is closed and row 2 is selected, so the checks
        // below tell which page re-opened the query and which reset the selection.
        dm->qraccttype->close();
        categories->setCurrentRow(2);
        QTest::mouseClick(button(step.button), Qt::LeftButton);
        EXPECT_EQ(page(), step.page);
        EXPECT_EQ(captionColours(), step.colours);
        // The settings page re-reads the categories; the accounts page selects its first one.
        EXPECT_EQ(dm->qraccttype->isOpen(), step.page == 2);
        EXPECT_EQ(categories->currentRow(), step.page == 1 ? 0 : 2);
    }

    button("btnWelcome")->click();
    auto* welcome = child<QLabel>("lbWelcome");
    EXPECT_TRUE(welcome->isVisible());
    EXPECT_EQ(welcome->text(), "管理员的专用Quillbox");
    EXPECT_TRUE(textFits(welcome));
    EXPECT_TRUE(child("TabSheet1")->rect().contains(welcome->geometry()));
    EXPECT_FALSE(login()->isVisible());
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(MainWindowTest, EveryButtonSaysWhatItDoesAndItsShortcut) {
    // The buttons of the window's own forms (not the toolkit's inner ones), on every page.
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        int checked = 0;
        for (QAbstractButton* b : form->findChildren<QAbstractButton*>()) {
            // Only push and tool buttons count, and of those not the unnamed ones, Qt's own qt_
            // ones, or those whose parent is a tab bar.
            if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b)) continue;
            if (b->objectName().isEmpty() || b->objectName().startsWith("qt_") ||
                qobject_cast<QTabBar*>(b->parentWidget()))
                continue;
            SCOPED_TRACE(b->objectName().toStdString());
            ++checked;
            EXPECT_FALSE(b->toolTip().isEmpty());
            EXPECT_FALSE(Qt::mightBeRichText(b->toolTip()));
            // A button reached with Alt and a letter says so.
            const QKeySequence mnemonic = QKeySequence::mnemonic(b->text());
            if (!mnemonic.isEmpty())
                EXPECT_TRUE(b->toolTip().contains(mnemonic.toString(QKeySequence::NativeText)))
                    << b->toolTip().toStdString();
        }
        return checked;
    };
    start();
    EXPECT_GE(check("before the login"), 6);
    QTest::mouseClick(login()->findChild<QPushButton*>(buttons::kLogIn), Qt::LeftButton);
    ASSERT_TRUE(form->IsLogin());
    // More buttons are checked once the pages shown after a login exist.
    EXPECT_GE(check("logged in"), 6 + 5 + 8);
    EXPECT_EQ(form->acctPage()->findChild<QPushButton*>("btnImport")->toolTip(),
              QStringLiteral("从 CSV 文件导入帐户 (Alt+I)"));
    EXPECT_EQ(login()->findChild<QPushButton*>(buttons::kCancelLogIn)->toolTip(),
              QStringLiteral("不登录，关闭程序 (Ctrl+Q)"));
}

TEST_F(MainWindowTest, TheAccountsButtonSavesTheShownListAndSaysSoWhenItWrote) {
    startAndLogIn();
    pagetest::NoticeWatcher notice;
    // Consumes the welcome notice, so the next said() reflects only the save.
    notice.said();  // the welcome
    pagetest::GridDriver grid(form->acctPage()->grid());
    grid.type(0, "acctname", "bank");
    grid.type(0, "acctuser", "me");
    QTest::mouseClick(button("btnAcctInfo"), Qt::LeftButton);
    EXPECT_EQ(notice.said(), QStringLiteral("已保存"));
    QTest::mouseClick(button("btnAcctInfo"), Qt::LeftButton);
    // A second click with nothing changed writes nothing and shows no notice.
    EXPECT_EQ(notice.said(), QString());
    EXPECT_EQ(dm->qracctinfo->value(0, dm->qracctinfo->fieldIndex("acctname")).toString(), "bank");
}

TEST_F(MainWindowTest, ClosingSavesTheSettingsAndClosesTheDatabaseByEveryRoute) {
    struct Route {
        const char* what;
        bool logIn;
        std::function<void()> close;
    };
    const Route routes[] = {
        {"cancel on the login form", false,
         [this] {
             QTest::mouseClick(login()->findChild<QPushButton*>(buttons::kCancelLogIn),
                               Qt::LeftButton);
         }},
        {"closed before login", false, [this] { form->close(); }},
        {"closed after login", true, [this] { form->close(); }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.what);
        // Each route starts without a settings file, so whatever is read back was written by this
        // route's close.
        QFile::remove(files.CfgFile);
        if (route.logIn)
            startAndLogIn();
        else
            start();
        // A place unlike the designed one, so the written Left and Top can only come from this
        // close.
        form->move(120, 80);
        route.close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 3000));
        EXPECT_EQ(dm->DBFunc(), nullptr) << "the database is closed";
        const ini::IniFile settings = ini::IniFile::load(files.CfgFile);
        EXPECT_EQ(settings.readInteger("Wnd", "Left", 0), 120);
        EXPECT_EQ(settings.readInteger("Wnd", "Top", 0), 80);
        // The grid's layout is written once the grid has shown its fields; before that its
        // widths are placeholders, and what the file holds stays.
        EXPECT_EQ(settings.hasKey("grid", "grid.acctname"), route.logIn);
        // This route's window is destroyed before the next one creates its own.
        form.reset();
    }
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(MainWindowTest, AStartClosedBeforeLoginKeepsTheStoredAndTheDesignedColumnWidths) {
    const auto closeForm = [this] {
        form->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 3000));
        form.reset();
    };
    // A first run that ends before anyone logs in leaves the designed widths to the next one.
    QFile::remove(files.CfgFile);
    start();
    // A first run ends before anyone logs in; the next start must still show the designed widths.
    closeForm();
    startAndLogIn();
    auto* grid = form->acctPage()->grid();
    EXPECT_GT(grid->widthOfField("note"), grid->widthOfField("acctname"))
        << "the notes column keeps its designed, wider width";
    closeForm();

    // A width the user chose survives a later start that ends before login.
    ini::IniFile settings = ini::IniFile::load(files.CfgFile);
    // The layout holds nine comma-separated values; the second is the column's width, set here to
    // 211.
    QStringList values = settings.readString("grid", "grid.acctname").split(',');
    ASSERT_EQ(values.size(), 9);
    values[1] = QStringLiteral("211");
    settings.writeString("grid", "grid.acctname", values.join(','));
    ASSERT_TRUE(settings.save(files.CfgFile));
    start();
    closeForm();
    // A start closed before login leaves the chosen width in the file, and the next logged-in
    // start shows it.
    EXPECT_EQ(
        ini::IniFile::load(files.CfgFile).readString("grid", "grid.acctname").split(',').value(1),
        QStringLiteral("211"));
    startAndLogIn();
    EXPECT_EQ(form->acctPage()->grid()->widthOfField("acctname"), 211);
    closeForm();
}

TEST_F(MainWindowTest, AnUnusableDatabaseIsReportedTheProgramEndsAndTheFileIsLeftAlone) {
    struct Case {
        const char* what;
        std::function<void(const QString& path)> make;
    };
    const Case cases[] = {
        {"random bytes",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             QByteArray bytes;
             // 8192 bytes, the same on every run, that form no database.
             for (int i = 0; i < 8192; ++i) bytes.append(char((i * 7919 + 13) % 251));
             file.write(bytes);
         }},
        {"a text file",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("not a database\n");
         }},
        {"an empty file",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
        {"a database with another key",
         [](const QString& path) {
             // A real database under a different key, with a table in it, so the file is well
             // formed but cannot be opened with the program's key.
             dal::Connection::createDatabase(path, QByteArrayLiteral("some other key"));
             dal::Connection other;
             other.open(path, QByteArrayLiteral("some other key"));
             other.execute("create table t (x int)");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(files.DataFile);
        c.make(files.DataFile);
        QFile file(files.DataFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file's bytes before the start, to prove afterwards that the failed start did not
        // touch it.
        const QByteArray before = file.readAll();
        file.close();
        prompts.clear();

        // Run the application's own event loop, as the program does: the start sequence ends it.
        QTimer::singleShot(0, [&] { form = std::make_unique<TMainForm>(files); });
        QTimer safety;
        safety.setSingleShot(true);
        // If the start never ends the loop, this timer ends it after fifteen seconds with 99, so
        // the test fails on the status instead of hanging.
        QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        safety.start(15000);
        const int status = QCoreApplication::exec();
        safety.stop();

        EXPECT_EQ(status, 1);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->startFailed());
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(login(), nullptr);
        ASSERT_EQ(prompts.count(), 1);
        EXPECT_EQ(prompts.shown()[0].caption, "错误");
        EXPECT_TRUE(prompts.shown()[0].text.contains(files.DataFile));

        // The window that failed to start is closed and destroyed before the file is compared.
        form->close();
        form.reset();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before) << "the file is unchanged";
        file.close();
        // Only data.db in the data folder, hidden files included: the failed open left no other
        // file behind.
        EXPECT_EQ(QDir(files.AppDir + "data").entryList(QDir::Files | QDir::Hidden),
                  QStringList{"data.db"});
        EXPECT_FALSE(QFile::exists(files.CfgFile)) << "the unshown window writes no settings";
    }
}

TEST_F(MainWindowTest, AFailedSaveOnCloseKeepsTheWindowOpenAndTheTypedChanges) {
    dal::Connection other;
    ASSERT_NO_FATAL_FAILURE(typeOverAnAccountAnotherCopyChanges(other));
    pagetest::GridDriver grid(form->acctPage()->grid());

    // The reason, and whether to close anyway: No, the default, keeps the window open.
    prompts.queueAnswer(QMessageBox::No);
    // close() returns false because the close was refused.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown()[0].caption, "警告");
    // The warning names the value that could not be saved.
    EXPECT_TRUE(prompts.shown()[0].text.contains("carol")) << prompts.shown()[0].text.toStdString();
    EXPECT_EQ(prompts.shown()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(prompts.shown()[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(grid.shown(0, "acctuser"), "carol");
    EXPECT_NE(dm->DBFunc(), nullptr) << "the database stays open";
    EXPECT_TRUE(QFile::exists(files.CfgFile)) << "the settings were still written";

    // Once the other copy has put the account back, closing again saves what was typed.
    other.execute("update acctinfo set acctuser=? where acctname=?", {"bob", "mail"});
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    // Read through the other connection, which sees only what the window actually wrote.
    dal::Query stored(&other);
    stored.setSql("select acctuser from acctinfo where acctname=?", {"mail"});
    stored.open();
    ASSERT_EQ(stored.recordCount(), 1);
    EXPECT_EQ(stored.value(0, 0).toString(), "carol");
    EXPECT_EQ(prompts.count(), 1);
}

TEST_F(MainWindowTest, AfterAFailedSaveTheUserMayCloseAnywayWithoutSaving) {
    dal::Connection other;
    ASSERT_NO_FATAL_FAILURE(typeOverAnAccountAnotherCopyChanges(other));
    pagetest::GridDriver grid(form->acctPage()->grid());

    // A signal keeps the rule of a failed save: the window stays, with what was typed.
    EXPECT_FALSE(form->CloseOnSignal());
    // A close on a signal shows an error rather than a question and returns false.
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown()[0].caption, "错误");
    EXPECT_TRUE(form->isVisible());

    // Answering Yes to an ordinary close's question closes without saving, so the other copy's
    // dave stands.
    prompts.queueAnswer(QMessageBox::Yes);
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    // Two prompts in all: the signal's error and this question.
    EXPECT_EQ(prompts.count(), 2);
    EXPECT_EQ(dm->DBFunc(), nullptr) << "the database is closed";
    dal::Query stored(&other);
    stored.setSql("select acctuser from acctinfo where acctname=?", {"mail"});
    stored.open();
    ASSERT_EQ(stored.recordCount(), 1);
    EXPECT_EQ(stored.value(0, 0).toString(), "dave") << "the other copy's change stands";
}

TEST_F(MainWindowTest, ClosingAsksAboutARowTheSaveWouldLeaveOut) {
    startAndLogIn();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    pagetest::GridDriver grid(form->acctPage()->grid());
    // A row with a name typed but nothing else, which the save would leave out.
    grid.type(0, "acctname", "draft");
    QCoreApplication::processEvents();

    // Going back (the default) keeps the window open on the row.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown()[0].caption, "确认");
    EXPECT_EQ(grid.shown(0, "acctname"), "draft");

    // No closes the window and drops the row, so the table stays empty.
    prompts.queueAnswer(QMessageBox::No);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(prompts.count(), 2);
    dal::Connection other;
    other.open(files.DataFile, DatabaseKey());
    dal::Query stored(&other);
    stored.setSql("select acctname from acctinfo");
    stored.open();
    EXPECT_EQ(stored.recordCount(), 0);
}

TEST_F(MainWindowTest, DraggingTheTopStripMovesTheWindowButItsButtonsDoNot) {
    startAndLogIn();
    QWidget* strip = child("RzPanel1");
    const QPoint start = form->pos();
    // A point of the strip with no child under it, so the press lands on the strip itself.
    const QPoint grab(600, 20);
    ASSERT_EQ(strip->childAt(grab), nullptr);
    QTest::mousePress(strip, Qt::LeftButton, {}, grab);
    QTest::mouseMove(strip, grab + QPoint(-50, 30));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, grab + QPoint(-50, 30));
    // The window moves by exactly the drag's offset.
    EXPECT_EQ(form->pos(), start + QPoint(-50, 30));

    const QPoint moved = form->pos();
    QToolButton* set = button("btnSet");
    // Press, move, and release back at the press point on a button: the window stays put and the
    // press counts as a click that opens page 2.
    QTest::mousePress(set, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(set, QPoint(60, 40));
    QTest::mouseRelease(set, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(form->pos(), moved);
    EXPECT_EQ(page(), 2) << "the press was a click";
}

TEST_F(MainWindowTest, TheFrameAroundTheContentResizesTheWindow) {
    const QSize size(870, 500);
    const int f = TMainForm::FrameWidth;
    struct Case {
        QPoint at;
        Qt::Edges edges;
    };
    // ResizeEdgesAt maps a point of an 870x500 window to the edges a drag there resizes. Points on
    // the frame name their side, corner points name two, and (860, 499) on the bottom still counts
    // as the corner. Points just inside the frame name none.
    const Case cases[] = {
        {{400, 250}, {}},
        {{0, 250}, Qt::LeftEdge},
        {{869, 250}, Qt::RightEdge},
        {{400, 0}, Qt::TopEdge},
        {{400, 499}, Qt::BottomEdge},
        {{869, 499}, Qt::RightEdge | Qt::BottomEdge},
        {{0, 0}, Qt::LeftEdge | Qt::TopEdge},
        {{860, 499}, Qt::RightEdge | Qt::BottomEdge},  // near the corner along the bottom
        {{869 - f, 250}, {}},                          // just inside the frame
        {{400, 499 - f}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        EXPECT_EQ(TMainForm::ResizeEdgesAt(size, c.at), c.edges);
    }
    // The frame is the window's own surface: the content leaves it free.
    start();
    // The frame's points have no child widget under them, while the point (f, f) just inside does.
    EXPECT_EQ(form->childAt(QPoint(0, 250)), nullptr);
    EXPECT_EQ(form->childAt(QPoint(form->width() - 1, form->height() - 1)), nullptr);
    EXPECT_NE(form->childAt(QPoint(f, f)), nullptr);
}

TEST_F(MainWindowTest, ALargerWindowGivesItsRoomToTheNotesThePanelsAndThePicture) {
    start();
    QWidget* welcomePage = child("TabSheet1");
    auto* picture = child<QLabel>("Image1");
    auto* welcome = child<QLabel>("lbWelcome");
    const QSize design = TMainForm::WelcomePageDesignSize;
    // At the start size the welcome page has its designed size, and the pixmap matches it exactly.
    EXPECT_EQ(welcomePage->size(), design);
    EXPECT_EQ(picture->pixmap().deviceIndependentSize().toSize(), welcomePage->size());
    const QPoint designedPlace = welcome->pos();  // on the picture shown at the designed size
    const auto centred = [&](QWidget* w) {
        return QPoint((welcomePage->width() - w->width()) / 2,
                      (welcomePage->height() - w->height()) / 2);
    };
    // The login form stays in the middle of the page at every size, the picture keeps the
    // proportions it has at the designed size and the welcome text keeps its place on it.
    for (const QSize size :
         {QSize(1400, 900), QSize(900, 800), QSize(1600, 520), QSize(870, 500)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        form->resize(size);
        EXPECT_EQ(form->size(), size);
        EXPECT_EQ(login()->pos(), centred(login()));
        // Where the scaled picture sits inside the page; the pixmap itself is page-sized, and
        // bands fill the rest of it.
        const QRect shown = TMainForm::WelcomePictureRect(welcomePage->size());
        EXPECT_EQ(picture->pixmap().deviceIndependentSize().toSize(), welcomePage->size());
        EXPECT_TRUE(welcomePage->rect().contains(shown)) << "the whole picture";
        EXPECT_TRUE(shown.width() == welcomePage->width() ||
                    shown.height() == welcomePage->height())
            << "as large as the page allows";
        // The shown picture's aspect ratio stays within 0.01 of the designed one.
        EXPECT_NEAR(double(shown.width()) / shown.height(),
                    double(design.width()) / design.height(), 0.01);
        // The bands beside it carry on its edges' colours, without a visible seam.
        const QImage look = picture->pixmap().toImage();
        // Colours count as near when the sum of their channel differences is under 30.
        const auto near = [](QColor a, QColor b) {
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) +
                       qAbs(a.blue() - b.blue()) <
                   30;
        };
        // Compares the pixel just outside the picture with the one just inside, only on a side
        // where a band exists.
        if (shown.top() > 0)
            EXPECT_TRUE(near(look.pixelColor(shown.center().x(), shown.top() - 1),
                             look.pixelColor(shown.center().x(), shown.top() + 1)));
        if (shown.left() > 0)
            EXPECT_TRUE(near(look.pixelColor(shown.left() - 1, shown.center().y()),
                             look.pixelColor(shown.left() + 1, shown.center().y())));
        // The scale is the shown width over the designed width; the welcome text's designed
        // offset, scaled by it, must match within a pixel.
        const double scale = double(shown.width()) / design.width();
        EXPECT_NEAR(welcome->x(), shown.x() + designedPlace.x() * scale, 1);
        EXPECT_NEAR(welcome->y(), shown.y() + designedPlace.y() * scale, 1);
    }
    EXPECT_EQ(welcome->pos(), designedPlace) << "back at the designed size";
    // A screen that scales by two is drawn from the double-size file.
    EXPECT_EQ(TMainForm::WelcomePicture(1).size(), QSize(860, 420));
    EXPECT_EQ(TMainForm::WelcomePicture(2).size(), QSize(1720, 840));

    QTest::mouseClick(login()->findChild<QPushButton*>(buttons::kLogIn), Qt::LeftButton);
    ASSERT_TRUE(form->IsLogin());
    controls::DBGridEh* grid = form->acctPage()->grid();
    // Shown width of each visible column, keyed by field.
    const auto widths = [&] {
        QMap<QString, int> w;
        for (const QString& field : grid->visibleFields())
            w[field] = grid->shownWidthOfField(field);
        return w;
    };
    const QMap<QString, int> designed = widths();
    EXPECT_EQ(designed["note"], grid->widthOfField("note")) << "nothing changes at this size";
    form->resize(1400, 900);  // 400 pixels higher than designed
    const QMap<QString, int> wide = widths();
    for (const QString& field : grid->visibleFields())
        if (field != "note") EXPECT_EQ(wide[field], designed[field]) << field.toStdString();
    EXPECT_GT(wide["note"], designed["note"] + 400);
    int total = 0;
    for (int w : wide) total += w;
    // The shown widths add up to the viewport's width.
    EXPECT_EQ(total, grid->viewport()->width()) << "the columns fill the grid";
    // Only the shown width grows; widthOfField, the width kept for the settings, stays as it was.
    EXPECT_EQ(grid->widthOfField("note"), designed["note"]) << "the kept width stays";
    QTest::mouseClick(button("btnSet"), Qt::LeftButton);
    QWidget* users = form->setPage()->usersGrid();
    const int tall = users->height();
    form->resize(870, 500);
    // Shrinking the window by 400 pixels of height takes exactly 400 from the users grid.
    EXPECT_EQ(users->height(), tall - 400) << "the grid takes all the extra height";
    EXPECT_GT(users->height(), 0);
    QTest::mouseClick(button("btnAcctInfo"), Qt::LeftButton);
    // Back at the designed size, every column shows its designed width again.
    EXPECT_EQ(widths(), designed);
}

TEST_F(MainWindowTest, ADoubleClickOnTheStripMaximisesAndRestoresAndTheFrameShows) {
    start();
    QWidget* strip = child("RzPanel1");
    const QRect normal = form->geometry();
    QTest::mouseDClick(strip, Qt::LeftButton, {}, QPoint(600, 20));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->isMaximized(); }, 2000));
    EXPECT_EQ(form->pos(), normal.topLeft()) << "a double click is no drag";
    QTest::mouseDClick(strip, Qt::LeftButton, {}, QPoint(600, 20));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isMaximized(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->geometry() == normal; }, 2000));

    // The frame that resizes the window is drawn in its own colour, unlike the content.
    const QImage look = form->grab().toImage();
    // Pixel 1 lies on the frame and FrameWidth + 2 lies in the content at the same height; the
    // right and bottom frame must share the left frame's colour.
    const QColor edge = look.pixelColor(1, 250);
    EXPECT_NE(edge, look.pixelColor(TMainForm::FrameWidth + 2, 250));
    EXPECT_EQ(look.pixelColor(form->width() - 2, 250), edge);
    EXPECT_EQ(look.pixelColor(400, form->height() - 2), edge);
}

TEST_F(MainWindowTest, TheAboutBoxComesFromF1OrTheWelcomePageAndNamesTheDataFile) {
    // A path with markup in a folder's name is shown as it is.
    files.DataFile = dir.path() + "/<b>data</b>/data.db";
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/<b>data</b>"));
    ASSERT_TRUE(templateDb->copyTo(files.DataFile));
    start();
    // The status pane's tool tip holds the path HTML-escaped, so the folder's tags show as text.
    EXPECT_TRUE(child<QLabel>("RzStatusPane1")->toolTip().contains(files.DataFile.toHtmlEscaped()));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    // Each route opens the box before anyone has logged in; its OK button closes it.
    const std::function<void()> routes[] = {
        [&] { QTest::keyClick(login()->findChild<QLineEdit*>("userpwd"), Qt::Key_F1); },
        [&] { QTest::mouseClick(button("btnAbout"), Qt::LeftButton); },
    };
    for (const auto& route : routes) {
        QStringList seen;
        bool closed = false;
        // The box is modal, so route() blocks in the box's own event loop. This zero-delay timer
        // runs inside that loop, reads the box's labels and presses Return, which lets route()
        // return.
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            // With no modal box up, nothing is recorded and the size check below fails.
            if (!box) return;
            for (const char* name : {"lbTitle", "lbDataFile", "lbHome"})
                seen << box->findChild<QLabel*>(name)->text();
            seen << box->findChild<QPlainTextEdit*>("memoLibraries")->toPlainText();
            QTest::keyClick(box, Qt::Key_Return);
            closed = !box->isVisible();
        });
        route();
        ASSERT_EQ(seen.size(), 4);
        EXPECT_EQ(seen[0], "Quillbox V" QUILLBOX_VERSION);
        EXPECT_EQ(seen[1], files.DataFile);
        EXPECT_TRUE(seen[2].contains(QUILLBOX_HOMEPAGE));
        EXPECT_TRUE(seen[3].contains("Qt " + QString(qVersion()) + " — GNU LGPL 3.0"));
        for (const char* library : {"SQLCipher", "libcsv", "Argon2", "zxcvbn-c"})
            EXPECT_TRUE(seen[3].contains(library)) << library;
        EXPECT_TRUE(closed);
        EXPECT_FALSE(form->IsLogin());
    }
    EXPECT_EQ(prompts.count(), 0);
}

// Every route that saves or reloads the accounts takes the text of a cell editor still open, as
// if Return had been pressed: the page buttons, the window's close and the memo viewer take no
// focus from the grid, so nothing else would hand it over.
TEST_F(MainWindowTest, EveryRouteThatSavesTakesTheTextOfAnOpenCellEditor) {
    struct Route {
        const char* what;
        std::function<void()> act;
        bool closes;
    };
    const Route routes[] = {
        {"the window closed (Alt+F4, the window manager)", [this] { form->close(); }, true},
        {"a signal ends the program", [this] { form->CloseOnSignal(); }, true},
        {"帐户 clicked again", [this] { QTest::mouseClick(button("btnAcctInfo"), Qt::LeftButton); },
         false},
        {"the memo viewer opened and closed over the editor",
         [this] {
             pagetest::MemoWatcher memo;
             controls::DBGridEh* grid = form->acctPage()->grid();
             QHeaderView* titles = grid->horizontalHeader();
             // Five pixels into the title of the notes column; a double click there opens the memo
             // viewer.
             const int x = titles->sectionViewportPosition(grid->modelColumnOf("note")) + 5;
             QTest::mouseDClick(titles->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
             ASSERT_EQ(memo.opened, 1);
             // The row was posted with what the editor held when the viewer opened.
             EXPECT_EQ(dm->qracctinfo->state(), dal::DataSetState::Browse);
             EXPECT_EQ(dm->qracctinfo->value("acctuser").toString(), "alice");
             form->close();
         },
         true},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.what);
        // Each route starts from a fresh copy of the template database, so one route's row cannot
        // count for the next.
        QFile::remove(files.DataFile);
        ASSERT_TRUE(templateDb->copyTo(files.DataFile));
        startAndLogIn();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        controls::DBGridEh* view = form->acctPage()->grid();
        pagetest::GridDriver grid(view);
        // "bank", Tab, "alice" in 用户, and the caret stays there.
        grid.focusCell(0, "acctname");
        // A letter typed on the focused cell opens its editor holding that letter; the rest of the
        // word goes into the editor.
        pagetest::typeText(view, "b");
        ASSERT_NE(grid.lineEditor(), nullptr);
        pagetest::typeText(grid.lineEditor(), "ank");
        QTest::keyClick(grid.lineEditor(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        ASSERT_NE(grid.lineEditor(), nullptr) << "Tab opens the 用户 cell";
        pagetest::typeText(grid.lineEditor(), "alice");

        route.act();
        if (route.closes) EXPECT_FALSE(form->isVisible());
        dal::Connection other;
        other.open(files.DataFile, DatabaseKey());
        dal::Query stored(&other);
        stored.setSql("select acctname, acctuser from acctinfo");
        stored.open();
        // Exactly one stored row shows that the open editor's text was taken, neither dropped nor
        // written twice.
        ASSERT_EQ(stored.recordCount(), 1);
        EXPECT_EQ(stored.value(0, 0).toString(), "bank");
        EXPECT_EQ(stored.value(0, 1).toString(), "alice");
        stored.close();
        // The window and the data module are replaced, so the next route starts like a new run.
        form.reset();
        dm = std::make_unique<TDM>();
        DM = dm.get();
    }
    EXPECT_EQ(prompts.count(), 0);
}

// Rows of the settings grids still being typed are written with the checks of "保存" when the
// page is entered again and when the window closes; a refused one keeps the page as it is.
TEST_F(MainWindowTest, SettingsEditsAreSavedOnReentryAndCloseOrKeptWithAWarning) {
    startAndLogIn();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::mouseClick(button("btnSet"), Qt::LeftButton);
    controls::DBGridEh* catView = form->setPage()->categoriesGrid();
    controls::DBGridEh* userView = form->setPage()->usersGrid();
    pagetest::GridDriver categories(catView);
    pagetest::GridDriver users(userView);
    dal::Connection other;
    other.open(files.DataFile, DatabaseKey());
    // First column of a query run on the second connection, which sees only what the window has
    // written.
    const auto column = [&](const QString& sql) {
        dal::Query q(&other);
        q.setSql(sql);
        q.open();
        QStringList values;
        for (int row = 0; row < q.recordCount(); ++row) values << q.value(row, 0).toString();
        return values;
    };
    // Ordered by id, so value(0) is always the first category.
    const QString categorySql =
        "select groupcode from syscfg where groupkey='ACCTTYPE' order by id";

    // A category renamed, its editor still open: entering the page again keeps it.
    categories.focusCell(0, "groupcode");
    pagetest::typeText(catView, "x");
    ASSERT_NE(categories.lineEditor(), nullptr);
    pagetest::typeText(categories.lineEditor(), "yz");
    // Clicking the settings button while already on its page saves the open editor's text.
    QTest::mouseClick(button("btnSet"), Qt::LeftButton);
    EXPECT_EQ(column(categorySql).value(0), "xyz");
    EXPECT_EQ(categories.shown(0, "groupcode"), "xyz");
    EXPECT_EQ(prompts.count(), 0);

    // An emptied name is refused: the warning, and the row stays as typed, not re-read.
    categories.startEdit(0, "groupcode");
    ASSERT_NE(categories.lineEditor(), nullptr);
    categories.lineEditor()->selectAll();
    QTest::keyClick(categories.lineEditor(), Qt::Key_Delete);
    QTest::mouseClick(button("btnSet"), Qt::LeftButton);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown()[0].text, "分类名称不能为空！");
    // The refused row stays in Edit state and is not re-read.
    EXPECT_EQ(dm->qraccttype->state(), dal::DataSetState::Edit);
    EXPECT_EQ(categories.shown(0, "groupcode"), "");
    EXPECT_EQ(column(categorySql).value(0), "xyz");

    // Closing asks; No keeps the window and the row.
    prompts.clear();
    // Closing first repeats the empty-name warning, answered with Ok, then asks whether to close,
    // answered with No.
    prompts.queueAnswer(QMessageBox::Ok);
    prompts.queueAnswer(QMessageBox::No);
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(prompts.count(), 2);
    EXPECT_EQ(prompts.shown()[1].defaultButton, QMessageBox::No);
    EXPECT_EQ(dm->qraccttype->state(), dal::DataSetState::Edit);

    // Named again, and a user renamed with the editor open: closing writes both.
    categories.startEdit(0, "groupcode");
    pagetest::typeText(categories.lineEditor(), "mail");
    // Return commits the category before the user cell is edited.
    categories.pressReturn();
    users.focusCell(0, "username");
    pagetest::typeText(userView, "r");
    ASSERT_NE(users.lineEditor(), nullptr);
    pagetest::typeText(users.lineEditor(), "oot");
    prompts.clear();
    // With both rows valid, the close writes them without a single prompt.
    EXPECT_TRUE(form->close());
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_EQ(column(categorySql).value(0), "mail");
    EXPECT_EQ(column("select username from userinfo"), QStringList{"root"});
}

}  // namespace
