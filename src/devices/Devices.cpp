#include "Devices.h"

#include "camera/Camera.h"
#include "drawer/CashDrawer.h"
#include "opener/DocumentOpener.h"
#include "printer/ReceiptPrinter.h"
#include "reader/CardReader.h"

namespace norvex {

Devices::Devices()
    : reader(std::make_unique<SimulatedCardReader>()),
      opener(std::make_unique<RecordingDocumentOpener>()),
      drawer(std::make_unique<SimulatedCashDrawer>()),
      receiptPrinter(std::make_unique<RecordingReceiptPrinter>()) {}

Devices::~Devices() = default;

} // namespace norvex
