/*
 * Checks the report queries over the record tables: recharges, returns, redemptions, transfers,
 * balances, handovers and the system log. Helpers insert rows straight into each table with fixed
 * names and amounts. Each query then runs with a filter, and its ReportTable is compared by
 * headers, row count and cell text. The tests pin down how date windows bound rows, which filters
 * combine or override one another, how card numbers are trimmed and matched, and how amounts and
 * times are formatted.
 */
#include "TempStore.h"

#include "core/reports/RecordQueries.h"
#include "core/store/Database.h"

#include <gtest/gtest.h>

using namespace norvex;

namespace {

const QDate kDay(2026, 3, 14);

QDateTime at(const QDate& d, int h, int m = 0, int s = 0) {
    return QDateTime(d, QTime(h, m, s));
}

// Writes one czjl row for a fixed member name; bonus may be a null QVariant to show an empty cell.
void recharge(Database& db, const QString& card, const QString& level, const QString& op,
              const QDateTime& when, double paid = 100, double credited = 110,
              const QVariant& bonus = QStringLiteral("满100送10")) {
    db.execute("INSERT INTO czjl(MberID, mbername, mberlb, ssje, czje, yhsm, czy, createtime, ps) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {card, QStringLiteral("张三"), level, paid, credited, bonus, op, when,
                QStringLiteral("备注")});
}

void redeem(Database& db, const QString& card, const QString& level, const QString& op,
            const QDateTime& when, int points = 30) {
    db.execute("INSERT INTO dhjl(MberID, mbername, mberlb, jf, czy, createtime, ps) "
               "VALUES (?, '李四', ?, ?, ?, ?, '换毛巾')",
               {card, level, points, op, when});
}

// toCard stores thfs 1, shown as a refund to the card, otherwise 0, shown as cash; the remark is
// NULL.
void giveBack(Database& db, const QString& card, const QString& level, const QString& op,
              const QDateTime& when, bool toCard, double amount = 12.5) {
    db.execute("INSERT INTO thjl(conid, MberID, mbername, mberlb, je, thfs, czy, createtime, ps) "
               "VALUES (1, ?, '王五', ?, ?, ?, ?, ?, NULL)",
               {card, level, amount, toCard ? 1 : 0, op, when});
}

// The amount is 0.1 + 0.2, so the report must show it as 0.3.
void transfer(Database& db, const QString& out, const QString& outLevel, const QString& in,
              const QString& inLevel, const QString& op, const QDateTime& when) {
    db.execute("INSERT INTO zzjl(zcid, zcname, zclv, zrid, zrname, zrlv, je, czy, createtime, ps) "
               "VALUES (?, '甲', ?, ?, '乙', ?, ?, ?, ?, '转账')",
               {out, outLevel, in, inLevel, 0.1 + 0.2, op, when});
}

// QStringList::value gives an empty string for a row shorter than c.
QStringList column(const ReportTable& t, int c) {
    QStringList out;
    for (const QStringList& row : t.rows) {
        out.append(row.value(c));
    }
    return out;
}

// Sets only the dates; the other filters stay empty, which the queries treat as matching
// everything.
RecordFilter day(const QDate& from, const QDate& to) {
    RecordFilter f;
    f.from = from;
    f.to = to;
    return f;
}

} // namespace

// The window runs from the first second of the from day to the last second of the to day, so the
// day before and the day after are out. Amounts print without noise or trailing zeros (0.3元, 50元),
// a null bonus prints empty, and rows come in time order.
TEST(RecordQueries, RechargesCoverWholeDaysAndShowPlainAmounts) {
    test::TempStore store;
    Database& db = store.db();
    recharge(db, "A1", "金卡", "小李", at(kDay.addDays(-1), 23, 59, 59)); // day before: out
    recharge(db, "A1", "金卡", "小李", at(kDay, 0, 0, 0), 0.1 + 0.2, 50, QVariant());
    recharge(db, "A1", "金卡", "小李", at(kDay.addDays(1), 23, 59, 59)); // last second: in
    recharge(db, "A1", "金卡", "小李", at(kDay.addDays(2), 0, 0, 0));    // day after: out

    const ReportTable t = queryRecharges(db, day(kDay, kDay.addDays(1)));
    EXPECT_EQ(t.headers, QStringList({"充值时间", "会员卡号", "会员姓名", "会员类别", "付款金额",
                                      "实际入账", "优惠说明", "操作员", "备注"}));
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.rows[0], QStringList({"2026-03-14 00:00:00", "A1", "张三", "金卡", "0.3元", "50元",
                                      "", "小李", "备注"}));
    EXPECT_EQ(t.cell(1, 0), "2026-03-15 23:59:59");
    EXPECT_EQ(t.cell(1, 4), "100元");
    EXPECT_EQ(t.cell(1, 6), "满100送10");
}

