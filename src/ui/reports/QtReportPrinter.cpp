/*
 * Lays a ReportPage out with QPainter on any QPrinter, and wraps that in a preview dialog and a
 * PDF export. preview uses the default printer, or a PDF-format printer when none is installed, so
 * pages can still be previewed. The same static paint serves the preview widget, the print action
 * and savePdf, so all three produce the same pages. saveAsPdf gets a path through the Prompter,
 * adds ".pdf" and asks before overwriting when needed. savePdf then writes to a temporary file
 * beside the target and renames it into place.
 */
#include "ui/reports/QtReportPrinter.h"

#include "core/store/DataFolder.h"
#include "ui/Prompter.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace norvex {

namespace {

const QString kNoPrinter = QStringLiteral("没有找到打印机，请先安装打印机！");

QAction* namedAction(QToolBar* bar, const char* name, const QString& caption) {
    QAction* action = bar->addAction(caption);
    action->setObjectName(name);
    return action;
}

} // namespace

QtReportPrinter::QtReportPrinter(Prompter& prompter) : prompter_(prompter) {}

// Gives null both when no printer names are listed and when the default printer is not valid, so
// callers treat both cases as no printer.
std::unique_ptr<QPrinter> QtReportPrinter::installedPrinter() const {
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        return nullptr;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution); // the default printer
    return printer->isValid() ? std::move(printer) : nullptr;
}

bool QtReportPrinter::paint(QPrinter& printer, const ReportPage& page) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    // The page rect is shifted to start at 0,0 so drawing starts at the printable area's corner,
    // and its height bounds y on every page.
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
    QFont boldFont = bodyFont;
    boldFont.setBold(true);
    // Headers and totals are set in bold, which runs wider.
    const QFontMetricsF boldMetrics(boldFont, &printer);
    // Each row is 1.6 body line heights tall, which leaves room above and below the text inside
    // the ruled cell.
    const double rowHeight = metrics.height() * 1.6;
    // Columns share the width in proportion to their widest text.
    QList<double> widths(columns, 0);
    for (int c = 0; c < columns; ++c) {
        // value(c) gives an empty string for short or empty totals and rows, so a missing cell
        // adds no width.
        widths[c] = std::max(boldMetrics.horizontalAdvance(page.headers[c]),
                             boldMetrics.horizontalAdvance(page.totals.value(c)));
        for (const QStringList& row : page.rows) {
            widths[c] = std::max(widths[c], metrics.horizontalAdvance(row.value(c)));
        }
        // Two average characters of slack per column; the text later starts half a character
        // inside the cell.
        widths[c] += metrics.averageCharWidth() * 2;
    }
    double total = 0;
    for (double w : widths) {
        total += w;
    }
    // Columns only ever shrink. For example, widths totalling 3000 px on a 2400 px area give scale
    // 0.8, while a narrower table keeps its natural widths and leaves the right side blank.
    const double scale = total > area.width() ? area.width() / total : 1.0;

    double y = 0;
    auto paintHeading = [&] {
        painter.setFont(titleFont);
        const QFontMetricsF titleMetrics(titleFont, &printer);
        // The title band is 1.5 title line heights and spans the full width, so the title is
        // centred on the page.
        const QRectF titleRect(area.left(), y, area.width(), titleMetrics.height() * 1.5);
        painter.drawText(titleRect, Qt::AlignCenter, page.title);
        y += titleRect.height();
        painter.setFont(bodyFont);
        if (!page.shopName.isEmpty()) {
            painter.drawText(QRectF(area.left(), y, area.width(), rowHeight), Qt::AlignCenter,
                             page.shopName);
            y += rowHeight;
        }
        // The period and the print time share one rect, one aligned left and one right, so they
        // sit on the same line.
        const QRectF line(area.left(), y, area.width(), rowHeight);
        if (!page.period.isEmpty()) {
            painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("日期范围：") + page.period);
        }
        if (page.printedAt.isValid()) {
            painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                             QStringLiteral("打印时间：") +
                                 page.printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        }
        // The half row of extra gap separates the heading from the table.
        y += rowHeight * 1.5;
    };
    auto paintRow = [&](const QStringList& texts, bool bold) {
        painter.setFont(bold ? boldFont : bodyFont);
        const QFontMetricsF& m = bold ? boldMetrics : metrics;
        double x = area.left();
        for (int c = 0; c < columns; ++c) {
            // Cells use the scaled width while the font keeps its size. Text that no longer fits
            // is cut with an ellipsis at one average character short of the cell width.
            const QRectF cell(x, y, widths[c] * scale, rowHeight);
            painter.drawRect(cell);
            painter.drawText(
                cell.adjusted(m.averageCharWidth() * 0.5, 0, 0, 0),
                Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                m.elidedText(texts.value(c), Qt::ElideRight, cell.width() - m.averageCharWidth()));
            x += cell.width();
        }
        y += rowHeight;
    };
    auto paintBodyRow = [&](const QStringList& texts, bool bold) {
        // A row that would cross the bottom edge starts a new page, which repeats the bold header
        // row. The title block appears on the first page only.
        if (y + rowHeight > area.height()) {
            // A failed page break stops painting and makes the result false.
            if (!printer.newPage()) {
                return false;
            }
            y = 0;
            paintRow(page.headers, true);
        }
        paintRow(texts, bold);
        return true;
    };

    paintHeading();
    // With no rows, neither the headers nor the totals are printed; only the heading and any chart
    // appear.
    if (!page.rows.isEmpty()) {
        paintRow(page.headers, true);
        for (const QStringList& row : page.rows) {
            if (!paintBodyRow(row, false)) {
                return false;
            }
        }
        // The totals row is bold and can also start a new page.
        if (!page.totals.isEmpty() && !paintBodyRow(page.totals, true)) {
            return false;
        }
    }
    if (!page.chart.isNull()) {
        // The chart keeps its proportions across the page width; it takes a page of its own
        // when the rest of this one is too short for it.
        QSizeF size = QSizeF(page.chart.size()).scaled(area.size(), Qt::KeepAspectRatio);
        // One row of space separates the table from the chart.
        y += rowHeight;
        // Because the size is scaled to the whole area, the chart always fits on a fresh page.
        if (y + size.height() > area.height()) {
            if (!printer.newPage()) {
                return false;
            }
            y = 0;
        }
        painter.drawImage(QRectF(QPointF(area.left() + (area.width() - size.width()) / 2, y), size),
                          page.chart);
        y += size.height();
    }
    // end() reports whether painting finished cleanly, and that is paint's result.
    return painter.end();
}

