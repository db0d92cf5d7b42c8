/*
 * Tests postDirectSale, which posts a plain amount without goods lines, paid in cash or from the
 * member's stored balance. The fixture builds a temporary store with one member holding 200, whose
 * password hash is computed once per process. Helpers build a DirectSale at 10 yuan per point.
 * snapshot captures the con row count and the member's columns, so a refusal or failure can be
 * shown to change nothing. Some tests split posting into checkDirectSale and writeDirectSale, so
 * that a second connection can change the member in between. Others install write-fault triggers
 * to show that a failure partway through rolls the whole posting back.
 */
#include "Rows.h"
#include "TempStore.h"
#include "WriteFaults.h"

#include "core/catalogue/Levels.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Operators.h"
#include "core/store/Schema.h"
#include "core/transactions/DirectSale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace norvex;
using norvex::test::yuan;

namespace {

const QString kCard = "200000000001";
const QString kPassword = "654321";

// Hashing is slow on purpose: once per test process.
const QString& passwordHash() {
    // Function-local static, so the hash is computed on first use and then shared by every test,
    // including the resets in EveryRefusalWritesNothing.
    static const QString hash = hashPassword(kPassword);
    return hash;
}

// Everything a direct sale may change.
struct Snapshot {
    // consumptions counts con rows for all members; the other fields read the member's ye, jf,
    // ljxfje, ljxfcs and lv.
    qint64 consumptions = 0;
    double balance = 0;
    qint64 points = 0;
    double totalSpent = 0;
    qint64 consumptionCount = 0;
    QString level;

    // The defaulted comparison lets a whole before/after snapshot be compared in one EXPECT_EQ.
    bool operator==(const Snapshot&) const = default;
};

// Printer gtest uses when a snapshot comparison fails; each value is labelled with its column
// name.
std::ostream& operator<<(std::ostream& os, const Snapshot& s) {
    return os << "con " << s.consumptions << " ye " << s.balance << " jf " << s.points << " ljxfje "
              << s.totalSpent << " ljxfcs " << s.consumptionCount << " lv "
              << s.level.toStdString();
}

class DirectSaleTest : public ::testing::Test {
protected:
    test::TempStore store;
    Database& db = store.db();

    void SetUp() override { addMember(kCard, 200, passwordHash()); }

    // Inserts a member at the default level with zero points and totals and st 0; pwd may be empty
    // for a member without a password.
    void addMember(const QString& id, double ye, const QString& pwd) {
        test::addMember(db, id,
                        {{"name", QStringLiteral("李四")},
                         {"lv", QStringLiteral("普通会员")},
                         {"pwd", pwd},
                         {"ye", ye},
                         {"jf", 0},
                         {"st", 0},
                         {"ljxfje", 0},
                         {"ljxfcs", 0},
                         {"createtime", store.clock().now()}});
    }

    // Every sale carries the fixture's password, even a cash sale, and is timed at the store
    // clock's now; at 10 yuan per point a 100 yuan sale earns 10 points.
    DirectSale sale(DirectSale::Payment payment, double amount, const QString& card = kCard) {
        DirectSale s;
        s.cardNumber = card;
        s.amount = yuan(amount);
        s.payment = payment;
        s.password = kPassword;
        s.remark = "洗车";
        s.now = store.clock().now();
        s.yuanPerPoint = Money::yuan(10);
        return s;
    }
    DirectSale cash(double amount, const QString& card = kCard) {
        return sale(DirectSale::Payment::Cash, amount, card);
    }
    DirectSale storedValue(double amount, const QString& card = kCard) {
        return sale(DirectSale::Payment::StoredValue, amount, card);
    }

    // If the member is missing, its fields keep their defaults, so a snapshot taken after a
    // deletion still compares cleanly.
    Snapshot snapshot(Database& from, const QString& card = kCard) {
        Snapshot s;
        s.consumptions = from.scalar("SELECT count(*) FROM con").toLongLong();
        Statement m = from.query("SELECT * FROM mber WHERE id = ?", {card});
        if (m.next()) {
            s.balance = m.real("ye");
            s.points = m.integer("jf");
            s.totalSpent = m.real("ljxfje");
            s.consumptionCount = m.integer("ljxfcs");
            s.level = m.text("lv");
        }
        return s;
    }
    Snapshot snapshot(const QString& card = kCard) { return snapshot(db, card); }

