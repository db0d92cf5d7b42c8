/*
 * Tests points redemption against one member seeded with 10 points, a balance of 50 and level 金卡.
 * Each test compares a Snapshot of everything a redemption may change, taken before and after the
 * call. postRedemption is tested in one step, while checkRedemption followed by writeRedemption
 * shows that the write checks the points again. A refusal is a false outcome carrying a
 * RedemptionRefusal and its message, and it writes nothing. A failing store write throws
 * StoreError, rolls back and leaves no transaction open.
 */
#include "TempStore.h"
#include "WriteFaults.h"

#include "core/store/Database.h"
#include "core/transactions/Redemption.h"

#include <gtest/gtest.h>

using namespace norvex;
using norvex::test::yuan;

namespace {

// Card number seeded in SetUp and the default card for every request built by redemption().
const QString kCard = "100000000001";

// Everything a redemption may change.
struct Snapshot {
    // Counts dhjl rows for all cards, so a stray row written for any member shows up.
    qint64 redemptions = 0;
    // The seeded member's jf, ye and lv; they keep these defaults if the member row is missing.
    qint64 points = 0;
    double balance = 0;
    QString level;

    // Compares all four fields, so one EXPECT_EQ catches any change a redemption makes.
    bool operator==(const Snapshot&) const = default;
};

// Lets gtest print both snapshots when a comparison fails; the labels are the column names as they
// stand.
std::ostream& operator<<(std::ostream& os, const Snapshot& s) {
    return os << "dhjl " << s.redemptions << " jf " << s.points << " ye " << s.balance << " lv "
              << s.level.toStdString();
}

class RedemptionTest : public ::testing::Test {
protected:
    test::TempStore store;
    // Bound from store, which is declared first and is therefore built first.
    Database& db = store.db();

    // Seeds the numbers every test counts from: 10 points and a balance of 50.
    void SetUp() override {
        db.execute("INSERT INTO mber(id, name, lv, ye, jf, createtime) "
                   "VALUES (?, '张三', '金卡', 50, 10, ?)",
                   {kCard, store.clock().now()});
    }

    PointsRedemption redemption(double points, const QString& card = kCard) {
        PointsRedemption r;
        r.cardNumber = card;
        // Entered points go through yuan() like money; the posting rounds them to a whole number,
        // as the rounding test shows.
        r.points = yuan(points);
        // The apostrophe checks that the remark reaches ps unchanged.
        r.remark = QStringLiteral("换'毛巾");
        // Taken from the store's clock so createtime can be compared with a fixed text below.
        r.now = store.clock().now();
        return r;
    }

    // Reads the dhjl count and the row for kCard only, whatever card a request named.
    Snapshot snapshot() {
        Snapshot s;
        s.redemptions = db.scalar("SELECT count(*) FROM dhjl").toLongLong();
        Statement m = db.query("SELECT * FROM mber WHERE id = ?", {kCard});
        if (m.next()) {
            s.points = m.integer("jf");
            s.balance = m.real("ye");
            s.level = m.text("lv");
        }
        return s;
    }
};

// Seeded 10 points minus 4 leaves 6; the balance stays 50 and the level is kept.
TEST_F(RedemptionTest, TakesThePointsAndRecordsTheRedemption) {
    const RedemptionOutcome o = postRedemption(db, test::actor(), redemption(4));
    ASSERT_TRUE(o) << o.message().toStdString();
    EXPECT_EQ(o->points, 4);
    EXPECT_EQ(o->pointsLeft, 6);
    EXPECT_EQ(snapshot(), (Snapshot{1, 6, 50, QStringLiteral("金卡")})); // no level change

    Statement row = db.query("SELECT * FROM dhjl");
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.integer("id"), o->redemptionId);
    EXPECT_EQ(row.text("MberID"), kCard);
    EXPECT_EQ(row.text("mbername"), QStringLiteral("张三"));
    EXPECT_EQ(row.text("mberlb"), QStringLiteral("金卡"));
    EXPECT_EQ(row.integer("jf"), 4);
    EXPECT_EQ(row.text("czy"), QStringLiteral("admin"));
    EXPECT_EQ(row.text("createtime"), QStringLiteral("2026-03-14 10:30:00"));
    EXPECT_EQ(row.text("ps"), QStringLiteral("换'毛巾"));
}

