#pragma once

#include "devices/printer/ReportPrinter.h"

#include <memory>

class QPageLayout;
class QPrinter;

namespace norvex {

class Prompter;

// Previews a report in a window over Qt's print preview: "打印" prints it through the print
// system (CUPS) on the default printer, "保存为PDF" writes it to a file the operator picks. The
// report is laid out as a title centred on top over the shop name, the days covered and the print
// time, then the headers, rows and totals as a ruled table, then the chart, if any.
class QtReportPrinter : public ReportPrinter {
public:
    explicit QtReportPrinter(Prompter& prompter);

    PrintResult preview(QWidget* parent, const ReportPage& page) override;

    // Lays the report out on the printer's pages; false when the printer cannot be painted on.
    static bool paint(QPrinter& printer, const ReportPage& page);
    // Writes the report to a PDF file readable by its owner only, put in place only when whole;
    // empty on success, else what went wrong.
    static QString savePdf(const QString& path, const ReportPage& page, const QPageLayout& layout);

protected:
    // The default printer, or null when none is installed.
    virtual std::unique_ptr<QPrinter> installedPrinter() const;

private:
    void saveAsPdf(QWidget* preview, const ReportPage& page, const QPageLayout& layout);

    Prompter& prompter_;
};

} // namespace norvex
