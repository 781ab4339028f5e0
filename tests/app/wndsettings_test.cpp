#include "app/wndsettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include "ini/inifile.h"
#include "support/prompts.h"
#include "support/standin_columns.h"

namespace {

const QRect kDesign(192, 132, 870, 500);

class WindowSettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("softcfg/cfg.ini");
    }

    void writeFile(const QByteArray& text) {
        QDir().mkpath(dir.filePath("softcfg"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QByteArray readFile() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Bounds the window gets from the file.
    QRect loadBounds() {
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        window.setGeometry(0, -9999, 1, 1);
        WindowSettings(path, &window, nullptr, kDesign).load();
        return window.geometry();
    }

    QTemporaryDir dir;
    QString path;
};

}  // namespace

TEST_F(WindowSettingsFile, BoundsComeFromTheFileOrTheDesign) {
    // Edge cases are placed against the screen the test runs on (offscreen: one at the origin).
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GE(screen.width(), 300);
    const int right = screen.left() + screen.width();
    const int bottom = screen.top() + screen.height();
    auto at = [](int left, int top) { return QString("Left=%1\nTop=%2").arg(left).arg(top); };
    const struct {
        QString wnd;  // null: no file at all
        QRect expected;
    } cases[] = {
        {QString(), kDesign},
        {"", kDesign},  // a file without the section
        {"Left=10\nTop=20\nWidth=600\nHeight=400", QRect(10, 20, 600, 400)},
        {"Left=10\nTop=20\nWidth=abc\nHeight=400", QRect(10, 20, 870, 400)},
        {"Left=0x10\nTop=0X20", QRect(16, 32, 870, 500)},
        {"Left=\nTop=\nWidth=\nHeight=", kDesign},
        {"Left=1.5\nTop=12px\nWidth=+700\nHeight=0x190", QRect(192, 132, 700, 400)},
        {"Left=99999999999\nTop=20", QRect(192, 20, 870, 500)},  // out of range: default
        // Sizes nobody leaves on purpose take the designed ones.
        {"Width=0\nHeight=-3", kDesign},
        {"Width=1\nHeight=1", kDesign},
        {"Width=99\nHeight=59", kDesign},
        {"Width=100\nHeight=60", QRect(192, 132, 100, 60)},
        {"Width=20000\nHeight=300", QRect(192, 132, 870, 300)},
        // Where no screen shows enough of the top strip, the window could never be reached.
        {"Left=0\nTop=-9999\nWidth=1\nHeight=1", kDesign},  // the hidden start's bounds
        {"Left=-5000\nTop=20", kDesign},
        {at(right + 100, 20), kDesign},
        {"Left=2147483647\nTop=2147483647", kDesign},
        {"Left=-2147483648\nTop=-2147483648", kDesign},
        {at(screen.left() - 800, 20), QRect(screen.left() - 800, 20, 870, 500)},  // 70 px show
        {at(screen.left() - 820, 20), kDesign},                                   // 50 px: too few
        {at(right - 100, 20), QRect(right - 100, 20, 870, 500)},
        {at(right - 40, 20), kDesign},
        {at(10, bottom - 20), QRect(10, bottom - 20, 870, 500)},  // 20 rows of the strip
        {at(10, bottom - 10), kDesign},
        {at(10, screen.top() - 40), QRect(10, screen.top() - 40, 870, 500)},
        {at(10, screen.top() - 50), kDesign},  // only 7 rows of the strip left
    };
    for (const auto& c : cases) {
        QFile::remove(path);
        if (!c.wnd.isNull()) writeFile("[Wnd]\n" + c.wnd.toUtf8() + "\n");
        EXPECT_EQ(loadBounds(), c.expected) << (c.wnd.isNull() ? "(no file)" : qPrintable(c.wnd));
    }
}

TEST(WindowBounds, AnyScreenCanShowTheWindow) {
    const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1200, 1920)};
    // On the second screen, also below the first screen's bottom.
    EXPECT_EQ(WindowSettings::mendBounds(2000, 1050, 870, 500, kDesign, screens),
              QRect(2000, 1050, 870, 500));
    // Straddling both: each shows part of the strip.
    EXPECT_EQ(WindowSettings::mendBounds(1500, 100, 870, 500, kDesign, screens),
              QRect(1500, 100, 870, 500));
    // Without the second screen, below the first one; right of the second one.
    EXPECT_EQ(WindowSettings::mendBounds(2000, 1050, 870, 500, kDesign, {screens[0]}), kDesign);
    EXPECT_EQ(WindowSettings::mendBounds(3300, 100, 870, 500, kDesign, screens), kDesign);
    // Screens unknown: nothing to test against, sizes are still checked.
    EXPECT_EQ(WindowSettings::mendBounds(-5000, 20, 0, 300, kDesign, {}),
              QRect(-5000, 20, 870, 300));
}

