/*
 * These tests cover the turnover report. dailyTurnover and monthlyTurnover give one
 * TurnoverFigures per day or month of a range, including periods with no business. Each figure
 * sums con's stored-value and cash columns and thjl's returns, cut to cents after every addition.
 * turnoverTable turns the figures into text rows with a period header, and naivePeriod recomputes
 * one period with plain queries as the reference for the seeded random fixtures. The last tests
 * add rows of odd form among whole-cent business, and upgrade a store through test::makeVersion3.
 * They check that the day_totals table still lets the report read exactly as a row-by-row sum
 * does.
 */
#include "Rows.h"
#include "TempStore.h"
#include "TurnoverCheck.h"

#include "core/reports/Turnover.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

using namespace norvex;

namespace {

// A local date and time, at noon when no clock time is given.
QDateTime at(int y, int m, int d, int hh = 12, int mm = 0, int ss = 0) {
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss));
}

using test::consume;
using test::giveBack;

// The period keys of the figures, in order, so that a range can be checked for its periods alone.
QStringList periods(const std::vector<TurnoverFigures>& figures) {
    QStringList keys;
    for (const auto& f : figures) {
        keys << f.period;
    }
    return keys;
}

// The figures as one query per period computes them: its rows in store order, each sum cut
// after every addition.
TurnoverFigures naivePeriod(Database& db, const QString& key) {
    // The key matches the first characters of createtime, so a ten-character day key and a
    // seven-character month key both work. Rows are read in id or rowid order, so the cut
    // additions happen in the order the store holds them.
    TurnoverFigures f{key};
    Statement con = db.query("SELECT czkfk, xjfk FROM con WHERE substr(createtime, 1, ?) = ? "
                             "ORDER BY id",
                             {key.size(), key});
    while (con.next()) {
        f.storedValue = truncateCents(f.storedValue + con.real("czkfk"));
        f.cash = truncateCents(f.cash + con.real("xjfk"));
    }
    Statement thjl = db.query("SELECT je FROM thjl WHERE substr(createtime, 1, ?) = ? "
                              "ORDER BY rowid",
                              {key.size(), key});
    while (thjl.next()) {
        f.returns = truncateCents(f.returns + thjl.real("je"));
    }
    return f;
}

} // namespace

// Turnover is cash plus stored value, 10 + 5 = 15. The return of 3 is shown in its own column and
// not taken off, and the sale one second before the day is left out.
TEST(TurnoverTest, ADayOfCashStoredValueAndAReturnReadsAsTheListShowsIt) {
    test::TempStore store;
    Database& db = store.db();
    consume(db, 10, 5, at(2026, 3, 14, 9));
    giveBack(db, 3, at(2026, 3, 14, 15));
    consume(db, 100, 0, at(2026, 3, 13, 23, 59, 59)); // the day before, not this one
    const auto days = dailyTurnover(db, QDate(2026, 3, 14), QDate(2026, 3, 14));
    const ReportTable table = turnoverTable(days, "日期");
    EXPECT_EQ(table.headers, QStringList({"日期", "营业额", "储值卡", "现金", "退货金额"}));
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.rows[0], QStringList({"2026-03-14", "15元", "5元", "10元", "3元"}));
}

// The last second of a day and the first second of the next land on different days. A day with no
// business still gets a row of zeros, and sales outside the range are left out.
TEST(TurnoverTest, EveryDayOfTheRangeHasARowAndEachTimeBelongsToItsOwnDay) {
    test::TempStore store;
    Database& db = store.db();
    consume(db, 12.5, 0, at(2026, 3, 1, 23, 59, 59));
    consume(db, 0, 7, at(2026, 3, 2, 0, 0, 0));
    consume(db, 1, 1, at(2026, 2, 28, 23, 59, 59)); // before the range
    consume(db, 1, 1, at(2026, 3, 5, 0, 0, 0));     // after it
    giveBack(db, 2.25, at(2026, 3, 4, 23, 59, 59));
    const ReportTable table =
        turnoverTable(dailyTurnover(db, QDate(2026, 3, 1), QDate(2026, 3, 4)), "日期");
    const QList<QStringList> expected = {
        {"2026-03-01", "12.5元", "0元", "12.5元", "0元"},
        {"2026-03-02", "7元", "7元", "0元", "0元"},
        {"2026-03-03", "0元", "0元", "0元", "0元"},
        {"2026-03-04", "0元", "0元", "0元", "2.25元"},
    };
    EXPECT_EQ(table.rows, expected);
}

