// A settings file that is damaged, binary, huge or full of absurd numbers: the main window starts
// anyway, at a usable size where a person can reach it, with usable grid columns, and writes a
// sound file when it closes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <random>

#include "app/delayproc.h"
#include "app/paths.h"
#include "app/uMain.h"
#include "app/wndsettings.h"
#include "controls/dbgrideh.h"
#include "data/uDataModule.h"
#include "forms/pubfunc.h"
#include "forms/uLogin.h"
#include "support/buttonnames.h"
#include "support/programsuite.h"
#include "support/prompts.h"

namespace {

QByteArray randomBytes(int size, unsigned seed) {
    std::mt19937 random(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes) c = char(random());
    return bytes;
}

QByteArray hugeFile() {
    // 50 MiB: a long run of lines, one endless line, then a section that looks right.
    QByteArray bytes;
    bytes.reserve(50 << 20);
    const QByteArray line("[Section]\nkey=value,1,2,3\n");
    while (bytes.size() < (40 << 20)) bytes += line;
    bytes += QByteArray(10 << 20, 'x');
    bytes += "\n[Wnd]\nLeft=100000\nWidth=999999999\n";
    return bytes;
}

struct BadCfg {
    const char* name;
    std::function<QByteArray()> bytes;
};

class BadSettingsTest : public testing_support::ProgramSuite {
protected:
    testing_support::PromptRecorder prompts;
};

// The window's strip by which it is dragged lies on a screen, and its size is one a person can
// work with; every grid column can be seen and grabbed.
void expectReachable(TMainForm& form) {
    const QRect bounds = form.geometry();
    EXPECT_GE(bounds.width(), WindowSettings::MinWidth);
    EXPECT_GE(bounds.height(), WindowSettings::MinHeight);
    EXPECT_LE(bounds.width(), WindowSettings::MaxExtent);
    EXPECT_LE(bounds.height(), WindowSettings::MaxExtent);
    bool onScreen = false;
    const QRect strip(bounds.left(), bounds.top(), bounds.width(), WindowSettings::DragStripHeight);
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect seen = strip.intersected(screen->availableGeometry());
        onScreen = onScreen || (seen.width() >= WindowSettings::MinVisibleWidth &&
                                seen.height() >= WindowSettings::MinVisibleHeight);
    }
    EXPECT_TRUE(onScreen) << bounds.x() << "," << bounds.y() << " " << bounds.width() << "x"
                          << bounds.height();
    auto* grid = form.findChild<controls::DBGridEh*>("grid");
    ASSERT_NE(grid, nullptr);
    for (const QString& field : grid->columnFields()) {
        const int width = grid->widthOfField(field);
        EXPECT_GT(width, 0) << field.toStdString();
        EXPECT_LE(width, WindowSettings::MaxExtent) << field.toStdString();
    }
}

TEST_F(BadSettingsTest, TheWindowStaysReachableAndTheNextFileIsSound) {
    const QList<BadCfg> cases = {
        {"garbage text",
         [] {
             return QByteArray(
                 "\xef\xbb\xbf garbage [[[ ]]] = = =\n[Wnd\nLeft==\n[Wnd]]\n"
                 "Width=abc\nHeight=\nTop=12px\n=\n[grid]\ngrid.acctname=,,,,\n"
                 "grid.acctpwd=a,b,c\n(Default)=x\n");
         }},
        {"binary", [] { return randomBytes(65536, 3); }},
        {"binary with a zero in a section",
         [] {
             return QByteArray(
                        "[Wnd]\nLeft=1\0\0\0"
                        "00\nTop=\x01\x02\n",
                        22) +
                    randomBytes(1000, 5);
         }},
        {"huge (50 MiB)", hugeFile},
        {"absurd numbers",
         [] {
             return QByteArray(
                 "[Wnd]\nLeft=0x7fffffff\nTop=-2147483648\nWidth=-5\nHeight=0\n"
                 "[grid]\ngrid.acctname=-1,-500,0,0,0,0,0,0,0\n"
                 "grid.acctuser=0x7fffffff,2147483647,0,0,0,0,0,0,0\n"
                 "grid.acctpwd=-2147483648,0,0,0,0,0,0,0,0\n"
                 "grid.note=99999999999999999999,99999999999999999999\n");
         }},
        {"off every screen",
         [] { return QByteArray("[Wnd]\nLeft=-5000\nTop=-5000\nWidth=870\nHeight=500\n"); }},
        {"beyond 32 bits",
         [] {
             return QByteArray(
                 "[Wnd]\nLeft=99999999999999999999\nTop=-0x80000001\n"
                 "Width=2147483648\nHeight=0xffffffffff\n");
         }},
    };
    for (const BadCfg& bad : cases) {
        SCOPED_TRACE(bad.name);
        QTemporaryDir dir;
        AppPaths files;
        ASSERT_TRUE(testing_support::installProgram(dir.path(), *templateDb, &files));
        {
            QFile cfg(files.CfgFile);
            ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
            cfg.write(bad.bytes());
        }
        TDM dm;
        DM = &dm;
        {
            TMainForm form(files);
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return form.isVisible() && form.width() > 1; }, 30000));
            expectReachable(form);
            // Logged in, the accounts page with its grid is usable too.
            auto* login = form.findChild<TLoginForm*>();
            ASSERT_NE(login, nullptr);
            QTest::mouseClick(login->findChild<QPushButton*>(buttons::kLogIn), Qt::LeftButton);
            ASSERT_TRUE(form.IsLogin());
            expectReachable(form);
            EXPECT_TRUE(form.close());
        }
        // The file written at the close starts the next run at the same sound place.
        {
            TMainForm again(files);
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return again.isVisible() && again.width() > 1; }, 30000));
            expectReachable(again);
            again.close();
        }
        DM = nullptr;
        EXPECT_EQ(prompts.count(), 0);
        for (const auto& p : prompts.shown()) ADD_FAILURE() << p.text.toStdString();
        prompts.clear();
    }
}

}  // namespace
