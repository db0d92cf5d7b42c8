#include "devices/drawer/CashDrawer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace norvex;

namespace {

// A pseudo-terminal standing in for the printer's serial port: the drawer writes to the
// slave, the test reads what arrived from the master.
class Pty {
public:
    Pty() {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
            qFatal("openpty failed");
        }
        path_ = QString::fromLocal8Bit(::ttyname(slave_));
    }
    ~Pty() {
        ::close(master_);
        ::close(slave_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    QString path() const { return path_; }
    int slave() const { return slave_; }

    // Everything that has arrived so far, waiting briefly for the first byte.
    QByteArray drain() const {
        QByteArray got;
        int waitMs = 1000;
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, waitMs) <= 0 || !(p.revents & POLLIN)) {
                return got;
            }
            char chunk[4096];
            const ssize_t n = ::read(master_, chunk, sizeof chunk);
            if (n <= 0) {
                return got;
            }
            got.append(chunk, n);
            waitMs = 50;
        }
    }

    // Fills the way from slave to master until it takes nothing more: a printer that stalls.
    void fill() const {
        termios tio{};
        ::tcgetattr(slave_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave_, TCSANOW, &tio);
        const int flags = ::fcntl(slave_, F_GETFL);
        ::fcntl(slave_, F_SETFL, flags | O_NONBLOCK);
        const QByteArray filler(4096, 'x');
        // The master's side takes bytes over in the background: fill until room stays gone.
        for (;;) {
            while (::write(slave_, filler.constData(), size_t(filler.size())) > 0) {
            }
            pollfd p{slave_, POLLOUT, 0};
            if (::poll(&p, 1, 200) <= 0) {
                break;
            }
        }
        ::fcntl(slave_, F_SETFL, flags);
    }

private:
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

// Runs openDrawer off the test's thread on a copy of the drawer; empty when it is still
// waiting after a long grace. The stuck call is then released with unstick, or left behind
// so that the test fails instead of hanging.
std::optional<bool> openGuarded(const PortCashDrawer& drawer, const QString& port,
                                const std::function<void()>& unstick = {}) {
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> result = done->get_future();
    std::thread([done, copy = PortCashDrawer(drawer), port]() mutable {
        done->set_value(copy.openDrawer(port));
    }).detach();
    if (result.wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
        return result.get();
    }
    if (unstick) {
        unstick();
    }
    return std::nullopt;
}

const QByteArray kKick("\x1B\x70\x20\x00\x3C\xFF", 6);

} // namespace

