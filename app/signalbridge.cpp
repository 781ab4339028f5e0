#include "app/signalbridge.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>

namespace {

// The write end is used by the signal handler, the read end by the notifier. -1 while no bridge
// exists; the handler then does nothing.
volatile sig_atomic_t gWriteFd = -1;
int gReadFd = -1;

extern "C" void forwardSignal(int signalNumber) {
    const int savedErrno = errno;
    const int fd = gWriteFd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // Non-blocking: when the pair is full, the signals already queued will do.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

bool setNonBlockingCloseOnExec(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return false;
    const int fdFlags = ::fcntl(fd, F_GETFD);
    return fdFlags >= 0 && ::fcntl(fd, F_SETFD, fdFlags | FD_CLOEXEC) >= 0;
}

}  // namespace

TSignalBridge::TSignalBridge(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent) {
    if (gWriteFd >= 0) {
        qWarning("TSignalBridge: another bridge is already installed");
        return;
    }
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        qWarning("TSignalBridge: no socket pair, signals keep their usual effect");
        return;
    }
    if (!setNonBlockingCloseOnExec(fds[0]) || !setNonBlockingCloseOnExec(fds[1])) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    gReadFd = fds[1];
    gWriteFd = fds[0];
    notifier_ = new QSocketNotifier(gReadFd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readSignals(); });

    for (int number : signalNumbers) {
        struct sigaction action = {};
        action.sa_handler = forwardSignal;
        sigemptyset(&action.sa_mask);
        // Interrupted system calls resume, so the rest of the program never sees EINTR from us.
        action.sa_flags = SA_RESTART;
        Installed entry{number, {}};
        if (::sigaction(number, &action, &entry.previous) != 0) {
            qWarning("TSignalBridge: cannot handle signal %d", number);
            continue;
        }
        installed_.append(entry);
    }
    active_ = !installed_.isEmpty();
}

TSignalBridge::~TSignalBridge() {
    restoreHandlers();
    if (!notifier_) return;
    delete notifier_;
    const int writeFd = gWriteFd;
    gWriteFd = -1;
    ::close(writeFd);
    ::close(gReadFd);
    gReadFd = -1;
}

void TSignalBridge::restoreHandlers() {
    for (const Installed& entry : installed_) ::sigaction(entry.number, &entry.previous, nullptr);
    installed_.clear();
}

void TSignalBridge::readSignals() {
    unsigned char buffer[16];
    for (;;) {
        const ssize_t count = ::read(gReadFd, buffer, sizeof buffer);
        if (count <= 0) {
            if (count < 0 && errno == EINTR) continue;
            break;
        }
        for (ssize_t i = 0; i < count; ++i) emit received(buffer[i]);
    }
}

TCloseOnSignals::TCloseOnSignals(QWidget* mainWindow, std::function<bool()> closeWindow)
    : window_(mainWindow),
      close_(std::move(closeWindow)),
      bridge_(new TSignalBridge({SIGTERM, SIGINT, SIGHUP}, this)) {
    connect(bridge_, &TSignalBridge::received, this, &TCloseOnSignals::closeWindow);
}

TCloseOnSignals::~TCloseOnSignals() = default;

void TCloseOnSignals::closeWindow(int /*signalNumber*/) {
    // From now on a repeated signal ends the program at once, even while the close below waits
    // on a save or on a box that nobody answers.
    bridge_->restoreHandlers();
    if (window_ && !(close_ ? close_() : window_->close())) return;
    // Leaves every running loop, also that of an open modal box or of another top-level window,
    // which would otherwise keep the program alive after its main window has closed.
    QCoreApplication::exit(0);
}
