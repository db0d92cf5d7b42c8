/*
 * Checks goodsStatistics and goodsStatisticsTable against consumptions written straight into a
 * temporary store. SetUp adds three catalogue goods, each test writes consumptions and their goods
 * lines through sell, and run asks for one day with optional category and code filters. The tests
 * fix the row order, the six-decimal sums, profit and rate, goods missing from the catalogue, the
 * day window and the filters.
 */
#include "TempStore.h"

#include "core/reports/GoodsStatistics.h"
#include "core/store/Database.h"

#include <gtest/gtest.h>

using namespace norvex;

namespace {

const QDate kDay(2026, 3, 14);

// One consumption with its goods lines: {code, name, quantity, amount}.
struct Line {
    QString code;
    QString name;
    double quantity;
    double amount;
};

// Writes the consumption header first and then each line under the header's new id, so all lines
// of one call belong to one consumption.
void sell(Database& db, const QDateTime& when, const QList<Line>& lines) {
    db.execute("INSERT INTO con(MberID, boolsp, createtime, czy) VALUES ('C1', 1, ?, 'admin')",
               {when});
    const qint64 id = db.lastInsertId();
    for (const Line& l : lines) {
        db.execute("INSERT INTO xiangxi(conid, spid, spmc, sl, je) VALUES (?, ?, ?, ?, ?)",
                   {id, l.code, l.name, l.quantity, l.amount});
    }
}

// Catalogue goods take their code as their name, so a row's name can only come from its sale
// lines, as the first test shows with Cola.
void addGoods(Database& db, const QString& code, const QString& category, const QString& unit,
              double purchasePrice) {
    db.execute("INSERT INTO sp(spid, name, lb, dw, jj) VALUES (?, ?, ?, ?, ?)",
               {code, code, category, unit, purchasePrice});
}

QDateTime at(const QDate& day, int h, int m = 0, int s = 0) {
    return {day, QTime(h, m, s)};
}

QStringList codes(const QList<GoodsStatisticsRow>& rows) {
    QStringList out;
    for (const auto& r : rows) {
        out << r.code;
    }
    return out;
}

class GoodsStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        addGoods(db(), "A'1", QStringLiteral("饮料"), QStringLiteral("瓶"), 6);
        addGoods(db(), "B2", QStringLiteral("零食"), QStringLiteral("袋"), 0.1);
        addGoods(db(), "C3", QStringLiteral("饮料"), QStringLiteral("杯"), 2);
    }
    Database& db() { return store.db(); }
    // Empty category and code mean no filter, and kDay is both the first and the last day of the
    // window.
    QList<GoodsStatisticsRow> run(const QString& category = {}, const QString& code = {}) {
        return goodsStatistics(db(), {kDay, kDay, category, code});
    }

    test::TempStore store;
};

// A'1 sells 2 for 20 and 1 for 10, giving quantity 3 and amount 30, profit 30 - 3 × 6 = 12 and
// rate 12 / 30 = 40. B2 comes first because it is the earlier line of the nine o'clock sale.
TEST_F(GoodsStatisticsTest, SumsPerCodeWithProfitAndRateInTheOrderCodesAreFirstMet) {
    sell(db(), at(kDay, 9), {{"B2", QStringLiteral("薯片"), 1, 0.1}, {"A'1", "Cola", 2, 20}});
    sell(db(), at(kDay, 10), {{"A'1", QStringLiteral("可乐（新）"), 1, 10}});
    sell(db(), at(kDay, 11), {{"B2", QStringLiteral("薯片"), 2, 0.2}});

    const auto rows = run();
    ASSERT_EQ(codes(rows), QStringList({"B2", "A'1"}));
    const GoodsStatisticsRow& a = rows[1];
    EXPECT_EQ(a.name, "Cola"); // the first line's name stays
    EXPECT_EQ(a.category, QStringLiteral("饮料"));
    EXPECT_EQ(a.unit, QStringLiteral("瓶"));
    EXPECT_EQ(a.quantity, 3);
    EXPECT_EQ(a.amount, 30);
    EXPECT_EQ(a.profit, 12);
    EXPECT_EQ(a.profitRate, 40);
    // 0.1 + 0.2 of amounts is 0.3, and selling at cost leaves no profit, not floating dust.
    EXPECT_EQ(rows[0].amount, 0.3);
    EXPECT_EQ(rows[0].profit, 0);

    // Nine columns: code, category, name, unit, purchase price, quantity, amount, profit, rate,
    // with a percent sign and two trailing blanks on the rate.
    const ReportTable table = goodsStatisticsTable(rows);
    ASSERT_EQ(table.headers.size(), 9);
    EXPECT_EQ(table.headers[4], QStringLiteral("进价（元）"));
    EXPECT_EQ(table.headers[8], QStringLiteral("利润率"));
    EXPECT_EQ(table.rows[1], QStringList({"A'1", QStringLiteral("饮料"), "Cola",
                                          QStringLiteral("瓶"), "6", "3", "30", "12", "40%  "}));
    EXPECT_EQ(table.rows[0].mid(4), QStringList({"0.1", "3", "0.3", "0", "0%  "}));
}