PrintResult QtReportPrinter::preview(QWidget* parent, const ReportPage& page) {
    std::unique_ptr<QPrinter> printer = installedPrinter();
    const bool installed = printer != nullptr;
    if (!installed) {
        // The pages are laid out as a PDF file would hold them.
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
    }
    // The doc name is set on both the real printer and the PDF fallback.
    printer->setDocName(page.title);

    QDialog dialog(parent);
    dialog.setObjectName("frmPreview");
    dialog.setWindowTitle(page.title);
    auto* toolbar = new QToolBar(&dialog);
    QAction* print = namedAction(toolbar, "cmdPrint", QStringLiteral("打印(&P)"));
    QAction* pdf = namedAction(toolbar, "cmdPdf", QStringLiteral("保存为PDF"));
    toolbar->addSeparator();
    QAction* zoomIn = namedAction(toolbar, "cmdZoomIn", QStringLiteral("放大"));
    QAction* zoomOut = namedAction(toolbar, "cmdZoomOut", QStringLiteral("缩小"));
    QAction* fit = namedAction(toolbar, "cmdFit", QStringLiteral("适合宽度"));
    toolbar->addSeparator();
    QAction* close = namedAction(toolbar, "cmdClose", QStringLiteral("关闭(&C)"));
    // The note stays empty when a printer exists; saveAsPdf later writes the saved path into this
    // same label, found by its object name.
    auto* note = new QLabel(installed ? QString() : kNoPrinter, &dialog);
    note->setObjectName("lblNote");
    // Without a printer, only printing is disabled; the preview and the PDF export still work.
    print->setEnabled(installed);
    print->setToolTip(installed ? QString() : kNoPrinter);

    auto* view = new QPrintPreviewWidget(printer.get(), &dialog);
    view->setObjectName("preview");
    // The preview calls paint on its own printer whenever it needs pages. page is captured by
    // reference, which holds because exec blocks until the dialog closes.
    QObject::connect(view, &QPrintPreviewWidget::paintRequested, &dialog,
                     [&page](QPrinter* target) { paint(*target, page); });

    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(toolbar);
    layout->addWidget(note);
    layout->addWidget(view, 1);
    dialog.resize(900, 700);

    // Closing the window in any way (关闭, Esc, the close box) leaves the result at not printed.
    PrintResult result = PrintResult::NotPrinted;
    // Printing paints again onto the same printer the preview used. A false paint or an Error
    // state gives Failed, and the dialog closes after that one attempt either way.
    QObject::connect(print, &QAction::triggered, &dialog, [&] {
        const bool printed = paint(*printer, page) && printer->printerState() != QPrinter::Error;
        result = printed ? PrintResult::Printed : PrintResult::Failed;
        dialog.accept();
    });
    QObject::connect(pdf, &QAction::triggered, &dialog,
                     [&] { saveAsPdf(&dialog, page, printer->pageLayout()); });
    QObject::connect(zoomIn, &QAction::triggered, view, [view] { view->zoomIn(); });
    QObject::connect(zoomOut, &QAction::triggered, view, [view] { view->zoomOut(); });
    QObject::connect(fit, &QAction::triggered, view, &QPrintPreviewWidget::fitToWidth);
    QObject::connect(close, &QAction::triggered, &dialog, &QDialog::reject);

    dialog.exec();
    // Only the print action changes result; saving a PDF leaves it at NotPrinted.
    return result;
}

