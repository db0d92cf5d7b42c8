/*
 * Checks the till's pricing rules. They cover which discount a member gets for a goods item and
 * how a cart line's discounted price and amount are rounded to the configured decimals. They also
 * cover how a quantity change reprices a line, how cart totals and sale points come out, and the
 * stock and walk-in checks. Every expectation compares Money values exactly, built through the
 * goods and yuan helpers, so each number already carries the rounding the pricing functions must
 * apply. Only the discount test needs a temporary store; the other functions take plain values.
 */
#include "GoodsRow.h"
#include "TempStore.h"

#include "core/catalogue/Discounts.h"
#include "core/catalogue/Goods.h"
#include "core/catalogue/Levels.h"
#include "core/store/Database.h"
#include "core/transactions/Pricing.h"

#include <gtest/gtest.h>

using namespace norvex;
using norvex::test::goods;
using norvex::test::yuan;

namespace {

// Prices one line at a discount of 100, which the discount cases treat as no discount, with two
// decimals; jf becomes the goods' own points per unit, so the amount is just sale price times
// quantity rounded to cents.
CartLine line(const QString& spid, double sj, double quantity, qint32 jf = 0) {
    return priceLine(goods(spid, sj, jf), Money::yuan(100), yuan(quantity), 2);
}

} // namespace

