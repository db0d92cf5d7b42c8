#pragma once

// Real faults of the file system for tests that must also run as root, who may write into any
// folder whatever its mode: a full disk and files or folders that cannot be written.

#include <QFile>
#include <QString>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvex::test {

// The permission bits of a file or folder, -1 when it is not there.
inline int fileMode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// While alive, every write of this process to a file fails as on a full disk (EFBIG from the
// file size limit; the signal that would end the process is ignored).
class DiskFull {
public:
    DiskFull() {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit none = old_;
        none.rlim_cur = 0;
        active_ = setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    ~DiskFull() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;
    bool active() const { return active_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool active_ = false;
};

// While alive, the file or folder cannot be written, also by root: the immutable flag when the
// process runs as root (root ignores modes), the write bits removed otherwise.
class ReadOnly {
public:
    explicit ReadOnly(const QString& path) : path_(QFile::encodeName(path)) {
        if (geteuid() == 0) {
            immutable_ = true;
            active_ = setImmutable(true);
        } else {
            struct stat st {};
            if (::stat(path_.constData(), &st) == 0) {
                mode_ = st.st_mode & 07777;
                active_ = ::chmod(path_.constData(), mode_ & ~mode_t(0222)) == 0;
            }
        }
    }
    ~ReadOnly() {
        if (!active_) {
            return;
        }
        if (immutable_) {
            setImmutable(false);
        } else {
            ::chmod(path_.constData(), mode_);
        }
    }
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;
    // False when the file system offers no way to do it (e.g. no immutable flag).
    bool active() const { return active_; }

private:
    bool setImmutable(bool on) {
        const int fd = ::open(path_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QByteArray path_;
    bool immutable_ = false;
    bool active_ = false;
    mode_t mode_ = 0;
};

} // namespace norvex::test
