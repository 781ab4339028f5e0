/*
 * Drives the main window through its deferred start and its close under a temporary home folder.
 * It checks where the window waits and then appears, that closing writes the window's place and
 * the grid's column layout to the settings file, and that the next start reads them back. A window
 * closed before its start sequence has placed it must leave the stored settings as they were, and
 * a failed write shows one prompt yet still lets the window close. The suite fixture points HOME
 * at a temporary folder and builds the paths and the delay manager once; each test then starts
 * without a settings file.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/delayproc.h"
#include "app/paths.h"
#include "app/uMain.h"
#include "ini/inifile.h"
#include "support/prompts.h"
#include "support/standin_columns.h"

namespace {

// A main window as the program starts it: paths under a temporary home, deferred calls running.
class MainWindow : public ::testing::Test {
protected:
    // Runs once for the whole suite. HOME must be switched and XDG_CONFIG_HOME removed before
    // InitPaths, so that every settings path lands under the temporary folder. The delay manager
    // is created before any window exists.
    static void SetUpTestSuite() {
        home = new QTemporaryDir;
        oldHome = qgetenv("HOME");
        qputenv("HOME", home->path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        InitPaths();
        CreateDelayManager();
    }
    // Undoes the suite setup in reverse order: the delay manager goes first, then HOME gets its
    // old value back and the temporary folder is deleted with its contents.
    static void TearDownTestSuite() {
        FreeDelayManager();
        qputenv("HOME", oldHome);
        delete home;
    }
    // Each test begins with no settings file, so what one test's close wrote cannot feed the next
    // test's start.
    void SetUp() override { QFile::remove(Paths().CfgFile); }

    // Creates the window and lets its deferred start sequence run.
    static std::unique_ptr<TMainForm> started(controls::ColumnLayout* grid = nullptr) {
        // The grid is handed over right after construction, before the event loop gets a chance to
        // run the start sequence; the default passes a null grid.
        auto form = std::make_unique<TMainForm>();
        form->setGridLayout(grid);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->isVisible(); }, 5000));
        return form;
    }

    static inline QTemporaryDir* home = nullptr;
    static inline QByteArray oldHome;
};

}  // namespace

TEST_F(MainWindow, StartsHiddenAndFramelessThenShowsAtItsDesignedPlace) {
    // Checked before any event is processed, so the deferred start sequence has not run yet.
    TMainForm form;
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form.DesignBounds(), QRect(192, 132, 870, 500));
    EXPECT_FALSE(form.isVisible());
    // Until its start sequence places it, it waits above the top of the screen, where nothing
    // of it shows; only its left is already the designed one.
    EXPECT_LT(form.geometry().bottom(), 0);
    EXPECT_EQ(form.geometry().left(), form.DesignBounds().left());

    // Spinning the event loop lets the deferred start place the window at its designed bounds and
    // show it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isVisible(); }, 5000));
    EXPECT_EQ(form.geometry(), QRect(192, 132, 870, 500));
    EXPECT_EQ(form.windowTitle(), "Quillbox V1.0");
    auto* pages = form.findChild<QTabWidget*>("pgMain");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_FALSE(pages->tabBar()->isVisible());
    EXPECT_FALSE(form.IsLogin());
}

TEST_F(MainWindow, ClosingWritesTheSettingsAndTheNextRunRestoresThem) {
    StandInColumns grid;
    {
        // The inner block destroys the first window before the file is loaded, so what its close
        // wrote is already on disk.
        auto form = started(&grid);
        form->setGeometry(100, 50, 700, 400);
        grid.moveColumn(2, 0);
        grid.widths[2] = 66;
        form->close();
    }
    const ini::IniFile file = ini::IniFile::load(Paths().CfgFile);
    EXPECT_EQ(file.keys("Wnd"), QStringList({"Left", "Top", "Width", "Height"}));
    EXPECT_EQ(file.readInteger("Wnd", "Left", 0), 100);
    EXPECT_EQ(file.readInteger("Wnd", "Height", 0), 400);
    EXPECT_EQ(file.readString("grid", "grid.acctpwd"), "0,66,1,1,2,7,0,0,0");
    EXPECT_TRUE(file.hasKey("grid", "(Default)"));

    // A fresh grid and window read the same file: the moved field comes first again and keeps its
    // width of 66.
    StandInColumns restoredGrid;
    auto second = started(&restoredGrid);
    EXPECT_EQ(second->geometry(), QRect(100, 50, 700, 400));
    EXPECT_EQ(restoredGrid.visualFields().first(), "acctpwd");
    EXPECT_EQ(restoredGrid.widths[2], 66);
}

TEST_F(MainWindow, AWindowClosedBeforeItWasPlacedKeepsTheStoredSettings) {
    // The stored file holds one window entry and one grid entry. Because this window never ran its
    // start sequence, its close must leave the file exactly as saved, compared through serialize.
    ini::IniFile stored;
    stored.writeInteger("Wnd", "Left", 40);
    stored.writeString("grid", "grid.acctname", "3,77,0,1,0,0,0,0,0");
    ASSERT_TRUE(stored.save(Paths().CfgFile));

    StandInColumns grid;
    TMainForm form;  // its start sequence has not run yet
    form.setGridLayout(&grid);
    form.close();
    EXPECT_EQ(ini::IniFile::load(Paths().CfgFile).serialize(), stored.serialize());
}

TEST_F(MainWindow, AFailedSettingsWriteStillLetsTheWindowClose) {
    testing_support::PromptRecorder prompts;
    auto form = started();
    // A plain file where the settings folder should be: the write must fail.
    const QString folder = Paths().CfgDir.chopped(1);
    // chopped(1) drops the trailing separator of CfgDir, so the folder itself is removed and a
    // plain file of the same name takes its place.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    // Exactly one prompt, and it names the file that could not be written.
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown()[0].text, "Unable to write to " + Paths().CfgFile);

    // Puts the folder back so later tests can write settings again.
    QFile::remove(folder);
    QDir().mkpath(folder);
}
