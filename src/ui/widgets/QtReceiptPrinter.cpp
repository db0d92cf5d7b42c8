/*
 * Prints text lines as a roll receipt, one page per copy, through QPrinter. print resolves the
 * named printer and chooses 58 or 80 mm paper from the printer's page size or, failing that, from
 * the widest line. printOn then measures the lines with paintLines and no painter, sizes a custom
 * page to that height plus margins, and paints the same lines once per copy. fittedFont scales the
 * monospaced receipt font so one column is kColumnMm wide on the device, and paintLines uses it
 * for both measuring and drawing so the page height matches the text drawn.
 */
#include "QtReceiptPrinter.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace norvex {

namespace {

constexpr double kMmPerInch = 25.4;
// Paper left blank above the first line and below the last, in millimetres.
constexpr double kTopMarginMm = 3;
constexpr double kBottomMarginMm = 3;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;

// Code points in these ranges count two columns in displayColumns; all others count one.
bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

// Centres the fixed column block on the paper: 80 mm paper holds 48 columns × 1.5 mm = 72 mm,
// leaving (80 − 72) / 2 = 4 mm each side; 58 mm paper with 32 columns leaves 5 mm.
double sideMarginMm(double paperMm) {
    // The printable width of 58 mm paper is 48 mm, of 80 mm paper 72 mm.
    const int columns = paperMm <= QtReceiptPrinter::kNarrowPaperMm
                            ? QtReceiptPrinter::kNarrowColumns
                            : QtReceiptPrinter::kWideColumns;
    return (paperMm - columns * QtReceiptPrinter::kColumnMm) / 2;
}

} // namespace

QStringList QtReceiptPrinter::printers() const {
    return QPrinterInfo::availablePrinterNames();
}

