// Message helpers: boxes of each kind, warnings before and after the main window exists, the
// copy-data text as the receiver sees it, and notices through the one notice window.
#include "forms/pubfunc.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <memory>

#include "forms/uBase.h"
#include "forms/uDelayMsg.h"
#include "support/prompts.h"

namespace {

// Counts the copy-data requests a form receives and what they carried.
class CopyDataSpy : public QObject {
public:
    // Installing itself as an event filter means every event delivered to the target passes
    // through eventFilter first, including copy-data requests.
    explicit CopyDataSpy(QObject* target) { target->installEventFilter(this); }
    // count adds up over the spy's life, while kind and bytes keep only the most recent request.
    int count = 0;
    quint32 kind = 0;
    QByteArray bytes;

protected:
    // Returning false lets the form still handle the request after the spy has looked at it. That
    // is why CopyDataTextAsTheReceiverSeesIt sees both the captured bytes and the box the receiver
    // raises.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == WM_COPYDATA()) {
            // The cast relies on every event of type WM_COPYDATA() being a TCopyDataEvent.
            auto* request = static_cast<TCopyDataEvent*>(event);
            ++count;
            kind = request->kind();
            bytes = request->bytes();
        }
        return false;
    }
};

class MessageHelpers : public ::testing::Test {
protected:
    // Each test starts with a fresh PubFunc object.
    void SetUp() override { CreatePubFunc(); }
    // The main window registration is cleared before freeing. Two tests call FreePubFunc
    // themselves, so this second call must cope with an object that is already gone.
    void TearDown() override {
        TCommForm::setMainForm(nullptr);
        FreePubFunc();
    }
    // Boxes raised by the helpers are recorded here and answered at once instead of waiting for a
    // click. count, shown and clear read and reset that record.
    testing_support::PromptRecorder prompts;
};

