#include "ui/reports/ExportList.h"

#include <QAbstractButton>

#include "core/catalogue/ShopSettings.h"
#include "core/store/DataFolder.h"
#include "devices/opener/DocumentOpener.h"
#include "devices/printer/ReportPrinter.h"
#include "ui/AppContext.h"
#include "ui/widgets/ReportList.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

namespace norvex {

namespace {

constexpr int kExportRight = 8; // "打印数据/导出Excel"
const QString kExtension = QStringLiteral(".xlsx");

// Columns a text takes in the sheet: a Chinese character is about two digits wide.
int textColumns(const QString& text) {
    int n = 0;
    for (const QChar c : text) {
        n += c.unicode() >= 0x2E80 ? 2 : 1;
    }
    return n;
}

// Writes the workbook to `path`: title in C1, headers in row 3, rows from row 4, the totals row
// after them and the chart, as a PNG picture, two rows below. Returns an empty text on success,
// else what went wrong.
QString writeWorkbook(const QString& path, const ReportTable& table, const QString& title,
                      const QImage& chart) {
    const QByteArray fileName = QFile::encodeName(path);
    lxw_workbook* workbook = workbook_new(fileName.constData());
    if (!workbook) {
        return QStringLiteral("无法创建文件");
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);

    lxw_format* titleFormat = workbook_add_format(workbook);
    format_set_font_name(titleFormat, "宋体");
    format_set_font_size(titleFormat, 20);
    format_set_bold(titleFormat);
    format_set_align(titleFormat, LXW_ALIGN_CENTER);
    lxw_format* headerFormat = workbook_add_format(workbook);
    format_set_bold(headerFormat);
    format_set_border(headerFormat, LXW_BORDER_THIN);
    format_set_align(headerFormat, LXW_ALIGN_CENTER);
    lxw_format* cellFormat = workbook_add_format(workbook);
    format_set_border(cellFormat, LXW_BORDER_THIN);
    lxw_format* amountFormat = workbook_add_format(workbook);
    format_set_border(amountFormat, LXW_BORDER_THIN);
    format_set_num_format(amountFormat, "0.00");
    lxw_format* countFormat = workbook_add_format(workbook);
    format_set_border(countFormat, LXW_BORDER_THIN);
    format_set_num_format(countFormat, "0");
    lxw_format* totalsFormat = workbook_add_format(workbook);
    format_set_border(totalsFormat, LXW_BORDER_THIN);
    format_set_bold(totalsFormat);

    bool written = true;
    auto put = [&](int row, int column, const QString& text, lxw_format* format) {
        if (text.isEmpty()) {
            // A cell never filled stays empty; the border still frames it.
            written = worksheet_write_blank(sheet, lxw_row_t(row), lxw_col_t(column), format) ==
                          LXW_NO_ERROR &&
                      written;
            return;
        }
        const QByteArray utf8 = text.toUtf8();
        written = worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), utf8.constData(),
                                         format) == LXW_NO_ERROR &&
                  written;
    };

    // A number column's cell is a number the sheet can add up; a text that is no number (a
    // hand-typed note) stays text.
    auto putCell = [&](int row, int column, const QString& text) {
        const ColumnKind kind = table.kind(column);
        bool isNumber = false;
        const double value = kind == ColumnKind::Text ? 0 : text.toDouble(&isNumber);
        if (!isNumber || !std::isfinite(value)) {
            put(row, column, text, cellFormat);
            return;
        }
        written = worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(column), value,
                                         kind == ColumnKind::Amount ? amountFormat : countFormat) ==
                      LXW_NO_ERROR &&
                  written;
    };

    const int columns = int(table.headers.size());
    // An empty list writes neither headers nor rows: only the title.
    if (!table.isEmpty()) {
        for (int c = 0; c < columns; ++c) {
            int width = textColumns(table.headers[c]);
            for (const QStringList& row : table.rows) {
                width = std::max(width, textColumns(row.value(c)));
            }
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::clamp(width + 2, 8, 60),
                                 nullptr);
            put(2, c, table.headers[c], headerFormat);
        }
        for (int r = 0; r < table.rowCount() && written; ++r) {
            for (int c = 0; c < columns; ++c) {
                putCell(3 + r, c, table.rows[r].value(c));
            }
        }
        if (!table.totals.isEmpty()) {
            for (int c = 0; c < columns; ++c) {
                put(3 + table.rowCount(), c, table.totals.value(c), totalsFormat);
            }
        }
    }
    put(0, 2, title, titleFormat);

    // The picture's bytes are kept until the workbook is closed.
    QByteArray png;
    bool pictured = true;
    if (!chart.isNull() && written) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        chart.save(&buffer, "PNG");
        const int below =
            table.isEmpty() ? 2 : 3 + table.rowCount() + (table.totals.isEmpty() ? 0 : 1) + 1;
        pictured =
            worksheet_insert_image_buffer(sheet, lxw_row_t(below), 0,
                                          reinterpret_cast<const unsigned char*>(png.constData()),
                                          size_t(png.size())) == LXW_NO_ERROR;
    }

    const lxw_error closed = workbook_close(workbook);
    if (!written) {
        return QStringLiteral("报表内容超出了电子表格的容量");
    }
    if (!pictured) {
        return QStringLiteral("图表无法写入文件");
    }
    if (closed != LXW_NO_ERROR) {
        return QString::fromUtf8(lxw_strerror(closed));
    }
    return {};
}

