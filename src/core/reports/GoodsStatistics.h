#pragma once

#include "core/reports/ReportTable.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace norvex {

class Database;

// What the goods statistics sum: the days from start to end, both whole, and an optional
// narrowing to one category or one goods code (a code wins over a category).
struct GoodsStatisticsQuery {
    QDate start;
    QDate end;
    QString category;  // empty: every category
    QString goodsCode; // compared after trimming; empty: every code
};

// One goods code sold in the window, with the catalogue's data when the code is still there.
struct GoodsStatisticsRow {
    QString code;
    QString category;
    QString name; // of the first detail line met
    QString unit;
    std::optional<double> purchasePrice; // absent when the goods left the catalogue
    double quantity = 0;
    double amount = 0;
    double profit = 0;
    std::optional<double> profitRate; // percent; absent when the amount is 0
};

// Sums the detail lines of the consumptions in the window per goods code, in the order the
// codes are first met (consumptions by time, lines in their own order). Returns are not
// deducted; plain-amount consumptions have no lines and do not count.
QList<GoodsStatisticsRow> goodsStatistics(const Database& db, const GoodsStatisticsQuery& query);

// The report list of the screen: the columns and texts the operator sees and exports.
ReportTable goodsStatisticsTable(const QList<GoodsStatisticsRow>& rows);

} // namespace norvex
