/*
 * Tests SerialCardReader against a FakeReader on a pseudo-terminal. The tests cover the handshake
 * it sends and waits for, the serial settings it applies, and how a port number maps to a device
 * path. They also cover how CARD lines are parsed, held and delivered, the commands it sends, and
 * that a broken link is reported once and the port is released. FakeReader's own thread logs every
 * CRLF-terminated line the reader writes and answers HELLO according to its Answer setting. The
 * tests compare that log with kHandshake plus the commands they expect. configure has to be
 * applied before connectLink.
 */
#include "devices/reader/SerialCardReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace norvex;

namespace {

// A reader on the far side of a pseudo-terminal: records the host's lines and answers HELLO
// as scripted, from its own thread so that it can answer while connectLink waits.
class FakeReader {
public:
    // Ready replies "READY NV-1", Refuse replies "ERR key", and Silent sends nothing back.
    enum class Answer { Ready, Refuse, Silent };

    // The slave side is set to raw mode so that bytes, including CR and LF, pass through
    // untranslated. Its name is the path the reader under test opens. The thread starts last,
    // after master_ is set.
    FakeReader() {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
            qFatal("openpty failed");
        }
        termios tio{};
        ::tcgetattr(slave_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave_, TCSANOW, &tio);
        path_ = QString::fromLocal8Bit(::ttyname(slave_));
        thread_ = std::thread([this] { run(); });
    }
    // closeMaster stops and joins the thread before the descriptor it polls is closed.
    ~FakeReader() {
        closeMaster();
        ::close(slave_);
    }

    QString path() const { return path_; }
    int slaveFd() const { return slave_; }
    void setAnswer(Answer a) { answer_ = a; }

    // Called from both the test thread and run(). A short write aborts the whole test run.
    void send(const QByteArray& bytes) const {
        if (::write(master_, bytes.constData(), size_t(bytes.size())) != bytes.size()) {
            qFatal("writing to the pseudo-terminal failed");
        }
    }
    // Returns a copy taken under the mutex, because run() appends to lines_ from its own thread.
    QStringList lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Safe to call twice, because master_ becomes -1 after the first call. The thread is stopped
    // and joined before close so that run() never polls a closed descriptor. Closing the master is
    // also how a test makes the device vanish.
    void closeMaster() {
        if (master_ < 0) {
            return;
        }
        stop_ = true;
        thread_.join();
        ::close(master_);
        master_ = -1;
    }

private:
    // The 10 ms poll timeout lets stop_ be noticed promptly. Chunks build up in buffer until a
    // CRLF completes a line, so a partial line waits for its next chunk. Each line is logged
    // before it is answered, so lines() already holds HELLO once the answer is sent. Only an exact
    // "HELLO" gets a reply.
    void run() {
        QByteArray buffer;
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) {
                continue;
            }
            char chunk[256];
            const ssize_t n = ::read(master_, chunk, sizeof chunk);
            if (n <= 0) {
                continue;
            }
            buffer.append(chunk, n);
            qsizetype end;
            while ((end = buffer.indexOf("\r\n")) >= 0) {
                const QString line = QString::fromLatin1(buffer.left(end));
                buffer.remove(0, end + 2);
                {
                    std::lock_guard lock(mutex_);
                    lines_.append(line);
                }
                if (line == "HELLO" && answer_ == Answer::Ready) {
                    send("READY NV-1\r\n");
                } else if (line == "HELLO" && answer_ == Answer::Refuse) {
                    send("ERR key\r\n");
                }
            }
        }
    }

    int master_ = -1;
    int slave_ = -1;
    QString path_;
    std::thread thread_;
    // Both flags are atomic because the test thread writes them while run() reads them.
    std::atomic<bool> stop_ = false;
    std::atomic<Answer> answer_ = Answer::Ready;
    mutable std::mutex mutex_;
    QStringList lines_;
};

// The lines configure's settings must produce, in this order, on every handshake.
const QStringList kHandshake = {"MODE 2", "KEY A1B2C3D4E5F6", "HELLO"};

// The 500 ms handshake timeout keeps the failing connects short.
void configure(SerialCardReader& reader, const FakeReader& fake) {
    reader.devicePath = fake.path();
    reader.readerMode = 2;
    reader.cardKey = "A1B2C3D4E5F6";
    reader.baudRate = 19200;
    reader.handshakeTimeoutMs = 500;
}