// Level, operator and card must all match when set, and an empty filter is ignored. The card is
// trimmed of blanks but matched case-sensitively, and a level nobody has finds nothing. The same
// filters drive both queries.
TEST(RecordQueries, RechargeAndReturnFiltersAllHaveToMatch) {
    test::TempStore store;
    Database& db = store.db();
    const QDateTime noon = at(kDay, 12);
    // Every row differs from the target ("C1", "金卡", "小李") in at most one filter.
    recharge(db, "C1", "金卡", "小李", noon);
    recharge(db, "C2", "金卡", "小李", noon);
    recharge(db, "C1", "银卡", "小李", noon);
    recharge(db, "C1", "金卡", "小王", noon);
    giveBack(db, "C1", "金卡", "小李", noon, true);
    giveBack(db, "C2", "金卡", "小李", noon, false);
    giveBack(db, "C1", "银卡", "小李", noon, false);
    giveBack(db, "C1", "金卡", "小王", noon, false);

    struct Case {
        QString level, op, card;
        int rows;
    };
    const Case cases[] =
        {
            {"", "", "", 4},     {"金卡", "", "", 3},       {"", "小李", "", 3},
            {"", "", " C1 ", 3}, {"金卡", "小李", "C1", 1}, {"铜卡", "", "", 0},
            {"", "", "c1", 0}, // card numbers match exactly
        };
    for (const Case& c : cases) {
        RecordFilter f = day(kDay, kDay);
        f.level = c.level;
        f.operatorName = c.op;
        f.card = c.card;
        SCOPED_TRACE((c.level + "/" + c.op + "/" + c.card).toStdString());
        EXPECT_EQ(queryRecharges(db, f).rowCount(), c.rows);
        const ReportTable returns = queryReturns(db, f);
        EXPECT_EQ(returns.rowCount(), c.rows);
        if (c.rows == 1) {
            EXPECT_EQ(returns.rows[0],
                      QStringList({"C1", "王五", "金卡", "12.5元", "2026-03-14 12:00:00",
                                   "退款至储值卡", "小李", ""}));
        }
    }
    // Only the first return was written with toCard true.
    EXPECT_EQ(column(queryReturns(db, day(kDay, kDay)), 5),
              QStringList({"退款至储值卡", "现金退款", "现金退款", "现金退款"}));
}

// The level stored on the record decides; the member's current level in mber is ignored.
TEST(RecordQueries, LevelFilterUsesTheLevelStoredWithTheRecord) {
    test::TempStore store;
    Database& db = store.db();
    db.execute("INSERT INTO mber(id, name, lv) VALUES ('A1', '张三', '金卡')");
    recharge(db, "A1", "普通会员", "小李", at(kDay, 9)); // written before the upgrade
    RecordFilter f = day(kDay, kDay);
    f.level = "金卡";
    EXPECT_EQ(queryRecharges(db, f).rowCount(), 0);
    f.level = "普通会员";
    EXPECT_EQ(queryRecharges(db, f).rowCount(), 1);
}

// With a card given, level and operator are ignored and the card is trimmed. Points print as plain
// integers, and a row a second past the day is out. Without a card, level and operator both apply
// again.
TEST(RecordQueries, RedemptionCardNumberOverridesLevelAndOperator) {
    test::TempStore store;
    Database& db = store.db();
    redeem(db, "R1", "金卡", "小李", at(kDay, 10), 30);
    redeem(db, "R1", "银卡", "小王", at(kDay, 23, 59, 59), 5);
    redeem(db, "R2", "金卡", "小李", at(kDay, 11), 7);
    redeem(db, "R1", "金卡", "小李", at(kDay.addDays(1), 0, 0, 0), 9); // outside the window

    RecordFilter f = day(kDay, kDay);
    f.card = " R1 ";
    for (const auto& [level, op] :
         {std::pair<QString, QString>{"", ""}, {"金卡", "小李"}, {"铜卡", "无此人"}}) {
        f.level = level;
        f.operatorName = op;
        const ReportTable t = queryRedemptions(db, f);
        ASSERT_EQ(t.rowCount(), 2);
        EXPECT_EQ(t.rows[0], QStringList({"R1", "李四", "金卡", "30", "2026-03-14 10:00:00", "小李",
                                          "换毛巾"}));
        EXPECT_EQ(t.cell(1, 3), "5");
    }
    f.card.clear();
    f.level = "金卡";
    f.operatorName = "小李";
    EXPECT_EQ(column(queryRedemptions(db, f), 0), QStringList({"R1", "R2"}));
    f.operatorName = "小王";
    EXPECT_EQ(queryRedemptions(db, f).rowCount(), 0);
}