    // A second counter on the same store.
    std::unique_ptr<Database> otherCounter() { return store.another(); }
};

} // namespace

// Both payments must write one con row with boolsp false and no xiangxi lines. From ye 200, jf 5,
// ljxfje 50 and ljxfcs 3, a 100 yuan sale gives jf 15, ljxfje 150 and ljxfcs 4 either way; only
// stored value lowers ye, to 100.
TEST_F(DirectSaleTest, EachPaymentWritesOneConsumptionWithoutGoods) {
    struct Case {
        const char* what;
        DirectSale::Payment payment;
        const char* password;
        double czkfk, xjfk, balance;
        const char* balanceText;
    } cases[] = {
        {"cash, balance unchanged", DirectSale::Payment::Cash, "ignored", 0, 100, 200, "200元"},
        {"stored value", DirectSale::Payment::StoredValue, "654321", 100, 0, 100, "100元"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset before each case, so the single-row read of con and the totals below belong to
        // this case alone.
        db.execute("DELETE FROM con");
        db.execute("UPDATE mber SET ye = 200, jf = 5, ljxfje = 50, ljxfcs = 3 WHERE id = ?",
                   {kCard});
        DirectSale s = sale(c.payment, 100);
        // In the cash case the password is wrong on purpose, so success shows that cash skips the
        // password check.
        s.password = c.password;

        const DirectSaleOutcome o = postDirectSale(db, test::actor(), s);
        ASSERT_TRUE(o) << o.message().toStdString();
        EXPECT_EQ(o.refusal(), DirectSaleRefusal::None);
        EXPECT_EQ(o->memberName, "李四");
        EXPECT_EQ(o->storedValuePaid, yuan(c.czkfk));
        EXPECT_EQ(o->cashPaid, yuan(c.xjfk));
        EXPECT_EQ(o->balance, yuan(c.balance));
        EXPECT_EQ(o->amountText(), "100元");
        EXPECT_EQ(o->balanceText(), QString::fromUtf8(c.balanceText));

        Statement con = db.query("SELECT * FROM con");
        ASSERT_TRUE(con.next());
        EXPECT_EQ(con.integer("id"), o->consumptionId);
        EXPECT_EQ(con.text("MberID"), kCard);
        EXPECT_FALSE(con.boolean("boolsp"));
        EXPECT_EQ(con.real("czkfk"), c.czkfk);
        EXPECT_EQ(con.real("xjfk"), c.xjfk);
        // 100 yuan at 10 yuan per point gives 10 points, recorded on the sale row.
        EXPECT_EQ(con.integer("jf"), 10);
        EXPECT_EQ(con.dateTime("createtime"), store.clock().now());
        EXPECT_EQ(con.text("czy"), "admin");
        EXPECT_EQ(con.text("ps"), "洗车");
        EXPECT_FALSE(con.next());
        EXPECT_EQ(db.scalar("SELECT count(*) FROM xiangxi").toLongLong(), 0);

        const Snapshot after = snapshot();
        EXPECT_EQ(after.balance, c.balance);
        EXPECT_EQ(after.points, 15);
        EXPECT_EQ(after.totalSpent, 150);
        EXPECT_EQ(after.consumptionCount, 4);
    }
}

// Each change makes one rule fail on an otherwise valid 50 yuan stored-value sale. The outcome
// must carry the matching refusal and message and a consumptionId of 0, and the snapshot must not
// change.
TEST_F(DirectSaleTest, EveryRefusalWritesNothing) {
    struct Case {
        const char* what;
        std::function<void(DirectSale&)> change;
        DirectSaleRefusal refusal;
        const char* message;
    } cases[] = {
        {"zero amount", [](DirectSale& s) { s.amount = Money(); },
         DirectSaleRefusal::AmountNotPositive, "消费金额必须大于0元！"},
        {"negative amount, cash",
         [](DirectSale& s) {
             // A negative amount is refused for cash as well as for stored value.
             s.amount = Money::yuan(-5);
             s.payment = DirectSale::Payment::Cash;
         },
         DirectSaleRefusal::AmountNotPositive, "消费金额必须大于0元！"},
        {"noise below a cent of zero", [](DirectSale& s) { s.amount = yuan(1e-9); },
         DirectSaleRefusal::AmountNotPositive, "消费金额必须大于0元！"},
        {"not a number", [](DirectSale& s) { s.amount = leadingAmount("元"); },
         DirectSaleRefusal::AmountNotPositive, "消费金额必须大于0元！"},
        {"unknown card, cash",
         [](DirectSale& s) {
             s.cardNumber = "999";
             s.payment = DirectSale::Payment::Cash;
         },
         DirectSaleRefusal::MemberNotFound, "您查找的会员不存在！"},
        {"disabled member",
         [&](DirectSale&) { db.execute("UPDATE mber SET st = 1 WHERE id = ?", {kCard}); },
         DirectSaleRefusal::MemberUnusable, "当前会员的状态处于不可用状态，不能进行消费！"},
        {"expired card",
         [&](DirectSale& s) {
             // Setting booljzrq, with jzrq a day before now, puts the card past its end date; it
             // draws the same refusal as a disabled member.
             db.execute("UPDATE mber SET booljzrq = 1, jzrq = ? WHERE id = ?",
                        {s.now.addDays(-1), kCard});
         },
         DirectSaleRefusal::MemberUnusable, "当前会员的状态处于不可用状态，不能进行消费！"},
        {"wrong password", [](DirectSale& s) { s.password = "654322"; },
         DirectSaleRefusal::WrongPassword, "密码错误！"},
        {"password differs in case only",
         [&](DirectSale& s) {
             // The stored hash is of lowercase 'abc' and 'ABC' is typed, so the password
             // comparison must be case-sensitive.
             db.execute("UPDATE mber SET pwd = ? WHERE id = ?", {hashPassword("abc"), kCard});
             s.password = "ABC";
         },
         DirectSaleRefusal::WrongPassword, "密码错误！"},
        {"empty password", [](DirectSale& s) { s.password.clear(); },
         DirectSaleRefusal::WrongPassword, "密码错误！"},
        {"balance a cent short", [](DirectSale& s) { s.amount = yuan(200.01); },
         DirectSaleRefusal::BalanceShort, "余额不足！"},
    };
    // Restores ye, st, booljzrq and the fixture's hash, because the previous case's change may
    // have altered any of them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.execute("UPDATE mber SET ye = 200, st = 0, booljzrq = 0, pwd = ? WHERE id = ?",
                   {passwordHash(), kCard});
        DirectSale s = storedValue(50);
        c.change(s);
        const Snapshot before = snapshot();
        const DirectSaleOutcome o = postDirectSale(db, test::actor(), s);
        EXPECT_FALSE(o);
        EXPECT_EQ(o.refusal(), c.refusal);
        EXPECT_EQ(o.message(), QString::fromUtf8(c.message));
        EXPECT_EQ(o->consumptionId, 0);
        EXPECT_EQ(snapshot(), before);
    }
}

