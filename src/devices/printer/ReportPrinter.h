#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace norvex {

// A report as it goes to paper: its title, column headers and rows of formatted texts.
struct ReportPage {
    QString title;
    QStringList headers;
    QList<QStringList> rows;
};

// Previews a report for the operator and prints it on the default printer.
class ReportPrinter {
public:
    virtual ~ReportPrinter();
    // False when no printer is installed, so nothing could come out.
    virtual bool hasPrinter() const = 0;
    // Shows the preview (returns when the operator closes it), then prints the report once
    // unless the preview printed it already. False when printing failed.
    virtual bool previewAndPrint(QWidget* parent, const ReportPage& page) = 0;
};

// Keeps the reports it was given instead of showing and printing them, for tests and machines
// without a printer.
class RecordingReportPrinter : public ReportPrinter {
public:
    bool hasPrinter() const override { return installed; }
    bool previewAndPrint(QWidget*, const ReportPage& page) override {
        printed.append(page);
        return !fails;
    }

    bool installed = true;
    bool fails = false; // a printer out of paper or switched off
    QList<ReportPage> printed;
};

} // namespace norvex
