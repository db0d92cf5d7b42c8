#include "ui/reports/QtReportPrinter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace norvex {

bool QtReportPrinter::hasPrinter() const {
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool QtReportPrinter::paint(QPrinter& printer, const ReportPage& page) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    const QRectF area = printer.pageRect(QPrinter::DevicePixel)
                            .translated(-printer.pageRect(QPrinter::DevicePixel).topLeft());
    QFont titleFont(QStringLiteral("宋体"));
    titleFont.setPointSize(20);
    titleFont.setBold(true);
    QFont bodyFont(QStringLiteral("宋体"));
    bodyFont.setPointSize(10);

    const int columns = int(page.headers.size());
    painter.setFont(bodyFont);
    const QFontMetricsF metrics(bodyFont, &printer);
    const double rowHeight = metrics.height() * 1.6;
    // Columns share the width in proportion to their widest text.
    QList<double> widths(columns, 0);
    for (int c = 0; c < columns; ++c) {
        widths[c] = metrics.horizontalAdvance(page.headers[c]);
        for (const QStringList& row : page.rows) {
            widths[c] = std::max(widths[c], metrics.horizontalAdvance(row.value(c)));
        }
        widths[c] += metrics.averageCharWidth() * 2;
    }
    double total = 0;
    for (double w : widths) {
        total += w;
    }
    const double scale = total > area.width() ? area.width() / total : 1.0;

    double y = 0;
    auto paintTitle = [&] {
        painter.setFont(titleFont);
        const QFontMetricsF titleMetrics(titleFont, &printer);
        const QRectF titleRect(area.left(), y, area.width(), titleMetrics.height() * 1.5);
        painter.drawText(titleRect, Qt::AlignCenter, page.title);
        y += titleRect.height() + rowHeight * 0.5;
        painter.setFont(bodyFont);
    };
    auto paintRow = [&](const QStringList& texts, bool bold) {
        QFont f = bodyFont;
        f.setBold(bold);
        painter.setFont(f);
        double x = area.left();
        for (int c = 0; c < columns; ++c) {
            const QRectF cell(x, y, widths[c] * scale, rowHeight);
            painter.drawRect(cell);
            painter.drawText(cell.adjusted(metrics.averageCharWidth() * 0.5, 0, 0, 0),
                             Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                             metrics.elidedText(texts.value(c), Qt::ElideRight,
                                                cell.width() - metrics.averageCharWidth()));
            x += cell.width();
        }
        y += rowHeight;
    };

    paintTitle();
    if (!page.rows.isEmpty()) {
        paintRow(page.headers, true);
        for (const QStringList& row : page.rows) {
            if (y + rowHeight > area.height()) {
                if (!printer.newPage()) {
                    return false;
                }
                y = 0;
                paintRow(page.headers, true);
            }
            paintRow(row, false);
        }
    }
    return painter.end();
}

bool QtReportPrinter::previewAndPrint(QWidget* parent, const ReportPage& page) {
    QPrinter printer(QPrinter::HighResolution); // the system's default printer
    if (!printer.isValid()) {
        return false;
    }
    bool painted = true;
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(page.title);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&](QPrinter* target) { painted = paint(*target, page) && painted; });
    // The preview's own print button prints and accepts; closing it leaves the one print to us.
    if (preview.exec() == QDialog::Accepted) {
        return painted && printer.printerState() != QPrinter::Error;
    }
    painted = paint(printer, page);
    return painted && printer.printerState() != QPrinter::Error;
}

} // namespace norvex