// The rate is yuan per point and halves round to even: 25 at 10 is 2.5, giving 2; 35 at 10 is 3.5,
// giving 4; 88 at 10 is 8.8, giving 9. A rate of zero or below gives 0.
TEST_F(DirectSaleTest, PointsRoundHalvesToEvenAndTheRecordHoldsThePointsCredited) {
    struct Case {
        double amount, rate;
        qint64 points;
    } cases[] = {
        {100, 10, 10},
        {25, 10, 2},
        {35, 10, 4},
        {9.99, 10, 1},
        {0.3, 0.1, 3},
        {100, 0, 0},
        {100, -5, 0},
        {88, 10, 9},
        {999999999, 0.001, 999999999000}, // never cut to 32 bits; the posting refuses it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << " at " << c.rate);
        EXPECT_EQ(directMemberPoints(yuan(c.amount), yuan(c.rate)), c.points);
    }

    // Posted: the consumption row, the outcome and the member agree on the points.
    for (const DirectSale::Payment payment :
         {DirectSale::Payment::Cash, DirectSale::Payment::StoredValue}) {
        SCOPED_TRACE(int(payment));
        // Points are reset so that the member's jf afterwards equals this one sale's 9 points.
        db.execute("UPDATE mber SET jf = 0 WHERE id = ?", {kCard});
        const DirectSaleOutcome o = postDirectSale(db, test::actor(), sale(payment, 88));
        ASSERT_TRUE(o) << o.message().toStdString();
        EXPECT_EQ(snapshot().points, 9);
        EXPECT_EQ(o->memberPoints, 9);
        EXPECT_EQ(o->recordedPoints, 9);
        EXPECT_EQ(db.scalar("SELECT jf FROM con WHERE id = ?", {o->consumptionId}).toLongLong(), 9);
    }
}

