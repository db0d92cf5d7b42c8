/*
 * Tests postGoodsSale, which posts a cart of goods lines paid by stored value, cash or a
 * combination of both. The fixture makes a member with balance 100 and two goods: A at 10 with
 * stock 10, and B at 5.5 with 2 own points per unit and stock 3. sale() builds a cart of 2 A and
 * 1.5 B worth 28.25. snapshot records the con and xiangxi counts, the member's columns and every
 * goods' stock, so refusals and failures can be shown to change nothing. Other tests split posting
 * into checkGoodsSale and writeGoodsSale, so that another connection can change balance, stock or
 * member between the two steps.
 */
#include "GoodsRow.h"
#include "Rows.h"
#include "TempStore.h"
#include "WriteFaults.h"

#include "core/catalogue/Levels.h"
#include "core/store/Database.h"
#include "core/store/Operators.h"
#include "core/store/Schema.h"
#include "core/store/Settings.h"
#include "core/transactions/GoodsSale.h"

#include <gtest/gtest.h>

#include <functional>

using namespace norvex;
using norvex::test::goods;
using norvex::test::yuan;

namespace {

// Payments typed as literals.
SalePayment cash(double handedOver) {
    return SalePayment::cash(yuan(handedOver));
}

// A missing part stays nullopt rather than becoming 0; the tests treat an unticked part and a zero
// part as separate cases.
std::optional<Money> part(std::optional<double> entry) {
    return entry ? std::optional<Money>(yuan(*entry)) : std::nullopt;
}

// The password defaults to empty; the 'cash only asks no password' case shows it is not checked
// when no stored-value part is given.
SalePayment combined(std::optional<double> storedValue, std::optional<double> cashPart,
                     const QString& password = QString()) {
    return SalePayment::combined(part(storedValue), part(cashPart), password);
}

const QString kCard = "100000000001";
const QString kPassword = "123456";

// Hashing is slow on purpose: once per test process.
const QString& passwordHash() {
    // Computed on first use and then shared by every test in the process.
    static const QString hash = hashPassword(kPassword);
    return hash;
}

// Everything a posting may change.
struct Snapshot {
    qint64 consumptions = 0;
    qint64 details = 0;
    double balance = 0;
    qint64 points = 0;
    double totalSpent = 0;
    qint64 consumptionCount = 0;
    QString level;
    // Stock of every goods in spid order, so a change to any goods' kc shows up in the comparison.
    QList<double> stock;

    bool operator==(const Snapshot&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Snapshot& s) {
    os << "con " << s.consumptions << " xiangxi " << s.details << " ye " << s.balance << " jf "
       << s.points << " ljxfje " << s.totalSpent << " ljxfcs " << s.consumptionCount << " lv "
       << s.level.toStdString() << " kc";
    for (double k : s.stock) {
        os << " " << k;
    }
    return os;
}

class GoodsSaleTest : public ::testing::Test {
protected:
    test::TempStore store;
    Database& db = store.db();

    void SetUp() override {
        addMember(kCard, 100, passwordHash());
        // A: plain goods; B: 2 own points per unit, little stock.
        addGoodsRow("A", 10, 0, 10);
        addGoodsRow("B", 5.5, 2, 3);
    }

    void addMember(const QString& id, double ye, const QString& pwd, int st = 0) {
        test::addMember(db, id,
                        {{"name", QStringLiteral("张三")},
                         {"lv", QStringLiteral("普通会员")},
                         {"pwd", pwd},
                         {"ye", ye},
                         {"jf", 0},
                         {"st", st},
                         {"ljxfje", 0},
                         {"ljxfcs", 0},
                         {"createtime", store.clock().now()}});
    }

    void addGoodsRow(const QString& spid, double sj, qint32 jf, double kc) {
        ASSERT_TRUE(addGoods(db, test::actor(), goods(spid, sj, jf, kc), store.clock().now()));
    }

