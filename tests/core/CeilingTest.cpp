// Every posting refuses an amount or points figure beyond the ceiling, before it writes anything.

#include "TempStore.h"

#include "core/catalogue/Goods.h"
#include "core/members/Member.h"
#include "core/members/MemberAccount.h"
#include "core/members/Registration.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"
#include "core/transactions/DirectSale.h"
#include "core/transactions/GoodsSale.h"
#include "core/transactions/LevelUpgrade.h"
#include "core/transactions/Recharge.h"
#include "core/transactions/Redemption.h"
#include "core/transactions/Returns.h"
#include "core/transactions/Transfer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace norvex;

namespace {

// Postings go from kCard; kOther is the receiving side of transfers.
const QString kCard = "100000000001";
const QString kOther = "100000000002";
// The refusal texts, compared with each posting's message. A posting that goes through returns an
// empty message.
const QString kAmountRefusal = QString::fromUtf8(kAmountOutOfRange);
const QString kPointsRefusal = QString::fromUtf8(kPointsOutOfRange);

// Typed or swiped text, read as every screen reads it.
Money typed(const char* text) {
    // leadingAmount takes the figure at the start of the text, so the long digit strings below
    // arrive as Money.
    return leadingAmount(QString::fromUtf8(text));
}

// The text of every row a posting may touch.
QStringList dump(Database& db) {
    // Each row becomes its table name followed by its cells, joined by '|', in rowid order.
    // Comparing the lists taken before and after a posting shows any insert, update or delete in
    // these tables.
    QStringList rows;
    for (const char* table : {"mber", "con", "xiangxi", "czjl", "thjl", "zzjl", "dhjl", "sp"}) {
        Statement s = db.query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
        while (s.next()) {
            QStringList cells{QString::fromLatin1(table)};
            for (int i = 0; i < s.columnCount(); ++i) {
                cells << s.value(i).toString();
            }
            rows << cells.join('|');
        }
    }
    return rows;
}

// Two members with ye 500 and jf 10, goods A, H and P, one consumption to return against, and two
// levels whose opening figures pass the ceilings. Each helper fills in one posting for kCard at
// the store's clock and returns only its message.
class CeilingTest : public ::testing::Test {
protected:
    test::TempStore store;
    Database& db = store.db();
    // The id of SetUp's con row, which giveBack returns against.
    qint64 consumption = 0;

    void SetUp() override {
        for (const QString& id : {kCard, kOther}) {
            db.execute("INSERT INTO mber(id, name, lv, pwd, ye, jf, st, ljxfje, ljxfcs, ljczje, "
                       "createtime) VALUES (?, '张三', '普通会员', '', 500, 10, 0, 0, 0, 0, ?)",
                       {id, store.clock().now()});
        }
        Goods a;
        a.code = "A";
        a.name = "洗发水";
        // At 10 a unit, 100000000 of A come to 1000000000, the refused ceiling, though the
        // quantity alone is under it.
        a.salePrice = 10;
        a.stock = 1e6;
        ASSERT_TRUE(addGoods(db, test::actor(), a, store.clock().now()));
        // The server's amount columns hold at most 14 integer digits: there the price is the
        // ceiling itself, still refused.
        db.execute("INSERT INTO sp(spid, name, sj, jf, zt, kc) VALUES ('H', '金条', ?, 0, 1, 5)",
                   {db.isShared() ? kMaxAmount : 1e20});
        // P's jf is 2000000000 a unit. Two units make 4000000000, and one unit on top of a
        // member's jf 200000000 makes 2200000000; both are past the points ceiling.
        db.execute("INSERT INTO sp(spid, name, sj, jf, zt, kc) VALUES "
                   "('P', '积分卡', 1, 2000000000, 1, 5)");
        // A 60 + 40 consumption for kCard, so a return has a row to go against.
        db.execute("INSERT INTO con(MberID, czkfk, xjfk, jf, createtime) VALUES (?, 60, 40, 0, ?)",
                   {kCard, store.clock().now()});
        consumption = db.lastInsertId();
        // csje 1e10 is past the amount ceiling and csjf 3000000000 past the points ceiling. They
        // are used as registration levels.
        db.execute("INSERT INTO lv(name, csje, csjf, zk, czbl, jf) VALUES "
                   "('巨款卡', 1e10, 0, 100, 0, 0), ('巨分卡', 0, 3000000000, 100, 0, 0)");
    }

    CartLine line(const QString& spid, const Money& quantity) {
        // Priced at discount 100 and two decimals, so a line costs the goods' full sale price
        // times the quantity.
        return priceLine(*findGoods(db, spid), Money::yuan(100), quantity, 2);
    }

    QString goodsSale(QList<CartLine> lines, const SalePayment& payment) {
        GoodsSale s;
        s.cart = Cart::ofLines(kCard, std::move(lines));
        s.payment = payment;
        s.now = store.clock().now();
        s.decimals = 2;
        return postGoodsSale(db, test::actor(), s).message();
    }

