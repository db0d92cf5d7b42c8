/*
 * Checks Cart against a temporary store: pricing a line from the member's level and from the
 * goods' own discount for that level, editing lines while the total follows, earning points, and
 * refusing adds or quantity changes that the stock can't cover. Fixture tests seed one level and
 * four goods in SetUp, then put goods in through checkAdd followed by add, in that order. The
 * plain TEST cases build carts straight from priced lines with Cart::ofLines and use no database.
 */
#include "GoodsRow.h"
#include "TempStore.h"

#include "core/catalogue/Discounts.h"
#include "core/catalogue/Goods.h"
#include "core/catalogue/Levels.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"
#include "core/store/Settings.h"
#include "core/transactions/Cart.h"

#include <gtest/gtest.h>

using namespace norvex;
using norvex::test::goods;
using norvex::test::yuan;

namespace {

// A gold level at 85% with its own 80% for C, and goods to sell; D has one left in stock.
class CartTest : public ::testing::Test {
protected:
    // Declared before db, so the store exists when the reference is bound to it; members
    // initialize in declaration order.
    test::TempStore store;
    Database& db = store.db();

    void SetUp() override {
        Level gold;
        gold.name = "金卡";
        gold.discount = 85;
        ASSERT_TRUE(addLevel(db, test::actor(), gold));
        for (const Goods& g :
             {goods("A", 9.99), goods("B", 10, 5), goods("C", 95), goods("D", 20, 0, 1)}) {
            // goods() takes the code and the price, then own points per unit, then the stock. The
            // points and stock tests below rely on B's 5 and D's 1.
            ASSERT_TRUE(addGoods(db, test::actor(), g, store.clock().now()));
        }
        // C's own 80 for 金卡 takes the place of the level's 85, as the third pricing case expects.
        ASSERT_TRUE(addGoodsDiscount(db, test::actor(), "C", {"金卡", 80}));
    }

    // The goods, checked and added, as the cart screen adds them.
    void add(Cart& cart, const QString& spid, const Money& quantity, int decimals = 2) {
        const Outcome<CartRefusal, Goods> checked = cart.checkAdd(db, spid, quantity);
        // An ASSERT in a void helper returns only from the helper. A refused add therefore skips
        // cart.add, and the test goes on to fail its own checks.
        ASSERT_TRUE(checked) << spid.toStdString() << ": " << checked.message().toStdString();
        cart.add(db, checked.value(), quantity, decimals);
    }
};

} // namespace

TEST_F(CartTest, LinesArePricedForTheMembersLevelAndAddUp) {
    struct Case {
        const char* what;
        const char* level;
        const char* code;
        double quantity;
        int decimals;
        double discount, discountedPrice, amount;
    } cases[] = {
        {"the level's discount, rounded before it is multiplied", "金卡", "A", 3, 2, 85, 8.49,
         25.47},
        {"no decimals", "金卡", "A", 3, 0, 85, 8, 24},
        {"the goods' own discount for the level wins", "金卡", "C", 1, 2, 80, 76, 76},
        {"a member without a level pays full price", "", "C", 1, 2, 100, 95, 95},
        {"a fractional quantity", "金卡", "C", 1.5, 2, 80, 76, 114},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cart cart("100000000001", "张三", c.level);
        add(cart, c.code, yuan(c.quantity), c.decimals);
        ASSERT_EQ(cart.size(), 1);
        const CartLine& line = cart.lines().first();
        EXPECT_EQ(line.discount, yuan(c.discount));
        EXPECT_EQ(line.discountedPrice, yuan(c.discountedPrice));
        EXPECT_EQ(line.amount, yuan(c.amount));
        EXPECT_EQ(cart.total(), yuan(c.amount));
    }
}

TEST_F(CartTest, EditingTheLinesKeepsTheTotal) {
    Cart cart("100000000001", "张三", "金卡");
    // Three separate lines result: A 1 at 8.49, C 1 at 76 and A 2 at 16.98, totalling 101.47.
    // goodsOrder names each code once, in first-seen order. quantityOf sums both A lines.
    add(cart, "A", yuan(1));
    add(cart, "C", yuan(1));
    add(cart, "A", yuan(2));
    EXPECT_EQ(cart.total(), yuan(101.47));
    EXPECT_EQ(cart.goodsOrder(), (QList<QString>{"A", "C"}));
    EXPECT_EQ(cart.quantityOf("A"), yuan(3));

    // The quantity is kept as typed; the amount multiplies it rounded to the decimals.
    ASSERT_TRUE(cart.changeQuantity(db, 1, yuan(1.5), 0));
    EXPECT_EQ(cart.lines().at(1).quantity, yuan(1.5));
    EXPECT_EQ(cart.lines().at(1).amount, yuan(152));
    // Dropping A's 8.49 leaves 152 + 16.98 = 168.98. Later lines shift down, so A's other line is
    // now index 1.
    cart.remove(0);
    EXPECT_EQ(cart.total(), yuan(168.98));
    EXPECT_EQ(cart.quantityOf("A"), yuan(2));
    cart.remove(1);
    cart.remove(0);
    EXPECT_TRUE(cart.isEmpty());
    EXPECT_EQ(cart.total(), Money());
}

