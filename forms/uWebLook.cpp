#include "forms/uWebLook.h"

#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "forms/webmodule.h"
#include "ui_uWebLook.h"

TWebFunc* WebFunc = nullptr;

namespace {
constexpr int kLeft = 356;
constexpr int kTop = 168;

// A page whose scripts' console messages stay inside it: the default writes them, with the
// page's address, to the program's standard error.
class QuietWebPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}
};

bool isBlank(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() > 32) return false;
    return true;
}
}  // namespace

QString WebErrorPage(const QString& url, const QString& reason) {
    const QString title = TWebLookForm::tr("无法打开网页").toHtmlEscaped();
    QString html = QStringLiteral(
                       "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                       "<body style=\"font-family:sans-serif\"><h3>%1</h3><p>%2</p>")
                       .arg(title, TWebLookForm::tr("网址：%1").arg(url).toHtmlEscaped());
    if (!reason.isEmpty())
        html += QStringLiteral("<p>%1</p>")
                    .arg(TWebLookForm::tr("原因：%1").arg(reason).toHtmlEscaped());
    html += QStringLiteral("</body></html>");
    return html;
}

QUrl AddressToOpen(const QString& typed) {
    // As a browser's address bar reads it: blanks around it ignored, "www.bank.com" or
    // "bank.com/login" taken as web addresses, an absolute path as a local file.
    const QUrl target = QUrl::fromUserInput(typed);
    if (!target.isValid() || target.isEmpty() || target.isRelative()) return {};
    return target;
}

void NavigateBrowser(QWebEngineView* browser, const QString& url) {
    if (!browser) return;
    const QUrl target = AddressToOpen(url);
    if (target.isEmpty()) {
        browser->setHtml(WebErrorPage(url, TWebLookForm::tr("网址无效")));
        return;
    }
    browser->load(target);
}

TWebLookForm::TWebLookForm(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TWebLookForm>()) {
    ui->setupUi(this);
    webBrowser = ui->webBrowser;
    // A profile without a storage name is off the record; made after the browser, so that it
    // is destroyed after the page that uses it.
    profile_ = new QWebEngineProfile(this);
    webBrowser->setPage(new QuietWebPage(profile_, webBrowser));
    QFont small(QStringLiteral("MS Sans Serif"));
    small.setPixelSize(11);
    setFont(small);
    // Our own page, in the program's language, replaces the engine's error page.
    webBrowser->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    connect(webBrowser->page(), &QWebEnginePage::loadingChanged, this,
            &TWebLookForm::onLoadingChanged);
    move(kLeft, kTop);
}

TWebLookForm::~TWebLookForm() = default;

void TWebLookForm::onLoadingChanged(const QWebEngineLoadingInfo& info) {
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus) return;
    // A navigation replaced by a newer one (net::ERR_ABORTED) is not a failure to report.
    constexpr int kAborted = -3;
    if (info.errorCode() == kAborted &&
        info.errorDomain() != QWebEngineLoadingInfo::HttpErrorDomain)
        return;
    webBrowser->setHtml(WebErrorPage(info.url().toString(), info.errorString()));
}

TWebLookForm* TWebLookForm::ShowUrl(const QString& Url) {
    auto viewer = std::make_unique<TWebLookForm>();
    TWebLookForm* shown = viewer.get();
    if (WebFunc) {
        WebFunc->Adopt(std::move(viewer));
    } else {
        // Without the owner the window frees itself when closed.
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer.release();
    }
    shown->show();
    NavigateBrowser(shown->webBrowser, Url);
    return shown;
}

void OpenUrl(const QString& Url) {
    TWebLookForm::ShowUrl(Url);
}

TWebFunc::TWebFunc() = default;

TWebFunc::~TWebFunc() = default;

void TWebFunc::BrowseUrl(QWebEngineView* Browser, const QString& Url) {
    if (isBlank(Url)) return;
    NavigateBrowser(Browser, Url);
}

void TWebFunc::Adopt(std::unique_ptr<TWebLookForm> viewer) {
    if (viewer) viewers_.push_back(std::move(viewer));
}

void TWebFunc::CloseAll() {
    std::vector<std::unique_ptr<TWebLookForm>> closing;
    closing.swap(viewers_);
    for (auto& viewer : closing) {
        viewer->close();
        // Freed from the event loop: the browser may be in the middle of delivering an event.
        viewer.release()->deleteLater();
    }
}

void TWebFunc::CloseViewers() {
    for (const auto& viewer : viewers_) viewer->close();
}

void CreateWebFunc() {
    if (!WebFunc) WebFunc = new TWebFunc;
}

void FreeWebFunc() {
    delete WebFunc;
    WebFunc = nullptr;
}

extern "C" Q_DECL_EXPORT const WebModuleEntry* quillbox_web_module() {
    static const WebModuleEntry entry{kWebModuleVersion,
                                      [](const QString& url) {
                                          // The program's viewers are kept until it ends.
                                          CreateWebFunc();
                                          OpenUrl(url);
                                      },
                                      [](QObject* browser, const QString& url) {
                                          auto* view = qobject_cast<QWebEngineView*>(browser);
                                          if (WebFunc && view) WebFunc->BrowseUrl(view, url);
                                      },
                                      [] {
                                          if (WebFunc) WebFunc->CloseViewers();
                                      },
                                      [] {
                                          if (WebFunc) WebFunc->CloseAll();
                                      },
                                      [] { FreeWebFunc(); }};
    return &entry;
}