// A zero yuanPerPoint makes each sale earn 0 points while still counting it, so jf stays 7 and
// ljxfcs reaches 2.
TEST_F(DirectSaleTest, WithoutAPointsRateNoPointsAreEarned) {
    db.execute("UPDATE mber SET jf = 7 WHERE id = ?", {kCard});
    // Each sale is taken by value, so its yuanPerPoint can be cleared.
    for (DirectSale s : {cash(100), storedValue(100)}) {
        s.yuanPerPoint = Money();
        const DirectSaleOutcome o = postDirectSale(db, test::actor(), s);
        ASSERT_TRUE(o) << o.message().toStdString();
        EXPECT_EQ(db.scalar("SELECT jf FROM con WHERE id = ?", {o->consumptionId}).toLongLong(), 0);
    }
    EXPECT_EQ(snapshot().points, 7);
    EXPECT_EQ(snapshot().consumptionCount, 2);
}

// 0.3 and 0.1 + 0.2 differ as doubles. The sale must still be allowed and leave ye at exactly 0,
// and ljxfje and czkfk must equal normalizeAmount of the expected sums.
TEST_F(DirectSaleTest, ABalanceEqualToTheAmountIsEnoughAndLeavesNoNoise) {
    struct Case {
        double balance, amount;
    } cases[] = {{50, 50}, {0.3, 0.1 + 0.2}, {0.1 + 0.2, 0.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.balance << " - " << c.amount);
        db.execute("UPDATE mber SET ye = ?, ljxfje = 0.1 WHERE id = ?", {c.balance, kCard});
        const DirectSaleOutcome o = postDirectSale(db, test::actor(), storedValue(c.amount));
        ASSERT_TRUE(o) << o.message().toStdString();
        EXPECT_EQ(o->balance, Money());
        EXPECT_EQ(o->balanceText(), "0元");
        EXPECT_EQ(snapshot().balance, 0.0); // not 5.55e-17
        EXPECT_EQ(snapshot().totalSpent, normalizeAmount(0.1 + c.amount));
        EXPECT_EQ(db.scalar("SELECT czkfk FROM con WHERE id = ?", {o->consumptionId}).toDouble(),
                  normalizeAmount(c.amount));
    }
}

// Level 银卡 needs jf 5, so the 10 points of a 100 yuan cash sale are enough to lift an ordinary
// member. The walk-in card earns and counts those points but keeps its level.
TEST_F(DirectSaleTest, WalkInMemberConsumesLikeAMemberButIsNeverUpgraded) {
    Level silver;
    silver.name = "银卡";
    ASSERT_TRUE(addLevel(db, test::actor(), silver));
    db.execute("UPDATE lv SET jf = 5 WHERE name = ?", {silver.name});

    const DirectSaleOutcome o = postDirectSale(db, test::actor(), cash(100, kWalkInCardNumber));
    ASSERT_TRUE(o) << o.message().toStdString();
    EXPECT_FALSE(o->level.changed);
    EXPECT_EQ(db.scalar("SELECT MberID FROM con WHERE id = ?", {o->consumptionId}).toString(),
              kWalkInCardNumber);
    const Snapshot walkIn = snapshot(kWalkInCardNumber);
    EXPECT_EQ(walkIn.points, 10);
    EXPECT_EQ(walkIn.consumptionCount, 1);
    EXPECT_EQ(walkIn.level, "普通会员");

    // A member with the same points does rise.
    const DirectSaleOutcome member = postDirectSale(db, test::actor(), cash(100));
    ASSERT_TRUE(member);
    EXPECT_TRUE(member->level.changed);
    EXPECT_EQ(member->level.newLevel, "银卡");
    EXPECT_EQ(snapshot().level, "银卡");
}