    // Prices a line for the given goods and quantity at the default level's discount with 2
    // decimals; no discounts are stored here, so the expected zk below is 100.
    CartLine line(const QString& spid, double quantity) {
        return priceLine(*findGoods(db, spid), yuan(memberDiscount(db, spid, "普通会员")),
                         yuan(quantity), 2);
    }

    // A 2 x 10 and B 1.5 x 5.5: 28.25 yuan, 3 own points + 20 from spending at 1 yuan a point.
    GoodsSale sale(const SalePayment& payment, const QString& card = kCard) {
        // A cart of 2 A (20) and 1.5 B (8.25), totalling 28.25. now comes from the store clock, so
        // createtime can be compared exactly.
        GoodsSale s;
        s.cart = Cart::ofLines(card, {line("A", 2), line("B", 1.5)});
        s.payment = payment;
        s.now = store.clock().now();
        s.decimals = 2;
        return s;
    }

    // The sale with other lines in its cart.
    static void setLines(GoodsSale& s, QList<CartLine> lines) {
        // Replaces the lines but keeps the cart's card number.
        s.cart = Cart::ofLines(s.cart.cardNumber(), std::move(lines));
    }

    Snapshot snapshot(Database& from, const QString& card = kCard) {
        Snapshot s;
        s.consumptions = from.scalar("SELECT count(*) FROM con").toLongLong();
        s.details = from.scalar("SELECT count(*) FROM xiangxi").toLongLong();
        Statement m = from.query("SELECT * FROM mber WHERE id = ?", {card});
        if (m.next()) {
            s.balance = m.real("ye");
            s.points = m.integer("jf");
            s.totalSpent = m.real("ljxfje");
            s.consumptionCount = m.integer("ljxfcs");
            s.level = m.text("lv");
        }
        Statement kc = from.query("SELECT kc FROM sp ORDER BY spid");
        while (kc.next()) {
            s.stock.append(kc.real("kc"));
        }
        return s;
    }
    Snapshot snapshot() { return snapshot(db); }

