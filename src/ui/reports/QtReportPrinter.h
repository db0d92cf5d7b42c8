#pragma once

#include "devices/printer/ReportPrinter.h"

class QPrinter;

namespace norvex {

// Previews a report in Qt's print preview and prints it through the print system (CUPS) on the
// default printer: the title centred on top, the headers and rows as a ruled table.
class QtReportPrinter : public ReportPrinter {
public:
    bool hasPrinter() const override;
    bool previewAndPrint(QWidget* parent, const ReportPage& page) override;

    // Lays the report out on the printer's pages; false when the printer cannot be painted on.
    static bool paint(QPrinter& printer, const ReportPage& page);
};

} // namespace norvex
