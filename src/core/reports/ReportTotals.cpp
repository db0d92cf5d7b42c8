/*
 * Reformats the amount columns of a ReportTable and builds its "合计" row. Columns are named by
 * header text. reshowColumns finds each named column and passes every cell that starts like a
 * number through a display function, leaving blanks and notes as they are. addTotals parses every
 * cell of each summed column as Money. For columns it recognises as yuan, it also rewrites the
 * cells and the total to fixed decimals. reportDecimals keeps the store's precision between 2 and
 * 6 for display.
 */
#include "core/reports/ReportTotals.h"

#include <algorithm>

namespace norvex {

namespace {

const QString kYuan = QStringLiteral("元");

// A column counts as yuan when its header contains "元" or any single cell ends with it, as
// amountText cells do.
bool isYuanColumn(const ReportTable& table, int column) {
    if (table.headers.value(column).contains(kYuan)) {
        return true;
    }
    return std::any_of(table.rows.cbegin(), table.rows.cend(), [column](const QStringList& row) {
        return row.value(column).endsWith(kYuan);
    });
}

// The cell reshown by `show`; a cell that is no number (blank, a note) stays.
template <class Show> QString reshownCell(const QString& cell, Show show) {
    const QString trimmed = cell.trimmed();
    // Only a cell starting with a digit, "-" or "." is reshown; a note such as "备注" is returned
    // untouched.
    if (trimmed.isEmpty() || !(trimmed[0].isDigit() || trimmed[0] == u'-' || trimmed[0] == u'.')) {
        return cell;
    }
    // The "元" suffix is put back only when the original cell had it.
    return show(Money::parse(trimmed)) + (trimmed.endsWith(kYuan) ? kYuan : QString());
}

QString fixedCell(const QString& cell, int decimals) {
    return reshownCell(cell, [decimals](const Money& m) { return fixedAmount(m, decimals); });
}

template <class Show>
void reshowColumns(ReportTable& table, const QStringList& columns, Show show) {
    for (const QString& header : columns) {
        const int c = int(table.headers.indexOf(header));
        // A header missing from the table is skipped, and rows shorter than the column are left
        // alone.
        if (c < 0) {
            continue;
        }
        for (QStringList& row : table.rows) {
            if (c < row.size()) {
                row[c] = reshownCell(row[c], show);
            }
        }
    }
}

} // namespace

int reportDecimals(int storeDecimals) {
    // For example, 0 becomes 2, 4 stays 4 and 8 becomes 6.
    return std::clamp(storeDecimals, 2, 6);
}

QString fixedAmount(const Money& x, int decimals) {
    decimals = std::clamp(decimals, 0, 6);
    return x.round(decimals).toString(decimals);
}

void fixAmounts(ReportTable& table, const QStringList& columns, int decimals) {
    const int shown = reportDecimals(decimals);
    reshowColumns(table, columns, [shown](const Money& m) { return fixedAmount(m, shown); });
}

// Unlike fixAmounts, the decimals are used as given, without reportDecimals' clamp.
void padAmounts(ReportTable& table, const QStringList& columns, int decimals) {
    reshowColumns(table, columns, [decimals](const Money& m) { return m.toString(decimals); });
}

void addTotals(ReportTable& table, const QStringList& summed, int decimals) {
    // Cleared first, so a table with no rows ends up with no totals row.
    table.totals.clear();
    if (table.rows.isEmpty()) {
        return;
    }
    const int shown = reportDecimals(decimals);
    QStringList totals(table.headers.size());
    // The label sits in the first column; columns that are not summed stay empty in the totals
    // row.
    totals[0] = QStringLiteral("合计");
    for (const QString& header : summed) {
        const int c = int(table.headers.indexOf(header));
        if (c < 0) {
            continue;
        }
        const bool yuan = isYuanColumn(table, c);
        bool unit = false;
        Money sum;
        for (QStringList& row : table.rows) {
            const QString cell = row.value(c);
            sum += Money::parse(cell);
            unit = unit || cell.endsWith(kYuan);
            if (yuan && c < row.size()) {
                row[c] = fixedCell(cell, shown);
            }
        }
        // A yuan total carries "元" only when some cell had it; other columns show the plain sum.
        totals[c] = yuan ? fixedAmount(sum, shown) + (unit ? kYuan : QString()) : sum.toString();
    }
    table.totals = totals;
}

QString periodText(const QDate& from, const QDate& to) {
    const QString format = QStringLiteral("yyyy-MM-dd");
    // A single day is printed once instead of as a range.
    if (from == to) {
        return from.toString(format);
    }
    return from.toString(format) + QStringLiteral(" 至 ") + to.toString(format);
}

QString periodText(const QDateTime& from, const QDateTime& to) {
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return from.toString(format) + QStringLiteral(" 至 ") + to.toString(format);
}

} // namespace norvex
