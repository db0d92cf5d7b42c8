#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace norvex {

// A report as it goes to paper: its title, column headers and rows of formatted texts, under a
// heading of the shop, the days covered and the time of printing; the totals row and the chart,
// when the report has them, follow the rows.
struct ReportPage {
    QString title;
    QStringList headers;
    QList<QStringList> rows;
    QStringList totals = {}; // "合计" row; empty when none
    QString shopName = {};
    QString period = {}; // empty when the report covers no range of days
    QDateTime printedAt = {};
    QImage chart = {}; // null when none
};

// What came of a preview: printed, closed without printing, or a printer that failed.
enum class PrintResult { Printed, NotPrinted, Failed };

// Previews a report for the operator, who may print it on the default printer from there.
class ReportPrinter {
public:
    virtual ~ReportPrinter();
    // Shows the preview and returns when the operator closes it; the report goes to the printer
    // only when the preview's print action is used. Without a printer the preview still opens
    // and can save the report as a PDF file.
    virtual PrintResult preview(QWidget* parent, const ReportPage& page) = 0;
};

// Keeps the reports it was shown instead of showing them, for tests: the operator's answer in
// the preview is given in advance.
class RecordingReportPrinter : public ReportPrinter {
public:
    PrintResult preview(QWidget*, const ReportPage& page) override {
        previewed.append(page);
        if (answer == PrintResult::Printed) {
            printed.append(page);
        }
        return answer;
    }

    // Printed: the print action is used; NotPrinted: the preview is closed; Failed: a printer
    // out of paper or switched off.
    PrintResult answer = PrintResult::Printed;
    QList<ReportPage> previewed;
    QList<ReportPage> printed;
};

} // namespace norvex