// The December sale reads as 3 cash plus 4 stored, 7 in all. The quiet first month still gets its
// zero row, and the return is shown only in the last month.
TEST(TurnoverTest, MonthsRunAcrossTheYearEndIncludingQuietMonths) {
    test::TempStore store;
    Database& db = store.db();
    consume(db, 3, 4, at(2008, 12, 31, 23, 59, 59));
    consume(db, 1, 0, at(2009, 1, 1, 0, 0, 0));
    consume(db, 9, 9, at(2008, 10, 31, 23, 59, 59)); // before the range
    consume(db, 9, 9, at(2009, 3, 1, 0, 0, 0));      // after it
    giveBack(db, 0.5, at(2009, 2, 28, 23, 59, 59));
    const ReportTable table = turnoverTable(monthlyTurnover(db, 2008, 11, 2009, 2), "月份");
    EXPECT_EQ(table.headers.first(), "月份");
    const QList<QStringList> expected = {
        {"2008-11", "0元", "0元", "0元", "0元"},
        {"2008-12", "7元", "4元", "3元", "0元"},
        {"2009-01", "1元", "0元", "1元", "0元"},
        {"2009-02", "0元", "0元", "0元", "0.5元"},
    };
    EXPECT_EQ(table.rows, expected);
}

// A start after the end gives no periods for days or for months. A leap year's range includes the
// 29th. A fourteen-month range starts and ends on the months asked for, and its fourth month holds
// the one sale, 5 + 5 = 10.
TEST(TurnoverTest, RangesGiveTheirPeriodsOrNothingWhenTheStartIsAfterTheEnd) {
    test::TempStore store;
    Database& db = store.db();
    consume(db, 5, 5, at(2026, 3, 14));
    EXPECT_TRUE(dailyTurnover(db, QDate(2026, 3, 15), QDate(2026, 3, 14)).empty());
    EXPECT_EQ(periods(dailyTurnover(db, QDate(2026, 3, 14), QDate(2026, 3, 14))),
              QStringList({"2026-03-14"}));
    EXPECT_EQ(periods(dailyTurnover(db, QDate(2024, 2, 28), QDate(2024, 3, 1))),
              QStringList({"2024-02-28", "2024-02-29", "2024-03-01"}));

    struct Case {
        int y1, m1, y2, m2;
        QStringList expected;
    };
    const Case cases[] = {
        {2026, 5, 2026, 3, {}},
        {2027, 1, 2026, 12, {}},
        {2026, 1, 2026, 1, {"2026-01"}}, // the screen's defaults
        {2026, 2, 2026, 4, {"2026-02", "2026-03", "2026-04"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(periods(monthlyTurnover(db, c.y1, c.m1, c.y2, c.m2)), c.expected)
            << c.y1 << "-" << c.m1 << " to " << c.y2 << "-" << c.m2;
    }
    const auto months = monthlyTurnover(db, 2025, 12, 2027, 1);
    ASSERT_EQ(months.size(), 14u);
    EXPECT_EQ(months.front().period, "2025-12");
    EXPECT_EQ(months.back().period, "2027-01");
    EXPECT_EQ(months[4].period, "2026-04");
    EXPECT_EQ(months[3].turnover(), 10);
}

TEST(TurnoverTest, EachSumIsCutToCentsAfterEveryAddition) {
    test::TempStore store;
    Database& db = store.db();
    // Three halves of a cent vanish one by one; a plain sum would keep a cent.
    for (int i = 0; i < 3; ++i) {
        consume(db, 0.005, 1.999, at(2026, 3, 14, 10 + i));
    }
    giveBack(db, 0.1, at(2026, 3, 14, 10));
    giveBack(db, 0.2, at(2026, 3, 14, 11));
    const auto days = dailyTurnover(db, QDate(2026, 3, 14), QDate(2026, 3, 14));
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].cash, 0);
    EXPECT_EQ(days[0].storedValue, 5.97); // 1.99 + 1.99 + 1.99, each step cut
    EXPECT_EQ(days[0].returns, 0.3);
    EXPECT_EQ(turnoverTable(days, "日期").rows[0],
              QStringList({"2026-03-14", "5.97元", "5.97元", "0元", "0.3元"}));
}

