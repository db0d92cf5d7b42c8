#pragma once

#include "core/reports/ReportTable.h"
#include "core/store/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace norvex {

// Decimals an amount in a report shows: the store's, never fewer than the two of a cent.
int reportDecimals(int storeDecimals);

// An amount with exactly `decimals` decimals, halves away from zero ("2.50", "-3.00").
QString fixedAmount(const Money& x, int decimals);

// Sums the columns named in `summed` into the table's "合计" row ("合计" in the first column).
// A column of yuan (its header or its cells carry "元") is shown with reportDecimals(decimals)
// in every row and in the total, keeping the cells' "元"; other columns (counts, points) add up
// as plain numbers. An empty table gets no totals.
void addTotals(ReportTable& table, const QStringList& summed, int decimals);

// Shows the columns named in `columns` (yuan without a total, such as unit prices) with
// reportDecimals(decimals), keeping a trailing "元".
void fixAmounts(ReportTable& table, const QStringList& columns, int decimals);

// Shows the columns named in `columns` with at least `decimals` decimals and every decimal an
// amount really has (a single record is never rounded on screen), keeping a trailing "元".
void padAmounts(ReportTable& table, const QStringList& columns, int decimals);

// "2026-05-01 至 2026-05-20" (one day: that day alone).
QString periodText(const QDate& from, const QDate& to);
QString periodText(const QDateTime& from, const QDateTime& to);

} // namespace norvex