// The level's default of 90 applies only where the goods has no discount row for the member's
// level; A has its own 80 for that level and wins.
TEST(Pricing, GoodsLevelDiscountWinsOverTheLevelDefault) {
    test::TempStore store;
    Database& db = store.db();
    Level gold;
    gold.name = "金卡";
    gold.discount = 90;
    ASSERT_TRUE(addLevel(db, test::actor(), gold));
    ASSERT_TRUE(addGoods(db, test::actor(), goods("A", 10), store.clock().now()));
    ASSERT_TRUE(addGoods(db, test::actor(), goods("B", 10), store.clock().now()));
    ASSERT_TRUE(addGoodsDiscount(db, test::actor(), "A", {"金卡", 80}));
    // A discount of another level is not the member's.
    ASSERT_TRUE(addGoodsDiscount(db, test::actor(), "B", {"普通会员", 50}));

    // An empty or unknown level gives 100. B under the other level gets the 50 stored for it,
    // while A, which has no row for that level, falls back to 100.
    struct Case {
        const char* code;
        const char* level;
        double discount;
    } cases[] = {
        {"A", "金卡", 80},          {"B", "金卡", 90},     {"A", "", 100},         {"B", "", 100},
        {"A", "没有这个等级", 100}, {"B", "普通会员", 50}, {"A", "普通会员", 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(memberDiscount(db, c.code, c.level), c.discount) << c.code << " " << c.level;
    }
}

// The discount is applied and the price rounded to the decimals first, then multiplied by the
// quantity and rounded again: 9.99 at 85 is 8.4915, which becomes 8.49, and times 3 gives 25.47.
// The 2.345 and 1.15 x 0.5 cases expect 2.35 and 0.58 even though their binary values lie just
// under the half.
TEST(Pricing, LinePriceAndAmountAreRoundedToTheDecimals) {
    struct Case {
        double salePrice;
        // A float, so the 87.3f case shows that shownDiscount yields the decimal as displayed
        // before pricing.
        float discount;
        double quantity;
        int decimals;
        double discountedPrice, amount;
    } cases[] = {
        {9.99, 85, 3, 2, 8.49, 25.47}, // 8.4915 rounds down before it is multiplied
        {9.99, 85, 3, 0, 8, 24},
        {2.345, 100, 1, 2, 2.35, 2.35},
        {0.1, 100, 3, 2, 0.1, 0.3}, // 0.30000000000000004 at 15 digits
        {1.15, 100, 0.5, 2, 1.15, 0.58},
        {100, 87.3f, 1, 2, 87.3, 87.3}, // the discount as shown, not 87.30000305
        {10, 100, 2.5, 0, 10, 25},
    };
    for (const Case& c : cases) {
        const CartLine l = priceLine(goods("A", c.salePrice), yuan(shownDiscount(c.discount)),
                                     yuan(c.quantity), c.decimals);
        EXPECT_EQ(l.discountedPrice, yuan(c.discountedPrice))
            << c.salePrice << " at " << c.discount;
        EXPECT_EQ(l.amount, yuan(c.amount)) << c.salePrice << " x " << c.quantity;
        // Quantity and sale price are kept exactly as given; only the discounted price and the
        // amount are rounded.
        EXPECT_EQ(l.quantity, yuan(c.quantity));
        EXPECT_EQ(l.price, yuan(c.salePrice));
    }
    EXPECT_EQ(shownDiscount(87.3f), 87.3);
}

// changeLineQuantity keeps the typed quantity but multiplies the discounted price by that quantity
// rounded to the decimals, so 1.5 at 0 decimals is billed as 2.
TEST(Pricing, QuantityChangeMultipliesByTheRoundedQuantity) {
    struct Case {
        double quantity;
        int decimals;
        double amount;
    } cases[] = {
        {1.5, 0, 16},      // 8 x roundAmount(1.5) = 8 x 2, while the quantity stays 1.5
        {1.5, 2, 12},      // 8 x 1.5
        {1.004, 2, 8},     // 8 x 1.00
        {1.005, 2, 8.08},  // 8 x 1.01
        {0.333, 3, 2.664}, // no further rounding of the product
    };
    for (const Case& c : cases) {
        CartLine l = priceLine(goods("A", 8), Money::yuan(100), Money::yuan(1), c.decimals);
        changeLineQuantity(l, yuan(c.quantity), c.decimals);
        EXPECT_EQ(l.quantity, yuan(c.quantity));
        EXPECT_EQ(l.amount, yuan(c.amount)) << c.quantity << " at " << c.decimals;
    }
    // 1.0004 at two decimals rounds to 1.00, so the amount stays 8.49 instead of 8.493396.
    CartLine l = priceLine(goods("A", 8.49), Money::yuan(100), Money::yuan(1), 2);
    changeLineQuantity(l, yuan(1.0004), 2);
    EXPECT_EQ(l.amount, yuan(8.49));
}

// An empty cart totals a default Money. Sums must equal the decimal result: 0.1 + 0.2 is exactly
// 0.3, and 29.97 + 0.01 + 11 is 40.98, with two lines of the same code counted separately.
TEST(Pricing, CartTotalHasNoNoise) {
    EXPECT_EQ(cartTotal({}), Money());
    EXPECT_EQ(cartTotal({line("A", 0.1, 1), line("B", 0.2, 1)}), yuan(0.3));
    EXPECT_EQ(cartTotal({line("A", 9.99, 3), line("A", 0.01, 1), line("B", 5.5, 2)}), yuan(40.98));
}

TEST(Pricing, SalePoints) {
    const QList<CartLine> plain{line("A", 95, 1)};
    const QList<CartLine> withOwn{line("A", 95, 1), line("S", 10, 2, 5)};
    // As the cases show, lines with positive own points earn quantity times those points, and the
    // other lines earn whole points from their spending. withOwn gives 10 own points plus 95 / 10
    // = 9, so 19. Own points round half to even (2.5 to 2, 1.5 to 2, 7.5 to 8). 0.3 / 0.1 gives 3,
    // not the 2 a raw binary floor would give. A line with negative own points earns from spending
    // instead, and a rate of zero or below earns no spending points.
    struct Case {
        const char* what;
        QList<CartLine> lines;
        double yuanPerPoint;
        const char* card;
        qint32 points;
    } cases[] = {
        {"one per full 10 yuan", plain, 10, "M1", 9},
        {"own points plus the rest", withOwn, 10, "M1", 19},
        {"no points from spending", withOwn, 0, "M1", 10},
        {"negative rate earns none", withOwn, -5, "M1", 10},
        {"one yuan per point", plain, 1, "M1", 95},
        {"walk-in earns nothing", withOwn, 10, "000000000000", 0},
        {"half to even down", {line("S", 1, 2.5, 1)}, 10, "M1", 2},
        {"half to even up", {line("S", 1, 1.5, 1)}, 10, "M1", 2},
        {"7.5 to 8", {line("S", 1, 2.5, 3)}, 0, "M1", 8},
        {"0.3 yuan at 0.1 per point", {line("A", 0.1, 1), line("B", 0.2, 1)}, 0.1, "M1", 3},
        {"negative own points are ignored", {line("N", 10, 1, -4)}, 10, "M1", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(salePoints(c.lines, cartTotal(c.lines), yuan(c.yuanPerPoint), c.card), c.points)
            << c.what;
    }
}

// Unlike salePoints, lineOwnPoints drops the fraction of the quantity before multiplying: 2.5 x 4
// becomes 2 x 4 = 8 and 0.9 gives 0; zero or negative goods points give 0.
TEST(Pricing, DetailLinePointsTruncateTheQuantity) {
    struct Case {
        double quantity;
        qint32 goodsPoints, points;
    } cases[] = {{2.5, 4, 8}, {0.9, 4, 0}, {3, 5, 15}, {2, 0, 0}, {2, -3, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(lineOwnPoints(line("S", 1, c.quantity, c.goodsPoints)), c.points)
            << c.quantity << " x " << c.goodsPoints;
    }
}

// The setting is read up to its leading number after leading blanks, keeping a sign; text without
// one gives 0.
TEST(Pricing, YuanPerPointIsTheLeadingNumberOfTheSetting) {
    const std::pair<const char*, double> cases[] = {
        {"10", 10}, {" 2.5元", 2.5}, {"abc", 0}, {"", 0}, {"-1", -1}};
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(yuanPerPointFromSetting(text), yuan(value)) << text;
    }
}

// requestedQuantity adds the new quantity to what the cart already holds for that code. With a
// line index, that line's quantity is replaced rather than added to. 0.1 + 0.2 must come out
// exactly 0.3.
TEST(Pricing, StockRules) {
    const QList<CartLine> cart{line("A", 1, 1), line("B", 1, 2), line("A", 1, 0.5)};
    EXPECT_EQ(requestedQuantity(cart, "A", yuan(1)), yuan(2.5));
    EXPECT_EQ(requestedQuantity(cart, "C", yuan(1)), yuan(1));
    EXPECT_EQ(requestedQuantity(cart, "A", yuan(3), 0), yuan(3.5)); // line 0 becomes 3
    EXPECT_EQ(requestedQuantity({line("A", 1, 0.1)}, "A", yuan(0.2)), yuan(0.3));

    // stockCovers holds when the request is at most the stock, or always when selling beyond stock
    // is allowed; 0.1 + 0.2 against 0.3 counts as equal.
    struct Case {
        double stock, requested;
        bool sellBeyondStock, covered;
    } cases[] = {
        {1, 2, false, false}, // adding goods A twice with stock 1
        {1, 2, true, true},   // setting "kc" = "yes" sells beyond the stock
        {2, 2, false, true},  // equal is enough
        {0.3, 0.1 + 0.2, false, true},
        {0, 0.01, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stockCovers(yuan(c.stock), yuan(c.requested), c.sellBeyondStock), c.covered)
            << c.stock << " for " << c.requested;
    }
}

// Only the exact twelve-zero card is the walk-in member; eleven zeros or an empty card are not.
TEST(Pricing, WalkInMember) {
    EXPECT_TRUE(isWalkInMember("000000000000"));
    EXPECT_FALSE(isWalkInMember("00000000000"));
    EXPECT_FALSE(isWalkInMember(""));
}