TEST(TurnoverTest, FiguresEqualOneQueryPerPeriodOnARandomFixture) {
    test::TempStore store;
    Database& db = store.db();
    // The seed makes every run write the same rows, so a failure repeats.
    QRandomGenerator random(20260314);
    // Times out of order, so a day's rows in time order differ from their store order, and
    // amounts of three decimals, so the order of the cut additions matters.
    {
        Transaction t(db);
        for (int i = 0; i < 1500; ++i) {
            const QDateTime when = QDateTime(QDate(2025, 12, 20).addDays(random.bounded(75)),
                                             QTime(0, 0).addSecs(random.bounded(86400)));
            const double cash = random.bounded(100000) / 1000.0;
            // About one sale in three has no stored value, and about one in ten is followed by a
            // return up to an hour later, which can fall on the next day.
            const double stored = random.bounded(3) == 0 ? 0 : random.bounded(50000) / 1000.0;
            consume(db, cash, stored, when);
            if (random.bounded(10) == 0) {
                giveBack(db, random.bounded(20000) / 1000.0, when.addSecs(random.bounded(3600)));
            }
        }
        t.commit();
    }
    // The range starts five days before the first possible sale and ends after the last possible
    // return. Its 86 days are every day of the range, whether there was business or not.
    const auto days = dailyTurnover(db, QDate(2025, 12, 15), QDate(2026, 3, 10));
    ASSERT_EQ(days.size(), 86u);
    int busy = 0;
    for (const auto& day : days) {
        const TurnoverFigures expected = naivePeriod(db, day.period);
        EXPECT_EQ(day.storedValue, expected.storedValue) << day.period.toStdString();
        EXPECT_EQ(day.cash, expected.cash) << day.period.toStdString();
        EXPECT_EQ(day.returns, expected.returns) << day.period.toStdString();
        busy += day.cash > 0 ? 1 : 0;
    }
    // The fixture spread sales over most of its 75 days, so the comparisons were not made mostly
    // on empty days.
    EXPECT_GT(busy, 70);
    const auto months = monthlyTurnover(db, 2025, 11, 2026, 3);
    ASSERT_EQ(periods(months),
              QStringList({"2025-11", "2025-12", "2026-01", "2026-02", "2026-03"}));
    for (const auto& month : months) {
        const TurnoverFigures expected = naivePeriod(db, month.period);
        EXPECT_EQ(month.storedValue, expected.storedValue) << month.period.toStdString();
        EXPECT_EQ(month.cash, expected.cash) << month.period.toStdString();
        EXPECT_EQ(month.returns, expected.returns) << month.period.toStdString();
    }
    // The first month lies before all the data and must be zero; the second holds sales.
    EXPECT_EQ(months[0].cash, 0);
    EXPECT_GT(months[1].cash, 0);
}

namespace {

// Whole-cent business over the turn of February into March 2026, returns to cash and to the
// card included, written straight into the store as another program might.
void wholeCentBusiness(Database& db, quint32 seed) {
    QRandomGenerator random(seed);
    Transaction t(db);
    for (int i = 0; i < 400; ++i) {
        const QDateTime when = QDateTime(QDate(2026, 2, 20).addDays(random.bounded(20)),
                                         QTime(0, 0).addSecs(random.bounded(86400)));
        // Cash is a whole number of cents and stored value is either 0 or 12.34. These 400 sales
        // are the store's first con rows, which the cleanup of rowids above 400 relies on.
        consume(db, random.bounded(100000) / 100.0, random.bounded(3) == 0 ? 0 : 12.34, when);
        if (random.bounded(8) == 0) {
            // Returns are written directly, with thfs set at random to 0 or 1.
            db.execute("INSERT INTO thjl(conid, MberID, je, thfs, createtime) "
                       "VALUES (1, 'C1', ?, ?, ?)",
                       {random.bounded(5000) / 100.0, random.bounded(2), when});
        }
    }
    t.commit();
}

// Each day_totals row with non-zero sales or returns becomes one string of all its columns, in day
// order, so that the totals can be compared whole before and after an upgrade.
QStringList dayTotalsRows(Database& db) {
    QStringList rows;
    Statement s = db.query("SELECT * FROM day_totals WHERE sales <> 0 OR returns <> 0 "
                           "ORDER BY day");
    while (s.next()) {
        QStringList cells;
        for (int c = 0; c < s.columnCount(); ++c) {
            cells << s.value(c).toString();
        }
        rows << cells.join(' ');
    }
    return rows;
}

} // namespace

