// The web-address viewer and WebFunc, on local pages only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "forms/uWebLook.h"

namespace {

// Upper bound in milliseconds on each load or title wait; the waits end as soon as their condition
// holds.
constexpr int kLoadTimeout = 20000;

class WebLookTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Paired with FreeWebFunc in TearDown around each test, so every test works on its own
        // WebFunc.
        CreateWebFunc();
        QFile page(dir.filePath("page.html"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(
            "<html><head><meta charset=\"utf-8\"><title>本地页面</title></head>"
            "<body>hello</body></html>");
        page.close();
        // Kept as a file URL string, the form the viewers are given and their url() is compared
        // with.
        pageUrl = QUrl::fromLocalFile(page.fileName()).toString();
    }
    void TearDown() override { FreeWebFunc(); }

    // Polls the title rather than spying on loadFinished, since ShowUrl creates the view and its
    // load can begin before a spy could be attached.
    static bool waitForTitle(QWebEngineView* view, const QString& title) {
        return QTest::qWaitFor([&] { return view->title() == title; }, kLoadTimeout);
    }

    QTemporaryDir dir;
    QString pageUrl;
};

TEST_F(WebLookTest, BrowseUrlIgnoresBlankAddressesAndOpensOthers) {
    QWebEngineView view;
    QSignalSpy started(&view, &QWebEngineView::loadStarted);
    // A null string, a space, mixed whitespace, and control characters followed by a space: none
    // may start a load, and the short wait after them gives a wrongly started load time to report
    // itself.
    const QString blanks[] = {QString(), QStringLiteral(" "), QStringLiteral("\t\r\n  "),
                              QString(QChar(0)) + QChar(31) + QChar(32)};
    for (const QString& blank : blanks) WebFunc->BrowseUrl(&view, blank);
    QTest::qWait(50);
    EXPECT_EQ(started.count(), 0);
    EXPECT_TRUE(view.url().isEmpty());

    QSignalSpy finished(&view, &QWebEngineView::loadFinished);
    WebFunc->BrowseUrl(&view, pageUrl);
    ASSERT_TRUE(finished.wait(kLoadTimeout));
    EXPECT_TRUE(finished.last().at(0).toBool());
    EXPECT_EQ(view.title(), QStringLiteral("本地页面"));
    EXPECT_EQ(view.url(), QUrl(pageUrl));
}

TEST(WebAddress, TypedAsPeopleTypeThem) {
    struct Case {
        const char* typed;
        const char* opened;  // empty: no address at all
    };
    const Case cases[] = {
        {"https://www.bank.com/login", "https://www.bank.com/login"},
        {"www.bank.com", "http://www.bank.com"},
        {"bank.com/login", "http://bank.com/login"},
        {"  https://bank.com  ", "https://bank.com"},
        {"\twww.bank.com\n", "http://www.bank.com"},
        {"/home/user/page.html", "file:///home/user/page.html"},
        {"file:///tmp/a.html", "file:///tmp/a.html"},
        {"", ""},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(AddressToOpen(QString::fromUtf8(c.typed)).toString(),
                  QString::fromUtf8(c.opened));
    }
}

TEST_F(WebLookTest, AddressesWithBlanksOrAsAPlainPathOpen) {
    const QString path = dir.filePath("page.html");
    // A padded URL, a plain path and a padded path must all end on the same file URL as pageUrl.
    for (const QString& typed : {"  " + pageUrl + "  ", path, " " + path + "\t"}) {
        SCOPED_TRACE(typed.toStdString());
        TWebLookForm* viewer = TWebLookForm::ShowUrl(typed);
        EXPECT_TRUE(waitForTitle(viewer->webBrowser, QStringLiteral("本地页面")));
        EXPECT_EQ(viewer->webBrowser->url(), QUrl(pageUrl));
    }
}

TEST_F(WebLookTest, EveryAddressOpensItsOwnViewerThatClosingOnlyHides) {
    OpenUrl(pageUrl);
    // The same address twice still opens two distinct viewers.
    OpenUrl(pageUrl);
    ASSERT_EQ(WebFunc->ViewerCount(), 2);
    TWebLookForm* first = WebFunc->Viewer(0);
    TWebLookForm* second = WebFunc->Viewer(1);
    EXPECT_NE(first, second);
    for (TWebLookForm* viewer : {first, second}) {
        EXPECT_TRUE(viewer->isVisible());
        EXPECT_FALSE(viewer->isModal());
        EXPECT_EQ(viewer->windowTitle(), QStringLiteral("内容查看"));
        EXPECT_EQ(viewer->pos(), QPoint(356, 168));
        EXPECT_EQ(viewer->webBrowser->geometry(), viewer->rect());
        EXPECT_TRUE(waitForTitle(viewer->webBrowser, QStringLiteral("本地页面")));
    }
    first->close();
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(WebFunc->ViewerCount(), 2) << "a closed viewer is kept, not destroyed";
}

TEST_F(WebLookTest, CloseAllClosesAndFreesEveryViewer) {
    OpenUrl(pageUrl);
    OpenUrl(pageUrl);
    // QPointer turns null once the viewer is deleted, so the test can wait for a deletion that may
    // happen only once events are processed.
    QPointer<TWebLookForm> first = WebFunc->Viewer(0);
    QPointer<TWebLookForm> second = WebFunc->Viewer(1);
    WebFunc->CloseAll();
    EXPECT_EQ(WebFunc->ViewerCount(), 0);
    // Straight after CloseAll the viewer must at least be hidden, whether or not it is deleted
    // yet.
    EXPECT_FALSE(first && first->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first && !second; }, kLoadTimeout));
}

