#pragma once

#include <QList>
#include <QStringList>

namespace norvex {

// A report list as the operator sees it: ordered column headers and rows of formatted texts.
// Screens show it; export and printing take it as it is.
struct ReportTable {
    QStringList headers;
    QList<QStringList> rows;

    int rowCount() const { return int(rows.size()); }
    bool isEmpty() const { return rows.isEmpty(); }
    QString cell(int row, int column) const { return rows.value(row).value(column); }
};

} // namespace norvex
