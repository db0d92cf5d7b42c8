#pragma once

#include <QList>
#include <QStringList>

namespace norvex {

// What a column holds, so a spreadsheet can keep numbers as numbers.
enum class ColumnKind {
    Text,
    Amount, // yuan, shown with two decimals
    Count,  // whole numbers: times, points
};

// A report list as the operator sees it: ordered column headers and rows of formatted texts.
// Screens show it; export and printing take it as it is.
struct ReportTable {
    QStringList headers;
    QList<QStringList> rows;
    // The kind of each column by position; a column not listed holds text.
    QList<ColumnKind> kinds = {};
    // The "合计" row under the rows, kept apart so it never sorts among them; empty when none.
    QStringList totals = {};
    // The days the rows cover, as printed over them; empty when the report has no range.
    QString period = {};

    ColumnKind kind(int column) const { return kinds.value(column, ColumnKind::Text); }

    int rowCount() const { return int(rows.size()); }
    bool isEmpty() const { return rows.isEmpty(); }
    QString cell(int row, int column) const { return rows.value(row).value(column); }
};

} // namespace norvex