TEST_F(WebLookTest, AddressesThatCannotBeOpenedShowAnErrorPage) {
    // Both a missing file and an empty address must end in the viewer's own error page, recognised
    // by its title.
    const QString addresses[] = {
        QUrl::fromLocalFile(dir.filePath("missing.html")).toString(),
        QString(),  // the viewer itself does not check for an empty address
    };
    for (const QString& address : addresses) {
        TWebLookForm* viewer = TWebLookForm::ShowUrl(address);
        EXPECT_TRUE(viewer->isVisible());
        EXPECT_TRUE(waitForTitle(viewer->webBrowser, QStringLiteral("无法打开网页")))
            << address.toStdString();
    }
    // The address is embedded as HTML, so its markup characters must come out as entities.
    EXPECT_TRUE(WebErrorPage("<b>&", "x").contains("&lt;b&gt;&amp;")) << "the address is escaped";
}

// Standard error goes to a file for the life of the object.
class StderrCapture {
public:
    // Flushes buffered stderr first so earlier output stays out of the file, then keeps a
    // duplicate of descriptor 2 and points descriptor 2 at the file, catching writes from any code
    // in this process.
    explicit StderrCapture(const QString& path) : file_(path) {
        file_.open(QIODevice::ReadWrite | QIODevice::Truncate);
        std::fflush(stderr);
        saved_ = ::dup(2);
        ::dup2(file_.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    // Restores stderr before reading, so the test's own failure output afterwards goes to the real
    // stream, then rereads the file from its start.
    QByteArray text() {
        restore();
        file_.seek(0);
        return file_.readAll();
    }

private:
    void restore() {
        // saved_ is -1 once restored, so text() followed by the destructor switches back and
        // closes the duplicate only once.
        if (saved_ < 0) return;
        // Flushes what is still buffered so it reaches the file before descriptor 2 is switched
        // back.
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    QFile file_;
    int saved_ = -1;
};

TEST_F(WebLookTest, PagesRunOffTheRecordAndTheirConsoleMessagesAreNotWrittenOut) {
    QFile page(dir.filePath("console.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // The script logs three marked messages and then sets the title, which is what the test waits
    // for.
    page.write(
        "<html><head><meta charset=\"utf-8\"><title>start</title></head><body><script>"
        "console.error('console-secret-error'); console.warn('console-secret-warn');"
        "console.log('console-secret-log'); document.title = 'done';"
        "</script></body></html>");
    page.close();
    const QString url = QUrl::fromLocalFile(page.fileName()).toString();

    StderrCapture err(dir.filePath("stderr.txt"));
    TWebLookForm* viewer = TWebLookForm::ShowUrl(url);
    const QWebEngineProfile* profile = viewer->webBrowser->page()->profile();
    EXPECT_TRUE(profile->isOffTheRecord());
    EXPECT_NE(profile, QWebEngineProfile::defaultProfile());
    ASSERT_TRUE(waitForTitle(viewer->webBrowser, QStringLiteral("done")));
    // The messages were sent before the title changed; let anything queued behind them arrive.
    QTest::qWait(200);
    const QByteArray written = err.text();
    EXPECT_FALSE(written.contains("console-secret")) << written.toStdString();
    EXPECT_FALSE(written.contains(page.fileName().toUtf8())) << written.toStdString();

    // A second viewer has a profile of its own: nothing is shared between them.
    TWebLookForm* other = TWebLookForm::ShowUrl(url);
    EXPECT_NE(other->webBrowser->page()->profile(), profile);
}

}  // namespace