class CashDrawerTest : public QObject {
    Q_OBJECT

private slots:
    void thePulseArrivesUnchanged_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("link"); // a name in the device folder pointing to the pty
        QTest::newRow("device path") << "pty" << QString();
        QTest::newRow("COM1") << "COM1"
                              << "ttyS0";
        QTest::newRow("com3, blanks around") << " com3 "
                                             << "ttyS2";
        QTest::newRow("LPT1 on a USB printer") << "LPT1"
                                               << "usb/lp0";
        QTest::newRow("bare device name") << "ttyUSB0"
                                          << "ttyUSB0";
    }
    void thePulseArrivesUnchanged() {
        QFETCH(QString, port);
        QFETCH(QString, link);
        Pty pty;
        // Output processing that would turn the 'p' into 'P' unless the port is made raw.
        termios tio{};
        QCOMPARE(::tcgetattr(pty.slave(), &tio), 0);
        tio.c_oflag |= OPOST | OLCUC | ONLCR;
        QCOMPARE(::tcsetattr(pty.slave(), TCSANOW, &tio), 0);
        // The master keeps the pty's own raw settings: on Linux its termios calls would
        // change the slave's instead.

        QTemporaryDir dev;
        PortCashDrawer drawer;
        drawer.deviceDir = dev.path();
        if (!link.isEmpty()) {
            QVERIFY(QDir(dev.path()).mkpath(QFileInfo(dev.filePath(link)).path()));
            QVERIFY(QFile::link(pty.path(), dev.filePath(link)));
        }
        const std::optional<bool> opened = openGuarded(drawer, port == "pty" ? pty.path() : port);
        QVERIFY2(opened.has_value(), "openDrawer kept the caller waiting");
        QVERIFY(*opened);
        QCOMPARE(pty.drain(), kKick);

        QCOMPARE(::tcgetattr(pty.slave(), &tio), 0);
        QCOMPARE(tio.c_oflag & OPOST, tcflag_t(0));

        // Each press sends the pulse again, whole.
        QVERIFY(drawer.openDrawer(port == "pty" ? pty.path() : port));
        QCOMPARE(pty.drain(), kKick);
    }

    void aPortThatIsNoDrawerIsRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty name") << "";
        QTest::newRow("blank name") << "blank";
        QTest::newRow("missing device") << "missing";
        QTest::newRow("COM0") << "COM0";
        QTest::newRow("LPT1 without a printer") << "LPT1";
        QTest::newRow("regular file") << "file";
        QTest::newRow("folder") << "folder";
        QTest::newRow("FIFO without a reader") << "fifo";
    }
    void aPortThatIsNoDrawerIsRefused() {
        QFETCH(QString, kind);
        QTemporaryDir dev;
        PortCashDrawer drawer;
        drawer.deviceDir = dev.path();
        const QString file = dev.filePath("nvdb.qdb");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("precious data");
        }
        QVERIFY(::mkfifo(QFile::encodeName(dev.filePath("fifo")).constData(), 0600) == 0);

        QString port = kind;
        if (kind == "blank") {
            port = "   ";
        } else if (kind == "missing") {
            port = dev.filePath("ttyS9");
        } else if (kind == "file") {
            port = file;
        } else if (kind == "folder") {
            port = dev.path();
        } else if (kind == "fifo") {
            port = dev.filePath("fifo");
        }
        const std::optional<bool> opened = openGuarded(drawer, port);
        QVERIFY2(opened.has_value(), "openDrawer kept the caller waiting");
        QVERIFY(!*opened);

        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("precious data"));
    }

    void aStalledDeviceGivesUpOnItsOwn_data() {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("serial port, printer not taking data") << false;
        QTest::newRow("FIFO, reader not reading") << true;
    }
    void aStalledDeviceGivesUpOnItsOwn() {
        QFETCH(bool, fifo);
        PortCashDrawer drawer;
        drawer.timeoutMs = 200;
        Pty pty;
        QTemporaryDir dev;
        const QString fifoPath = dev.filePath("drawer");
        int reader = -1;
        int filler = -1;
        if (fifo) {
            QCOMPARE(::mkfifo(QFile::encodeName(fifoPath).constData(), 0600), 0);
            reader = ::open(QFile::encodeName(fifoPath).constData(), O_RDONLY | O_NONBLOCK);
            filler = ::open(QFile::encodeName(fifoPath).constData(), O_WRONLY | O_NONBLOCK);
            QVERIFY(reader >= 0 && filler >= 0);
            const QByteArray chunk(4096, 'x');
            while (::write(filler, chunk.constData(), size_t(chunk.size())) > 0) {
            }
        } else {
            pty.fill();
        }
        auto unstick = [&] {
            if (fifo) {
                char sink[4096];
                while (::read(reader, sink, sizeof sink) > 0) {
                }
            } else {
                pty.drain();
            }
        };
        const std::optional<bool> opened =
            openGuarded(drawer, fifo ? fifoPath : pty.path(), unstick);
        QVERIFY2(opened.has_value(), "openDrawer kept the caller waiting");
        QVERIFY(!*opened);

        // Once the device takes data again, the next press works.
        unstick();
        QVERIFY(drawer.openDrawer(fifo ? fifoPath : pty.path()));
        if (!fifo) {
            QCOMPARE(pty.drain(), kKick);
        }
        ::close(filler);
        ::close(reader);
    }

    void aVanishedReaderDoesNotEndTheProgram() {
        int ends[2];
        QCOMPARE(::pipe2(ends, O_NONBLOCK), 0);
        ::close(ends[0]);
        QVERIFY(!PortCashDrawer::writeAll(ends[1], kKick, 200));
        ::close(ends[1]);

        sigset_t pending;
        sigemptyset(&pending);
        QCOMPARE(::sigpending(&pending), 0);
        QVERIFY(!sigismember(&pending, SIGPIPE)); // swallowed, not left for later
        sigset_t mask;
        QCOMPARE(::pthread_sigmask(SIG_SETMASK, nullptr, &mask), 0);
        QVERIFY(!sigismember(&mask, SIGPIPE)); // and the thread's mask is as it was
    }

    void portNamesMapToDevices_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QStringList>("present"); // devices in the folder
        QTest::addColumn<QString>("expected");    // relative to the folder; absolute as is
        const QStringList both{"usb/lp0", "lp0"};
        QTest::newRow("COM1") << "COM1" << QStringList{} << "ttyS0";
        QTest::newRow("COM7") << "COM7" << QStringList{} << "ttyS6";
        QTest::newRow("COM9") << "COM9" << QStringList{} << "ttyS8";
        QTest::newRow("lower case") << "com2" << QStringList{} << "ttyS1";
        QTest::newRow("blanks around") << "  COM4 " << QStringList{} << "ttyS3";
        QTest::newRow("COM0") << "COM0" << QStringList{} << "";
        QTest::newRow("COM alone") << "COM" << QStringList{} << "";
        QTest::newRow("COM letters") << "COMx" << QStringList{} << "";
        QTest::newRow("COM negative") << "COM-1" << QStringList{} << "";
        QTest::newRow("LPT1, USB printer first") << "LPT1" << both << "usb/lp0";
        QTest::newRow("LPT1, parallel port") << "LPT1" << QStringList{"lp0"} << "lp0";
        QTest::newRow("LPT1, no printer") << "LPT1" << QStringList{} << "";
        QTest::newRow("LPT2") << "lpt2" << QStringList{"usb/lp0", "usb/lp1"} << "usb/lp1";
        QTest::newRow("LPT0") << "LPT0" << both << "";
        QTest::newRow("absolute path") << "/dev/ttyUSB0" << QStringList{} << "/dev/ttyUSB0";
        QTest::newRow("bare name") << "ttyACM0" << QStringList{} << "ttyACM0";
        QTest::newRow("relative path") << "usb/lp0" << both << "";
        QTest::newRow("parent folder") << ".." << QStringList{} << "";
        QTest::newRow("empty") << "" << QStringList{} << "";
    }
    void portNamesMapToDevices() {
        QFETCH(QString, port);
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        QTemporaryDir dev;
        for (const QString& device : present) {
            QVERIFY(QDir(dev.path()).mkpath(QFileInfo(dev.filePath(device)).path()));
            QFile f(dev.filePath(device));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString want =
            expected.isEmpty() || expected.startsWith('/') ? expected : dev.filePath(expected);
        QCOMPARE(PortCashDrawer::portDevicePath(port, dev.path()), want);
    }
};

QTEST_MAIN(CashDrawerTest)
#include "CashDrawerTest.moc"