// How many open descriptors of this process refer to the device.
int descriptorsOn(const QString& device) {
    int count = 0;
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System)) {
        // A pseudo-terminal whose master side is gone reads "... (deleted)".
        const QString target = fd.symLinkTarget();
        count += target == device || target == device + " (deleted)" ? 1 : 0;
    }
    return count;
}

// True when a second reader can open the port and shake hands (the port is not held).
bool portIsFree(const FakeReader& fake) {
    // Uses the same settings as the reader under test, so its connectLink succeeds only if the
    // port opens and the handshake completes.
    SerialCardReader other;
    configure(other, fake);
    return other.connectLink();
}

// Turns each cardRead emission into a pair of its number and data, so expected lists can be
// written as literals.
QList<QPair<int, QString>> reads(const QSignalSpy& spy) {
    QList<QPair<int, QString>> out;
    for (const auto& args : spy) {
        out.append({args.at(0).toInt(), args.at(1).toString()});
    }
    return out;
}

} // namespace

using Reads = QList<QPair<int, QString>>;
// Needed so QFETCH can carry the Answer enum through the test data.
Q_DECLARE_METATYPE(FakeReader::Answer)

class SerialCardReaderTest : public QObject {
    Q_OBJECT

private slots:
    // "only an old answer" puts a READY on the line before the reader connects. The expected
    // failure shows that a reply sitting there before HELLO is not taken as the answer.
    void connectWaitsForTheReadersAnswer_data() {
        QTest::addColumn<FakeReader::Answer>("answer");
        QTest::addColumn<bool>("staleReady");
        QTest::addColumn<bool>("connected");
        QTest::newRow("ready") << FakeReader::Answer::Ready << false << true;
        QTest::newRow("refused") << FakeReader::Answer::Refuse << false << false;
        QTest::newRow("no answer") << FakeReader::Answer::Silent << false << false;
        QTest::newRow("only an old answer") << FakeReader::Answer::Silent << true << false;
    }
    void connectWaitsForTheReadersAnswer() {
        QFETCH(FakeReader::Answer, answer);
        QFETCH(bool, staleReady);
        QFETCH(bool, connected);
        FakeReader fake;
        fake.setAnswer(answer);
        if (staleReady) {
            fake.send("READY\r\n");
        }
        SerialCardReader reader;
        configure(reader, fake);
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(reader.connectLink(), connected);
        QVERIFY2(elapsed.elapsed() < 5000, "connectLink must give up on its own");
        QCOMPARE(reader.isConnected(), connected);
        // The full handshake is expected to go out even when connecting fails.
        QTRY_COMPARE_WITH_TIMEOUT(fake.lines(), kHandshake, 2000);

        // A connected port must run at 19200 baud, with 8 data bits, no parity and one stop bit.
        if (connected) {
            termios tio{};
            QCOMPARE(::tcgetattr(fake.slaveFd(), &tio), 0);
            QCOMPARE(::cfgetospeed(&tio), speed_t(B19200));
            QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
            QCOMPARE(tio.c_cflag & (PARENB | CSTOPB), tcflag_t(0));
        } else {
            // The failed attempt let go of the port: another reader gets it.
            fake.setAnswer(FakeReader::Answer::Ready);
            QVERIFY(portIsFree(fake));
        }
    }