TEST(TurnoverTest, DaysTheTotalsCannotAnswerForAreAddedRowByRow) {
    // Each row goes in among ordinary whole-cent business; the report from the totals must
    // still read exactly as adding the rows does, whichever range it covers.
    const struct {
        const char* what;
        const char* sql;
        QVariant time;
        QVariant amount;
    } cases[] = {
        {"a tenth of a cent",
         "INSERT INTO con(MberID, xjfk, czkfk, createtime) VALUES ('C1', ?2, "
         "0.001, ?1)",
         at(2026, 3, 1, 9), 3.0},
        {"a return of half a cent",
         "INSERT INTO thjl(conid, je, thfs, createtime) VALUES (1, ?2, "
         "1, ?1)",
         at(2026, 3, 1, 9), 0.005},
        {"a time without its clock",
         "INSERT INTO con(MberID, xjfk, createtime) VALUES ('C1', ?2, ?1)", "2026-03-01", 7.0},
        {"a time of another form",
         "INSERT INTO con(MberID, xjfk, createtime) VALUES ('C1', ?2, ?1)", "2026-03-01T09:00:00",
         7.0},
        {"no time at all", "INSERT INTO con(MberID, xjfk, createtime) VALUES ('C1', ?2, ?1)",
         QVariant(), 7.0},
        {"an amount that is text",
         "INSERT INTO con(MberID, xjfk, createtime) VALUES ('C1', ?2, ?1)", at(2026, 3, 2, 9),
         "七元"},
        {"sums past the amount limit",
         "INSERT INTO con(MberID, xjfk, czkfk, createtime) "
         "VALUES ('C1', ?2, ?2, ?1)",
         at(2026, 3, 2, 9), 6e8},
    };
    // Each case starts from a fresh store. After the odd row, day_totals must mark exactly one day
    // as odd, except in the over-limit case, whose mark is not counted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The text-amount case is skipped on the server.
        if (test::sharedStoreTests() && c.amount.typeId() == QMetaType::QString) {
            continue; // the server's amount columns refuse text: no such row can be there
        }
        test::TempStore store;
        Database& db = store.db();
        wholeCentBusiness(db, 7);
        // The highest return rowid before the odd row, or 0 when there is none, so that the
        // cleanup deletes only a return that the case added.
        const qint64 lastReturn = db.scalar("SELECT IFNULL(max(rowid), 0) FROM thjl").toLongLong();
        db.execute(c.sql, {c.time, c.amount});
        // QByteArrayView compares the label's text, not the pointer.
        if (QByteArrayView(c.what) != "sums past the amount limit") {
            EXPECT_EQ(db.scalar("SELECT total(odd) FROM day_totals").toInt(), 1);
        }
        // The ranges cover all the business, days entirely before the odd row, the odd row's first
        // day alone, and the days after it.
        for (const auto& [from, to] : {std::pair{QDate(2026, 2, 18), QDate(2026, 3, 12)},
                                       {QDate(2026, 2, 25), QDate(2026, 2, 28)},
                                       {QDate(2026, 3, 1), QDate(2026, 3, 1)},
                                       {QDate(2026, 3, 2), QDate(2026, 3, 5)}}) {
            test::expectTurnoverFromTotalsAsFromRows(db, from, to);
        }
        // Taking the row out again leaves the totals answering for every day.
        db.execute("DELETE FROM con WHERE rowid > 400");
        db.execute("DELETE FROM thjl WHERE rowid > ?", {lastReturn});
        EXPECT_EQ(db.scalar("SELECT total(odd) FROM day_totals").toInt(), 0);
    }
}

TEST(TurnoverTest, AnUpgradedStoreCarriesTheTotalsItsRowsGive) {
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "upgrades of older store files";
    }
    test::TempStore store;
    wholeCentBusiness(store.db(), 11);
    // Deleting every seventh sale, and moving every eleventh to another day with one more unit of
    // cash, makes the totals carry deletes and updates as well as inserts.
    store.db().execute("DELETE FROM con WHERE id % 7 = 0");
    store.db().execute("UPDATE con SET xjfk = xjfk + 1, createtime = ? WHERE id % 11 = 0",
                       {at(2026, 3, 3, 8)});
    const QStringList kept = dayTotalsRows(store.db());
    ASSERT_GT(kept.size(), 15);

    // The store is reshaped by test::makeVersion3 and reopened. The upgrade must reach
    // kSchemaVersion and rebuild day_totals to the same rows the live store kept.
    test::makeVersion3(store.db());
    store.close();
    std::unique_ptr<Database> db =
        openStore(store.path(), test::kTestStoreKey, store.clock().now());
    EXPECT_EQ(db->scalar("PRAGMA user_version").toInt(), kSchemaVersion);
    EXPECT_EQ(dayTotalsRows(*db), kept);
    test::expectTurnoverFromTotalsAsFromRows(*db, QDate(2026, 2, 1), QDate(2026, 3, 31));
    // The upgraded store keeps its totals from then on.
    consume(*db, 5, 5, at(2026, 2, 21, 10));
    // The sale added after the upgrade must be reflected in the totals as well as in the rows.
    test::expectTurnoverFromTotalsAsFromRows(*db, QDate(2026, 2, 1), QDate(2026, 3, 31));
}
