#pragma once

#include "devices/printer/PrinterList.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace norvex {

// The receipt printer: the installed printers by device name, and printing plain text lines.
class ReceiptPrinter : public PrinterList {
public:
    // Prints the lines as one page per copy on the named printer; false when the printer or
    // the print system failed.
    virtual bool print(const QString& printerName, const QStringList& lines, int copies) = 0;
};

// Keeps what it was asked to print instead of printing, for tests and machines without a printer.
class RecordingReceiptPrinter : public ReceiptPrinter {
public:
    struct Job {
        QString printer;
        QStringList lines;
        int copies = 0;
    };

    explicit RecordingReceiptPrinter(QStringList installed = {})
        : installed(std::move(installed)) {}

    QStringList printers() const override { return installed; }
    bool print(const QString& printerName, const QStringList& lines, int copies) override {
        jobs.append({printerName, lines, copies});
        return !fails;
    }

    // The pages that came out: every copy of every job.
    int pages() const {
        int n = 0;
        for (const Job& job : jobs) {
            n += job.copies > 0 ? job.copies : 0;
        }
        return n;
    }

    QStringList installed;
    bool fails = false; // a printer out of paper or switched off
    QList<Job> jobs;
};

} // namespace norvex
