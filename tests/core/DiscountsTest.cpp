/*
 * Tests discount rates stored per goods and per level. It covers parsing a typed rate, computing a
 * discounted price at given decimals, and adding, replacing and deleting rows. It also covers
 * copying one goods' rows to every goods of its category. Each store test builds a temporary
 * store, adds levels and goods through the catalogue functions, and reads rows back as (level,
 * discount) pairs through discountsOf. Applying to a category is refused for goods without a
 * category. Otherwise it must replace the rows of every goods in that category as a whole, or
 * change nothing if it fails.
 */
#include "TempStore.h"
#include "WriteFaults.h"

#include "core/catalogue/Discounts.h"
#include "core/catalogue/Goods.h"
#include "core/catalogue/Levels.h"
#include "core/store/Database.h"

#include <gtest/gtest.h>

using namespace norvex;

namespace {

const QDateTime kNow(QDate(2026, 3, 14), QTime(10, 30, 0));

// ASSERT_TRUE inside a void helper ends only this helper on failure, not the calling test.
void addGoodsRow(Database& db, const QString& spid, const QString& lb, double sj = 10) {
    Goods g;
    g.code = spid;
    g.name = spid + "名";
    g.category = lb;
    g.salePrice = sj;
    ASSERT_TRUE(addGoods(db, test::actor(), g, kNow));
}

void addLevelNamed(Database& db, const QString& name) {
    Level level;
    level.name = name;
    ASSERT_TRUE(addLevel(db, test::actor(), level));
}

using Rows = QList<QPair<QString, double>>;

// Flattens the listed discounts into (level, discount) pairs, keeping their order, so whole lists
// can be compared.
Rows discountsOf(Database& db, const QString& spid) {
    Rows rows;
    for (const GoodsDiscount& d : listGoodsDiscounts(db, spid)) {
        rows.append({d.level, d.discount});
    }
    return rows;
}

} // namespace

TEST(Discounts, TypedRatesAndDiscountedPrices) {
    struct Rate {
        const char* typed;
        double stored;
    } rates[] = {
        {"80", 80}, {"0", 100}, {"", 100}, {"abc", 100}, {"120", 120}, {"85.5%", 85.5}, {" 90", 90},
    };
    // An entry of 0, an empty entry or a non-numeric entry gives 100. A leading space is skipped,
    // a trailing % is ignored, and values above 100 are kept as typed.
    for (const Rate& r : rates) {
        EXPECT_EQ(discountRateFromEntry(r.typed), r.stored) << r.typed;
    }

    struct Price {
        double price, discount;
        int decimals;
        double shown;
    } prices[] = {
        {50, 80, 2, 40},    {9.99, 85, 2, 8.49}, {9.99, 85, 0, 8},
        {0.3, 100, 2, 0.3}, {10, 120, 2, 12},    {0.1 + 0.2, 50, 2, 0.15},
    };
    // Price times discount over 100, shown at the given decimals: 9.99 at 85 is 8.4915, shown as
    // 8.49 with 2 decimals and as 8 with 0; 0.1 + 0.2 at 50 must show 0.15.
    for (const Price& p : prices) {
        EXPECT_EQ(discountedPrice(p.price, p.discount, p.decimals), p.shown)
            << p.price << " " << p.discount << " " << p.decimals;
    }
}

TEST(Discounts, OneRowPerLevelAndOnlyFreeLevelsAreOffered) {
    test::TempStore store;
    addLevelNamed(store.db(), "VIP");
    // A level name holding both kinds of quote must come back exactly as typed through every query
    // below.
    addLevelNamed(store.db(), "O'Brien \"金\"");
    addGoodsRow(store.db(), "A", "饮料");
    // Before any discount every level is offered, the default level first.
    EXPECT_EQ(levelsWithoutDiscount(store.db(), "A"),
              (QStringList{"普通会员", "VIP", "O'Brien \"金\""}));

    ASSERT_TRUE(addGoodsDiscount(store.db(), test::actor(), "A", {"VIP", 80}));
    ASSERT_TRUE(addGoodsDiscount(store.db(), test::actor(), "A", {"O'Brien \"金\"", 120}));
    EXPECT_EQ(levelsWithoutDiscount(store.db(), "A"), QStringList{"普通会员"});
    // A second discount for a level replaces the first.
    ASSERT_TRUE(addGoodsDiscount(store.db(), test::actor(), "A", {"VIP", 75}));
    EXPECT_EQ(discountsOf(store.db(), "A"), (Rows{{"O'Brien \"金\"", 120}, {"VIP", 75}}));

    // Unknown goods and an empty level are refused with their messages and write nothing.
    const DiscountOutcome gone = addGoodsDiscount(store.db(), test::actor(), "nope", {"VIP", 80});
    EXPECT_FALSE(gone);
    EXPECT_EQ(gone.message(), "此商品不存在！");
    const DiscountOutcome noLevel = addGoodsDiscount(store.db(), test::actor(), "A", {"", 80});
    EXPECT_FALSE(noLevel);
    EXPECT_EQ(noLevel.message(), "请将信息填写完整！");
    EXPECT_TRUE(discountsOf(store.db(), "nope").isEmpty());

    deleteGoodsDiscount(store.db(), test::actor(), "A", "O'Brien \"金\"");
    EXPECT_EQ(discountsOf(store.db(), "A"), (Rows{{"VIP", 75}}));
}

