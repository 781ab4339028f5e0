// The fading notice: look, fade steps, display time, early dismissal, placement, focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QtTest/QTest>
#include <climits>
#include <cmath>
#include <vector>

#include "forms/uBase.h"
#include "forms/uDelayMsg.h"

namespace {

constexpr int kNeverMs = 24 * 3600 * 1000;

// The fade timer is held back so each test steps the fade itself, one tick at a time.
class Notice : public ::testing::Test {
protected:
    void SetUp() override { notice.transparentTimer()->setInterval(kNeverMs); }
    void TearDown() override { TCommForm::setMainForm(nullptr); }

    // Ticks while the fade timer is enabled; the alpha after every tick.
    std::vector<int> stepFade() {
        std::vector<int> alphas;
        while (notice.transparentTimer()->isActive() && alphas.size() < 100) {
            notice.tmTransparentTimer();
            alphas.push_back(notice.alpha());
        }
        return alphas;
    }
    void step(int ticks) {
        for (int i = 0; i < ticks; ++i) notice.tmTransparentTimer();
    }

    TDelayMsgForm notice;
};

TEST_F(Notice, IsABorderlessTopmostPanelThatTakesNoFocus) {
    const Qt::WindowFlags flags = notice.windowFlags();
    for (Qt::WindowType flag : {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint,
                                Qt::WindowDoesNotAcceptFocus}) {
        EXPECT_TRUE(flags.testFlag(flag)) << flag;
    }
    EXPECT_TRUE(notice.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(notice.windowTitle(), QStringLiteral("DelayMsgForm"));
    EXPECT_FALSE(notice.isVisible());
    EXPECT_FALSE(notice.panel()->isVisibleTo(&notice)) << "panel hidden until the first notice";
    EXPECT_EQ(notice.size(), QSize(400, 100));
    // The coloured panel fills the notice and the text fills the panel.
    EXPECT_EQ(notice.panel()->geometry(), notice.rect());
    EXPECT_TRUE(notice.panel()->autoFillBackground());

    const QLabel* label = notice.label();
    EXPECT_EQ(label->geometry(), notice.panel()->rect());
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << "a caller's text is never markup";
    EXPECT_EQ(label->font().pointSize(), 12);
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->font().families().value(0), QStringLiteral("宋体"));
    // Dark text on a light panel, readable whatever the desktop's colours.
    const QColor panelColour = notice.panel()->palette().color(QPalette::Window);
    const QColor textColour = label->palette().color(QPalette::WindowText);
    EXPECT_GT(panelColour.lightness() - textColour.lightness(), 100)
        << panelColour.name().toStdString() << " " << textColour.name().toStdString();
    // Nothing fades or waits until a notice is shown.
    EXPECT_FALSE(notice.transparentTimer()->isActive());
    EXPECT_FALSE(notice.hideTimer()->isActive());
}

TEST_F(Notice, FadesInShowsFadesOutAndHides) {
    notice.ShowMsg(QStringLiteral("保存成功！"), 60);
    EXPECT_TRUE(notice.isVisible());
    EXPECT_TRUE(notice.panel()->isVisible());
    EXPECT_EQ(notice.label()->text(), QStringLiteral("保存成功！"));
    EXPECT_EQ(notice.alpha(), 160);
    EXPECT_DOUBLE_EQ(notice.windowOpacity(), 160 / 255.0);
    EXPECT_TRUE(notice.fadingIn());

    // The seventh tick only stops the fade.
    EXPECT_EQ(stepFade(), (std::vector<int>{175, 190, 205, 220, 235, 250, 250}));
    EXPECT_DOUBLE_EQ(notice.windowOpacity(), 250 / 255.0);
    EXPECT_TRUE(notice.hideTimer()->isActive()) << "display time still running";

    notice.tmHideTimer();  // the display time is over
    EXPECT_FALSE(notice.hideTimer()->isActive());
    EXPECT_FALSE(notice.fadingIn());
    std::vector<int> expected;
    for (int alpha = 235; alpha >= 10; alpha -= 15) expected.push_back(alpha);
    ASSERT_EQ(expected.size(), 16u);
    for (int alpha : expected) {
        notice.tmTransparentTimer();
        ASSERT_EQ(notice.alpha(), alpha);
        ASSERT_TRUE(notice.isVisible());
    }
    notice.tmTransparentTimer();  // the seventeenth hides it
    EXPECT_FALSE(notice.isVisible());
    EXPECT_FALSE(notice.transparentTimer()->isActive());
}

// A press on the form, the panel or the label starts the fade-out from the alpha reached; the
// display timer keeps running, and when it ends later it only hides the notice again.
TEST_F(Notice, MousePressDismissesFromMidFadeIn) {
    QWidget* const targets[] = {&notice, notice.panel(), notice.label()};
    for (QWidget* target : targets) {
        SCOPED_TRACE(target->metaObject()->className());
        notice.ShowMsg(QStringLiteral("点我"), 60);
        step(3);
        ASSERT_EQ(notice.alpha(), 205);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 50), QPointF(200, 50),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        EXPECT_FALSE(notice.fadingIn());
        EXPECT_TRUE(notice.hideTimer()->isActive());
        EXPECT_EQ(stepFade().front(), 190);
        EXPECT_FALSE(notice.isVisible());

        notice.tmHideTimer();
        stepFade();
        EXPECT_FALSE(notice.isVisible());
    }

