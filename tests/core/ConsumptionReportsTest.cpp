/*
 * Checks the consumption reports against rows inserted straight into con and xiangxi: the record
 * list with its operator and exact-card filters, the lines of one consumption, the goods-line
 * detail with its card substring filter, and the operator choices. SetUp places six consumptions
 * so the day range is probed at its edges. One is at the range's first second and one at its last.
 * Two fall mid-range, and one each sits a second before and a second after. Cells are compared as
 * the formatted text the reports put out.
 */
#include "TempStore.h"

#include "core/reports/ConsumptionReports.h"
#include "core/store/Database.h"

#include <gtest/gtest.h>

using namespace norvex;

namespace {

// Noon by default, so only the edge cases spell out a time.
QDateTime at(int d, int hh = 12, int mm = 0, int ss = 0) {
    return QDateTime(QDate(2026, 3, d), QTime(hh, mm, ss));
}

// A record's amount is cash plus stored value: 20 + 30.5 shows as 50.5元.
qint64 consume(Database& db, const QString& card, double cash, double storedValue,
               const QDateTime& when, const QString& op = "admin", const QVariant& remark = {},
               int points = 0) {
    db.execute("INSERT INTO con(MberID, xjfk, czkfk, jf, createtime, czy, ps) "
               "VALUES (?, ?, ?, ?, ?, ?, ?)",
               {card, cash, storedValue, points, when, op, remark});
    return db.lastInsertId();
}

void line(Database& db, qint64 conid, const QString& spid, const QString& name, double dj,
          double zk, double sl) {
    // zhdj and je are derived here the way the reports show them: 12.5 × 80 / 100 = 10, and × 2 =
    // 20.
    const double zhdj = dj * zk / 100;
    db.execute("INSERT INTO xiangxi(conid, spid, spmc, dj, zk, zhdj, sl, je) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
               {conid, spid, name, dj, zk, zhdj, sl, zhdj * sl});
}

QStringList column(const ReportTable& table, int c) {
    QStringList cells;
    for (const QStringList& row : table.rows) {
        // value(c) gives an empty string for a row with too few cells.
        cells << row.value(c);
    }
    return cells;
}

// 不限 is the any-operator choice, and an empty card applies no card filter.
ConsumptionFilter days(int from, int to, const QString& op = "不限", const QString& card = {}) {
    return {QDate(2026, 3, from), QDate(2026, 3, to), op, card};
}

class ConsumptionReportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.execute("INSERT INTO mber(id, name, lv) VALUES ('C1', '张三', '金卡')");
        // A NULL level shows as an empty class.
        db.execute("INSERT INTO mber(id, name, lv) VALUES ('C12', '李四', NULL)");
        db.execute("INSERT INTO czy(name, pwd, per) VALUES ('小王', '', '111111111111')");
        first = consume(db, "C1", 20, 30.5, at(10, 0, 0, 0), "admin", "生日", 50);
        line(db, first, "SP1", "洗发水", 12.5, 80, 2);
        line(db, first, "SP2", "毛巾", 30.5, 100, 1);
        second = consume(db, "C12", 8, 0, at(12, 23, 59, 59), "小王");
        line(db, second, "SP1", "洗发水", 10, 80, 1);
        walkIn = consume(db, "000000000000", 3, 0, at(11), "admin");
        line(db, walkIn, "SP3", "肥皂", 3, 100, 1);
        plain = consume(db, "GONE1", 6, 0, at(11, 13), "小王");  // no member row, no lines
        dayBefore = consume(db, "C1", 99, 0, at(9, 23, 59, 59)); // the day before
        dayAfter = consume(db, "C1", 99, 0, at(13, 0, 0, 0));    // the day after
    }

    test::TempStore store;
    Database& db = store.db();
    qint64 first = 0, second = 0, walkIn = 0, plain = 0, dayBefore = 0, dayAfter = 0;
};

} // namespace

TEST_F(ConsumptionReportsTest, RecordsListEveryConsumptionOfTheDaysNewestFirst) {
    const ReportTable table = consumptionRecords(db, days(10, 12));
    EXPECT_EQ(table.headers, QStringList({"流水编号", "消费时间", "会员卡号", "会员姓名",
                                          "会员类别", "消费金额", "所得积分", "操作员", "备注"}));
    // Newest first: second (day 12, 23:59:59), plain (day 11, 13:00), walkIn (day 11, noon), first
    // (day 10, midnight).
    EXPECT_EQ(column(table, 0), QStringList({QString::number(second), QString::number(plain),
                                             QString::number(walkIn), QString::number(first)}));
    // No points show as 0, and a NULL remark shows empty.
    EXPECT_EQ(table.rows[0], QStringList({QString::number(second), "2026-03-12 23:59:59", "C12",
                                          "李四", "", "8元", "0", "小王", ""}));
    EXPECT_EQ(table.rows[1][3], ""); // a card without a member row
    EXPECT_EQ(table.rows[1][4], "");
    EXPECT_EQ(table.rows[3], QStringList({QString::number(first), "2026-03-10 00:00:00", "C1",
                                          "张三", "金卡", "50.5元", "50", "admin", "生日"}));
}