    QString directSale(const Money& amount, const Money& yuanPerPoint = Money::yuan(10),
                       DirectSale::Payment payment = DirectSale::Payment::Cash) {
        DirectSale s;
        s.cardNumber = kCard;
        s.amount = amount;
        s.payment = payment;
        s.now = store.clock().now();
        s.yuanPerPoint = yuanPerPoint;
        return postDirectSale(db, test::actor(), s).message();
    }

    QString recharge(const Money& paid, const Money& credit) {
        Recharge r;
        r.cardNumber = kCard;
        r.paid = paid;
        r.credit = credit;
        r.now = store.clock().now();
        return postRecharge(db, test::actor(), r).message();
    }

    QString transfer(const Money& amount) {
        Transfer t;
        // Always from kCard to kOther, so the receiver's figures are kOther's row.
        t.payerCard = kCard;
        t.receiverCard = kOther;
        t.amount = amount;
        t.now = store.clock().now();
        return postTransfer(db, test::actor(), t).message();
    }

    QString giveBack(const Money& amount) {
        GoodsReturn r;
        r.consumptionId = consumption;
        r.cardNumber = kCard;
        r.amount = amount;
        r.now = store.clock().now();
        return postReturn(db, test::actor(), r).message();
    }

    QString redeem(const Money& points) {
        PointsRedemption r;
        r.cardNumber = kCard;
        r.points = points;
        r.now = store.clock().now();
        return postRedemption(db, test::actor(), r).message();
    }

    QString registerAt(const QString& level) {
        Member m;
        m.id = "NEW1";
        m.level = level;
        return registerMember(db, test::actor(), m, "", "", store.clock().now()).message();
    }
};

} // namespace

TEST_F(CeilingTest, EveryAmountFieldBeyondTheCeilingIsRefusedAndWritesNothing) {
    // huge has 20 digits. billion is refused as the ceiling itself, while a spending total of
    // 999999999.99 is still accepted.
    const Money huge = typed("99999999999999999999");
    const Money billion = typed("1000000000");
    const Money one = Money::yuan(1);
    using P = SalePayment;
    // Each case oversteps in one field only. "goods quantity" and "quantity x price" differ in
    // that only the product passes the ceiling in the second. "redemption points past 32 bits"
    // asks 2147483648, one more than 2147483647. "recharge correction" is a zero payment with a
    // huge negative credit.
    const struct Case {
        const char* what;
        std::function<QString()> post;
        QString refusal;
    } cases[] = {
        {"goods price", [&] { return goodsSale({line("H", one)}, P::cash(billion)); },
         kAmountRefusal},
        {"goods quantity", [&] { return goodsSale({line("A", huge)}, P::cash(one)); },
         kAmountRefusal},
        {"quantity x price",
         [&] { return goodsSale({line("A", typed("100000000"))}, P::cash(one)); }, kAmountRefusal},
        {"own points of the cart",
         [&] { return goodsSale({line("P", Money::yuan(2))}, P::cash(Money::yuan(5))); },
         kPointsRefusal},
        {"cash handed over", [&] { return goodsSale({line("A", one)}, P::cash(huge)); },
         kAmountRefusal},
        {"combined, stored-value part",
         [&] { return goodsSale({line("A", one)}, P::combined(huge, std::nullopt)); },
         kAmountRefusal},
        {"combined, cash part",
         [&] { return goodsSale({line("A", one)}, P::combined(std::nullopt, billion)); },
         kAmountRefusal},
        {"direct sale amount", [&] { return directSale(huge); }, kAmountRefusal},
        {"direct sale at the ceiling", [&] { return directSale(billion); }, kAmountRefusal},
        {"recharge paid", [&] { return recharge(huge, one); }, kAmountRefusal},
        {"recharge credit", [&] { return recharge(one, typed("100000000002")); }, kAmountRefusal},
        {"recharge correction", [&] { return recharge(Money(), -huge); }, kAmountRefusal},
        {"transfer amount", [&] { return transfer(huge); }, kAmountRefusal},
        {"return amount", [&] { return giveBack(huge); }, kAmountRefusal},
        {"redemption points", [&] { return redeem(huge); }, kPointsRefusal},
        {"redemption points past 32 bits", [&] { return redeem(typed("2147483648")); },
         kPointsRefusal},
        {"opening balance of the level", [&] { return registerAt("巨款卡"); }, kAmountRefusal},
        {"opening points of the level", [&] { return registerAt("巨分卡"); }, kPointsRefusal},
    };
    // Refusals write nothing, so every case starts from SetUp's rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = dump(db);
        EXPECT_EQ(c.post(), c.refusal);
        EXPECT_EQ(dump(db), before);
        // A refused posting leaves no transaction open behind it.
        EXPECT_FALSE(db.inTransaction());
    }
    // The same postings within the ceiling go through, so the refusals are the ceiling's.
    EXPECT_EQ(goodsSale({line("A", one)}, P::cash(one * 10)), "");
    EXPECT_EQ(directSale(typed("999999989.99")), ""); // the spending total reaches 999999999.99
    EXPECT_EQ(recharge(one, one), "");
    EXPECT_EQ(redeem(one), "");
    EXPECT_EQ(registerAt("普通会员"), "");
}

