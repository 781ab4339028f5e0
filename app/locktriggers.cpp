/*
 * Turns three sources into the one lockRequested signal: a single-shot idle timer restarted by
 * every input event the application-wide filter sees, the Ctrl+L shortcut, and the desktop's lock
 * signals from session::LockSignals. The idle minutes are read from cfg.ini and seeded into it by
 * the two static functions; the constructor arms the timer with the default, so input restarts a
 * running countdown from the start.
 */
#include "app/locktriggers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include "ini/inifile.h"
#include "session/locksignals.h"

namespace {
const QString kSection = QStringLiteral("Lock");
const QString kIdleMinutes = QStringLiteral("IdleMinutes");
// Longer than a month is no lock at all; it also keeps the milliseconds in range.
constexpr int kMaxMinutes = 60 * 24 * 31;

// Only key, mouse, wheel, tablet, touch and input-method events count; paint, timer and other
// events never postpone the lock.
bool isInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::InputMethod:
            return true;
        default:
            return false;
    }
}
}  // namespace

// As a child of window it is destroyed with that window.
TLockTriggers::TLockTriggers(QWidget* window) : QObject(window) {
    idle_ = new QTimer(this);
    idle_->setSingleShot(true);
    connect(idle_, &QTimer::timeout, this, &TLockTriggers::lockRequested);

    // The application context makes Ctrl+L fire while any window of the program is active, not
    // only the one that owns the shortcut.
    shortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), window);
    shortcut_->setContext(Qt::ApplicationShortcut);
    connect(shortcut_, &QShortcut::activated, this, &TLockTriggers::lockRequested);

    // Input to any window of the program counts, so the filter sits on the application.
    QCoreApplication::instance()->installEventFilter(this);
    setIdleTimeout(std::chrono::minutes(DefaultIdleMinutes));
}

TLockTriggers::~TLockTriggers() {
    // The check keeps removal from touching an application object that no longer exists.
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

void TLockTriggers::setIdleTimeout(std::chrono::milliseconds timeout) {
    // Negative timeouts become 0, which stops the timer; a positive value restarts the countdown
    // from now.
    idleTimeout_ = timeout.count() > 0 ? timeout : std::chrono::milliseconds(0);
    if (idleTimeout_.count() == 0)
        idle_->stop();
    else
        idle_->start(idleTimeout_);
}

void TLockTriggers::restartIdle() {
    // With a zero timeout, input does nothing, so a disabled idle lock stays stopped.
    if (idleTimeout_.count() > 0) idle_->start(idleTimeout_);
}

bool TLockTriggers::eventFilter(QObject* watched, QEvent* event) {
    // Every widget an input event passes on its way up sees it; restarting the timer is cheap.
    if (isInput(event->type())) restartIdle();
    // The event is never consumed here and goes on to its target unchanged.
    return QObject::eventFilter(watched, event);
}

void TLockTriggers::listenToDesktop() {
    // Deleting the previous listener first makes a second call replace it rather than add another
    // lockRequested connection.
    delete desktop_;
    desktop_ = new session::LockSignals(this);
    connect(desktop_, &session::LockSignals::lockRequested, this, &TLockTriggers::lockRequested);
}

void TLockTriggers::listenToDesktop(const QDBusConnection& sessionBus,
                                    const QDBusConnection& systemBus, const QString& sessionPath) {
    delete desktop_;
    desktop_ = new session::LockSignals(sessionBus, systemBus, sessionPath, this);
    connect(desktop_, &session::LockSignals::lockRequested, this, &TLockTriggers::lockRequested);
}

int TLockTriggers::ReadIdleMinutes(const QString& cfgFile) {
    const int minutes =
        ini::IniFile::load(cfgFile).readInteger(kSection, kIdleMinutes, DefaultIdleMinutes);
    // Negative values give the default and large ones are capped: -1 gives 10, 100000 gives 44640,
    // and 0 stays 0, meaning never.
    if (minutes < 0) return DefaultIdleMinutes;
    return qMin(minutes, kMaxMinutes);
}

void TLockTriggers::WriteIdleMinutes(const QString& cfgFile, int minutes) {
    ini::IniFile file = ini::IniFile::load(cfgFile);
    // An existing key is never overwritten, so the user's own setting survives.
    if (file.hasKey(kSection, kIdleMinutes)) return;
    file.writeInteger(kSection, kIdleMinutes, minutes);
    // Unlike the clipboard settings, no folder is made here and the save's result is not checked.
    file.save(cfgFile);
}
