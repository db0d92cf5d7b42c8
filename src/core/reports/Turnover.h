#pragma once

#include "core/reports/ReportTable.h"

#include <QDate>
#include <QString>

#include <vector>

namespace norvex {

class Database;

// The figures of one day or month, in yuan. Each sum is cut to cents after every addition.
struct TurnoverFigures {
    QString period; // "yyyy-MM-dd" or "yyyy-MM"
    double storedValue = 0;
    double cash = 0;
    double returns = 0;
    // Returns are shown beside the turnover, never subtracted from it.
    double turnover() const;
};

// Where the figures are read from. The per-day totals give exactly what adding the rows gives;
// a range holding a day they cannot answer for (amounts finer than cents, a time not in the
// store's form, sums near the amount limit) is added row by row all the same.
enum class TurnoverSource { DayTotals, Rows };

// One entry per calendar day from `from` to `to`, both included, oldest first; days without
// business read 0. Nothing when `from` is after `to`.
std::vector<TurnoverFigures> dailyTurnover(const Database& db, const QDate& from, const QDate& to,
                                           TurnoverSource source = TurnoverSource::DayTotals);

// One entry per month from fromYear-fromMonth to toYear-toMonth, both included; months without
// business read 0. Nothing when the start month is after the end month.
std::vector<TurnoverFigures> monthlyTurnover(const Database& db, int fromYear, int fromMonth,
                                             int toYear, int toMonth,
                                             TurnoverSource source = TurnoverSource::DayTotals);

// The report list: the period under `periodHeader` ("日期" or "月份"), then "营业额", "储值卡",
// "现金", "退货金额", each as its plain number followed by "元".
ReportTable turnoverTable(const std::vector<TurnoverFigures>& figures, const QString& periodHeader);

} // namespace norvex
