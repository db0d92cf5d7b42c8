#pragma once

#include <QObject>
#include <QString>

namespace norvex {

// A contactless IC card reader on a serial port. Configure the properties, then connectLink();
// every card read arrives as cardRead, a broken link as linkLost.
class CardReader : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int readerMode = 2;
    QString cardKey;       // key for reading the card's sectors
    double portNumber = 1; // serial port number (1 is the first port)
    qint32 baudRate = 9600;

    // True when the link to the reader is up.
    virtual bool connectLink() = 0;
    virtual void disconnectLink() = 0;
    // Acknowledges to the operator (a beep of the reader), e.g. signal(10).
    virtual void signal(qint32 value) = 0;
    // False holds card reads back; true lets them through again.
    virtual void enableReading(bool enable) = 0;

signals:
    void linkLost();
    // status 0: no card number; data ends with the card number.
    void cardRead(qint16 status, const QString& data);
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

    bool connectLink() override {
        connected = connectResult;
        return connected;
    }
    void disconnectLink() override { connected = false; }
    void signal(qint32 value) override { signals_.append(value); }
    void enableReading(bool enable) override {
        readingEnabled = enable;
        ++enableCalls;
    }

    // Emits a card read as the hardware would.
    void presentCard(const QString& data, qint16 status = -1) { emit cardRead(status, data); }
    void breakLink() {
        connected = false;
        emit linkLost();
    }
};

} // namespace norvex
