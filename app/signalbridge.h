#pragma once

#include <QObject>
#include <QPointer>
#include <QVector>
#include <csignal>
#include <functional>
#include <initializer_list>

class QSocketNotifier;
class QWidget;

// Carries the process signals that ask a program to end (SIGTERM from a session shutdown or
// `kill`, SIGINT from Ctrl+C, SIGHUP from a closed terminal) from the signal handler to the main
// thread. The handler only writes the signal number into a socket pair, which is all a handler
// may safely do; a socket notifier on the main thread reads it and emits received(). The
// previous handlers are put back when the bridge ends. One bridge may exist at a time.
class TSignalBridge : public QObject {
    Q_OBJECT
public:
    explicit TSignalBridge(std::initializer_list<int> signalNumbers = {SIGTERM, SIGINT, SIGHUP},
                           QObject* parent = nullptr);
    ~TSignalBridge() override;
    TSignalBridge(const TSignalBridge&) = delete;
    TSignalBridge& operator=(const TSignalBridge&) = delete;

    // False when the socket pair or a handler could not be set up; the signals then keep their
    // previous effect.
    bool isActive() const { return active_; }

    // Puts the previous handlers back, so that the same signal sent again takes its usual effect
    // (for the default handlers: ends the program at once).
    void restoreHandlers();

signals:
    void received(int signalNumber);

private:
    void readSignals();

    struct Installed {
        int number;
        struct sigaction previous;
    };
    QVector<Installed> installed_;
    QSocketNotifier* notifier_ = nullptr;
    bool active_ = false;
};

// Ends the program the ordinary way when it is asked to by a signal: closes the main window as if
// the user had closed it (its close handler saves the settings and the shown accounts and closes
// the database) and leaves the event loop with status 0, also from inside a modal box. If the
// window refuses to close (a save failed, the typed changes are kept and the error is shown), the
// program goes on, and the same signal sent again ends it at once.
class TCloseOnSignals : public QObject {
    Q_OBJECT
public:
    // closeWindow, when given, closes the window in place of QWidget::close (a window that
    // must know it is ending on a signal); it returns false when the window stayed open.
    explicit TCloseOnSignals(QWidget* mainWindow, std::function<bool()> closeWindow = {});
    ~TCloseOnSignals() override;

private:
    void closeWindow(int signalNumber);

    QPointer<QWidget> window_;
    std::function<bool()> close_;
    TSignalBridge* bridge_;
};