// Two sales share nine o'clock, and the one written first wins, so B2 leads and A'1 keeps 甲 with
// quantity 1 + 2 = 3. C3 is written first at eleven, but it is first sold at ten, so it shows 早
// with an amount of 2 + 2 = 4.
TEST_F(GoodsStatisticsTest, FirstMeansEarliestTimeThenConsumptionThenLineWhateverTheStoreOrder) {
    // Written out of time order, with a tie in time, and a sale whose lines are not in code
    // order: the store's indexes would hand these back in another order.
    sell(db(), at(kDay, 11), {{"C3", QStringLiteral("晚"), 1, 2}});
    sell(db(), at(kDay, 9),
         {{"B2", QStringLiteral("乙"), 1, 1}, {"A'1", QStringLiteral("甲"), 1, 3}});
    sell(db(), at(kDay, 9), {{"A'1", QStringLiteral("甲二"), 2, 6}});
    sell(db(), at(kDay, 10), {{"C3", QStringLiteral("早"), 1, 2}});

    const auto rows = run();
    ASSERT_EQ(codes(rows), QStringList({"B2", "A'1", "C3"}));
    EXPECT_EQ(rows[0].name, QStringLiteral("乙"));
    EXPECT_EQ(rows[1].name, QStringLiteral("甲"));
    EXPECT_EQ(rows[1].quantity, 3);
    EXPECT_EQ(rows[2].name, QStringLiteral("早"));
    EXPECT_EQ(rows[2].amount, 4);
}

// B2 quantity goes 0.5, then 0.833333, then 1.166666, because 1/3 is kept as 0.333333. A'1 amount
// is 0.333333 + 1 = 1.333333. C3 gives 0.000001 + 2 = 2.000001 and 999999.99 + 0.01 = 1000000.
TEST_F(GoodsStatisticsTest, SumsAreCutToSixDecimalsAfterEveryLine) {
    // Weighed goods may carry more decimals than the store keeps for an amount.
    sell(db(), at(kDay, 9), {{"B2", QStringLiteral("散装"), 0.5, 1.25}});
    sell(db(), at(kDay, 10), {{"B2", QStringLiteral("散装"), 1.0 / 3, 0.1}});
    sell(db(), at(kDay, 11), {{"B2", QStringLiteral("散装"), 1.0 / 3, 0.2}});
    sell(db(), at(kDay, 12), {{"C3", QStringLiteral("杯"), 0.000001, 999999.99}});
    sell(db(), at(kDay, 13), {{"C3", QStringLiteral("杯"), 2, 0.01}});
    // A whole quantity with an amount of more decimals counts once.
    sell(db(), at(kDay, 14), {{"A'1", QStringLiteral("称重"), 2, 1.0 / 3}});
    sell(db(), at(kDay, 15), {{"A'1", QStringLiteral("称重"), 1, 1}});

    const auto rows = run();
    ASSERT_EQ(codes(rows), QStringList({"B2", "C3", "A'1"}));
    EXPECT_EQ(rows[2].quantity, 3);
    EXPECT_EQ(rows[2].amount, 1.333333);
    EXPECT_EQ(rows[0].quantity, 1.166666); // 0.5, 0.833333, 1.166666
    EXPECT_EQ(rows[0].amount, 1.55);
    EXPECT_EQ(rows[1].quantity, 2.000001);
    EXPECT_EQ(rows[1].amount, 1000000);
}

