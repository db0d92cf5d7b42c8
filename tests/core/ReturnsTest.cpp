/*
 * Tests posting goods returns against a consumption record: returnableAmount, the refusals of
 * postReturn, the split into checkReturn and writeReturn, and rollback when a write fails. Each
 * test starts with a member holding balance 50 and 8 points, and one consumption paid 60 from
 * stored value and 40 in cash. One earlier return of 30 already exists, so 70 remains returnable.
 * snapshot reads the return count and sum plus the member's balance and points, and tests compare
 * snapshots to show what a call changed or left alone.
 */
#include "TempStore.h"
#include "WriteFaults.h"

#include "core/store/Database.h"
#include "core/store/Schema.h"
#include "core/transactions/Returns.h"

#include <gtest/gtest.h>

using namespace norvex;
using norvex::test::yuan;

namespace {

const QString kCard = "100000000001";

// Everything a return may change.
struct Snapshot {
    qint64 returns = 0;
    double returned = 0;
    double balance = 0;
    qint64 points = 0;

    // The defaulted equality lets EXPECT_EQ compare whole snapshots at once, doubles included.
    bool operator==(const Snapshot&) const = default;
};

// Lets gtest print a Snapshot when a comparison fails, labelled with the column each field is read
// from.
std::ostream& operator<<(std::ostream& os, const Snapshot& s) {
    return os << "thjl " << s.returns << " je " << s.returned << " ye " << s.balance << " jf "
              << s.points;
}

class ReturnsTest : public ::testing::Test {
protected:
    test::TempStore store;
    Database& db = store.db();
    qint64 consumption = 0;

    void SetUp() override {
        db.execute("INSERT INTO mber(id, name, lv, ye, jf, createtime) "
                   "VALUES (?, '张三', '金卡', 50, 8, ?)",
                   {kCard, store.clock().now()});
        // 100 yuan: 60 from the stored value and 40 in cash, of which 30 were returned.
        consumption = addConsumption(kCard, 60, 40);
        // The earlier return is inserted directly rather than through postReturn, so every test
        // begins with 30 already returned.
        db.execute("INSERT INTO thjl(conid, MberID, je, thfs, createtime) VALUES (?, ?, 30, 0, ?)",
                   {consumption, kCard, store.clock().now()});
    }

    // Inserts a consumption with 8 points at the clock's time and returns its new id. The return
    // test below shows that a fresh one's returnable amount is czkfk plus xjfk.
    qint64 addConsumption(const QString& card, double czkfk, double xjfk) {
        db.execute("INSERT INTO con(MberID, czkfk, xjfk, jf, createtime) VALUES (?, ?, ?, 8, ?)",
                   {card, czkfk, xjfk, store.clock().now()});
        return db.lastInsertId();
    }

    GoodsReturn goodsReturn(double amount, bool toStoredValue = true, const QString& card = kCard) {
        GoodsReturn r;
        r.consumptionId = consumption;
        r.cardNumber = card;
        r.amount = yuan(amount);
        r.toStoredValue = toStoredValue;
        // The remark contains a single quote and is later compared with the stored ps column, so
        // it must reach the row unchanged.
        r.remark = QStringLiteral("尺码'不合");
        r.now = store.clock().now();
        return r;
    }