    // Three ways to fail: a path that does not exist, port number 0 with no path, and a key
    // containing CRLF. Because no line may reach the fake, the key must be rejected before
    // anything is written.
    void connectFailsWithoutAReader_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<double>("portNumber");
        QTest::addColumn<QString>("key");
        QTest::newRow("no such device") << "/nonexistent/ttyQ9" << 1.0 << "A1B2C3D4E5F6";
        QTest::newRow("port number 0") << QString() << 0.0 << "A1B2C3D4E5F6";
        QTest::newRow("key breaking the line") << "pty" << 1.0 << "A1B2C3\r\nDOWN";
    }
    void connectFailsWithoutAReader() {
        QFETCH(QString, path);
        QFETCH(double, portNumber);
        QFETCH(QString, key);
        FakeReader fake;
        SerialCardReader reader;
        configure(reader, fake);
        reader.devicePath = path == "pty" ? fake.path() : path;
        reader.portNumber = portNumber;
        reader.cardKey = key;
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!reader.connectLink());
        QVERIFY(elapsed.elapsed() < 5000);
        QVERIFY(!reader.isConnected());
        QVERIFY(fake.lines().isEmpty());
    }

    // The table gives the mapping: 1 is ttyUSB0 when that file exists in the directory, and 1.9 is
    // cut down to 1. Otherwise n becomes ttyS(n-1), so 2 gives ttyS1 and 7 gives ttyS6. Zero and
    // negative numbers give an empty path.
    void portNumberChoosesTheDevice_data() {
        QTest::addColumn<double>("portNumber");
        QTest::addColumn<QString>("device");
        QTest::newRow("USB adapter present") << 1.0 << "ttyUSB0";
        QTest::newRow("whole-number part") << 1.9 << "ttyUSB0";
        QTest::newRow("no adapter: built-in port") << 2.0 << "ttyS1";
        QTest::newRow("port 7") << 7.0 << "ttyS6";
        QTest::newRow("zero") << 0.0 << QString();
        QTest::newRow("negative") << -3.0 << QString();
    }
    void portNumberChoosesTheDevice() {
        QFETCH(double, portNumber);
        QFETCH(QString, device);
        QTemporaryDir dev;
        QFile usb(dev.filePath("ttyUSB0"));
        QVERIFY(usb.open(QIODevice::WriteOnly));
        const QString expected = device.isEmpty() ? QString() : dev.filePath(device);
        QCOMPARE(SerialCardReader::portDevicePath(portNumber, dev.path()), expected);
    }

    // The expectations show that a bare LF also ends a line and that data keeps its inner spaces,
    // as in "B C". A lowercase "card" is accepted. Lines with a non-numeric number, an
    // out-of-range 99999, or no number at all are dropped.
    void cardLinesArriveWhole_data() {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<Reads>("expected");
        QTest::newRow("one line") << QByteArrayList{"CARD -1 ABCDEF123456789012\r\n"}
                                  << Reads{{-1, "ABCDEF123456789012"}};
        QTest::newRow("no card number") << QByteArrayList{"CARD 0\r\n"} << Reads{{0, ""}};
        QTest::newRow("split across writes")
            << QByteArrayList{"CA", "RD -1 0000", "11112222\r", "\n"}
            << Reads{{-1, "000011112222"}};
        QTest::newRow("two in one write")
            << QByteArrayList{"CARD 1 A\nCARD 2 B C\r\n"} << Reads{{1, "A"}, {2, "B C"}};
        QTest::newRow("unknown and malformed lines")
            << QByteArrayList{"HELLO THERE\r\nCARD x 123\r\nCARD 99999 1\r\nREADY\r\n"
                              "CARD\r\ncard -1 555\r\n"}
            << Reads{{-1, "555"}};
    }
    void cardLinesArriveWhole() {
        QFETCH(QByteArrayList, chunks);
        QFETCH(Reads, expected);
        FakeReader fake;
        SerialCardReader reader;
        configure(reader, fake);
        QVERIFY(reader.connectLink());
        QSignalSpy spy(&reader, &CardReader::cardRead);
        for (const QByteArray& chunk : chunks) {
            fake.send(chunk);
            QTest::qWait(20); // lets each chunk reach the reader on its own
        }
        QTRY_COMPARE_WITH_TIMEOUT(reads(spy), expected, 2000);
        // While reading is enabled, no read is held back.
        QCOMPARE(reader.heldReadCount(), 0);
    }

    void readsHeldWhileReadingIsOffArriveInOrder() {
        FakeReader fake;
        SerialCardReader reader;
        configure(reader, fake);
        QVERIFY(reader.connectLink());
        QSignalSpy spy(&reader, &CardReader::cardRead);

        reader.enableReading(false);
        fake.send("CARD -1 111111111111\r\nCARD 0\r\n");
        fake.send("CARD -1 333333333333\r\n");
        // With reading off, each complete CARD line is held rather than emitted.
        QTRY_COMPARE_WITH_TIMEOUT(reader.heldReadCount(), 3, 2000);
        QCOMPARE(spy.count(), 0);

        reader.enableReading(true);
        QCOMPARE(spy.count(), 0); // not inside the caller's own work
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 3, 2000);
        // Held reads come out in arrival order, including the one with empty data.
        QCOMPARE(reads(spy), (Reads{{-1, "111111111111"}, {0, ""}, {-1, "333333333333"}}));
        QTRY_COMPARE_WITH_TIMEOUT(fake.lines(), (kHandshake + QStringList{"READ OFF", "READ ON"}),
                                  2000);
    }

    // The handler toggles reading and runs the event loop while handling a read. A deepest of 1
    // shows that the next read is not delivered inside that loop, yet all three still arrive in
    // order.
    void aReadIsNotHandedOverInsideTheHandlingOfAnother() {
        FakeReader fake;
        SerialCardReader reader;
        configure(reader, fake);
        QVERIFY(reader.connectLink());
        QStringList handled;
        int depth = 0;
        int deepest = 0;
        // As the card routing does: reading off, the target's work (which restarts the reader
        // and then shows a message box, running the event loop), reading on.
        connect(&reader, &CardReader::cardRead, &reader, [&](qint16, const QString& data) {
            deepest = qMax(deepest, ++depth);
            reader.enableReading(false);
            reader.enableReading(true);
            QCoreApplication::processEvents();
            handled.append(data);
            reader.enableReading(false);
            reader.enableReading(true);
            --depth;
        });
        fake.send("CARD -1 A\r\nCARD -1 B\r\nCARD -1 C\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 3, 2000);
        QCOMPARE(handled, (QStringList{"A", "B", "C"}));
        QCOMPARE(deepest, 1);
    }

    void aBrokenLinkIsReportedOnce_data() {
        QTest::addColumn<bool>("closeMaster");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("events");
        // The two DOWN lines must produce one lost event. "down now" is expected to count as a
        // loss too.
        QTest::newRow("reader says down")
            << false << QByteArray("DOWN\r\nDOWN\r\n") << QStringList{"lost"};
        QTest::newRow("card, then down") << false << QByteArray("CARD -1 123\r\ndown now\r\n")
                                         << QStringList{"card 123", "lost"};
        // Closing the master side makes the device vanish without any bytes being sent.
        QTest::newRow("device gone") << true << QByteArray() << QStringList{"lost"};
    }
    void aBrokenLinkIsReportedOnce() {
        QFETCH(bool, closeMaster);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, events);
        FakeReader fake;
        SerialCardReader reader;
        configure(reader, fake);
        QVERIFY(reader.connectLink());
        QStringList seen;
        connect(&reader, &CardReader::linkLost, &reader, [&] { seen.append("lost"); });
        connect(&reader, &CardReader::cardRead, &reader,
                [&](qint16, const QString& data) { seen.append("card " + data); });
        if (closeMaster) {
            fake.closeMaster();
        } else {
            fake.send(bytes);
        }
        QTRY_COMPARE_WITH_TIMEOUT(seen, events, 2000);
        QVERIFY(!reader.isConnected());
        // Waits long enough for a second loss report from the same break to show up.
        QTest::qWait(50); // a second error from the same loss would show here
        QCOMPARE(seen, events);
        QCOMPARE(descriptorsOn(fake.path()), 1); // the port is closed: only the test's own is left

        reader.disconnectLink(); // already down: nothing more to report
        QCOMPARE(seen, events);
    }

    void commandsReachTheReader() {
        FakeReader fake;
        {
            SerialCardReader reader;
            QSignalSpy lost(&reader, &CardReader::linkLost);
            configure(reader, fake);
            reader.enableReading(false); // before connecting: told right after the handshake
            QVERIFY(reader.connectLink());
            // The test expects this to reach the reader as "BEEP 10".
            reader.signal(10);
            reader.enableReading(true);
            reader.enableReading(true); // no change, nothing to say
            reader.enableReading(false);
            reader.disconnectLink();
            QVERIFY(!reader.isConnected());
            reader.signal(10); // after leaving: nothing goes out
            QTRY_COMPARE_WITH_TIMEOUT(
                fake.lines(),
                (kHandshake + QStringList{"READ OFF", "BEEP 10", "READ ON", "READ OFF", "BYE"}),
                2000);
            QCOMPARE(lost.count(), 0);

            QVERIFY(portIsFree(fake)); // disconnectLink let go of the port
            // A reader that has disconnected can connect again. It is then destroyed at the end of
            // the block while still connected.
            QVERIFY(reader.connectLink());
        }
        QVERIFY(portIsFree(fake)); // and so did the destroyed reader
    }
};

QTEST_MAIN(SerialCardReaderTest)
#include "SerialCardReaderTest.moc"
