#pragma once

// A D-Bus daemon of the test's own, so that signals of the desktop can be sent for real without
// touching the user's buses.

#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace testing_support {

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    QString address() const { return address_; }
    // A new connection to the bus under a name of the test's choosing.
    QDBusConnection connect(const QString& name) const;
    // Sends a signal with the given arguments from `from`; false when it could not be sent.
    static bool sendSignal(QDBusConnection& from, const QString& path, const QString& interface,
                           const QString& name, const QVariantList& arguments = {});

private:
    QProcess daemon_;
    QString address_;
    mutable QStringList names_;
};

}  // namespace testing_support