    // And through the window system, as a user's click arrives.
    notice.ShowMsg(QStringLiteral("点我"), 60);
    QTest::mousePress(notice.label(), Qt::LeftButton, {}, QPoint(200, 50));
    EXPECT_FALSE(notice.fadingIn());
}

TEST_F(Notice, SecondMessageWithinTheDisplayTime) {
    notice.ShowMsg(QStringLiteral("第一条"), 10);
    step(4);
    QTest::qSleep(40);  // let the first countdown visibly run

    notice.ShowMsg(QStringLiteral("第二条"), 10);
    EXPECT_EQ(notice.label()->text(), QStringLiteral("第二条"));
    EXPECT_EQ(notice.alpha(), 160);
    EXPECT_TRUE(notice.fadingIn());
    EXPECT_TRUE(notice.hideTimer()->isActive());
    EXPECT_LE(notice.hideTimer()->remainingTime(), 10000 - 40)
        << "same duration: the first countdown goes on";

    notice.ShowMsg(QStringLiteral("第三条"), 20);
    EXPECT_EQ(notice.hideTimer()->interval(), 20000);
    EXPECT_GT(notice.hideTimer()->remainingTime(), 10000) << "new duration: counted afresh";
}

TEST_F(Notice, SecondMessageAfterTheDisplayTimeCountsAfresh) {
    notice.ShowMsg(QStringLiteral("第一条"), 10);
    stepFade();
    notice.tmHideTimer();
    step(5);  // fading out
    ASSERT_FALSE(notice.hideTimer()->isActive());

    notice.ShowMsg(QStringLiteral("第二条"), 10);
    EXPECT_EQ(notice.label()->text(), QStringLiteral("第二条"));
    EXPECT_EQ(notice.alpha(), 160);
    EXPECT_TRUE(notice.fadingIn());
    EXPECT_TRUE(notice.transparentTimer()->isActive());
    EXPECT_TRUE(notice.hideTimer()->isActive());
    EXPECT_GT(notice.hideTimer()->remainingTime(), 9000);
    EXPECT_EQ(stepFade().back(), 250);

    notice.tmHideTimer();
    stepFade();
    ASSERT_FALSE(notice.isVisible());
    notice.ShowMsg(QStringLiteral("第三条"), 10);  // from hidden
    EXPECT_TRUE(notice.isVisible());
    EXPECT_EQ(notice.alpha(), 160);
    EXPECT_TRUE(notice.hideTimer()->isActive());
}

