#pragma once

#include <QStringList>

class QWidget;

namespace norvex {

class AppContext;
class ReceiptPrinter;

enum class ReceiptOutcome {
    Printed,
    NoCopies,       // the shop prints 0 copies: nothing goes to the printer
    NoPrinterSet,   // warned: no receipt printer chosen in the settings
    PrinterMissing, // warned: the chosen printer is not installed
    PrinterFailed,  // the printer took the job badly; not shown, the posting stands
};

// Frames a posting's body lines with the shop's titles, footers and the time, and prints the
// receipt on the printer chosen in the settings as many times as the settings say. The caller
// has already stored its posting and tested the receipt switch (receiptPrintingOn).
ReceiptOutcome printReceipt(AppContext& ctx, ReceiptPrinter& printer, QWidget* parent,
                            const QStringList& body);

} // namespace norvex
