/*
 * Checks the shift handover reckoning against raw rows. The helpers below insert rows into con,
 * thjl and czjl with a chosen operator and time, and handoverStatistics is then read back for one
 * operator between a login time and an end time. Each test builds a fresh TempStore, so its
 * figures start from an empty store. The tests pin down which rows count (the operator, and a
 * window that includes both ends), how null amounts and double rounding noise are handled, how
 * HandoverTally keeps the figures of its first run, and which columns recordHandover writes to
 * jbjl.
 */
#include "Rows.h"
#include "TempStore.h"

#include "core/console/Handover.h"
#include "core/store/Database.h"

#include <gtest/gtest.h>

using namespace norvex;

namespace {

// The window runs from 08:00 to 18:00 on one day. at() builds times on that same day, so they land
// inside the window unless a test moves them.
const QDateTime kLogin(QDate(2026, 3, 14), QTime(8, 0, 0));
const QDateTime kOpened(QDate(2026, 3, 14), QTime(18, 0, 0));

QDateTime at(int hour, int minute = 0, int second = 0) {
    return QDateTime(QDate(2026, 3, 14), QTime(hour, minute, second));
}

// Returns the new row's id, which the consumption list shows in its first column, so a test can
// match that cell exactly.
qint64 consume(Database& db, const QString& member, const QVariant& cash,
               const QVariant& storedValue, const QDateTime& when, const QString& op) {
    db.execute("INSERT INTO con(MberID, xjfk, czkfk, createtime, czy) VALUES (?, ?, ?, ?, ?)",
               {member, cash, storedValue, when, op});
    return db.lastInsertId();
}

// The linked consumption and card are fixed, so only the amount, the way, the time and the
// operator vary. A return is counted by its own operator and time.
void giveBack(Database& db, double amount, const QVariant& toStoredValue, const QDateTime& when,
              const QString& op) {
    db.execute("INSERT INTO thjl(conid, MberID, je, thfs, createtime, czy) "
               "VALUES (1, 'C1', ?, ?, ?, ?)",
               {amount, toStoredValue, when, op});
}

void recharge(Database& db, const QString& member, const QString& name, const QVariant& received,
              const QVariant& credited, const QString& bonus, const QDateTime& when,
              const QString& op) {
    db.execute("INSERT INTO czjl(MberID, mbername, ssje, czje, yhsm, createtime, czy) "
               "VALUES (?, ?, ?, ?, ?, ?, ?)",
               {member, name, received, credited, bonus, when, op});
}

// Gives the member a name so the consumption and recharge lists can show it. A card without a
// member row shows an empty name.
void addMember(Database& db, const QString& id, const QString& name) {
    test::addMember(db, id, {{"name", name}, {"lv", QStringLiteral("普通会员")}});
}

} // namespace

TEST(Handover, FiguresAndListsOfTheOperatorsShift) {
    test::TempStore store;
    Database& db = store.db();
    addMember(db, "C1", "张三");
    // Only this operator's rows count. 10+25 and 0.1+0.2 give cash 10.1 and stored value 25.2,
    // while the other operator's 50 consumption, 7 return and 40 recharge stay out.
    const qint64 sale = consume(db, "C1", 10.0, 25.0, at(9), "小李");
    consume(db, "NOBODY", 0.1, 0.2, at(10), "小李"); // unknown card: empty name
    consume(db, "C1", 50.0, 0.0, at(11), "小王");    // another operator
    giveBack(db, 5.0, true, at(12), "小李");
    giveBack(db, 3.0, false, at(12, 30), "小李");
    giveBack(db, 7.0, true, at(12), "小王");
    recharge(db, "C1", "张三", 100.0, 110.0, "满100送10", at(13), "小李");
    recharge(db, "C1", "张三", 40.0, 40.0, "", at(13), "小王");

    const HandoverStatistics s = handoverStatistics(db, "小李", kLogin, kOpened);
    EXPECT_EQ(s.figures.cash, 10.1);
    EXPECT_EQ(s.figures.storedValue, 25.2);
    // 10.1 + 25.2 is compared exactly with 35.3, so turnover must come out free of binary fraction
    // noise.
    EXPECT_EQ(s.figures.turnover(), 35.3); // returns neither subtracted nor recharges added
    // 5 back to stored value plus 3 in cash; the 7.0 return by the other operator is left out.
    EXPECT_EQ(s.figures.returns, 8.0);
    EXPECT_EQ(s.figures.returnsToStoredValue, 5.0);
    EXPECT_EQ(s.figures.returnsInCash, 3.0);
    EXPECT_EQ(s.figures.rechargeReceived, 100.0);
    EXPECT_EQ(s.figures.rechargeCredited, 110.0);

    EXPECT_EQ(s.consumptions.headers,
              QStringList({"流水编号", "会员卡号", "会员姓名", "消费金额", "消费时间"}));
    ASSERT_EQ(s.consumptions.rowCount(), 2);
    EXPECT_EQ(s.consumptions.rows[0],
              QStringList({QString::number(sale), "C1", "张三", "35元", "2026-03-14 09:00:00"}));
    // The unknown card's row totals 0.1 + 0.2 and must read 0.3元, without double noise, with an
    // empty name.
    EXPECT_EQ(s.consumptions.rows[1].mid(1, 3), QStringList({"NOBODY", "", "0.3元"}));

    EXPECT_EQ(s.recharges.headers, QStringList({"会员卡号", "会员姓名", "会员付款", "实际充值",
                                                "优惠说明", "充值时间"}));
    ASSERT_EQ(s.recharges.rowCount(), 1);
    EXPECT_EQ(s.recharges.rows[0],
              QStringList({"C1", "张三", "100元", "110元", "满100送10", "2026-03-14 13:00:00"}));
}