    // A second counter on the same store file.
    std::unique_ptr<Database> otherCounter() { return store.another(); }
};

} // namespace

// Each change breaks one rule of an otherwise valid stored-value sale. The outcome must carry the
// matching refusal and message, and the snapshot must not change.
TEST_F(GoodsSaleTest, EveryRefusalWritesNothing) {
    using P = SalePayment;
    struct Case {
        const char* what;
        std::function<void(GoodsSale&)> change;
        SaleRefusal refusal;
        const char* message;
    } cases[] = {
        {"empty cart", [](GoodsSale& s) { setLines(s, {}); }, SaleRefusal::EmptyCart,
         "没有指定商品！"},
        {"negative quantity",
         [&](GoodsSale& s) { setLines(s, s.cart.lines() + QList{line("A", -1)}); },
         SaleRefusal::QuantityNegative, "购买数量不能小于0！"},
        {"unknown card", [](GoodsSale& s) { s.cart = Cart::ofLines("999", s.cart.lines()); },
         SaleRefusal::MemberNotFound, "您查找的会员不存在！"},
        {"disabled member",
         [&](GoodsSale&) { db.execute("UPDATE mber SET st = 1 WHERE id = ?", {kCard}); },
         SaleRefusal::MemberUnusable, "当前会员的状态处于不可用状态，不能进行消费！"},
        {"expired card",
         [&](GoodsSale& s) {
             // Setting booljzrq, with jzrq a day before now, puts the card past its end date.
             db.execute("UPDATE mber SET booljzrq = 1, jzrq = ? WHERE id = ?",
                        {s.now.addDays(-1), kCard});
         },
         SaleRefusal::MemberUnusable, "当前会员的状态处于不可用状态，不能进行消费！"},
        {"stock short", [&](GoodsSale& s) { setLines(s, s.cart.lines() + QList{line("B", 1.6)}); },
         SaleRefusal::StockShort, "此商品库存不足！"},
        {"stored value, wrong password", [](GoodsSale& s) { s.payment = P::storedValue("12345"); },
         SaleRefusal::WrongPassword, "密码错误！"},
        {"stored value, empty password", [](GoodsSale& s) { s.payment = P::storedValue(""); },
         SaleRefusal::WrongPassword, "密码错误！"},
        {"stored value, balance short",
         [&](GoodsSale&) { db.execute("UPDATE mber SET ye = 28.24 WHERE id = ?", {kCard}); },
         SaleRefusal::BalanceShort, "余额不足！"},
        {"cash short", [](GoodsSale& s) { s.payment = cash(28.24); }, SaleRefusal::CashShort,
         "付款不足！"},
        {"combined, sum short", [](GoodsSale& s) { s.payment = combined(20, 8.24, kPassword); },
         SaleRefusal::PaymentShort, "付费不足！"},
        {"combined, unticked cash does not count",
         [](GoodsSale& s) { s.payment = combined(20, std::nullopt, kPassword); },
         SaleRefusal::PaymentShort, "付费不足！"},
        {"combined, stored value above the amount",
         [](GoodsSale& s) { s.payment = combined(28.26, 0, kPassword); },
         SaleRefusal::StoredValueAboveAmount, "储值卡付款金额不能大于消费金额！"},
        {"combined, negative stored value",
         [](GoodsSale& s) { s.payment = combined(-10, 40, kPassword); },
         SaleRefusal::StoredValueNegative, "储值卡付款金额不能小于0元！"},
        {"combined, wrong password", [](GoodsSale& s) { s.payment = combined(20, 10, "x"); },
         SaleRefusal::WrongPassword, "密码错误！"},
        {"combined, balance below the rounded part",
         [&](GoodsSale& s) {
             // With ye 20, a stored-value part of 20.005 rounds to 20.01 at 2 decimals, a cent
             // more than the balance.
             db.execute("UPDATE mber SET ye = 20 WHERE id = ?", {kCard});
             s.payment = combined(20.005, 10, kPassword); // takes 20.01
         },
         SaleRefusal::BalanceShort, "余额不足！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores ye, st and booljzrq, since the previous case may have changed them.
        db.execute("UPDATE mber SET ye = 100, st = 0, booljzrq = 0 WHERE id = ?", {kCard});
        GoodsSale s = sale(P::storedValue(kPassword));
        c.change(s);
        const Snapshot before = snapshot();
        const SaleOutcome o = postGoodsSale(db, test::actor(), s);
        EXPECT_FALSE(o);
        EXPECT_EQ(o.refusal(), c.refusal);
        EXPECT_EQ(o.message(), QString::fromUtf8(c.message));
        EXPECT_EQ(snapshot(), before);
    }
}

// From ye 100, jf 0 and full stock, every payment must post one con row with boolsp true and two
// xiangxi lines in cart order. Each earns 23 points and leaves stock at 8 for A and 1.5 for B;
// only the stored-value part lowers ye.
TEST_F(GoodsSaleTest, EachPaymentWritesTheSale) {
    using P = SalePayment;
    struct Case {
        const char* what;
        SalePayment payment;
        double czkfk, xjfk, balance;
        const char* smsBalance;
    } cases[] = {
        {"stored value", P::storedValue(kPassword), 28.25, 0, 71.75, "71.75元"},
        {"cash, more handed over", cash(50), 0, 28.25, 100, "100元"},
        {"cash, exact", cash(28.25), 0, 28.25, 100, "100元"},
        {"combined, rounded stored value part", combined(20.004, 10, kPassword), 20, 8.25, 80,
         "80元"},
        {"combined, cash only asks no password", combined(std::nullopt, 30, "wrong"), 0, 28.25, 100,
         ""},
        {"combined, all stored value", combined(28.25, std::nullopt, kPassword), 28.25, 0, 71.75,
         "71.75元"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each payment starts from no sales, the full balance and the full stock.
        db.execute("DELETE FROM con");
        db.execute("DELETE FROM xiangxi");
        db.execute("UPDATE mber SET ye = 100, jf = 0, ljxfje = 0, ljxfcs = 0 WHERE id = ?",
                   {kCard});
        // Stock back to 10 for A and 3 for B.
        db.execute("UPDATE sp SET kc = CASE spid WHEN 'A' THEN 10 ELSE 3 END");

        const SaleOutcome o = postGoodsSale(db, test::actor(), sale(c.payment));
        ASSERT_TRUE(o) << o.message().toStdString();
        EXPECT_EQ(o->amount, yuan(28.25));
        EXPECT_EQ(o->points, 23); // round(1.5 x 2) + trunc(20 / 1)
        EXPECT_EQ(o->storedValuePaid, yuan(c.czkfk));
        EXPECT_EQ(o->cashPaid, yuan(c.xjfk));
        EXPECT_EQ(o->balance, yuan(c.balance));
        // smsBalanceText is empty when no stored value was paid; otherwise it shows the new
        // balance.
        EXPECT_EQ(o->smsBalanceText, QString::fromUtf8(c.smsBalance));

        Statement con = db.query("SELECT * FROM con");
        ASSERT_TRUE(con.next());
        EXPECT_EQ(con.integer("id"), o->consumptionId);
        EXPECT_EQ(con.text("MberID"), kCard);
        EXPECT_TRUE(con.boolean("boolsp"));
        EXPECT_EQ(con.real("czkfk"), c.czkfk);
        EXPECT_EQ(con.real("xjfk"), c.xjfk);
        EXPECT_EQ(con.integer("jf"), 23);
        EXPECT_EQ(con.dateTime("createtime"), store.clock().now());
        EXPECT_EQ(con.text("czy"), "admin");
        EXPECT_EQ(con.text("ps"), "");
        EXPECT_FALSE(con.next());

        Statement d = db.query("SELECT * FROM xiangxi ORDER BY rowid");
        ASSERT_TRUE(d.next());
        EXPECT_EQ(d.integer("conid"), o->consumptionId);
        EXPECT_EQ(d.text("spid"), "A");
        EXPECT_EQ(d.text("spmc"), "A名");
        EXPECT_EQ(d.real("dj"), 10);
        EXPECT_EQ(d.real("zk"), 100);
        EXPECT_EQ(d.real("zhdj"), 10);
        EXPECT_EQ(d.real("sl"), 2);
        EXPECT_EQ(d.real("jf"), 0);
        EXPECT_EQ(d.real("je"), 20);
        ASSERT_TRUE(d.next());
        EXPECT_EQ(d.integer("conid"), o->consumptionId);
        EXPECT_EQ(d.text("spid"), "B");
        EXPECT_EQ(d.real("sl"), 1.5);
        EXPECT_EQ(d.real("jf"), 2); // whole quantity 1 x 2 points
        EXPECT_EQ(d.real("je"), 8.25);
        EXPECT_FALSE(d.next());

        const Snapshot after = snapshot();
        EXPECT_EQ(after.balance, c.balance);
        EXPECT_EQ(after.points, 23);
        EXPECT_EQ(after.totalSpent, 28.25);
        EXPECT_EQ(after.consumptionCount, 1);
        // B's stock drops by the full 1.5, even though only 1 whole unit earned points.
        EXPECT_EQ(after.stock, (QList<double>{8, 1.5}));
    }
}

// A cash sale, then a stored-value sale of the same cart: ljxfje is 2 x 28.25 = 56.5 and jf is 2 x
// 23 = 46, and only the second sale takes 28.25 from 100.
TEST_F(GoodsSaleTest, TotalsAndPointsAddUpOverSales) {
    ASSERT_TRUE(postGoodsSale(db, test::actor(), sale(cash(30))));
    const SaleOutcome second =
        postGoodsSale(db, test::actor(), sale(SalePayment::storedValue(kPassword)));
    ASSERT_TRUE(second);
    const Snapshot s = snapshot();
    EXPECT_EQ(s.totalSpent, 56.5);
    EXPECT_EQ(s.consumptionCount, 2);
    EXPECT_EQ(s.points, 46);
    EXPECT_EQ(s.balance, 71.75);
    EXPECT_EQ(s.stock, (QList<double>{6, 0})); // B: 3 - 1.5 - 1.5
    EXPECT_EQ(db.scalar("SELECT count(*) FROM xiangxi WHERE conid = ?", {second->consumptionId}),
              2);
}

// The other connection sets ye to 20, below 28.25. writeGoodsSale must refuse on its own reread
// rather than rely on the earlier check.
TEST_F(GoodsSaleTest, AnotherCounterSpendingTheBalanceFirstRefusesTheSale) {
    const SaleCheck check =
        checkGoodsSale(db, test::actor(), sale(SalePayment::storedValue(kPassword)));
    ASSERT_TRUE(check);

    // The other counter takes most of the money after this one checked the balance.
    std::unique_ptr<Database> other = otherCounter();
    other->execute("UPDATE mber SET ye = 20 WHERE id = ?", {kCard});
    const Snapshot before = snapshot(*other);

    const SaleOutcome o = writeGoodsSale(db, check.value());
    EXPECT_FALSE(o);
    EXPECT_EQ(o.refusal(), SaleRefusal::BalanceShort);
    EXPECT_EQ(o.message(), "余额不足！");
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(snapshot().balance, 20);
}

TEST_F(GoodsSaleTest, AnotherCounterSellingTheStockFirstRefusesTheWholeSale) {
    const SaleCheck check =
        checkGoodsSale(db, test::actor(), sale(SalePayment::storedValue(kPassword)));
    ASSERT_TRUE(check);
    std::unique_ptr<Database> other = otherCounter();
    // B's stock is cut to 1 against the 1.5 wanted.
    other->execute("UPDATE sp SET kc = 1 WHERE spid = 'B'");
    const Snapshot before = snapshot(*other);

    // The balance was already taken in the transaction when the stock refused: it comes back.
    const SaleOutcome o = writeGoodsSale(db, check.value());
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message(), "此商品库存不足！");
    EXPECT_EQ(snapshot(), before);
}

// The member is deleted after a cash check; the write must refuse and leave the store as it was.
TEST_F(GoodsSaleTest, MemberDeletedAfterTheCheckRefusesTheSale) {
    const SaleCheck check = checkGoodsSale(db, test::actor(), sale(cash(30)));
    ASSERT_TRUE(check);
    otherCounter()->execute("DELETE FROM mber WHERE id = ?", {kCard});
    const Snapshot before = snapshot();
    const SaleOutcome o = writeGoodsSale(db, check.value());
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message(), "您查找的会员不存在！");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(GoodsSaleTest, AFailureInTheMiddleLeavesNothing) {
    // The second detail line fails, after the member, stock, consumption and first line.
    test::failWrites(db, "fail_detail", "BEFORE INSERT ON xiangxi", "NEW.spid = 'B'");
    const Snapshot before = snapshot();
    EXPECT_THROW(postGoodsSale(db, test::actor(), sale(SalePayment::storedValue(kPassword))),
                 StoreError);
    EXPECT_EQ(snapshot(), before);
    // No transaction may stay open after the throw, or the next posting could not start its own.
    EXPECT_FALSE(db.inTransaction());

    test::stopFailing(db, "fail_detail");
    // With the trigger dropped, the same sale now posts.
    EXPECT_TRUE(postGoodsSale(db, test::actor(), sale(SalePayment::storedValue(kPassword))));
}

// C at 0.1 plus D at 0.2 makes 0.1 + 0.2 in doubles. A balance of 0.3 must cover it and end at
// exactly 0, and ljxfje of 0.1 plus 0.3 must read 0.4.
TEST_F(GoodsSaleTest, SumsWithoutNoisePayAnEqualBalance) {
    addGoodsRow("C", 0.1, 0, 5);
    addGoodsRow("D", 0.2, 0, 5);
    const SalePayment payments[] = {SalePayment::storedValue(kPassword),
                                    combined(0.1 + 0.2, std::nullopt, kPassword)};
    for (const SalePayment& payment : payments) {
        db.execute("UPDATE mber SET ye = 0.3, ljxfje = 0.1 WHERE id = ?", {kCard});
        GoodsSale s = sale(payment);
        setLines(s, {line("C", 1), line("D", 1)});
        const SaleOutcome o = postGoodsSale(db, test::actor(), s);
        ASSERT_TRUE(o) << o.message().toStdString();
        EXPECT_EQ(o->storedValuePaid, yuan(0.3));
        EXPECT_EQ(o->smsBalanceText, "0元");
        const Snapshot after = snapshot();
        EXPECT_EQ(after.balance, 0.0); // not 5.55e-17
        EXPECT_EQ(after.totalSpent, 0.4);
    }
}

// 10 in cash pays a line of 10.004 because the comparison is made at the sale's 2 decimals, where
// 10.004 is 10.00; xjfk still stores 10.004.
TEST_F(GoodsSaleTest, CashIsComparedRoundedButTheAmountIsStoredAsIs) {
    GoodsSale s = sale(cash(10));
    CartLine odd = line("A", 1);
    odd.amount = yuan(10.004); // after a fractional quantity change at more decimals
    setLines(s, {odd});
    const SaleOutcome o = postGoodsSale(db, test::actor(), s);
    ASSERT_TRUE(o) << o.message().toStdString();
    EXPECT_EQ(db.scalar("SELECT xjfk FROM con WHERE id = ?", {o->consumptionId}).toDouble(),
              10.004);
}

TEST_F(GoodsSaleTest, SellingBeyondStockWhenAllowedStopsAtZero) {
    // With kc set to yes, selling 3 + 2 of B against stock 3 is allowed, and kc stops at 0 rather
    // than going to -2.
    Settings(db).writeSetting("kc", "yes");
    GoodsSale s = sale(cash(100));
    setLines(s, {line("B", 3), line("B", 2)}); // stock 3
    ASSERT_TRUE(postGoodsSale(db, test::actor(), s));
    EXPECT_EQ(db.scalar("SELECT kc FROM sp WHERE spid = 'B'").toDouble(), 0);

    // With kc set to no, 0.5 more of B against stock 0 is refused.
    Settings(db).writeSetting("kc", "no");
    setLines(s, {line("B", 0.5)});
    EXPECT_EQ(postGoodsSale(db, test::actor(), s).message(), "此商品库存不足！");
}

// Long carts are taken off and written in chunks; a short goods in a later chunk still refuses
// the whole sale, and the lines keep the cart's order.
TEST_F(GoodsSaleTest, ALongCartPostsWholeOrNotAtAll) {
    // 250 goods, each priced 1 with stock 5.
    constexpr int kGoods = 250;
    QList<CartLine> lines;
    for (int g = 0; g < kGoods; ++g) {
        addGoodsRow(QStringLiteral("L%1").arg(g, 3, 10, QLatin1Char('0')), 1, 0, 5);
    }
    for (int g = 0; g < kGoods; ++g) {
        // Even-indexed goods take quantity 1 and odd-indexed take 2, 125 of each.
        lines << line(QStringLiteral("L%1").arg(g, 3, 10, QLatin1Char('0')), 1 + g % 2);
    }
    lines << line("L230", 1) << line("L005", 2); // repeated goods add up
    GoodsSale s = sale(cash(1000));
    setLines(s, lines);

    const SaleCheck check = checkGoodsSale(db, test::actor(), s);
    ASSERT_TRUE(check);
    std::unique_ptr<Database> other = otherCounter();
    other->execute("UPDATE sp SET kc = 1 WHERE spid = 'L230'"); // 2 wanted
    const Snapshot before = snapshot();
    // The short L230 sits late in the cart, yet the whole sale is refused and nothing changes.
    EXPECT_EQ(writeGoodsSale(db, check.value()).message(), "此商品库存不足！");
    EXPECT_EQ(snapshot(), before);

    // Stock of exactly the 2 wanted lets the posting succeed and takes L230 to 0.
    other->execute("UPDATE sp SET kc = 2 WHERE spid = 'L230'");
    const SaleOutcome o = postGoodsSale(db, test::actor(), s);
    ASSERT_TRUE(o) << o.message().toStdString();
    QStringList written;
    for (Statement d = db.query("SELECT spid FROM xiangxi WHERE conid = ? ORDER BY rowid",
                                {o.value().consumptionId});
         d.next();) {
        written << d.text("spid");
    }
    // The expected order is the cart's, with the two repeated lines at the end.
    QStringList wanted;
    for (const CartLine& l : lines) {
        wanted << l.code;
    }
    EXPECT_EQ(written, wanted);
    EXPECT_EQ(db.scalar("SELECT kc FROM sp WHERE spid = 'L230'").toDouble(), 0);
    // L005 is odd-indexed: 5 - 2 - 2 = 1.
    EXPECT_EQ(db.scalar("SELECT kc FROM sp WHERE spid = 'L005'").toDouble(), 1);
    // L249 is odd-indexed and not repeated: 5 - 2 = 3.
    EXPECT_EQ(db.scalar("SELECT kc FROM sp WHERE spid = 'L249'").toDouble(), 3);
    // 250 x 5 = 1250, less 375 for the main lines, 1 and 2 for the repeats, and 3 more because the
    // other connection lowered L230 from 5 to 2: 869.
    EXPECT_EQ(db.scalar("SELECT sum(kc) FROM sp WHERE spid LIKE 'L%'").toDouble(),
              kGoods * 5 - (125 * 1 + 125 * 2) - 1 - 2 - 3);
}

// The walk-in card earns 0 points, both on the member and on the sale row, though ljxfcs still
// counts the sale.
TEST_F(GoodsSaleTest, WalkInMemberEarnsNoPoints) {
    GoodsSale s = sale(cash(30), kWalkInCardNumber);
    const SaleOutcome o = postGoodsSale(db, test::actor(), s);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->points, 0);
    const Snapshot after = snapshot(db, kWalkInCardNumber);
    EXPECT_EQ(after.points, 0);
    EXPECT_EQ(after.consumptionCount, 1);
    EXPECT_EQ(db.scalar("SELECT jf FROM con WHERE id = ?", {o->consumptionId}).toLongLong(), 0);
}

// A member stored with an empty pwd refuses a typed password and accepts only an empty one.
TEST_F(GoodsSaleTest, MemberWithoutPasswordPaysWithAnEmptyOne) {
    addMember("100000000002", 50, "");
    EXPECT_EQ(postGoodsSale(db, test::actor(), sale(SalePayment::storedValue("1"), "100000000002"))
                  .message(),
              "密码错误！");
    EXPECT_TRUE(
        postGoodsSale(db, test::actor(), sale(SalePayment::storedValue(""), "100000000002")));
}

// 银卡 needs 20 points; the sale's 23 points lift the member from 0.
TEST_F(GoodsSaleTest, PointsOfTheSaleRaiseTheLevel) {
    Level silver;
    silver.name = "银卡";
    ASSERT_TRUE(addLevel(db, test::actor(), silver));
    db.execute("UPDATE lv SET jf = 20 WHERE name = ?", {silver.name});
    const SaleOutcome o = postGoodsSale(db, test::actor(), sale(cash(30)));
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->level.changed);
    EXPECT_EQ(snapshot().level, "银卡");
}