// A member stored with an empty pwd refuses any typed password and accepts only an empty one; the
// 20 yuan sale leaves 30 of 50.
TEST_F(DirectSaleTest, MemberWithoutPasswordPaysWithAnEmptyOne) {
    addMember("200000000002", 50, "");
    DirectSale s = storedValue(20, "200000000002");
    s.password = "1";
    EXPECT_EQ(postDirectSale(db, test::actor(), s).refusal(), DirectSaleRefusal::WrongPassword);
    s.password.clear();
    EXPECT_TRUE(postDirectSale(db, test::actor(), s));
    EXPECT_EQ(snapshot("200000000002").balance, 30);
}

// The check passes against balance 200. The other connection then drops ye to 100 before the
// write, so writeDirectSale must reread the balance and refuse with BalanceShort, leaving ye at
// 100 and no transaction open.
TEST_F(DirectSaleTest, AnotherCounterSpendingTheBalanceFirstRefusesTheSale) {
    const DirectSaleCheck check = checkDirectSale(db, test::actor(), storedValue(150));
    ASSERT_TRUE(check);

    // The other counter takes most of the money after this one checked the balance.
    std::unique_ptr<Database> other = otherCounter();
    other->execute("UPDATE mber SET ye = ye - 100 WHERE id = ?", {kCard});
    const Snapshot before = snapshot(*other);

    const DirectSaleOutcome o = writeDirectSale(db, check.value());
    EXPECT_FALSE(o);
    EXPECT_EQ(o.refusal(), DirectSaleRefusal::BalanceShort);
    EXPECT_EQ(o.message(), "余额不足！");
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(snapshot().balance, 100);
    EXPECT_FALSE(db.inTransaction());
}

// The member is deleted by another connection between check and write; even a cash sale must then
// fail, with no con row written.
TEST_F(DirectSaleTest, MemberDeletedAfterTheCheckRefusesTheCashSale) {
    const DirectSaleCheck check = checkDirectSale(db, test::actor(), cash(30));
    ASSERT_TRUE(check);
    otherCounter()->execute("DELETE FROM mber WHERE id = ?", {kCard});
    const DirectSaleOutcome o = writeDirectSale(db, check.value());
    EXPECT_FALSE(o);
    EXPECT_EQ(o.refusal(), DirectSaleRefusal::MemberNotFound);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM con").toLongLong(), 0);
}

// The 银卡 level at jf 5 makes the 100 yuan sale reach a level upgrade, so the second trigger has a
// write to fail on.
TEST_F(DirectSaleTest, AFailureInTheMiddleLeavesNothing) {
    Level silver;
    silver.name = "银卡";
    ASSERT_TRUE(addLevel(db, test::actor(), silver));
    db.execute("UPDATE lv SET jf = 5 WHERE name = ?", {silver.name});
    struct Case {
        const char* what;
        const char* event;
    } cases[] = {
        // After the balance is taken: the consumption row fails.
        {"consumption row", "AFTER INSERT ON con"},
        // After the balance and the consumption row: the level upgrade fails.
        {"level upgrade", "BEFORE UPDATE OF lv ON mber"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Installs the fail_mid trigger on the given event, so postDirectSale throws partway. The
        // unchanged snapshot and the closed transaction show that the balance already taken was
        // rolled back.
        test::failWrites(db, "fail_mid", c.event);
        const Snapshot before = snapshot();
        EXPECT_THROW(postDirectSale(db, test::actor(), storedValue(100)), StoreError);
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(db.inTransaction());
        // The trigger is dropped so the next case can install its own under the same name.
        test::stopFailing(db, "fail_mid");
    }
    // With no faults left the same sale succeeds: ye goes from 200 to 100 and the member rises to
    // 银卡, so the failed attempts left nothing behind.
    const DirectSaleOutcome o = postDirectSale(db, test::actor(), storedValue(100));
    ASSERT_TRUE(o) << o.message().toStdString();
    EXPECT_EQ(snapshot().balance, 100);
    EXPECT_EQ(snapshot().level, "银卡");
}