// Writes the workbook beside the target and puts it in place only when it is whole, so a failed
// write never leaves a damaged file under the operator's name.
bool saveWorkbook(AppContext& ctx, QWidget* parent, const QString& target, const ReportTable& table,
                  const QString& title, const QImage& chart) {
    const QFileInfo info(target);
    QString failure;
    QTemporaryFile part(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!part.open()) {
        failure = part.errorString();
    } else {
        part.close();
        failure = writeWorkbook(part.fileName(), table, title, chart);
        if (failure.isEmpty() && !makePrivate(part.fileName())) {
            failure = QStringLiteral("无法把文件设为只有本人可读");
        }
        if (failure.isEmpty()) {
            if (QFile::exists(target) && !QFile::remove(target)) {
                failure = QStringLiteral("原文件无法替换，可能正被其他程序打开");
            } else if (!part.rename(target)) {
                failure = part.errorString();
            } else {
                part.setAutoRemove(false);
            }
        }
    }
    if (failure.isEmpty()) {
        return true;
    }
    ctx.prompter().error(
        parent,
        QStringLiteral("报表文件无法保存：%1\n%2").arg(QDir::toNativeSeparators(target), failure));
    return false;
}

// The shop name for the printout's heading; a store that cannot be read leaves it out.
QString shopName(AppContext& ctx) {
    try {
        return readShopSettings(ctx.settings()).shopName.trimmed();
    } catch (const StoreError&) {
        return {};
    }
}

} // namespace

bool exportReport(AppContext& ctx, QWidget* parent, const ReportTable& table, const QString& title,
                  bool printMode, const QImage& chart) {
    if (!ctx.session().hasPermission(kExportRight)) {
        ctx.denyMessage(parent);
        return false;
    }

    QString target;
    if (printMode) {
        // The work copy in the data folder, replaced by every print.
        target = QDir(ctx.dataFolder()).filePath(QStringLiteral("print") + kExtension);
        if (QFile::exists(target)) {
            QFile::remove(target);
        }
    } else {
        target = ctx.prompter().saveFile(parent, QStringLiteral("导出为Excel文档"), QString(),
                                         QStringLiteral("Excel 文档 (*.xlsx)"));
        if (target.isEmpty()) {
            return false;
        }
    }
    if (!target.right(kExtension.size()).toLower().endsWith(kExtension)) {
        target += kExtension;
    }

    // Asked also in print mode when the old work copy could not be removed (still held open).
    if (QFile::exists(target) &&
        !ctx.prompter().question(parent, PromptIcon::Question, QStringLiteral("提示 "),
                                 QStringLiteral("此报表已经存在，是否覆盖？"), true)) {
        return false;
    }

    if (!saveWorkbook(ctx, parent, target, table, title, chart)) {
        return false;
    }

    if (printMode) {
        const ReportPage page{title,         table.headers, table.rows,        table.totals,
                              shopName(ctx), table.period,  ctx.clock().now(), chart};
        const PrintResult printed = ctx.devices().reportPrinter->preview(parent, page);
        if (printed == PrintResult::Failed) {
            ctx.prompter().error(parent, QStringLiteral("报表打印失败，请检查打印机！"));
        }
        // A preview closed without printing is the operator's choice: nothing to tell.
        return printed == PrintResult::Printed;
    }

    if (!ctx.devices().opener->open(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()))) {
        ctx.prompter().warn(parent, QStringLiteral("报表已保存到 %1，但没有可以打开它的程序。")
                                        .arg(QDir::toNativeSeparators(target)));
        return false;
    }
    return true;
}

bool exportReport(AppContext& ctx, QWidget* parent, const ReportList* list, const QString& title,
                  bool printMode, const QImage& chart) {
    return exportReport(ctx, parent, list->table(), title, printMode, chart);
}

void connectExportButtons(AppContext& ctx, QWidget* parent, QAbstractButton* excel,
                          QAbstractButton* print, const ReportList* list, const QString& title,
                          std::function<QImage()> chart) {
    const auto run = [&ctx, parent, list, title, chart](bool printMode) {
        exportReport(ctx, parent, list, title, printMode, chart ? chart() : QImage());
    };
    QObject::connect(excel, &QAbstractButton::clicked, parent, [run] { run(false); });
    QObject::connect(print, &QAbstractButton::clicked, parent, [run] { run(true); });
}

} // namespace norvex
