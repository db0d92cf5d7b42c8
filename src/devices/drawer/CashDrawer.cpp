#include "CashDrawer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace norvex {

namespace {

// Longest single wait for room on the port, so the overall deadline is checked often.
constexpr int kPollSliceMs = 50;
// Pause between tries on a device whose poll always says "ready" (the parallel port).
constexpr int kRetryPauseMs = 5;

void pauseMs(int ms) {
    if (ms > 0) {
        ::poll(nullptr, 0, ms);
    }
}

int remainingMs(const QDeadlineTimer& deadline) {
    return int(qBound(qint64(0), deadline.remainingTime(), qint64(1'000'000)));
}

// An open port descriptor that is closed on every way out.
class PortHandle {
public:
    explicit PortHandle(const QByteArray& path) {
        do {
            fd_ = ::open(path.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR);
    }
    ~PortHandle() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    PortHandle(const PortHandle&) = delete;
    PortHandle& operator=(const PortHandle&) = delete;

    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    // Closes now; false when the device reports a failure on closing.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_ = -1;
};

// Keeps SIGPIPE from ending the program while this thread writes to a pipe whose reader has
// gone; the write then simply fails with EPIPE.
class SigpipeBlock {
public:
    SigpipeBlock() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        wasPending_ = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        blocked_ = ::pthread_sigmask(SIG_BLOCK, &pipe_, &previous_) == 0;
    }
    ~SigpipeBlock() {
        if (!blocked_) {
            return;
        }
        // Swallow the signal our own write raised, and only that one.
        sigset_t pending;
        sigemptyset(&pending);
        if (!wasPending_ && ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{};
            while (::sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    sigset_t pipe_;
    sigset_t previous_;
    bool wasPending_ = false;
    bool blocked_ = false;
};

// Only devices take the pulse: a regular file or folder named by mistake is left alone.
bool isDevice(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

// A terminal would translate some bytes (case, line ends, flow control): raw mode sends them
// as they are.
bool makeRaw(int fd) {
    if (!::isatty(fd)) {
        return true;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        return false;
    }
    ::cfmakeraw(&tio);
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

// Waits until a terminal has sent everything queued; false when the deadline comes first.
bool drained(int fd, const QDeadlineTimer& deadline) {
    if (!::isatty(fd)) {
        return true;
    }
    for (;;) {
        int queued = 0;
        if (::ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) {
            return true;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        pauseMs(qMin(kRetryPauseMs * 2, remainingMs(deadline)));
    }
}

// Throws away what a stuck terminal still holds, so closing it does not wait for the printer.
void discardQueued(int fd) {
    if (::isatty(fd)) {
        ::tcflush(fd, TCOFLUSH);
    }
}

} // namespace

QString PortCashDrawer::portDevicePath(const QString& port, const QString& deviceDir) {
    const QString name = port.trimmed();
    if (name.isEmpty()) {
        return {};
    }
    if (name.startsWith('/')) {
        return name;
    }
    if (name.startsWith("COM", Qt::CaseInsensitive) ||
        name.startsWith("LPT", Qt::CaseInsensitive)) {
        static const QRegularExpression digits("^[0-9]+$");
        const QString number = name.mid(3);
        bool ok = false;
        const int n = number.toInt(&ok);
        if (!digits.match(number).hasMatch() || !ok || n < 1) {
            return {};
        }
        const QString index = QString::number(n - 1);
        if (name.startsWith("COM", Qt::CaseInsensitive)) {
            return deviceDir + "/ttyS" + index;
        }
        // A USB printer is the usual one today; the old parallel port otherwise.
        for (const QString& candidate :
             {deviceDir + "/usb/lp" + index, deviceDir + "/lp" + index}) {
            if (QFileInfo::exists(candidate)) {
                return candidate;
            }
        }
        return {};
    }
    if (name.contains('/') || name == "." || name == "..") {
        return {};
    }
    return deviceDir + "/" + name;
}

bool PortCashDrawer::writeAll(int fd, const QByteArray& bytes, int timeoutMs) {
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    const SigpipeBlock noSigpipe;
    qsizetype written = 0;
    bool pollSaidReady = false;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n > 0) {
            written += n;
            pollSaidReady = false;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        if (pollSaidReady) {
            pauseMs(qMin(kRetryPauseMs, remainingMs(deadline)));
        }
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, qMin(kPollSliceMs, remainingMs(deadline)));
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (ready > 0 && (p.revents & POLLNVAL)) {
            return false;
        }
        pollSaidReady = ready > 0;
    }
    return true;
}

bool PortCashDrawer::openDrawer(const QString& port) {
    const QString path = portDevicePath(port, deviceDir);
    if (path.isEmpty()) {
        return false;
    }
    const QByteArray nativePath = QFile::encodeName(path);
    const QDeadlineTimer deadline(qMax(0, timeoutMs));

    // Opened and closed once before the pulse, as the drawer has always been driven.
    {
        PortHandle first(nativePath);
        if (!first.isOpen() || !isDevice(first.fd()) || !first.close()) {
            return false;
        }
    }

    PortHandle device(nativePath);
    if (!device.isOpen() || !isDevice(device.fd()) || !makeRaw(device.fd())) {
        return false;
    }
    if (!writeAll(device.fd(), drawerKickBytes(), remainingMs(deadline)) ||
        !drained(device.fd(), deadline)) {
        discardQueued(device.fd());
        return false;
    }
    return device.close();
}

} // namespace norvex