// outCard matches only the sending side and inCard only the receiving side, the latter trimmed.
// Setting both to the same card finds nothing, since no transfer goes from P1 to P1.
TEST(RecordQueries, TransferCardsMatchOnlyTheirOwnSide) {
    test::TempStore store;
    Database& db = store.db();
    transfer(db, "P1", "金卡", "Q1", "银卡", "小李", at(kDay, 9));
    transfer(db, "Q1", "银卡", "P1", "金卡", "小王", at(kDay, 10));
    transfer(db, "P1", "金卡", "Q1", "银卡", "小李", at(kDay.addDays(-1), 10)); // outside

    TransferFilter f;
    f.from = kDay;
    f.to = kDay;
    const ReportTable all = queryTransfers(db, f);
    ASSERT_EQ(all.rowCount(), 2);
    EXPECT_EQ(all.rows[0], QStringList({"P1", "甲", "金卡", "Q1", "乙", "银卡", "0.3元",
                                        "2026-03-14 09:00:00", "小李", "转账"}));

    f.outCard = "P1";
    EXPECT_EQ(column(queryTransfers(db, f), 8), QStringList({"小李"}));
    f.outCard.clear();
    f.inCard = " P1";
    EXPECT_EQ(column(queryTransfers(db, f), 8), QStringList({"小王"}));
    f.outCard = "P1"; // both sides the same card: no transfer to oneself
    EXPECT_EQ(queryTransfers(db, f).rowCount(), 0);

    // Level filters also work per side and combine: the only transfer sent from 银卡 went to 金卡, so
    // adding a receiving level of 银卡 leaves none.
    TransferFilter byLevel;
    byLevel.from = kDay;
    byLevel.to = kDay;
    byLevel.outLevel = "银卡";
    EXPECT_EQ(column(queryTransfers(db, byLevel), 0), QStringList({"Q1"}));
    byLevel.inLevel = "银卡";
    EXPECT_EQ(queryTransfers(db, byLevel).rowCount(), 0);
    // The aggregate fills the fields in declaration order; with 小李 and 银卡 set, only the first
    // transfer of the day remains.
    byLevel = TransferFilter{kDay, kDay, "小李", "", "银卡", "", ""};
    EXPECT_EQ(column(queryTransfers(db, byLevel), 0), QStringList({"P1"}));
}

// Every member is listed whatever its st value, in store order, with the walk-in row that the
// store holds from the start. 0.1 + 0.2 prints as 0.3元.
TEST(RecordQueries, BalancesOfEveryStateAndOfOneTrimmedCard) {
    test::TempStore store;
    Database& db = store.db();
    db.execute("INSERT INTO mber(id, name, ye, st) VALUES ('B1', '正常', ?, 0)", {0.1 + 0.2});
    db.execute("INSERT INTO mber(id, name, ye, st) VALUES ('B2', '停用', 5, 1)");
    db.execute("INSERT INTO mber(id, name, ye, st) VALUES ('B3', '挂失', 7.25, 2)");

    const ReportTable all = queryAllBalances(db);
    EXPECT_EQ(all.headers, QStringList({"会员卡号", "会员姓名", "余额"}));
    // The delivered walk-in member comes first, in store order.
    EXPECT_EQ(column(all, 0), QStringList({"000000000000", "B1", "B2", "B3"}));
    EXPECT_EQ(column(all, 2), QStringList({"0元", "0.3元", "5元", "7.25元"}));

    // The card is trimmed but matched exactly, so an unknown card or a different case gives an
    // empty table.
    const ReportTable one = queryBalance(db, "  B3 ");
    ASSERT_EQ(one.rowCount(), 1);
    EXPECT_EQ(one.rows[0], QStringList({"B3", "挂失", "7.25元"}));
    EXPECT_TRUE(queryBalance(db, "B9").isEmpty());
    EXPECT_TRUE(queryBalance(db, "b1").isEmpty());
}

