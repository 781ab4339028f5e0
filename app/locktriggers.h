#pragma once

#include <QObject>
#include <QString>
#include <chrono>

class QDBusConnection;
class QShortcut;
class QTimer;
class QWidget;

namespace session {
class LockSignals;
}

// Everything that asks for the program to lock: a time without keyboard or mouse input in any
// of its windows, the desktop locking its session or starting its screen saver, and Ctrl+L.
class TLockTriggers : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultIdleMinutes = 10;

    // The shortcut works in every window of the program; `window` owns it.
    explicit TLockTriggers(QWidget* window);
    ~TLockTriggers() override;

    // 0 = never.
    void setIdleTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds idleTimeout() const { return idleTimeout_; }

    // Listens to the desktop on the user's own buses, or on the given ones.
    void listenToDesktop();
    void listenToDesktop(const QDBusConnection& sessionBus, const QDBusConnection& systemBus,
                         const QString& sessionPath);

    // Minutes without input before the lock, from section "Lock" of cfg.ini: key "IdleMinutes",
    // 0 = never; a missing or unusable value gives the default.
    static int ReadIdleMinutes(const QString& cfgFile);
    // Writes the key when the file lacks it, so that the setting can be found and changed.
    static void WriteIdleMinutes(const QString& cfgFile, int minutes);

signals:
    void lockRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restartIdle();

    QTimer* idle_ = nullptr;
    QShortcut* shortcut_ = nullptr;
    session::LockSignals* desktop_ = nullptr;
    std::chrono::milliseconds idleTimeout_{0};
};
