// The common form base: its look and its three request events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QThread>
#include <QWebEngineView>
#include <QtTest/QTest>
#include <memory>

#include "forms/pubfunc.h"
#include "forms/uBase.h"
#include "support/prompts.h"

namespace {

TEST(CommForm, LooksLikeTheProgramsWindows) {
    TBaseForm form;
    EXPECT_EQ(form.size(), QSize(870, 500));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("BaseForm"));
    EXPECT_TRUE(form.autoFillBackground());
    EXPECT_EQ(form.backgroundRole(), QPalette::Button);
    EXPECT_EQ(form.foregroundRole(), QPalette::WindowText);
    EXPECT_EQ(form.font().pixelSize(), 15);
    EXPECT_EQ(form.font().families().value(0), QStringLiteral("宋体"));
    EXPECT_TRUE(QFontInfo(form.font()).family().contains(QStringLiteral("CJK")))
        << "a Chinese face stands in for 宋体, got "
        << QFontInfo(form.font()).family().toStdString();
}

// A sender's own record: its data first, the callback (in the base) after it.
struct CountRequest : TRunCallbackEvent {
    explicit CountRequest(Callback callback) : TRunCallbackEvent(std::move(callback)) {}
    int value = 41;
};

TEST(CommForm, RunCallbackGetsItsOwnRecord) {
    TBaseForm form;
    TRunCallbackEvent* seen = nullptr;
    CountRequest request([&seen](TRunCallbackEvent* record) {
        seen = record;
        ++static_cast<CountRequest*>(record)->value;
    });
    EXPECT_TRUE(QCoreApplication::sendEvent(&form, &request));
    EXPECT_EQ(seen, &request);
    EXPECT_EQ(request.value, 42);
}

TEST(CommForm, RunCallbackPostedFromAnotherThreadRunsInTheFormsThread) {
    TBaseForm form;
    bool done = false;
    QThread* ranOn = nullptr;
    std::unique_ptr<QThread> worker(QThread::create([&form, &done, &ranOn] {
        QCoreApplication::postEvent(&form, new TRunCallbackEvent([&](TRunCallbackEvent*) {
            ranOn = QThread::currentThread();
            done = true;
        }));
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 5000));
    EXPECT_EQ(ranOn, form.thread());
}

class BrowseRequests : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ =
            TCommForm::setBrowseHandler([this](QWebEngineView* browser, const QString& url) {
                calls.append({browser, url});
            });
    }
    void TearDown() override { TCommForm::setBrowseHandler(std::move(previous_)); }

    QList<QPair<QWebEngineView*, QString>> calls;

private:
    TCommForm::BrowseHandler previous_;
};

TEST_F(BrowseRequests, BrowserAndAddressArriveUntouched) {
    TBaseForm form;
    QWebEngineView browser;
    const QString url = QStringLiteral("  http://example.invalid/登录  ");
    TBrowseUrlEvent request(&browser, url);
    QCoreApplication::sendEvent(&form, &request);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().first, &browser);
    EXPECT_EQ(calls.first().second, url);
}

TEST_F(BrowseRequests, BrowserGoneBeforeThePostedRequestArrives) {
    TBaseForm form;
    auto browser = std::make_unique<QWebEngineView>();
    QCoreApplication::postEvent(&form,
                                new TBrowseUrlEvent(browser.get(), QStringLiteral("http://a")));
    browser.reset();
    QCoreApplication::sendPostedEvents(&form);
    EXPECT_TRUE(calls.isEmpty());

    TBrowseUrlEvent noBrowser(nullptr, QStringLiteral("http://a"));
    QCoreApplication::sendEvent(&form, &noBrowser);
    EXPECT_TRUE(calls.isEmpty());
}

TEST(CommForm, CopyDataWithoutHandlerObjectStillShowsItsBox) {
    ASSERT_EQ(PubFunc, nullptr);
    testing_support::PromptRecorder prompts;
    TBaseForm form;
    TCopyDataEvent request(2, EncodeCopyDataText(QStringLiteral("直接显示")));
    QCoreApplication::sendEvent(&form, &request);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown().first().caption, QStringLiteral("警告"));
    EXPECT_EQ(prompts.shown().first().text, QStringLiteral("直接显示"));
}

// The receiver reads up to the first zero byte and never past the byte count, also when the
// sender left the terminator out.
TEST(CommForm, CopyDataTextStopsAtZeroOrByteCount) {
    const QByteArray storage("abc\0def\0ghi", 11);
    struct Case {
        qsizetype count;
        const char* text;
    };
    const Case cases[] = {{0, ""}, {1, "a"}, {3, "abc"}, {4, "abc"}, {11, "abc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(DecodeCopyDataText(QByteArrayView(storage).first(c.count)),
                  QString::fromUtf8(c.text));
    }
    EXPECT_EQ(DecodeCopyDataText(QByteArrayView(storage).sliced(4, 3)), QStringLiteral("def"));
    EXPECT_EQ(EncodeCopyDataText(QStringLiteral("中")), QByteArray("\xe4\xb8\xad\0", 4));
}

}  // namespace