TEST(Cart, PointsComeFromOwnPointsGoodsAndTheRestOfTheSpending) {
    // A discount of 100, the form line.discount holds, so each line sells at its own price.
    const QList<CartLine> plain{priceLine(goods("A", 0.1), Money::yuan(100), yuan(1), 2),
                                priceLine(goods("B", 0.2), Money::yuan(100), yuan(1), 2)};
    const QList<CartLine> withOwn{priceLine(goods("C", 95), Money::yuan(100), yuan(1), 2),
                                  priceLine(goods("S", 10, 5), Money::yuan(100), yuan(2), 2)};
    // withOwn totals 95 + 2 × 10 = 115. S brings 2 × 5 = 10 own points, and only C's 95 goes to
    // the rate: at 10 yuan a point that is 9, so 19 in all. The walk-in card earns nothing
    // whatever the lines.
    struct Case {
        const char* what;
        QList<CartLine> lines;
        QString card;
        double yuanPerPoint;
        double total;
        qint64 points;
    } cases[] = {
        {"0.1 + 0.2 is 0.3, three full units of 0.1", plain, "100000000001", 0.1, 0.3, 3},
        {"2 x 5 own points, then one per full 10 yuan of 95", withOwn, "100000000001", 10, 115, 19},
        {"no rate earns only the own points", withOwn, "100000000001", 0, 115, 10},
        {"the walk-in member earns nothing", withOwn, kWalkInCardNumber, 10, 115, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Cart cart = Cart::ofLines(c.card, c.lines);
        EXPECT_EQ(cart.total(), yuan(c.total));
        EXPECT_EQ(cart.points(yuan(c.yuanPerPoint)), c.points);
    }
}

TEST_F(CartTest, StockLimitsAddsUnlessSellingBeyondItAndAlwaysLimitsChanges) {
    struct Case {
        const char* what;
        bool sellBeyondStock;
        double inCart; // D already in the cart
        double adding;
        CartRefusal refusal;
    } cases[] = {
        {"the last one", false, 0, 1, CartRefusal::None},
        {"one more than the stock", false, 1, 1, CartRefusal::StockShort},
        {"a fraction more than the stock", false, 0, 1.001, CartRefusal::StockShort},
        {"beyond the stock when the shop sells beyond it", true, 1, 1, CartRefusal::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes the setting itself and builds a new cart, so nothing carries over
        // between cases.
        Settings(db).writeYes("kc", c.sellBeyondStock);
        Cart cart("100000000001", "张三", "");
        if (c.inCart > 0) {
            add(cart, "D", yuan(c.inCart));
        }
        const Outcome<CartRefusal, Goods> checked = cart.checkAdd(db, "D", yuan(c.adding));
        EXPECT_EQ(bool(checked), c.refusal == CartRefusal::None);
        EXPECT_EQ(checked.refusal(), c.refusal);
        EXPECT_EQ(checked.message(),
                  c.refusal == CartRefusal::StockShort ? "此商品库存不足！" : QString());
    }

    // A changed quantity never goes beyond the stock, whatever the setting says.
    Settings(db).writeYes("kc", true);
    Cart cart("100000000001", "张三", "");
    add(cart, "D", yuan(1));
    add(cart, "D", yuan(1));
    const Outcome<CartRefusal> changed = cart.changeQuantity(db, 1, yuan(2), 2);
    EXPECT_FALSE(changed);
    EXPECT_EQ(changed.message(), "此商品库存不足！");
    EXPECT_EQ(cart.lines().at(1).quantity, yuan(1));
    EXPECT_TRUE(cart.changeQuantity(db, 1, yuan(0), 2));
}

TEST_F(CartTest, GoodsGoneFromTheCatalogueAddNothingSilentlyAndKeepNoStock) {
    Cart cart("100000000001", "张三", "");
    add(cart, "D", yuan(1));
    // D leaves the catalogue while its line is still in the cart.
    ASSERT_TRUE(deleteGoods(db, test::actor(), "D", store.clock().now()));

    const Outcome<CartRefusal, Goods> gone = cart.checkAdd(db, "D", yuan(1));
    EXPECT_FALSE(gone);
    EXPECT_EQ(gone.refusal(), CartRefusal::GoodsGone);
    EXPECT_TRUE(gone.message().isEmpty());
    // Its line stays and may change: there is no stock left to check it against.
    EXPECT_TRUE(cart.changeQuantity(db, 0, yuan(5), 2));
    EXPECT_TRUE(cart.stockCovered(db));
}

TEST_F(CartTest, StockSoldElsewhereSinceTheGoodsWentInIsFound) {
    Cart cart("100000000001", "张三", "");
    add(cart, "D", yuan(0.5));
    add(cart, "A", yuan(2));
    add(cart, "D", yuan(0.5));
    EXPECT_TRUE(cart.stockCovered(db));
    // Lowers D's kc to 0.9 behind the cart's back, under the 0.5 + 0.5 its two lines hold. The two
    // D lines are summed even with an A line between them.
    db.execute("UPDATE sp SET kc = 0.9 WHERE spid = 'D'");
    EXPECT_FALSE(cart.stockCovered(db));
}

TEST(Cart, NegativeQuantitiesAndFiguresBeyondTheCeilingAreFound) {
    const CartLine one = priceLine(goods("A", 10), Money::yuan(100), yuan(1), 2);
    CartLine negative = one;
    negative.quantity = yuan(-1);
    CartLine huge = one;
    huge.quantity = Money::yuan(600000000);
    // The amount is zeroed, so only the quantity is large. 600000000 stays under the ceiling, but
    // the two lines' 1200000000 does not.
    huge.amount = Money();
    EXPECT_FALSE(Cart::ofLines("1", {one}).hasNegativeQuantity());
    // One negative line among other lines is enough.
    EXPECT_TRUE(Cart::ofLines("1", {one, negative}).hasNegativeQuantity());
    EXPECT_TRUE(Cart::ofLines("1", {one, one}).withinCeiling());
    // Each line is within the ceiling; the two together are not.
    EXPECT_TRUE(Cart::ofLines("1", {huge}).withinCeiling());
    EXPECT_FALSE(Cart::ofLines("1", {huge, huge}).withinCeiling());
}