bool QtReceiptPrinter::print(const QString& printerName, const QStringList& lines, int copies) {
    // Zero or negative copies means nothing to print, which counts as success.
    if (copies <= 0) {
        return true;
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    // An unknown printer name fails without printing anything.
    if (info.isNull()) {
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    // A printer with no valid default page size gives 0, so the paper is chosen from the lines
    // instead.
    const double ownWidth = info.defaultPageSize().isValid()
                                ? info.defaultPageSize().size(QPageSize::Millimeter).width()
                                : 0;
    return printOn(printer, lines, copies, paperWidthMm(lines, ownWidth));
}

// Counts by code point through toUcs4, so a surrogate pair counts once, as one or two columns.
int QtReceiptPrinter::displayColumns(const QString& line) {
    int columns = 0;
    for (char32_t c : line.toUcs4()) {
        columns += isWide(c) ? 2 : 1;
    }
    return columns;
}

double QtReceiptPrinter::paperWidthMm(const QStringList& lines, double printerPaperWidthMm) {
    // A reported width above 82 mm is not taken as a roll (a 210 mm page falls to the line rule);
    // within range, 60 mm gives 58 mm paper and 76 mm gives 80 mm.
    if (printerPaperWidthMm > 0 && printerPaperWidthMm <= 82) {
        return printerPaperWidthMm <= 65 ? kNarrowPaperMm : kWidePaperMm;
    }
    int widest = 0;
    for (const QString& line : lines) {
        widest = std::max(widest, displayColumns(line));
    }
    // A 33-column line picks 80 mm; lines wider than 48 columns also pick 80 mm and wrap when
    // painted.
    return widest <= kNarrowColumns ? kNarrowPaperMm : kWidePaperMm;
}

QFont QtReceiptPrinter::receiptFont() {
    QFont font;
    // Families are tried in order, with the generic monospace as the last choice.
    font.setFamilies({QStringLiteral("Noto Sans Mono CJK SC"),
                      QStringLiteral("WenQuanYi Micro Hei Mono"),
                      QStringLiteral("WenQuanYi Zen Hei Mono"),
                      QStringLiteral("Droid Sans Fallback"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

QFont QtReceiptPrinter::fittedFont(const QPaintDevice& device) {
    QFont font = receiptFont();
    constexpr double probeSize = 10;
    font.setPointSizeF(probeSize);
    // Device pixels per column: at 600 dpi, 1.5 / 25.4 × 600 ≈ 35.4.
    const double wanted = kColumnMm / kMmPerInch * device.logicalDpiX();
    const double advance = QFontMetricsF(font, &device).horizontalAdvance(QLatin1Char('0'));
    // With no measurable digit advance the font is returned at the probe size, unscaled.
    if (advance <= 0) {
        return font;
    }
    // Scales linearly from the probe: if '0' measured 20 px at 10 pt and 35.4 px are wanted, the
    // size becomes 17.7 pt.
    font.setPointSizeF(probeSize * wanted / advance);
    // Hinting rounds advances at printer resolutions: shrink until a full line of digits and
    // of Chinese characters both fit their columns.
    const QString digits(kNarrowColumns, QLatin1Char('0'));
    const QString chinese(kNarrowColumns / 2, QChar(0x4E2D));
    // Each step shrinks the size by 2%, at most 20 times (down to about 0.67 of the start); after
    // that the font is used as it is.
    for (int step = 0; step < 20; ++step) {
        const QFontMetricsF metrics(font, &device);
        if (std::max(metrics.horizontalAdvance(digits), metrics.horizontalAdvance(chinese)) <=
            kNarrowColumns * wanted) {
            break;
        }
        font.setPointSizeF(font.pointSizeF() * 0.98);
    }
    return font;
}

double QtReceiptPrinter::paintLines(QPainter* painter, const QPaintDevice& device,
                                    const QStringList& lines, double width) {
    const QFont font = fittedFont(device);
    const QFontMetricsF metrics(font, &device);
    if (painter) {
        painter->setFont(font);
        painter->setPen(Qt::black);
    }
    double y = 0;
    for (const QString& line : lines) {
        // A very tall rectangle lets boundingRect wrap the line at width without limiting its
        // height.
        const QRectF room(0, y, width, 1e6);
        const double height =
            std::max(metrics.boundingRect(room, kTextFlags, line).height(), metrics.lineSpacing());
        if (painter && !line.isEmpty()) {
            painter->drawText(QRectF(0, y, width, height), kTextFlags, line);
        }
        y += height;
    }
    return y;
}

bool QtReceiptPrinter::printOn(QPrinter& printer, const QStringList& lines, int copies,
                               double paperWidthMm) {
    if (copies <= 0) {
        return true;
    }
    const double side = sideMarginMm(paperWidthMm);
    const double dpi = printer.resolution();
    // The text width in device pixels is the paper less both side margins, which is the column
    // block.
    const double textWidth = (paperWidthMm - 2 * side) / kMmPerInch * dpi;
    // The measuring pass gives the receipt height before the page is set up, converted from device
    // pixels to millimetres.
    const double textHeightMm = paintLines(nullptr, printer, lines, textWidth) / dpi * kMmPerInch;
    // The page ends just below the last line: the roll is cut there.
    const QSizeF page(paperWidthMm, kTopMarginMm + textHeightMm + kBottomMarginMm + 1);
    printer.setFullPage(false);
    // The custom page is set with ExactMatch and the same margins, and with full-page off the
    // painter's origin is the top-left of the text block.
    printer.setPageLayout(QPageLayout(
        QPageSize(page, QPageSize::Millimeter, QStringLiteral("小票"), QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF(side, kTopMarginMm, side, kBottomMarginMm),
        QPageLayout::Millimeter));
    printer.setDocName(QStringLiteral("小票"));

    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    bool ok = true;
    for (int copy = 0; copy < copies; ++copy) {
        // Each later copy starts a new page of the same size; if newPage fails the remaining
        // copies are skipped and the result is false.
        if (copy > 0 && !printer.newPage()) {
            ok = false;
            break;
        }
        paintLines(&painter, printer, lines, textWidth);
    }
    // end() is called even after a failed copy, and its own failure also makes the result false,
    // as does a printer left in the Error state.
    ok = painter.end() && ok;
    return ok && printer.printerState() != QPrinter::Error;
}

} // namespace norvex
