#pragma once

#include <memory>

namespace norvex {

class CardReader;
class Camera;
class CashDrawer;
class DocumentOpener;
class ReceiptPrinter;
class ReportPrinter;
class SmsGateway;

// The shop's hardware and outside services, each behind a small interface of its own.
// Screens reach them through the context; tests put simulated ones here.
struct Devices {
    Devices();
    ~Devices();
    Devices(const Devices&) = delete;
    Devices& operator=(const Devices&) = delete;

    std::unique_ptr<CardReader> reader;     // the IC card reader; a simulated one until connected
    std::unique_ptr<Camera> camera;         // for member photos; may be absent
    std::unique_ptr<DocumentOpener> opener; // help page and web addresses
    std::unique_ptr<CashDrawer> drawer;     // the cash drawer on the port of "qxdk"
    // Receipts and SMS: recording stand-ins until the program sets the real ones.
    std::unique_ptr<ReceiptPrinter> receiptPrinter;
    std::unique_ptr<SmsGateway> sms;
    // Preview and printing of report lists; a recording stand-in until the program sets the real
    // one.
    std::unique_ptr<ReportPrinter> reportPrinter;
};

} // namespace norvex
