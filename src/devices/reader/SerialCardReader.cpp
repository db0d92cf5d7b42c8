#include "SerialCardReader.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QScopeGuard>

#include <cmath>

namespace norvex {

namespace {

// A line longer than this without an end is noise on the wire, not a reader's answer.
constexpr qsizetype kMaxLineLength = 4096;
// How long disconnectLink lets BYE go out before the port closes.
constexpr int kByeWriteMs = 200;

// Splits "WORD rest" into the keyword and what follows the first blank.
std::pair<QByteArray, QByteArray> splitKeyword(const QByteArray& line) {
    const qsizetype blank = line.indexOf(' ');
    if (blank < 0) {
        return {line.toUpper(), {}};
    }
    return {line.left(blank).toUpper(), line.mid(blank + 1)};
}

// A value sent inside a line must not end the line or carry control bytes.
bool isLineSafe(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            return false;
        }
    }
    return true;
}

} // namespace

SerialCardReader::SerialCardReader(QObject* parent) : CardReader(parent) {
    connect(&port_, &QSerialPort::readyRead, this, &SerialCardReader::onReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialCardReader::onErrorOccurred);
}

SerialCardReader::~SerialCardReader() {
    // The port is destroyed after this body; it must not call back into a half-gone reader.
    port_.disconnect(this);
    closePort();
}

QString SerialCardReader::portDevicePath(double portNumber, const QString& deviceDir) {
    if (!(portNumber >= 1 && portNumber < 1000)) { // also refuses NaN
        return {};
    }
    const int index = int(std::trunc(portNumber)) - 1;
    const QString usb = deviceDir + "/ttyUSB" + QString::number(index);
    if (QFileInfo::exists(usb)) {
        return usb;
    }
    return deviceDir + "/ttyS" + QString::number(index);
}

bool SerialCardReader::connectLink() {
    closePort(); // a second connectLink starts from scratch

    const QString path = devicePath.isEmpty() ? portDevicePath(portNumber) : devicePath;
    if (path.isEmpty() || baudRate <= 0 || !isLineSafe(cardKey)) {
        return false;
    }
    port_.setPortName(path);
    if (!port_.setBaudRate(baudRate) || !port_.setDataBits(QSerialPort::Data8) ||
        !port_.setParity(QSerialPort::NoParity) || !port_.setStopBits(QSerialPort::OneStop) ||
        !port_.setFlowControl(QSerialPort::NoFlowControl)) {
        return false;
    }
    if (!port_.open(QIODevice::ReadWrite)) {
        return false;
    }
    // A READY left in the input from an earlier session must not pass for this handshake.
    port_.clear(QSerialPort::Input);
    pending_.clear();
    state_ = State::Handshaking;
    handshake_ = Handshake::Waiting;

    writeLine("MODE " + QByteArray::number(readerMode));
    writeLine("KEY " + cardKey.toLatin1());
    writeLine("HELLO");

    const QDeadlineTimer deadline(handshakeTimeoutMs);
    while (state_ == State::Handshaking && handshake_ == Handshake::Waiting &&
           !deadline.hasExpired()) {
        port_.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    if (state_ != State::Handshaking || handshake_ != Handshake::Accepted) {
        closePort();
        return false;
    }

    state_ = State::Up;
    if (!readingEnabled_) {
        writeLine("READ OFF"); // the reader starts out reporting cards
    }
    scheduleDelivery(); // reads that came with the handshake
    return true;
}

void SerialCardReader::disconnectLink() {
    if (state_ == State::Up) {
        state_ = State::Closed; // errors from here on are ours, not a lost link
        writeLine("BYE");
        if (port_.bytesToWrite() > 0) {
            port_.waitForBytesWritten(kByeWriteMs);
        }
    }
    closePort();
}

void SerialCardReader::signal(qint32 value) {
    if (state_ == State::Up) {
        writeLine("BEEP " + QByteArray::number(value));
    }
}

void SerialCardReader::enableReading(bool enable) {
    const bool changed = enable != readingEnabled_;
    readingEnabled_ = enable;
    if (changed && state_ == State::Up) {
        writeLine(enable ? "READ ON" : "READ OFF");
    }
    if (enable) {
        scheduleDelivery();
    }
}

void SerialCardReader::onReadyRead() {
    pending_ += port_.readAll();
    // Lines are taken off the front one at a time, so a read handled meanwhile (a dialog's
    // event loop reading the port again) keeps the reader's order.
    while (state_ != State::Closed) {
        const qsizetype end = pending_.indexOf('\n');
        if (end < 0) {
            if (pending_.size() > kMaxLineLength) {
                pending_.clear();
            }
            break;
        }
        QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        handleLine(line);
    }
    if (state_ == State::Up && readingEnabled_) {
        deliverHeld();
    }
}

void SerialCardReader::handleLine(const QByteArray& line) {
    const auto [keyword, rest] = splitKeyword(line);
    if (keyword == "CARD") {
        const qsizetype blank = rest.indexOf(' ');
        bool ok = false;
        const qint16 status = (blank < 0 ? rest : rest.left(blank)).toShort(&ok);
        if (ok) {
            held_.append(
                {status, blank < 0 ? QString() : QString::fromLatin1(rest.mid(blank + 1))});
        }
    } else if (state_ == State::Handshaking && handshake_ == Handshake::Waiting) {
        if (keyword == "READY") {
            handshake_ = Handshake::Accepted;
        } else if (keyword == "ERR") {
            handshake_ = Handshake::Refused;
        }
    } else if (keyword == "DOWN" && state_ == State::Up) {
        if (readingEnabled_) {
            deliverHeld(); // cards read before the link went down come first
        }
        loseLink();
    }
}

void SerialCardReader::onErrorOccurred(QSerialPort::SerialPortError error) {
    switch (error) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
    case QSerialPort::NotOpenError:
    case QSerialPort::OpenError:
    case QSerialPort::UnsupportedOperationError:
        return;
    default:
        break;
    }
    if (state_ == State::Handshaking) {
        state_ = State::Closed; // connectLink sees it and fails
    } else if (state_ == State::Up) {
        loseLink();
    }
}

void SerialCardReader::writeLine(const QByteArray& line) {
    port_.write(line + "\r\n");
    port_.flush();
}

void SerialCardReader::scheduleDelivery() {
    if (deliveryScheduled_ || held_.isEmpty()) {
        return;
    }
    deliveryScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            deliveryScheduled_ = false;
            if (readingEnabled_ && state_ != State::Handshaking) {
                deliverHeld();
            }
        },
        Qt::QueuedConnection);
}

void SerialCardReader::deliverHeld() {
    if (delivering_) {
        return; // a handler's own event loop: the outer loop hands over the rest in order
    }
    delivering_ = true;
    const auto done = qScopeGuard([this] { delivering_ = false; });
    while (readingEnabled_ && !held_.isEmpty()) {
        const Read read = held_.takeFirst();
        emit cardRead(read.status, read.data);
    }
}

void SerialCardReader::loseLink() {
    closePort();
    emit linkLost();
}

void SerialCardReader::closePort() {
    state_ = State::Closed;
    if (port_.isOpen()) {
        port_.close();
    }
    port_.clearError();
    pending_.clear();
}

} // namespace norvex