TEST(Discounts, ApplyingToTheCategoryGivesEveryGoodsExactlyTheseRows) {
    test::TempStore store;
    addLevelNamed(store.db(), "VIP");
    addGoodsRow(store.db(), "A", "Joe's \"饮料\"");
    addGoodsRow(store.db(), "B", "Joe's \"饮料\"");
    addGoodsRow(store.db(), "C", "Joe's \"饮料\"");
    addGoodsRow(store.db(), "D", "零食");
    ASSERT_TRUE(addGoodsDiscount(store.db(), test::actor(), "A", {"VIP", 80}));
    ASSERT_TRUE(addGoodsDiscount(store.db(), test::actor(), "B", {"普通会员", 95}));
    ASSERT_TRUE(addGoodsDiscount(store.db(), test::actor(), "D", {"VIP", 60}));
    EXPECT_EQ(goodsCategory(store.db(), "A"), "Joe's \"饮料\"");

    // Copies A's single VIP 80 row to the three goods of A's category; the value 3 counts the
    // goods written. B's own row for the default level is replaced, not kept, and D, in another
    // category, keeps its 60.
    const DiscountOutcome outcome = applyDiscountsToCategory(store.db(), test::actor(), "A",
                                                             listGoodsDiscounts(store.db(), "A"));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome.value(), 3);
    for (const char* code : {"A", "B", "C"}) {
        EXPECT_EQ(discountsOf(store.db(), code), (Rows{{"VIP", 80}})) << code;
    }
    EXPECT_EQ(discountsOf(store.db(), "D"), (Rows{{"VIP", 60}}));

    // An empty list clears the discounts of the whole category.
    ASSERT_TRUE(applyDiscountsToCategory(store.db(), test::actor(), "B", {}));
    for (const char* code : {"A", "B", "C"}) {
        EXPECT_TRUE(discountsOf(store.db(), code).isEmpty()) << code;
    }
    EXPECT_EQ(discountsOf(store.db(), "D"), (Rows{{"VIP", 60}}));
}

TEST(Discounts, ApplyingIsRefusedWithoutCategoryAndLandsWholeOrNotAtAll) {
    test::TempStore store;
    addLevelNamed(store.db(), "VIP");
    addGoodsRow(store.db(), "A", "饮料");
    addGoodsRow(store.db(), "B", "饮料");
    addGoodsRow(store.db(), "C", "饮料");
    // X has an empty category, which must be refused like a goods that does not exist.
    addGoodsRow(store.db(), "X", "");
    ASSERT_TRUE(addGoodsDiscount(store.db(), test::actor(), "B", {"普通会员", 95}));
    ASSERT_TRUE(addGoodsDiscount(store.db(), test::actor(), "X", {"VIP", 50}));

    for (const char* code : {"X", "gone"}) {
        const DiscountOutcome outcome =
            applyDiscountsToCategory(store.db(), test::actor(), code, {{"VIP", 80}});
        EXPECT_FALSE(outcome) << code;
        EXPECT_EQ(outcome.message(), "此商品没有类别！") << code;
    }
    EXPECT_EQ(discountsOf(store.db(), "X"), (Rows{{"VIP", 50}}));

    // A failure on the last goods leaves the earlier ones as they were.
    test::failWrites(store.db(), "fail_c", "BEFORE INSERT ON spdz", "NEW.spid = 'C'");
    // The trigger fails the insert for C only, after A and B were handled. B still holding its old
    // row and A holding none show the whole application was rolled back.
    EXPECT_THROW(applyDiscountsToCategory(store.db(), test::actor(), "A", {{"VIP", 80}}),
                 StoreError);
    EXPECT_EQ(discountsOf(store.db(), "B"), (Rows{{"普通会员", 95}}));
    EXPECT_TRUE(discountsOf(store.db(), "A").isEmpty());
}