// Halfway values go to the even neighbour, so 2.5 takes 2 and 3.5 takes 4, while 2.4 and 2.6 round
// normally to 2 and 3.
TEST_F(RedemptionTest, RedeemsTheNearestWholeNumberHalvesToEven) {
    const struct {
        double entered;
        qint32 taken;
    } cases[] = {{2.5, 2}, {3.5, 4}, {2.4, 2}, {2.6, 3}, {10, 10}};
    for (const auto& c : cases) {
        // Resets jf to 10 so each case starts from the same points.
        db.execute("UPDATE mber SET jf = 10 WHERE id = ?", {kCard});
        const RedemptionOutcome o = postRedemption(db, test::actor(), redemption(c.entered));
        ASSERT_TRUE(o) << c.entered;
        EXPECT_EQ(o->points, c.taken) << c.entered;
        EXPECT_EQ(snapshot().points, 10 - c.taken) << c.entered;
    }
    EXPECT_EQ(redeemedPoints(yuan(0.5)), 0); // refused as not above 0
}

TEST_F(RedemptionTest, RefusalsWriteNothing) {
    // 0 and 0.5 both round to 0 and -3 is negative; 11 and 10.6, which rounds to 11, exceed the 10
    // points; card 999 has no member.
    const struct {
        double entered;
        const char* card;
        RedemptionRefusal why;
        const char* text;
    } cases[] = {
        {0, "100000000001", RedemptionRefusal::PointsNotPositive, "兑换的积分必须大于0！"},
        {0.5, "100000000001", RedemptionRefusal::PointsNotPositive, "兑换的积分必须大于0！"},
        {-3, "100000000001", RedemptionRefusal::PointsNotPositive, "兑换的积分必须大于0！"},
        {11, "100000000001", RedemptionRefusal::PointsShort, "积分不足！"},
        {10.6, "100000000001", RedemptionRefusal::PointsShort, "积分不足！"},
        {1, "999", RedemptionRefusal::MemberNotFound, "您查找的会员不存在！"},
    };
    const Snapshot before = snapshot();
    for (const auto& c : cases) {
        const RedemptionOutcome o =
            postRedemption(db, test::actor(), redemption(c.entered, c.card));
        EXPECT_FALSE(o) << c.entered;
        EXPECT_EQ(o.refusal(), c.why) << c.entered;
        EXPECT_EQ(o.message(), QString::fromUtf8(c.text)) << c.entered;
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(RedemptionTest, RedeemingEveryPointLeavesZeroAndANullNameIsRecordedEmpty) {
    // With name and lv NULL, the dhjl row must hold empty strings in mbername and mberlb.
    db.execute("UPDATE mber SET name = NULL, lv = NULL WHERE id = ?", {kCard});
    const RedemptionOutcome o = postRedemption(db, test::actor(), redemption(10));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->pointsLeft, 0);
    EXPECT_EQ(snapshot().points, 0);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM dhjl WHERE mbername = '' AND mberlb = ''").toInt(),
              1);
}

// Both checks pass against 10 points. The first write takes 7 and leaves 3, so the second write
// must refuse instead of taking 7 from 3, and it must close its transaction.
TEST_F(RedemptionTest, PointsSpentSinceTheCheckRefuseAtWriteTime) {
    const RedemptionCheck first = checkRedemption(db, test::actor(), redemption(7));
    const RedemptionCheck second = checkRedemption(db, test::actor(), redemption(7));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    ASSERT_TRUE(writeRedemption(db, first.value()));
    const Snapshot afterFirst = snapshot();

    const RedemptionOutcome o = writeRedemption(db, second.value());
    EXPECT_FALSE(o);
    EXPECT_EQ(o.refusal(), RedemptionRefusal::PointsShort);
    EXPECT_EQ(o.message(), QStringLiteral("积分不足！"));
    EXPECT_EQ(snapshot(), afterFirst);
    EXPECT_EQ(afterFirst.points, 3); // never below zero
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(RedemptionTest, AFailureInTheMiddleLeavesNothing) {
    // The record fails after the points were taken.
    test::failWrites(db, "fail_dhjl", "BEFORE INSERT ON dhjl");
    const Snapshot before = snapshot();
    // A failing insert is an error, not a refusal, so it escapes as StoreError; the snapshot then
    // shows the point deduction was rolled back too.
    EXPECT_THROW(postRedemption(db, test::actor(), redemption(4)), StoreError);
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(db.inTransaction());

    test::stopFailing(db, "fail_dhjl");
    // With the trigger removed, the same request succeeds, so the failure left nothing behind that
    // blocks a retry.
    EXPECT_TRUE(postRedemption(db, test::actor(), redemption(4)));
}

} // namespace
