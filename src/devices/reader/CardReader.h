#pragma once

#include <QObject>
#include <QString>

namespace norvex {

// A contactless IC card reader on a serial port. Configure the properties, then Connect();
// every card read arrives as CardRead, a broken link as LinkLost.
class CardReader : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int ReaderMode = 2;
    QString CardKey;       // key for reading the card's sectors
    double PortNumber = 1; // serial port number (1 is the first port)
    qint32 BaudRate = 9600;

    // True when the link to the reader is up.
    virtual bool Connect() = 0;
    virtual void Disconnect() = 0;
    // Acknowledges to the operator (a beep of the reader), e.g. Signal(10).
    virtual void Signal(qint32 value) = 0;
    // False holds card reads back; true lets them through again.
    virtual void EnableReading(bool enable) = 0;

signals:
    void LinkLost();
    // status 0: no card number; data ends with the card number.
    void CardRead(qint16 status, const QString& data);
};

// A reader without hardware: tests and demonstrations present cards with presentCard().
class SimulatedCardReader : public CardReader {
    Q_OBJECT
public:
    using CardReader::CardReader;

    bool connectResult = true;
    bool connected = false;
    bool readingEnabled = true;
    QList<qint32> signals_;
    int enableCalls = 0;

    bool Connect() override {
        connected = connectResult;
        return connected;
    }
    void Disconnect() override { connected = false; }
    void Signal(qint32 value) override { signals_.append(value); }
    void EnableReading(bool enable) override {
        readingEnabled = enable;
        ++enableCalls;
    }

    // Emits a card read as the hardware would.
    void presentCard(const QString& data, qint16 status = -1) { emit CardRead(status, data); }
    void breakLink() {
        connected = false;
        emit LinkLost();
    }
};

} // namespace norvex
