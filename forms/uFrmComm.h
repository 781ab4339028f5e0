#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QEvent>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "forms/copydata.h"

// The 宋体 font at a pixel size. Linux rarely has 宋体 itself, so a Song-style CJK face
// stands in for it.
QFont SongFont(int pixelSize);

// Request events that code elsewhere hands to a form so the work runs in the form's thread.
// Each event type is registered once with Qt.

// Run-callback request: the callback receives the request itself, so a sender may derive from
// this class to carry its own data. Post it from another thread, or send it from the form's
// thread.
class TRunCallbackEvent : public QEvent {
public:
    using Callback = std::function<void(TRunCallbackEvent* request)>;

    explicit TRunCallbackEvent(Callback callback);
    static QEvent::Type eventType();

    // A request without a callback has nothing to run.
    void run() {
        if (callback_) callback_(this);
    }

private:
    Callback callback_;
};

// Browse request: sends a browser control to an address. The event keeps its own copy of the
// address and only a guarded reference to the browser, so a browser destroyed before a posted
// request arrives is simply left out.
class TBrowseUrlEvent : public QEvent {
public:
    // browser: a viewer's QWebEngineView, known here only as an object so that this layer needs
    // nothing of the web engine, which is loaded with the first viewer.
    TBrowseUrlEvent(QObject* browser, const QString& url);
    ~TBrowseUrlEvent() override;
    static QEvent::Type eventType();

    QObject* browser() const { return browser_.data(); }
    const QString& url() const { return url_; }

private:
    QPointer<QObject> browser_;
    QString url_;
};

// Copy-data request: a kind (1 information box, 2 warning box, anything else nothing) and the
// text's bytes: UTF-8 followed by one zero byte, the byte count being their number.
class TCopyDataEvent : public QEvent {
public:
    TCopyDataEvent(quint32 kind, QByteArray bytes);
    static QEvent::Type eventType();

    quint32 kind() const { return kind_; }
    const QByteArray& bytes() const { return bytes_; }

private:
    quint32 kind_;
    QByteArray bytes_;
};

inline QEvent::Type WM_COPYDATA() {
    return TCopyDataEvent::eventType();
}

// Common base of the program's own windows: the button-face background, the 宋体 15 px font in
// the window-text colour, and the three request events.
class TCommForm : public QWidget {
    Q_OBJECT
public:
    explicit TCommForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // The program's main window registers itself here; warnings are routed through it. Held
    // weakly, so the registration ends with the window.
    static void setMainForm(TCommForm* form);
    static TCommForm* mainForm();

protected:
    void customEvent(QEvent* event) override;

private:
    void WMCopyData(TCopyDataEvent* request);
    void WMBrowseUrl(TBrowseUrlEvent* request);
};
