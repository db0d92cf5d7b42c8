/*
 * Fills the device set with simulated or recording implementations of six devices; the camera is
 * left empty until one is set.
 */
#include "Devices.h"

#include "camera/Camera.h"
#include "drawer/CashDrawer.h"
#include "opener/DocumentOpener.h"
#include "printer/ReceiptPrinter.h"
#include "printer/ReportPrinter.h"
#include "reader/CardReader.h"
#include "sms/SmsGateway.h"

namespace norvex {

Devices::Devices()
    : reader(std::make_unique<SimulatedCardReader>()),
      opener(std::make_unique<RecordingDocumentOpener>()),
      drawer(std::make_unique<SimulatedCashDrawer>()),
      receiptPrinter(std::make_unique<RecordingReceiptPrinter>()),
      sms(std::make_unique<RecordingSmsGateway>()),
      reportPrinter(std::make_unique<RecordingReportPrinter>()) {}

// Defined here, where every device type is complete, so the owning pointers can destroy them.
Devices::~Devices() = default;

} // namespace norvex