TEST_F(WindowSettingsFile, SaveWritesBothSectionsAsPlainIni) {
    writeFile(
        "[Other]\nkept=yes\n"
        "[grid]\ngrid.removedcolumn=0,50,0,0,0,0,0,0,0\n"
        "[Wnd]\nLeft=1\n");
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(30, 40, 640, 480);
    StandInColumns grid;
    grid.moveColumn(2, 0);  // 密码 to the front
    ASSERT_TRUE(WindowSettings(path, &window, &grid, kDesign).save());

    EXPECT_EQ(readFile(), QByteArray("[Other]\nkept=yes\n\n"
                                     "[Wnd]\nLeft=30\nTop=40\nWidth=640\nHeight=480\n\n"
                                     "[grid]\n"
                                     "grid.acctname=1,120,1,1,0,7,0,0,0\n"
                                     "grid.acctuser=2,100,1,1,1,7,0,0,0\n"
                                     "grid.acctpwd=0,90,1,1,2,7,0,0,0\n"
                                     "grid.accturl=3,200,1,1,3,7,0,0,0\n"
                                     "grid.note=4,150,1,1,4,7,0,0,0\n"
                                     "(Default)=18,1\n"));
}

TEST_F(WindowSettingsFile, GridLayoutComesBackPositionAndWidthOnly) {
    // The user's grid: note first, then the password, then the rest, some widths changed.
    StandInColumns before;
    before.moveColumn(4, 0);
    before.moveColumn(2, 1);
    before.widths[2] = 60;
    before.widths[3] = 333;
    QWidget window;
    window.setGeometry(30, 40, 640, 480);
    ASSERT_TRUE(WindowSettings(path, &window, &before, kDesign).save());

    StandInColumns after;
    WindowSettings(path, nullptr, &after, kDesign).load();
    EXPECT_EQ(after.visualFields(), before.visualFields());
    EXPECT_EQ(after.widths, before.widths);

    // Broken or missing entries leave their column as designed; extra values are not read.
    writeFile(
        "[grid]\n"
        "grid.acctname=abc,50\n"
        "grid.acctuser=7\n"
        "grid.acctpwd=0,80,9,9,9,9,9,9,9,9,9\n"
        "grid.note=,\n");
    StandInColumns partial;
    WindowSettings(path, nullptr, &partial, kDesign).load();
    EXPECT_EQ(partial.visualFields(),
              QStringList({"acctpwd", "acctname", "acctuser", "accturl", "note"}));
    EXPECT_EQ(partial.widths, QVector<int>({120, 100, 80, 200, 150}));
}

TEST_F(WindowSettingsFile, WithoutAGridItsStoredLayoutIsLeftAlone) {
    writeFile("[grid]\ngrid.acctname=1,120,0,1,0,0,0,0,0\n");
    QWidget window;
    window.setGeometry(30, 40, 640, 480);
    ASSERT_TRUE(WindowSettings(path, &window, nullptr, kDesign).save());
    const ini::IniFile file = ini::IniFile::load(path);
    EXPECT_EQ(file.readString("grid", "grid.acctname"), "1,120,0,1,0,0,0,0,0");
    EXPECT_EQ(file.readInteger("Wnd", "Width", 0), 640);
}

TEST_F(WindowSettingsFile, AFailedWriteIsReportedAndNeverThrows) {
    testing_support::PromptRecorder prompts;
    QFile blocker(dir.filePath("softcfg"));  // a plain file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QWidget window;
    StandInColumns grid;
    bool saved = true;
    EXPECT_NO_THROW(saved = WindowSettings(path, &window, &grid, kDesign).save());
    EXPECT_FALSE(saved);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown()[0].text, "Unable to write to " + path);
    EXPECT_EQ(prompts.shown()[0].icon, QMessageBox::Critical);

    // A lost folder is made again when it can be.
    QFile::remove(dir.filePath("softcfg"));
    prompts.clear();
    EXPECT_TRUE(WindowSettings(path, &window, &grid, kDesign).save());
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_TRUE(QFile::exists(path));
}