TEST(Handover, WindowIncludesBothEndsOnly) {
    test::TempStore store;
    Database& db = store.db();
    struct Case {
        QDateTime when;
        bool counted;
    };
    // One second outside either end, or a whole day before, is left out. The login and end
    // instants themselves are counted.
    const Case cases[] = {
        {kLogin.addSecs(-1), false}, {kLogin, true}, {kOpened, true}, {kOpened.addSecs(1), false},
        {kLogin.addDays(-1), false},
    };
    double expected = 0;
    int cent = 1;
    for (const Case& c : cases) {
        // Amounts run from 1 to 5, so only the second and third cases count, and expected ends at
        // 2 + 3 = 5 for each of the three figures checked.
        const double amount = cent++; // a distinct amount per case shows which were counted
        consume(db, "C1", amount, 0.0, c.when, "小李");
        recharge(db, "C1", "张三", amount, amount, "", c.when, "小李");
        giveBack(db, amount, false, c.when, "小李");
        if (c.counted) {
            expected += amount;
        }
    }
    const HandoverStatistics s = handoverStatistics(db, "小李", kLogin, kOpened);
    EXPECT_EQ(s.figures.cash, expected);
    EXPECT_EQ(s.figures.rechargeReceived, expected);
    EXPECT_EQ(s.figures.returnsInCash, expected);
    EXPECT_EQ(s.consumptions.rowCount(), 2);
    EXPECT_EQ(s.recharges.rowCount(), 2);
}

TEST(Handover, NullsAndNoiseNeverShow) {
    test::TempStore store;
    Database& db = store.db();
    for (int i = 0; i < 10; ++i) {
        // Ten plain additions of 0.1 give 0.9999999999999999 in doubles, so the exact 1.0 below
        // needs the reckoning to drop that noise. The null stored value part counts as zero.
        consume(db, "C1", 0.1, QVariant(), at(9, i), "小李"); // 0.1 ten times: noise in doubles
    }
    // Null received with 0.7 credited: received stays at the next row's 0.1, while credited adds
    // up to 0.8.
    recharge(db, "C1", "张三", QVariant(), 0.7, "", at(10), "小李");
    recharge(db, "C1", "张三", 0.1, 0.1, "", at(10, 1), "小李");
    giveBack(db, 0.7, QVariant(), at(11), "小李"); // way unknown: counted as cash
    giveBack(db, 0.1, true, at(11), "小李");

    const HandoverStatistics s = handoverStatistics(db, "小李", kLogin, kOpened);
    EXPECT_EQ(s.figures.cash, 1.0);
    EXPECT_EQ(s.figures.storedValue, 0.0);
    EXPECT_EQ(s.figures.rechargeCredited, 0.8);
    EXPECT_EQ(s.figures.rechargeReceived, 0.1);
    EXPECT_EQ(s.figures.returns, 0.8);
    EXPECT_EQ(s.figures.returnsInCash, 0.7);
    EXPECT_EQ(s.figures.returnsToStoredValue, 0.1);
    EXPECT_EQ(s.consumptions.cell(0, 3), "0.1元");
    // The first recharge row shows its null received amount as an empty cell rather than as 0元.
    EXPECT_EQ(s.recharges.rows[0].mid(2, 2), QStringList({"", "0.7元"}));
}