// GONE has no catalogue row, so it has no purchase price, all 15.5 is profit and the rate is 100.
// C3 sells for 0 at a cost of 2, so its profit is -2.
TEST_F(GoodsStatisticsTest, GoodsGoneFromTheCatalogueAndZeroAmountsStillListSafely) {
    sell(db(), at(kDay, 9), {{"GONE", QStringLiteral("旧货"), 2, 15.5}, {"C3", "Tea", 1, 0}});

    const auto rows = run();
    ASSERT_EQ(codes(rows), QStringList({"GONE", "C3"}));
    EXPECT_FALSE(rows[0].purchasePrice.has_value());
    EXPECT_EQ(rows[0].profit, 15.5);
    EXPECT_EQ(rows[0].profitRate, 100);
    EXPECT_FALSE(rows[1].profitRate.has_value()); // nothing to divide by: no rate

    // Without a catalogue row the category, unit and price cells are empty, and a missing rate
    // leaves the last cell empty.
    const ReportTable table = goodsStatisticsTable(rows);
    EXPECT_EQ(table.rows[0], QStringList({"GONE", "", QStringLiteral("旧货"), "", "", "2", "15.5",
                                          "15.5", "100%  "}));
    EXPECT_EQ(table.rows[1].mid(4), QStringList({"2", "1", "0", "-2", ""}));
}

// The window runs from 00:00:00 of the first day to 23:59:59 of the last, both included. A last
// day before the first gives no rows.
TEST_F(GoodsStatisticsTest, WindowCoversWholeDaysOnly) {
    sell(db(), at(kDay.addDays(-1), 23, 59, 59), {{"A'1", "a", 1, 1}});
    sell(db(), at(kDay, 0, 0, 0), {{"B2", "b", 1, 1}});
    sell(db(), at(kDay, 23, 59, 59), {{"C3", "c", 1, 1}});
    sell(db(), at(kDay.addDays(1), 0, 0, 0), {{"A'1", "a", 1, 1}});
    // A plain-amount consumption has no lines and adds nothing.
    db().execute("INSERT INTO con(MberID, xjfk, createtime) VALUES ('C1', 50, ?)", {at(kDay, 12)});

    EXPECT_EQ(codes(run()), QStringList({"B2", "C3"}));
    EXPECT_TRUE(goodsStatistics(db(), {kDay, kDay.addDays(-1), {}, {}}).isEmpty());
}

// A code filter is trimmed, matched whole and wins over the category. It still finds goods gone
// from the catalogue, and quoted text matches only as a literal code.
TEST_F(GoodsStatisticsTest, CategoryAndCodeFilters) {
    sell(db(), at(kDay, 9),
         {{"A'1", "a", 1, 10}, {"B2", "b", 1, 1}, {"C3", "c", 1, 5}, {"GONE", "g", 1, 1}});

    struct Case {
        const char* label;
        QString category;
        QString code;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"every goods", {}, {}, {"A'1", "B2", "C3", "GONE"}},
        {"one category", QStringLiteral("饮料"), {}, {"A'1", "C3"}},
        {"code typed with blanks", {}, "  A'1 ", {"A'1"}},
        {"code of another category wins", QStringLiteral("零食"), "C3", {"C3"}},
        {"code not sold", {}, "C", {}},
        {"code left the catalogue", QStringLiteral("饮料"), "GONE", {"GONE"}},
        {"injection text is only a code", {}, "' OR '1'='1", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codes(run(c.category, c.code)), c.expected) << c.label;
    }
}

} // namespace