// ByHandoverTime selects on jbtime and ByLoginTime on logintime. The overnight shift, which logged
// in the day before, appears only by handover time. The czje value of 999 is not among the
// report's columns.
TEST(RecordQueries, HandoversByLoginOrByHandoverTime) {
    test::TempStore store;
    Database& db = store.db();
    const auto handover = [&](const QString& op, const QDateTime& login, const QDateTime& out) {
        db.execute("INSERT INTO jbjl(czy, logintime, jbtime, yyje, ssxj, czje, thfhxj, thfhcz) "
                   "VALUES (?, ?, ?, ?, 200, 999, 3, 4.5)",
                   {op, login, out, 0.1 + 0.2});
    };
    handover("小李", at(kDay, 8), at(kDay, 16));                         // today
    handover("小王", at(kDay.addDays(-1), 20), at(kDay, 2));             // overnight
    handover("小赵", at(kDay.addDays(-1), 8), at(kDay.addDays(-1), 16)); // yesterday

    // Both window ends are inclusive to the second, so a start one second after the login leaves
    // that shift out.
    const QDateTime start = at(kDay, 0), now = at(kDay, 17);
    const ReportTable byOut = queryHandovers(db, HandoverWindow::ByHandoverTime, start, now);
    EXPECT_EQ(byOut.headers, QStringList({"操作员", "登录时间", "交班时间", "消费金额",
                                          "实收充值金额", "退货返还现金", "退货返还储值"}));
    EXPECT_EQ(column(byOut, 0), QStringList({"小王", "小李"}));
    EXPECT_EQ(byOut.rows[1], QStringList({"小李", "2026-03-14 08:00:00", "2026-03-14 16:00:00",
                                          "0.3元", "200元", "3元", "4.5元"}));
    EXPECT_EQ(column(queryHandovers(db, HandoverWindow::ByLoginTime, start, now), 0),
              QStringList({"小李"}));
    // Both ends of the window are included, to the second.
    EXPECT_EQ(
        queryHandovers(db, HandoverWindow::ByHandoverTime, at(kDay, 16), at(kDay, 16)).rowCount(),
        1);
    EXPECT_EQ(queryHandovers(db, HandoverWindow::ByLoginTime, at(kDay, 8, 0, 1), now).rowCount(),
              0);
}

// Whole days, in time order; an empty operator means every operator.
TEST(RecordQueries, SystemLogOfWholeDaysForAnyOrOneOperator) {
    test::TempStore store;
    Database& db = store.db();
    const auto log = [&](const QString& op, const QDateTime& when) {
        db.execute("INSERT INTO syslog(czy, czlx, cznr, createtime) VALUES (?, '登录', ?, ?)",
                   {op, op + QStringLiteral("登录系统"), when});
    };
    log("小李", at(kDay, 0));
    log("小王", at(kDay, 23, 59, 59));
    log("小李", at(kDay.addDays(1), 0));
    log("小李'; DROP TABLE syslog; --", at(kDay, 12));

    const ReportTable all = querySystemLog(db, kDay, kDay, QString());
    EXPECT_EQ(all.headers, QStringList({"操作员", "操作类型", "操作内容", "操作时间"}));
    EXPECT_EQ(column(all, 3),
              QStringList({"2026-03-14 00:00:00", "2026-03-14 12:00:00", "2026-03-14 23:59:59"}));
    EXPECT_EQ(querySystemLog(db, kDay, kDay, "小王").rows,
              QList<QStringList>({{"小王", "登录", "小王登录系统", "2026-03-14 23:59:59"}}));
    EXPECT_EQ(querySystemLog(db, kDay, kDay.addDays(1), "小李").rowCount(), 2);
    // A name with quotes and statement text is matched as a plain value, finding its own row, and
    // the table still holds its rows afterwards.
    EXPECT_EQ(querySystemLog(db, kDay, kDay, "小李'; DROP TABLE syslog; --").rowCount(), 1);
}