TEST(Handover, EmptyShiftIsAllZero) {
    test::TempStore store;
    // With no rows at all the figures are zero and the lists are empty, but the lists still carry
    // their headers.
    const HandoverStatistics s = handoverStatistics(store.db(), "小李", kLogin, kOpened);
    EXPECT_EQ(s.figures.turnover(), 0.0);
    EXPECT_EQ(s.figures.returns, 0.0);
    EXPECT_EQ(s.figures.rechargeReceived, 0.0);
    EXPECT_TRUE(s.consumptions.isEmpty());
    EXPECT_TRUE(s.recharges.isEmpty());
    EXPECT_EQ(s.consumptions.headers.size(), 5);
}

TEST(Handover, FirstRunFixesTheRecordedFigures) {
    test::TempStore store;
    Database& db = store.db();
    consume(db, "C1", 10.0, 25.0, at(9), "小李");
    // The 07:00 rows fall before kLogin, so only a window opened an hour earlier sees them: 35 +
    // 100 = 135 turnover and 60 credited.
    consume(db, "C1", 100.0, 0.0, at(7), "小李"); // before the login
    recharge(db, "C1", "张三", 50.0, 60.0, "", at(7), "小李");
    giveBack(db, 4.0, true, at(7), "小李");

    HandoverTally tally;
    EXPECT_FALSE(tally.isFixed());
    const HandoverStatistics first = tally.run(db, "小李", kLogin, kOpened);
    EXPECT_EQ(first.figures.turnover(), 35.0);
    // A later run still returns fresh statistics for its own window; only the fixed figures stay
    // those of the first run.
    const HandoverStatistics wider = tally.run(db, "小李", kLogin.addSecs(-3600), kOpened);
    EXPECT_EQ(wider.figures.turnover(), 135.0);
    EXPECT_EQ(wider.figures.rechargeCredited, 60.0);
    EXPECT_EQ(wider.consumptions.rowCount(), 2);

    ASSERT_TRUE(tally.isFixed());
    // The fixed figures are the first run's 35 turnover, with none of the 07:00 recharge or
    // return.
    EXPECT_EQ(tally.fixedFigures().turnover(), 35.0);
    EXPECT_EQ(tally.fixedFigures().rechargeCredited, 0.0);
    EXPECT_EQ(tally.fixedFigures().returnsToStoredValue, 0.0);
}

TEST(Handover, RecordWritesOneRowWithTheFigures) {
    test::TempStore store;
    Database& db = store.db();
    HandoverFigures f;
    f.cash = 0.1;
    f.storedValue = 0.2;
    f.rechargeReceived = 100;
    f.rechargeCredited = 110.5;
    f.returnsInCash = 3;
    f.returnsToStoredValue = 5;
    // An operator name containing an apostrophe checks that the name is stored exactly as given.
    recordHandover(db, "O'Brien", kLogin, at(17, 45, 30), f);

    EXPECT_EQ(db.scalar("SELECT count(*) FROM jbjl").toInt(), 1);
    Statement row = db.query("SELECT * FROM jbjl");
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.text("czy"), "O'Brien");
    // Times are stored as text in yyyy-MM-dd HH:mm:ss form.
    EXPECT_EQ(row.text("logintime"), "2026-03-14 08:00:00");
    EXPECT_EQ(row.text("jbtime"), "2026-03-14 17:45:30");
    // yyje holds cash plus stored value, 0.1 + 0.2, compared exactly with 0.3. The other columns
    // take the recharge and return figures one to one.
    EXPECT_EQ(row.real("yyje"), 0.3);
    EXPECT_EQ(row.real("ssxj"), 100.0);
    EXPECT_EQ(row.real("czje"), 110.5);
    EXPECT_EQ(row.real("thfhxj"), 3.0);
    EXPECT_EQ(row.real("thfhcz"), 5.0);
}