TEST_F(ConsumptionReportsTest, RecordFiltersNarrowByOperatorAndExactTrimmedCard) {
    struct Case {
        ConsumptionFilter filter;
        QList<qint64> ids;
    };
    // An empty operator filters like 不限. The card is trimmed and matched whole, so "  C1 " finds
    // only C1. C12's consumption belongs to 小王, so admin with C12 is empty. A one-day range covers
    // 23:59:59, and a reversed range yields nothing.
    const Case cases[] = {
        {days(10, 12, "小王"), {second, plain}},
        {days(10, 12, ""), {second, plain, walkIn, first}},
        {days(10, 12, "不限", "  C1 "), {first}},
        {days(10, 12, "不限", "C"), {}}, // exact, not a part of the number
        {days(10, 12, "admin", "C12"), {}},
        {days(12, 12), {second}},
        {days(13, 13), {dayAfter}},
        {days(12, 10), {}},
        {days(9, 9), {dayBefore}},
    };
    for (const Case& c : cases) {
        QStringList expected;
        for (qint64 id : c.ids) {
            expected << QString::number(id);
        }
        EXPECT_EQ(column(consumptionRecords(db, c.filter), 0), expected)
            << c.filter.operatorName.toStdString() << "/" << c.filter.cardNumber.toStdString();
    }
}

TEST_F(ConsumptionReportsTest, LinesOfOneConsumptionShowPricesRatesAndAmounts) {
    const ReportTable table = consumptionLines(db, first);
    EXPECT_EQ(table.headers, QStringList({"商品编号", "商品名称", "商品单价", "折扣", "折后单价",
                                          "消费数量", "消费金额"}));
    const QList<QStringList> expected = {
        {"SP1", "洗发水", "12.5元", "80%", "10元", "2", "20元"},
        {"SP2", "毛巾", "30.5元", "100%", "30.5元", "1", "30.5元"},
    };
    EXPECT_EQ(table.rows, expected);
    // plain has no xiangxi rows, so its table is empty.
    EXPECT_TRUE(consumptionLines(db, plain).isEmpty());
}

TEST_F(ConsumptionReportsTest, DetailListsGoodsLinesWithACardSubstringFilter) {
    const ReportTable all = consumptionDetail(db, days(10, 12));
    EXPECT_EQ(all.headers,
              QStringList({"消费时间", "商品编号", "商品名称", "会员卡号", "会员姓名", "会员类别",
                           "商品单价", "折扣", "折后单价", "数量", "消费金额"}));
    // The plain-amount consumption has no lines and so no row.
    EXPECT_EQ(column(all, 1), QStringList({"SP1", "SP3", "SP1", "SP2"}));
    // One row per goods line, newest consumption first. rows[2] is first's SP1, with the member's
    // name and class joined in.
    EXPECT_EQ(all.rows[0], QStringList({"2026-03-12 23:59:59", "SP1", "洗发水", "C12", "李四", "",
                                        "10元", "80%", "8元", "1", "8元"}));
    EXPECT_EQ(all.rows[2][4], "张三");
    EXPECT_EQ(all.rows[2][5], "金卡");

    struct Case {
        ConsumptionFilter filter;
        QStringList cards;
    };
    // The trimmed card matches anywhere in the number: " C1" finds C12 and both of C1's lines,
    // while "12" finds only C12. % and _ match only themselves. 小王 with "C" leaves C12, because
    // plain has no lines.
    const Case cases[] = {
        {days(10, 12, "不限", "000"), {"000000000000"}},
        {days(10, 12, "不限", " C1"), {"C12", "C1", "C1"}},
        {days(10, 12, "不限", "12"), {"C12"}},
        {days(10, 12, "不限", "%"), {}}, // typed wildcards match only themselves
        {days(10, 12, "不限", "C_"), {}},
        {days(10, 12, "小王", "C"), {"C12"}},
        {days(11, 10), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(column(consumptionDetail(db, c.filter), 3), c.cards)
            << c.filter.cardNumber.toStdString();
    }
}

TEST_F(ConsumptionReportsTest, OperatorChoicesStartWithAnyOperator) {
    // 不限 comes before the operator names.
    EXPECT_EQ(consumptionOperatorChoices(db), QStringList({"不限", "admin", "小王"}));
}
