#pragma once

#include "devices/printer/ReceiptPrinter.h"

#include <QFont>

class QPainter;
class QPaintDevice;
class QPrinter;

namespace norvex {

// Prints receipts through the print system (CUPS) on a narrow roll page as long as the receipt.
//
// Paper: a roll printer's own page width decides (up to 65 mm: 58 mm paper, up to 82 mm: 80 mm
// paper). A printer that reports no roll width gets 58 mm paper when every line fits its 32
// columns, 80 mm (48 columns) otherwise. A Chinese character takes two columns; a line still
// too long wraps onto the next.
class QtReceiptPrinter : public ReceiptPrinter {
public:
    static constexpr double kNarrowPaperMm = 58;
    static constexpr double kWidePaperMm = 80;
    static constexpr int kNarrowColumns = 32;
    static constexpr int kWideColumns = 48;
    // Every column is this wide on either paper.
    static constexpr double kColumnMm = 1.5;

    QStringList printers() const override;
    bool print(const QString& printerName, const QStringList& lines, int copies) override;

    // Half-width columns the line takes in a monospaced font: two for a wide (CJK) character.
    static int displayColumns(const QString& line);
    // The paper for the lines; printerPaperWidthMm is the printer's own page width, 0 if unknown.
    static double paperWidthMm(const QStringList& lines, double printerPaperWidthMm = 0);
    // Monospaced and able to show Chinese, as installed on Debian (Noto CJK, WenQuanYi).
    static QFont receiptFont();
    // The font sized on this device so that one column is kColumnMm wide.
    static QFont fittedFont(const QPaintDevice& device);

    // Sets a page as long as the receipt on the printer and prints one page per copy.
    static bool printOn(QPrinter& printer, const QStringList& lines, int copies,
                        double paperWidthMm);
    // Writes the lines from the painter's origin down, wrapped at `width` device pixels;
    // returns the height used in device pixels. With no painter it only measures.
    static double paintLines(QPainter* painter, const QPaintDevice& device,
                             const QStringList& lines, double width);
};

} // namespace norvex
