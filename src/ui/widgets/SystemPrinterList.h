#pragma once

#include "devices/printer/PrinterList.h"

namespace norvex {

// The printers the print system (CUPS) knows.
class SystemPrinterList : public PrinterList {
public:
    QStringList printers() const override;
};

} // namespace norvex