void QtReportPrinter::saveAsPdf(QWidget* preview, const ReportPage& page,
                                const QPageLayout& layout) {
    const QString chosen = prompter_.saveFile(preview, QStringLiteral("保存为PDF"), QString(),
                                              QStringLiteral("PDF 文件 (*.pdf)"));
    // An empty path means the operator cancelled the dialog.
    if (chosen.isEmpty()) {
        return;
    }
    QString target = chosen;
    // The check ignores case, so "r.PDF" is kept as it is and not asked about again.
    if (!target.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        target += QStringLiteral(".pdf");
        // The file dialog confirmed replacing the name it returned, not this one.
        if (QFile::exists(target) &&
            !prompter_.question(preview, PromptIcon::Question, QStringLiteral("提示 "),
                                QStringLiteral("此报表已经存在，是否覆盖？"), true)) {
            return;
        }
    }
    const QString failure = savePdf(target, page, layout);
    if (!failure.isEmpty()) {
        prompter_.error(preview, QStringLiteral("PDF文件无法保存：%1\n%2")
                                     .arg(QDir::toNativeSeparators(target), failure));
        return;
    }
    // If no such label exists, nothing is shown after a successful save.
    if (auto* note = preview->findChild<QLabel*>("lblNote")) {
        note->setText(QStringLiteral("已保存为 ") + QDir::toNativeSeparators(target));
    }
}

QString QtReportPrinter::savePdf(const QString& path, const ReportPage& page,
                                 const QPageLayout& layout) {
    // The temporary name is the target's name with a leading dot and a random suffix in the same
    // directory. For example, /tmp/r.pdf is written first as /tmp/.r.pdf. followed by six random
    // characters.
    const QFileInfo info(path);
    // Written beside the target, so a failed write never leaves a damaged file under its name.
    QTemporaryFile part(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!part.open()) {
        return part.errorString();
    }
    // The file is closed but stays on disk so QPrinter can open the path itself. Auto-remove is
    // still on, so any early return below deletes the partial file.
    part.close();
    {
        // The printer lives in its own block, so it is gone before the file is made private and
        // renamed.
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(part.fileName());
        pdf.setPageLayout(layout);
        pdf.setDocName(page.title);
        if (!paint(pdf, page)) {
            return QStringLiteral("无法写入文件");
        }
    }
    if (!makePrivate(part.fileName())) {
        return QStringLiteral("无法把文件设为只有本人可读");
    }
    // An existing target is removed first because a rename does not overwrite an existing file.
    if (QFile::exists(path) && !QFile::remove(path)) {
        return QStringLiteral("原文件无法替换，可能正被其他程序打开");
    }
    if (!part.rename(path)) {
        return part.errorString();
    }
    // Only after a successful rename is auto-remove turned off, so the destructor keeps the
    // finished file.
    part.setAutoRemove(false);
    return {};
}

} // namespace norvex