TEST_F(MessageHelpers, BoxOfEachKind) {
    struct Case {
        int kind;
        bool shown;
        QMessageBox::Icon icon;
        const char* caption;
    };
    // Only kinds 1 and 2 raise a box; 0, 3 and -1 each leave the recorder empty.
    const Case cases[] = {
        {1, true, QMessageBox::Information, "提示"},
        {2, true, QMessageBox::Warning, "警告"},
        {0, false, {}, ""},
        {3, false, {}, ""},
        {-1, false, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Clearing per case makes count() reflect only this kind's box.
        prompts.clear();
        PubFunc->ShowMsgBox(QStringLiteral("内容"), c.kind);
        if (!c.shown) {
            EXPECT_EQ(prompts.count(), 0);
            continue;
        }
        ASSERT_EQ(prompts.count(), 1);
        const controls::PromptRequest& box = prompts.shown().first();
        EXPECT_EQ(box.icon, c.icon);
        EXPECT_EQ(box.caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(box.text, QStringLiteral("内容"));
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

// The same one "警告" box whichever way the warning travels; the recorder answers inside
// showPrompt, so a box counted when ShowWarnMsg returns was closed before the caller went on.
TEST_F(MessageHelpers, WarningLooksTheSameBeforeAndAfterTheMainWindow) {
    const QString text = QStringLiteral("请先登录！");

    // With no main window registered, the warning is shown directly.
    ShowWarnMsg(text);  // no main window yet
    ASSERT_EQ(prompts.count(), 1);

    TBaseForm mainForm;
    TCommForm::setMainForm(&mainForm);
    // The spy is attached after registration so it counts only the request this second warning
    // sends.
    CopyDataSpy spy(&mainForm);
    ShowWarnMsg(text);
    ASSERT_EQ(prompts.count(), 2);
    EXPECT_EQ(spy.count, 1) << "the warning travels through the main window";
    // Kind 2 is the same kind that raises the warning box in BoxOfEachKind.
    EXPECT_EQ(spy.kind, 2u);

    FreePubFunc();  // parts tested without the message object still get their warning
    ShowWarnMsg(text);
    ASSERT_EQ(prompts.count(), 3);

    for (const controls::PromptRequest& box : prompts.shown()) {
        EXPECT_EQ(box.caption, QStringLiteral("警告"));
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

// Registration is cleared when the registered window is destroyed. Without that, the later warning
// would be routed to a deleted window instead of falling back to a direct box.
TEST_F(MessageHelpers, MainWindowRegistrationEndsWithTheWindow) {
    auto mainForm = std::make_unique<TBaseForm>();
    TCommForm::setMainForm(mainForm.get());
    EXPECT_EQ(TCommForm::mainForm(), mainForm.get());
    mainForm.reset();
    EXPECT_EQ(TCommForm::mainForm(), nullptr);

    ShowWarnMsg(QStringLiteral("还在"));
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown().first().text, QStringLiteral("还在"));
}

TEST_F(MessageHelpers, CopyDataTextAsTheReceiverSeesIt) {
    struct Case {
        const char* name;
        QString sent;
        QString shown;
    };
    // The receiver shows text only up to the first zero character: "ab", zero, "cd" shows "ab",
    // and a leading zero shows an empty text.
    const Case cases[] = {
        {"short", QStringLiteral("abc"), QStringLiteral("abc")},
        {"empty", QString(), QString()},
        {"chinese", QStringLiteral("数据库打开失败！"), QStringLiteral("数据库打开失败！")},
        {"zero inside", QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"),
         QStringLiteral("ab")},
        {"zero first", QString(QChar(0)) + QStringLiteral("x"), QString()},
    };
    TBaseForm receiver;
    CopyDataSpy spy(&receiver);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        PubFunc->SendCopyData(&receiver, c.sent, 1);
        // The bytes carry the UTF-8 text plus one terminator, even past an inner zero. For
        // example, "abc" sends 4 bytes, an empty text sends 1, and "ab", zero, "cd" sends 5 + 1 =
        // 6 bytes while showing only "ab".
        EXPECT_EQ(spy.bytes.size(), c.sent.toUtf8().size() + 1) << "byte count is length + 1";
        EXPECT_EQ(spy.bytes.back(), '\0');
        ASSERT_EQ(prompts.count(), 1);
        EXPECT_EQ(prompts.shown().first().caption, QStringLiteral("提示"));
        EXPECT_EQ(prompts.shown().first().text, c.shown);
    }
}

TEST_F(MessageHelpers, CopyDataOfOtherKindsShowsNothing) {
    TBaseForm receiver;
    // None of these kinds is 1 or 2, so no box appears.
    for (int kind : {0, 3, 1569, -2}) {
        PubFunc->SendCopyData(&receiver, QStringLiteral("不显示"), kind);
    }
    // A null receiver with a showable kind also produces nothing, and the test continues past the
    // call.
    PubFunc->SendCopyData(nullptr, QStringLiteral("无处可去"), 2);
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(MessageHelpers, TipGoesToTheOneNoticeWindowForOneAndAHalfSeconds) {
    // The notice window belongs to PubFunc and is the one every tip reuses.
    TDelayMsgForm* notice = PubFunc->MsgForm();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible()) << "created hidden";

    ShowTipMsg(QStringLiteral("欢迎您，张三"));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->label()->text(), QStringLiteral("欢迎您，张三"));
    // The hide timer runs for 1500 ms after the tip is shown.
    EXPECT_TRUE(notice->hideTimer()->isActive());
    EXPECT_EQ(notice->hideTimer()->interval(), 1500);
    // A notice is not a prompt, so the recorder stays at zero.
    EXPECT_EQ(prompts.count(), 0) << "a notice needs no click";

    FreePubFunc();
    ShowTipMsg(QStringLiteral("没有通知窗口"));  // nothing to show it with, and no harm
    // FreePubFunc resets PubFunc to null, and ShowTipMsg returns without a window to use.
    EXPECT_EQ(PubFunc, nullptr);
}

}  // namespace
