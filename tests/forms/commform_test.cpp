// The common form base: its look and its three request events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QThread>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest/QTest>
#include <memory>

#include "forms/pubfunc.h"
#include "forms/uBase.h"
#include "forms/uWebLook.h"
#include "support/prompts.h"

namespace {

TEST(CommForm, LooksLikeTheProgramsWindows) {
    TBaseForm form;
    // These are the defaults of a newly built form, checked with no setup.
    EXPECT_EQ(form.size(), QSize(870, 500));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("BaseForm"));
    EXPECT_TRUE(form.autoFillBackground());
    EXPECT_EQ(form.backgroundRole(), QPalette::Button);
    EXPECT_EQ(form.foregroundRole(), QPalette::WindowText);
    EXPECT_EQ(form.font().pixelSize(), 15);
    EXPECT_EQ(form.font().families().value(0), QStringLiteral("宋体"));
    // This checks the face that was actually resolved, so the test machine must have a font whose
    // family name contains CJK.
    EXPECT_TRUE(QFontInfo(form.font()).family().contains(QStringLiteral("CJK")))
        << "a Chinese face stands in for 宋体, got "
        << QFontInfo(form.font()).family().toStdString();
}

// A sender's own record: its data first, the callback (in the base) after it.
struct CountRequest : TRunCallbackEvent {
    // The callback gets the base pointer and casts it back, so a sender can carry its own fields
    // next to the callback.
    explicit CountRequest(Callback callback) : TRunCallbackEvent(std::move(callback)) {}
    int value = 41;
};

TEST(CommForm, RunCallbackGetsItsOwnRecord) {
    TBaseForm form;
    TRunCallbackEvent* seen = nullptr;
    // The callback raises value from 41 to 42, which shows it was given this very object and not a
    // copy.
    CountRequest request([&seen](TRunCallbackEvent* record) {
        seen = record;
        ++static_cast<CountRequest*>(record)->value;
    });
    EXPECT_TRUE(QCoreApplication::sendEvent(&form, &request));
    EXPECT_EQ(seen, &request);
    EXPECT_EQ(request.value, 42);

    // An event with an empty callback is still reported as handled and calls nothing.
    TRunCallbackEvent empty{TRunCallbackEvent::Callback()};
    EXPECT_TRUE(QCoreApplication::sendEvent(&form, &empty)) << "handled, nothing run";
}

TEST(CommForm, RunCallbackPostedFromAnotherThreadRunsInTheFormsThread) {
    TBaseForm form;
    bool done = false;
    QThread* ranOn = nullptr;
    std::unique_ptr<QThread> worker(QThread::create([&form, &done, &ranOn] {
        // postEvent hands the event to Qt, which delivers it on the thread the form lives on.
        QCoreApplication::postEvent(&form, new TRunCallbackEvent([&](TRunCallbackEvent*) {
            ranOn = QThread::currentThread();
            done = true;
        }));
    }));
    worker->start();
    // The worker is finished before the main thread waits, and qWaitFor runs the event loop so the
    // posted event can be delivered.
    ASSERT_TRUE(worker->wait(5000));
    ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 5000));
    // The callback must run on the form's thread, not on the worker that posted it.
    EXPECT_EQ(ranOn, form.thread());
}

class BrowseRequests : public ::testing::Test {
protected:
    // Each test in this fixture runs between CreateWebFunc and FreeWebFunc.
    void SetUp() override { CreateWebFunc(); }
    void TearDown() override { FreeWebFunc(); }
};

// The browser goes to the address exactly as sent; blank addresses and browsers that are gone
// by the time a posted request arrives are left alone.
TEST_F(BrowseRequests, SendTheBrowserToTheAddress) {
    TBaseForm form;
    QWebEngineView browser;
    QWebEngineView untouched;
    QList<QUrl> browserLoads;
    QList<QUrl> untouchedLoads;
    QObject::connect(browser.page(), &QWebEnginePage::loadingChanged,
                     [&](const QWebEngineLoadingInfo& info) { browserLoads.append(info.url()); });
    QObject::connect(untouched.page(), &QWebEnginePage::loadingChanged,
                     [&](const QWebEngineLoadingInfo& info) { untouchedLoads.append(info.url()); });

    // A null string and a whitespace-only string are both sent to the second view, which must then
    // record no load.
    for (const QString& blank : {QString(), QStringLiteral(" \t ")}) {
        TBrowseUrlEvent blankRequest(&untouched, blank);
        QCoreApplication::sendEvent(&form, &blankRequest);
    }
    const QString url = QStringLiteral("data:text/html,<p>ok</p>");
    TBrowseUrlEvent request(&browser, url);
    EXPECT_TRUE(QCoreApplication::sendEvent(&form, &request));
    // The first loadingChanged from the web engine can be slow, so this allows up to 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browserLoads.isEmpty(); }, 20000));
    EXPECT_EQ(browserLoads.first(), QUrl(url));
    EXPECT_TRUE(untouchedLoads.isEmpty()) << "blank addresses go nowhere";

    auto shortLived = std::make_unique<QWebEngineView>();
    // The request is posted, and its view is destroyed before sendPostedEvents delivers it.
    QCoreApplication::postEvent(&form, new TBrowseUrlEvent(shortLived.get(), url));
    shortLived.reset();
    QCoreApplication::sendPostedEvents(&form);  // nothing left to navigate, and no harm

    // A request with a null browser is still reported as handled.
    TBrowseUrlEvent noBrowser(nullptr, url);
    EXPECT_TRUE(QCoreApplication::sendEvent(&form, &noBrowser));
}

TEST(CommForm, CopyDataWithoutHandlerObjectStillShowsItsBox) {
    // PubFunc must be null here, so the box comes from the form itself, and the recorder captures
    // exactly one prompt.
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
    // The eleven bytes hold three three-letter runs split by two zero bytes, with no zero at the
    // end.
    const QByteArray storage("abc\0def\0ghi", 11);
    struct Case {
        qsizetype count;
        const char* text;
    };
    // Count 3 stops at the byte count with no zero, count 4 stops at the first zero, and count 11
    // also yields only the first run.
    const Case cases[] = {{0, ""}, {1, "a"}, {3, "abc"}, {4, "abc"}, {11, "abc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(DecodeCopyDataText(QByteArrayView(storage).first(c.count)),
                  QString::fromUtf8(c.text));
    }
    // This three-byte slice has no zero at all, so the count alone ends the text.
    EXPECT_EQ(DecodeCopyDataText(QByteArrayView(storage).sliced(4, 3)), QStringLiteral("def"));
    // Encoding writes the character's three UTF-8 bytes and then a terminating zero, four bytes in
    // all.
    EXPECT_EQ(EncodeCopyDataText(QStringLiteral("中")), QByteArray("\xe4\xb8\xad\0", 4));
}

}  // namespace
