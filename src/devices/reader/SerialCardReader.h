#pragma once

#include "devices/reader/CardReader.h"

#include <QByteArray>
#include <QList>
#include <QSerialPort>
#include <QString>

namespace norvex {

// The IC card reader on a real serial port (8 data bits, no parity, 1 stop bit).
//
// Line protocol with the reader: ASCII lines ending "\r\n" (from the reader a bare "\n" is
// accepted too). Keywords are matched without regard to case; a line the host does not know
// is ignored, and a line cut across several transfers is put back together before use.
//
// Host to reader:
//   MODE <n>       reader mode (readerMode), first line after opening the port
//   KEY <key>      key of the cards' sectors (cardKey), after MODE
//   HELLO          asks for the handshake; the reader answers READY, or ERR when it refuses
//   BEEP <n>       acknowledge to the operator (signal)
//   READ OFF       stop reporting cards (enableReading(false))
//   READ ON        report cards again (enableReading(true))
//   BYE            the host leaves (disconnectLink); the reader goes idle
//
// Reader to host:
//   READY [text]           handshake accepted; text (e.g. a firmware version) is ignored
//   ERR [text]             handshake refused (e.g. a wrong key): connectLink fails at once
//   CARD <status> [data]   a card read: status a signed 16-bit number (0: no card number),
//                          data the rest of the line after one blank, as read
//   DOWN [text]            the reader gives up the link (linkLost)
//
// connectLink opens the port, throws away bytes left over from before, sends MODE, KEY and HELLO
// and waits at most handshakeTimeoutMs for READY (the port is read while waiting, so the
// window is not repainted for that long at worst). Card reads are queued: while reading is
// off they wait, and enableReading(true) hands them over in order from the event loop, never
// from inside the call itself, so a read is not handled in the middle of the caller's work.
class SerialCardReader : public CardReader {
    Q_OBJECT
public:
    explicit SerialCardReader(QObject* parent = nullptr);
    ~SerialCardReader() override;

    // The device to open; when empty it is derived from portNumber (see portDevicePath).
    QString devicePath;
    // How long connectLink waits for the reader's READY.
    int handshakeTimeoutMs = 1500;

    bool connectLink() override;
    void disconnectLink() override;
    void signal(qint32 value) override;
    void enableReading(bool enable) override;

    bool isConnected() const { return state_ == State::Up; }
    bool isReadingEnabled() const { return readingEnabled_; }
    // Card reads received and not yet handed over.
    int heldReadCount() const { return int(held_.size()); }

    // Port N is the (N-1)th USB serial adapter when one is plugged in, else the (N-1)th
    // built-in port; empty for a number below 1.
    static QString portDevicePath(double portNumber, const QString& deviceDir = "/dev");

private:
    enum class State { Closed, Handshaking, Up };
    enum class Handshake { Waiting, Accepted, Refused };
    struct Read {
        qint16 status;
        QString data;
    };

    void onReadyRead();
    void onErrorOccurred(QSerialPort::SerialPortError error);
    void handleLine(const QByteArray& line);
    void writeLine(const QByteArray& line);
    void scheduleDelivery();
    void deliverHeld();
    void loseLink();
    void closePort();

    QSerialPort port_;
    State state_ = State::Closed;
    Handshake handshake_ = Handshake::Waiting;
    QByteArray pending_; // bytes of a line not yet complete
    QList<Read> held_;
    bool readingEnabled_ = true;
    bool deliveryScheduled_ = false;
    bool delivering_ = false;
};

} // namespace norvex
