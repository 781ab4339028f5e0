#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <vector>

class QWebEngineView;
class QWebEngineLoadingInfo;
class QWebEngineProfile;

namespace Ui {
class TWebLookForm;
}

// A window with an embedded browser on one web address. Closing it only hides it; every
// ShowUrl opens another one, so several can be open side by side.
class TWebLookForm : public QWidget {
    Q_OBJECT
public:
    explicit TWebLookForm(QWidget* parent = nullptr);
    ~TWebLookForm() override;

    // Opens a new viewer window, not modal, navigating to the address Url stands for (see
    // AddressToOpen), and returns at once. The window belongs to WebFunc, which keeps it until the
    // program ends.
    static TWebLookForm* ShowUrl(const QString& Url);

    QWebEngineView* webBrowser = nullptr;

private:
    void onLoadingChanged(const QWebEngineLoadingInfo& info);

    std::unique_ptr<Ui::TWebLookForm> ui;
    // Off the record, one per viewer: nothing a page leaves (cookies, cache, history) reaches
    // the disk or another viewer, and it all goes when the viewer goes.
    QWebEngineProfile* profile_ = nullptr;
};

// Forwards to TWebLookForm::ShowUrl.
void OpenUrl(const QString& Url);

// Sends a browser to a web address; also keeps the viewer windows for the program's lifetime.
class TWebFunc {
public:
    TWebFunc();
    ~TWebFunc();
    TWebFunc(const TWebFunc&) = delete;
    TWebFunc& operator=(const TWebFunc&) = delete;

    // Navigates Browser to the address Url stands for, unless Url is empty or only characters
    // 0 to 32.
    void BrowseUrl(QWebEngineView* Browser, const QString& Url);

    void Adopt(std::unique_ptr<TWebLookForm> viewer);
    // Closes and frees every viewer, with what its pages held (the program locks).
    void CloseAll();
    // Closes every open viewer (they stay owned until the program ends).
    void CloseViewers();
    int ViewerCount() const { return int(viewers_.size()); }
    TWebLookForm* Viewer(int index) const { return viewers_.at(index).get(); }

private:
    std::vector<std::unique_ptr<TWebLookForm>> viewers_;
};

extern TWebFunc* WebFunc;

void CreateWebFunc();  // program start
void FreeWebFunc();    // program end; closes and frees the viewer windows

// The address a browser opens for text typed as an address: surrounding blanks ignored, a missing
// scheme added, an absolute path a local file. Empty when the text is no address at all. The
// typed text itself is never changed.
QUrl AddressToOpen(const QString& typed);
// Navigates to the address the text stands for; text that is no address shows a short page
// saying so instead.
void NavigateBrowser(QWebEngineView* browser, const QString& url);
// The page shown in a viewer when an address cannot be opened.
QString WebErrorPage(const QString& url, const QString& reason);