TEST_F(Notice, DisplayTimeInWholeMilliseconds) {
    struct Case {
        double seconds;
        int interval;
    };
    const Case cases[] = {{1.5, 1500}, {0.0004, 0},       {0.0016, 2},    {0, 0},
                          {-3, 0},     {std::nan(""), 0}, {1e12, INT_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        notice.hideTimer()->stop();
        notice.ShowMsg(QStringLiteral("时间"), c.seconds);
        EXPECT_EQ(notice.hideTimer()->interval(), c.interval);
    }
}

TEST_F(Notice, CentredOverTheMainWindowAtEachShowing) {
    TBaseForm mainForm(nullptr, Qt::FramelessWindowHint);
    TCommForm::setMainForm(&mainForm);
    struct Case {
        QRect mainWindow;
        QPoint notice;
    };
    const Case cases[] = {
        {{100, 100, 870, 500}, {335, 300}}, {{101, 51, 401, 101}, {101, 51}},  // halves truncated
        {{200, 200, 201, 61}, {101, 181}},  // towards zero, also when negative
        {{10, 10, 201, 61}, {0, 0}},        // would start left of and above the screen
        {{-300, 20, 870, 500}, {0, 220}},
    };
    for (const Case& c : cases) {
        mainForm.setGeometry(c.mainWindow);
        notice.ShowMsg(QStringLiteral("居中"), 60);
        EXPECT_EQ(notice.pos(), c.notice) << c.mainWindow.x() << "," << c.mainWindow.y();
    }

    TCommForm::setMainForm(nullptr);
    notice.ShowMsg(QStringLiteral("屏幕中央"), 60);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(notice.pos(), QPoint(std::max(0, screen.x() + (screen.width() - 400) / 2),
                                   std::max(0, screen.y() + (screen.height() - 100) / 2)));
}

TEST_F(Notice, NeverGrowsWhateverTheText) {
    const QString texts[] = {QString(), QStringLiteral("短"),
                             QStringLiteral("很长的提示文字。").repeated(80),
                             QStringLiteral("<b>not bold</b>")};
    for (const QString& text : texts) {
        notice.ShowMsg(text, 60);
        QCoreApplication::processEvents();
        EXPECT_EQ(notice.size(), QSize(400, 100));
        EXPECT_EQ(notice.label()->geometry(), QRect(0, 0, 400, 100));
        EXPECT_EQ(notice.label()->text(), text);
        EXPECT_TRUE(notice.isVisible());
    }
}

TEST_F(Notice, RoundedCornersAndCloseStopsTheFade) {
    notice.ShowMsg(QStringLiteral("圆角"), 60);
    const QRegion shape = notice.mask();
    EXPECT_TRUE(shape.contains(QPoint(200, 50)));
    EXPECT_TRUE(shape.contains(QPoint(200, 0)));
    for (QPoint corner : {QPoint(0, 0), QPoint(399, 0), QPoint(0, 99), QPoint(399, 99)}) {
        EXPECT_FALSE(shape.contains(corner)) << corner.x() << "," << corner.y();
    }

    ASSERT_TRUE(notice.transparentTimer()->isActive());
    notice.close();
    EXPECT_FALSE(notice.transparentTimer()->isActive());
}

TEST_F(Notice, ShowingLeavesTheActiveWindowAlone) {
    QWidget other;
    other.setWindowTitle(QStringLiteral("working"));
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&other] { return QApplication::activeWindow() == &other; }));

    notice.ShowMsg(QStringLiteral("不抢焦点"), 60);
    QCoreApplication::processEvents();
    step(3);
    QCoreApplication::processEvents();
    EXPECT_TRUE(notice.isVisible());
    EXPECT_EQ(QApplication::activeWindow(), &other);
    EXPECT_FALSE(notice.isActiveWindow());
}

// With its real 15 ms timers the notice comes and goes by itself.
TEST(NoticeTimers, RunTheWholeCycle) {
    TDelayMsgForm notice;
    // Every tick's alpha is seen, however late a busy machine runs the timers; connected after
    // the notice's own handler, so it sees the alpha each tick left.
    int peak = 0;
    QObject::connect(notice.transparentTimer(), &QTimer::timeout, &notice,
                     [&] { peak = qMax(peak, notice.alpha()); });
    // The display time runs from the showing, alongside the fade-in: long enough that the six
    // fade-in ticks finish first.
    notice.ShowMsg(QStringLiteral("自动消失"), 1.0);
    EXPECT_TRUE(notice.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&notice] { return !notice.isVisible(); }, 10000));
    EXPECT_EQ(peak, 250);
    EXPECT_EQ(notice.alpha(), 10);
    EXPECT_FALSE(notice.transparentTimer()->isActive());
    EXPECT_FALSE(notice.hideTimer()->isActive());
}

}  // namespace
