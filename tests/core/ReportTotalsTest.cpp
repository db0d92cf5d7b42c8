/*
 * Checks the report helpers that turn money columns into text. fixedAmount rounds a Money value to
 * a given number of decimals, and reportDecimals keeps the shop's setting between 2 and 6.
 * addTotals sums named columns into a totals line and rewrites their cells, while fixAmounts and
 * padAmounts reformat columns that are not summed. periodText names a date or time range. The
 * tables are built by hand, so each expected text can be traced from the input cells.
 */
#include "core/reports/ReportTotals.h"

#include <gtest/gtest.h>

using namespace norvex;

namespace {

ReportTable recharges() {
    ReportTable t;
    t.headers = {"充值时间", "会员卡号", "付款金额", "赠送积分", "备注"};
    t.rows = {
        {"2026-05-01 09:00:00", "C1", "100元", "10", "首充"},
        {"2026-05-02 10:00:00", "C2", "0.1元", "3", ""},
        {"2026-05-03 11:00:00", "C3", "0.2元", "", "补录"},
        {"2026-05-04 12:00:00", "C4", "-30.05元", "-2", ""},
    };
    return t;
}

} // namespace

TEST(ReportTotalsTest, FixedAmountsShowExactlyTheDecimalsAsked) {
    struct Case {
        qint64 units;
        int decimals;
        const char* text;
    };
    // Money::fromUnits counts millionths: 123456789 units at 6 decimals is 123.456789. Halves
    // round away from zero, so 1005000 becomes 1.01, -1005000 becomes -1.01 and 7500000 at 0
    // decimals becomes 8.
    const Case cases[] = {
        {2500000, 2, "2.50"},   {0, 2, "0.00"},
        {-3000000, 2, "-3.00"}, {1005000, 2, "1.01"},
        {-1005000, 2, "-1.01"}, {1234567, 3, "1.235"},
        {7500000, 0, "8"},      {123456789, 6, "123.456789"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixedAmount(Money::fromUnits(c.units), c.decimals), QString::fromUtf8(c.text))
            << c.units << " at " << c.decimals;
    }
}

TEST(ReportTotalsTest, ReportsShowAtLeastCentsAndAtMostTheStoresSixDecimals) {
    // Values below 2 are raised to 2, values above 6 are lowered to 6, and 4 passes through.
    EXPECT_EQ(reportDecimals(0), 2);
    EXPECT_EQ(reportDecimals(2), 2);
    EXPECT_EQ(reportDecimals(4), 4);
    EXPECT_EQ(reportDecimals(9), 6);
}

TEST(ReportTotalsTest, SummedColumnsAddUpExactlyAndYuanColumnsShowFixedDecimals) {
    ReportTable t = recharges();
    // Asking for 0 decimals still gives two, as reportDecimals(0) does. The points column sums 10
    // + 3 + blank + -2 to 11, with the blank adding nothing, and the first cell of the line takes
    // the label.
    addTotals(t, {"付款金额", "赠送积分"}, 0);

    // 100 + 0.1 + 0.2 - 30.05 is 70.25 exactly, with no binary noise.
    EXPECT_EQ(t.totals, QStringList({"合计", "", "70.25元", "11", ""}));
    EXPECT_EQ(t.rows[0][2], QStringLiteral("100.00元"));
    EXPECT_EQ(t.rows[3][2], QStringLiteral("-30.05元"));
    // Counts keep their own texts; a blank stays blank; unsummed columns are untouched.
    EXPECT_EQ(t.rows[2][3], QString());
    EXPECT_EQ(t.rows[0][3], QStringLiteral("10"));
    EXPECT_EQ(t.rows[2][4], QStringLiteral("补录"));
    EXPECT_EQ(t.rowCount(), 4); // the totals row is no row of the list
}

TEST(ReportTotalsTest, AYuanHeaderMarksAmountsWithoutAUnitInTheCells) {
    ReportTable t;
    t.headers = {"商品编号", "进价（元）", "售出数量", "售出金额（元）"};
    t.rows = {{"A1", "6", "1.5", "30"}, {"B2", "", "2", "3.333"}};
    // The yuan mark in a header makes a column an amount even though its cells carry no unit. 1.5
    // + 2 in the count column gives 3.5 as it is, but 30 + 3.333 is written at 3 decimals, and the
    // cell 30 becomes 30.000.
    addTotals(t, {"售出数量", "售出金额（元）"}, 3);
    EXPECT_EQ(t.totals, QStringList({"合计", "", "3.5", "33.333"}));
    EXPECT_EQ(t.rows[0][3], QStringLiteral("30.000"));
    EXPECT_EQ(t.rows[0][1], QStringLiteral("6")); // not summed: left to fixAmounts

    fixAmounts(t, {"进价（元）"}, 3);
    EXPECT_EQ(t.rows[0][1], QStringLiteral("6.000"));
    // A blank cell stays blank rather than becoming 0.000.
    EXPECT_EQ(t.rows[1][1], QString());
}

// A member's own records are padded to the shop's decimals but never rounded on screen.
TEST(ReportTotalsTest, PaddedAmountsKeepEveryDecimalARecordHas) {
    ReportTable t;
    t.headers = {"编号", "消费金额", "备注"};
    t.rows = {{"1", "2.001元", "补录"}, {"2", "3元", ""}, {"3", "", ""}, {"4", "-0.5元", ""}};
    padAmounts(t, {"消费金额", "备注"}, 2);
    EXPECT_EQ(t.rows[0][1], QStringLiteral("2.001元"));
    EXPECT_EQ(t.rows[1][1], QStringLiteral("3.00元"));
    EXPECT_EQ(t.rows[2][1], QString());
    // Padding keeps the sign in front: -0.5元 becomes -0.50元.
    EXPECT_EQ(t.rows[3][1], QStringLiteral("-0.50元"));
    EXPECT_EQ(t.rows[0][2], QStringLiteral("补录")); // no number: left as it is
}

TEST(ReportTotalsTest, AnEmptyListOrAnUnknownColumnGetsNoFigure) {
    ReportTable empty;
    empty.headers = {"会员卡号", "余额"};
    // With no rows there is no totals line at all, not even the label.
    addTotals(empty, {"余额"}, 2);
    EXPECT_TRUE(empty.totals.isEmpty());

    ReportTable t = recharges();
    // A name matching no header still yields the label followed by blanks. The rows equal a fresh
    // copy, so no cell was reformatted.
    addTotals(t, {"没有这一列"}, 2);
    EXPECT_EQ(t.totals, QStringList({"合计", "", "", "", ""}));
    EXPECT_EQ(t.rows, recharges().rows);
}

TEST(ReportTotalsTest, PeriodsNameTheirDaysOrTimes) {
    EXPECT_EQ(periodText(QDate(2026, 5, 1), QDate(2026, 5, 20)),
              QStringLiteral("2026-05-01 至 2026-05-20"));
    // When both ends fall on the same day the range shrinks to one date. QDateTime arguments show
    // the time to the second.
    EXPECT_EQ(periodText(QDate(2026, 5, 20), QDate(2026, 5, 20)), QStringLiteral("2026-05-20"));
    EXPECT_EQ(periodText(QDateTime(QDate(2026, 5, 20), QTime(0, 0)),
                         QDateTime(QDate(2026, 5, 20), QTime(9, 30, 5))),
              QStringLiteral("2026-05-20 00:00:00 至 2026-05-20 09:30:05"));
}
