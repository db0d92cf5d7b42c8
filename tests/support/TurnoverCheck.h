#pragma once

#include "core/reports/Turnover.h"
#include "core/store/Database.h"

#include <gtest/gtest.h>

namespace norvex::test {

// The turnover report read from the per-day totals and by adding the rows, day by day and
// month by month over the whole of [from, to], must agree to the cent.
inline void expectTurnoverFromTotalsAsFromRows(Database& db, const QDate& from, const QDate& to) {
    const auto same = [](const std::vector<TurnoverFigures>& totals,
                         const std::vector<TurnoverFigures>& rows) {
        ASSERT_EQ(totals.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i].period.toStdString());
            EXPECT_EQ(totals[i].period, rows[i].period);
            EXPECT_EQ(totals[i].storedValue, rows[i].storedValue);
            EXPECT_EQ(totals[i].cash, rows[i].cash);
            EXPECT_EQ(totals[i].returns, rows[i].returns);
        }
    };
    same(dailyTurnover(db, from, to), dailyTurnover(db, from, to, TurnoverSource::Rows));
    same(monthlyTurnover(db, from.year(), from.month(), to.year(), to.month()),
         monthlyTurnover(db, from.year(), from.month(), to.year(), to.month(),
                         TurnoverSource::Rows));
    // A range starting and ending inside the business, too.
    const QDate mid = from.addDays(from.daysTo(to) / 2);
    same(dailyTurnover(db, mid, mid.addDays(3)),
         dailyTurnover(db, mid, mid.addDays(3), TurnoverSource::Rows));
}

} // namespace norvex::test