    Snapshot snapshot(const QString& card = kCard) {
        Snapshot s;
        s.returns = db.scalar("SELECT count(*) FROM thjl").toLongLong();
        s.returned = db.scalar("SELECT total(je) FROM thjl").toDouble();
        Statement m = db.query("SELECT * FROM mber WHERE id = ?", {card});
        // A card with no member row leaves balance and points at zero.
        if (m.next()) {
            s.balance = m.real("ye");
            s.points = m.integer("jf");
        }
        return s;
    }
};

TEST_F(ReturnsTest, TheReturnableAmountIsWhatWasPaidLessEarlierReturns) {
    // 70 is 60 + 40 paid less the 30 already returned. 0.1 + 0.2 must come out as exactly 0.3 in
    // Money. An id with no consumption gives zero rather than failing.
    EXPECT_EQ(returnableAmount(db, consumption), yuan(70));
    EXPECT_EQ(returnableAmount(db, addConsumption(kCard, 0.1, 0.2)), yuan(0.3));
    EXPECT_EQ(returnableAmount(db, 424242), yuan(0));
}

TEST_F(ReturnsTest, ReturnsExactlyTheReturnableAmountAndNotACentMore) {
    // 70.01 is one cent over the 70 left, so it is refused.
    const ReturnOutcome over = postReturn(db, test::actor(), goodsReturn(70.01));
    EXPECT_FALSE(over);
    EXPECT_EQ(over.refusal(), ReturnRefusal::AboveReturnable);
    EXPECT_EQ(over.message(), QStringLiteral("退货金额不能大于可退金额！"));

    const ReturnOutcome o = postReturn(db, test::actor(), goodsReturn(70));
    ASSERT_TRUE(o) << o.message().toStdString();
    EXPECT_EQ(o->returnableLeft, yuan(0));
    EXPECT_EQ(returnableAmount(db, consumption), yuan(0));
    // Once all 70 has been returned, even one cent is above the returnable amount.
    EXPECT_EQ(postReturn(db, test::actor(), goodsReturn(0.01)).refusal(),
              ReturnRefusal::AboveReturnable);
}

TEST_F(ReturnsTest, ARefundToTheStoredValueRaisesTheBalanceACashRefundOnlyRecords) {
    // Both cases expect 62.5 because they run in order against the same member. The stored-value
    // refund raises 50 by 12.5, and the cash refund that follows leaves it there while still
    // adding a thjl row.
    const struct {
        bool toStoredValue;
        double balance;
    } cases[] = {{true, 62.5}, {false, 62.5}};
    double returned = 30;
    qint64 rows = 1;
    for (const auto& c : cases) {
        const ReturnOutcome o = postReturn(db, test::actor(), goodsReturn(12.5, c.toStoredValue));
        ASSERT_TRUE(o);
        returned += 12.5;
        ++rows;
        EXPECT_EQ(o->toStoredValue, c.toStoredValue);
        EXPECT_EQ(o->balance, yuan(c.balance));
        EXPECT_EQ(snapshot(), (Snapshot{rows, returned, c.balance, 8})); // points kept
        Statement row = db.query("SELECT * FROM thjl ORDER BY rowid DESC LIMIT 1");
        ASSERT_TRUE(row.next());
        EXPECT_EQ(row.integer("conid"), consumption);
        EXPECT_EQ(row.text("MberID"), kCard);
        EXPECT_EQ(row.text("mbername"), QStringLiteral("张三"));
        EXPECT_EQ(row.text("mberlb"), QStringLiteral("金卡"));
        EXPECT_DOUBLE_EQ(row.real("je"), 12.5);
        EXPECT_EQ(row.boolean("thfs"), c.toStoredValue);
        EXPECT_EQ(row.text("czy"), QStringLiteral("admin"));
        // The expected text is the fixed time of the TempStore clock, which goodsReturn copied
        // into the request.
        EXPECT_EQ(row.text("createtime"), QStringLiteral("2026-03-14 10:30:00"));
        EXPECT_EQ(row.text("ps"), QStringLiteral("尺码'不合"));
    }
}

TEST_F(ReturnsTest, RefusalsWriteNothing) {
    // 0.0000001 counts as missing just as 0 does, while negatives, even one cent, get their own
    // refusal. The unknown card uses a valid amount, so only the member lookup refuses it.
    const struct {
        double amount;
        const char* card;
        ReturnRefusal why;
        const char* text;
    } cases[] = {
        {-5, "100000000001", ReturnRefusal::Negative, "退货金额不能小于0！"},
        {-0.01, "100000000001", ReturnRefusal::Negative, "退货金额不能小于0！"},
        {0, "100000000001", ReturnRefusal::AmountMissing, "请输入退货金额！"},
        {0.0000001, "100000000001", ReturnRefusal::AmountMissing, "请输入退货金额！"},
        {70.01, "100000000001", ReturnRefusal::AboveReturnable, "退货金额不能大于可退金额！"},
        {10, "999", ReturnRefusal::MemberNotFound, "您查找的会员不存在！"},
    };
    // One snapshot taken before all the cases shows that none of the refusals changed the store.
    const Snapshot before = snapshot();
    for (const auto& c : cases) {
        const ReturnOutcome o = postReturn(db, test::actor(), goodsReturn(c.amount, true, c.card));
        EXPECT_FALSE(o) << c.amount;
        EXPECT_EQ(o.refusal(), c.why) << c.amount;
        EXPECT_EQ(o.message(), QString::fromUtf8(c.text)) << c.amount;
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ReturnsTest, TheWalkInMemberIsRefundedInCashOnly) {
    const qint64 walkInSale = addConsumption(kWalkInCardNumber, 0, 20);
    // The walk-in sale is paid wholly in cash. Asking for a stored-value refund still yields a
    // cash refund, with thfs 0 and an unchanged balance.
    GoodsReturn r = goodsReturn(20, true, kWalkInCardNumber);
    r.consumptionId = walkInSale;
    const double yeBefore = snapshot(kWalkInCardNumber).balance;
    const ReturnOutcome o = postReturn(db, test::actor(), r);
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->toStoredValue);
    EXPECT_DOUBLE_EQ(snapshot(kWalkInCardNumber).balance, yeBefore);
    EXPECT_EQ(db.scalar("SELECT thfs FROM thjl WHERE conid = ?", {walkInSale}).toInt(), 0);
}

TEST_F(ReturnsTest, TwoReturnsCheckedTogetherCannotExceedTheConsumption) {
    // Both checks read the same 70 before either write, so each passes alone. writeReturn must
    // therefore test the amount again against what has been written since.
    const ReturnCheck first = checkReturn(db, test::actor(), goodsReturn(50));
    const ReturnCheck second = checkReturn(db, test::actor(), goodsReturn(50));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second); // each alone fits the 70 left
    ASSERT_TRUE(writeReturn(db, first.value()));
    const Snapshot afterFirst = snapshot();

    // After the first write only 20 is left, so the second 50 is refused. The first return's
    // effects stay, and no transaction is left open.
    const ReturnOutcome o = writeReturn(db, second.value());
    EXPECT_FALSE(o);
    EXPECT_EQ(o.refusal(), ReturnRefusal::AboveReturnable);
    EXPECT_EQ(o.message(), QStringLiteral("退货金额不能大于可退金额！"));
    EXPECT_EQ(snapshot(), afterFirst);
    EXPECT_EQ(returnableAmount(db, consumption), yuan(20));
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(ReturnsTest, AFailureInTheMiddleLeavesNothing) {
    // The record fails after the balance was raised.
    test::failWrites(db, "fail_thjl", "BEFORE INSERT ON thjl");
    // failWrites makes every insert into thjl fail, which happens after the balance update in the
    // same return.
    const Snapshot before = snapshot();
    // A store failure is thrown as StoreError, not reported as a refusal. The snapshot then shows
    // the raised balance was undone.
    EXPECT_THROW(postReturn(db, test::actor(), goodsReturn(20)), StoreError);
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(db.inTransaction());

    // With the trigger gone the same return goes through, so the failure left no open transaction
    // behind.
    test::stopFailing(db, "fail_thjl");
    EXPECT_TRUE(postReturn(db, test::actor(), goodsReturn(20)));
}

} // namespace
