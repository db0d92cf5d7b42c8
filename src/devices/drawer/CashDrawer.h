#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace norvex {

// The pulse that makes a receipt printer kick its cash drawer open: ESC 'p', pin 2 (space),
// then the on and off times of the pulse.
inline QByteArray drawerKickBytes() {
    return QByteArray("\x1B\x70\x20\x00\x3C\xFF", 6);
}

// The cash drawer on the counter, kicked open through the port it hangs on.
class CashDrawer {
public:
    virtual ~CashDrawer() = default;

    // Sends the kick pulse to the port; false when the port cannot be opened or written to.
    // Reports nothing to the operator and never holds the caller for long.
    virtual bool openDrawer(const QString& port) = 0;
};

// The drawer on a real device file: a serial port, a USB or parallel printer port.
//
// Port names (see portDevicePath):
//   /dev/...       an absolute path is used as it is
//   COMn           the nth built-in serial port, <deviceDir>/ttyS(n-1), n from 1
//   LPTn           <deviceDir>/usb/lp(n-1) when it exists, else <deviceDir>/lp(n-1) when that
//                  exists; no device otherwise
//   ttyUSB0 ...    any other bare name is a device of <deviceDir>
// COM and LPT names are matched without regard to case; blanks around the name are ignored.
//
// The port is opened without blocking and without becoming the controlling terminal; a
// terminal is put in raw mode first so that every byte goes out unchanged (the baud rate is
// left as the port has it). Only character devices and FIFOs are written to: a regular file
// named by mistake is never overwritten. Writing, and waiting for a serial port to send
// what was written, take at most timeoutMs together; what is still queued then is thrown
// away, so a stuck printer only makes openDrawer return false.
class PortCashDrawer : public CashDrawer {
public:
    QString deviceDir = "/dev";
    int timeoutMs = 800;

    bool openDrawer(const QString& port) override;

    // The device file for a port name; empty when the name does not name one.
    static QString portDevicePath(const QString& port, const QString& deviceDir = "/dev");

    // Writes all of bytes to a non-blocking descriptor, waiting at most timeoutMs for room;
    // false on any error or when time runs out. A reader that went away (a broken pipe) is a
    // failure, not a signal that ends the program.
    static bool writeAll(int fd, const QByteArray& bytes, int timeoutMs);
};

// A drawer without hardware: records the ports it was asked to open, for tests and
// demonstrations.
class SimulatedCashDrawer : public CashDrawer {
public:
    bool result = true;   // what openDrawer answers
    QStringList openedOn; // every port openDrawer was called with, in order
    QByteArray bytesSent; // the bytes a real drawer would have received

    bool openDrawer(const QString& port) override {
        openedOn.append(port);
        if (result) {
            bytesSent += drawerKickBytes();
        }
        return result;
    }
};

} // namespace norvex