TEST_F(CeilingTest, APostingThatWouldPushAFigurePastTheCeilingIsRefused) {
    const Money one = Money::yuan(1);
    // Each case lands just over a ceiling. Balances and totals go 999999999.5 + 1 = 1000000000.5.
    // jf 2147483647 gains one point from 10 yuan. jf 200000000 plus P's 2000000000 makes
    // 2200000000. The last case stores a balance already beyond the ceiling, 1e13 where the
    // server's columns hold 14 integer digits, and even a correction of -5 is refused.
    const struct Case {
        const char* what;
        const char* before; // the member rows' figures, set before the posting
        std::function<QString()> post;
        QString refusal;
    } cases[] = {
        {"recharge past the balance", "ye = 999999999.5", [&] { return recharge(one, one); },
         kAmountRefusal},
        {"recharge past the recharge total", "ljczje = 999999999.5",
         [&] { return recharge(one, one); }, kAmountRefusal},
        {"sale past the spending total", "ljxfje = 999999999.5", [&] { return directSale(one); },
         kAmountRefusal},
        {"goods sale past the spending total", "ljxfje = 999999999.5",
         [&] { return goodsSale({line("A", one)}, SalePayment::cash(one * 10)); }, kAmountRefusal},
        {"sale past the points", "jf = 2147483647", [&] { return directSale(Money::yuan(10)); },
         kPointsRefusal},
        {"goods sale past the points", "jf = 200000000",
         [&] { return goodsSale({line("P", one)}, SalePayment::cash(one)); }, kPointsRefusal},
        {"transfer past the receiver's balance", "ye = 999999999.5", [&] { return transfer(one); },
         kAmountRefusal},
        {"return past the balance", "ye = 999999999.5", [&] { return giveBack(one); },
         kAmountRefusal},
        {"a balance stored beyond the ceiling takes no correction",
         test::sharedStoreTests() ? "ye = 1e13" : "ye = 1e20",
         [&] { return recharge(Money(), -Money::yuan(5)); }, kAmountRefusal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets every member row but the walk-in card's to SetUp's figures, then sets the case's
        // column. kCard and kOther both get it, so a transfer meets the figure on the receiver.
        db.execute("UPDATE mber SET ye = 500, jf = 10, ljxfje = 0, ljczje = 0 WHERE id <> ?",
                   {QString(kWalkInCardNumber)});
        db.execute(
            QStringLiteral("UPDATE mber SET %1 WHERE id <> ?").arg(QString::fromLatin1(c.before)),
            {QString(kWalkInCardNumber)});
        const QStringList before = dump(db);
        EXPECT_EQ(c.post(), c.refusal);
        EXPECT_EQ(dump(db), before);
    }
}

TEST_F(CeilingTest, PointsStoredPast32BitsAreNeverReadBackNegative) {
    db.execute("UPDATE mber SET jf = 3000000000 WHERE id = ?", {kCard});
    // Member points are read as 64-bit, so 3000000000 comes back intact from both readers.
    EXPECT_EQ(findMember(db, kCard)->points, 3000000000LL);
    EXPECT_EQ(loadMemberAccount(db, kCard).member->points, 3000000000LL);
    // The catalogue's 32-bit points hold at the limit instead of turning negative.
    db.execute("UPDATE sp SET jf = 3000000000 WHERE spid = 'P'");
    EXPECT_EQ(findGoods(db, "P")->points, 2147483647);

    // Another sale would take them further past the ceiling: refused, nothing written.
    const QStringList before = dump(db);
    // jf already stands past the ceiling, so even one more point is refused.
    EXPECT_EQ(directSale(Money::yuan(10)), kPointsRefusal);
    EXPECT_EQ(dump(db), before);

    // Giving back a redemption may not push them past it either.
    db.execute("UPDATE mber SET jf = 2147483000 WHERE id = ?", {kCard});
    // A redemption of 1000 points; deleting it credits them back to the member.
    db.execute("INSERT INTO dhjl(MberID, jf, createtime) VALUES (?, 1000, ?)",
               {kCard, store.clock().now()});
    const qint64 redemption = db.lastInsertId();
    const QStringList beforeDelete = dump(db);
    // 2147483000 + 1000 = 2147484000, past 2147483647, so deleteRedemption gives no value and
    // writes nothing.
    EXPECT_FALSE(
        deleteRedemption(db, test::actor(), kCard, redemption, store.clock().now()).has_value());
    EXPECT_EQ(dump(db), beforeDelete);
    db.execute("UPDATE mber SET jf = 5 WHERE id = ?", {kCard});
    // At jf 5 the same row deletes, returning its 1000 points, and the member reaches 1005.
    EXPECT_EQ(deleteRedemption(db, test::actor(), kCard, redemption, store.clock().now()), 1000);
    EXPECT_EQ(findMember(db, kCard)->points, 1005);
}
