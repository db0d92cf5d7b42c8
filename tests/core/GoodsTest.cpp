/*
 * Checks the goods catalogue functions against a temporary store: adding, finding, editing,
 * enabling, deleting and listing goods, handling categories, and reading typed entries into a
 * Goods. Each test builds goods with the goods helper and calls a catalogue function with an actor
 * and a fixed time. It then reads the result back through findGoods, listGoods, direct SQL or the
 * syslog rows. Quotes in codes, names and categories check that text is stored and matched exactly
 * as written. The log rows check the operator, action, message and timestamp that each write
 * leaves.
 */
#include "TempStore.h"

#include "core/catalogue/Goods.h"
#include "core/store/Database.h"

#include <gtest/gtest.h>

using namespace norvex;

namespace {

// Every write gets this fixed time, so log timestamps can be compared as text.
const QDateTime kNow(QDate(2026, 3, 14), QTime(10, 30, 15));
const QString kOperator = "张三";

struct LogRow {
    QString operatorName, czlx, cznr, createdAt;
    bool operator==(const LogRow&) const = default;
};

// Reads syslog in rowid order, which is the order the rows were written, so a test can compare the
// whole log or only its last entry.
QList<LogRow> logRows(Database& db) {
    QList<LogRow> rows;
    Statement s = db.query("SELECT * FROM syslog ORDER BY rowid");
    while (s.next()) {
        rows.append({s.text("czy"), s.text("czlx"), s.text("cznr"), s.text("createtime")});
    }
    return rows;
}

// Fills in the unit, purchase price 6 and stock 5, so each test sets only the fields it checks.
Goods goods(const QString& spid, const QString& name, const QString& lb = QString(),
            double sj = 10) {
    Goods g;
    g.code = spid;
    g.name = name;
    g.category = lb;
    g.unit = "件";
    g.purchasePrice = 6;
    g.salePrice = sj;
    g.stock = 5;
    return g;
}

void addDiscount(Database& db, const QString& spid, const QString& lv, double zkl) {
    db.execute("INSERT INTO spdz(spid, lv, zkl) VALUES (?, ?, ?)", {spid, lv, zkl});
}

int discountCount(Database& db, const QString& spid) {
    return db.scalar("SELECT count(*) FROM spdz WHERE spid = ?", {spid}).toInt();
}

QStringList codes(const QList<Goods>& list) {
    QStringList result;
    for (const Goods& g : list) {
        result << g.code;
    }
    return result;
}

} // namespace

TEST(Goods, AddingStoresTheGoodsEnabledAndLogsIt) {
    test::TempStore store;
    Goods g = goods("A'01\"", "可乐 'Cola' \"大瓶\"", "饮料's \"冷\"", 3.5);
    g.unit = "瓶'\"";
    // 0.1 + 0.2 is not exactly 0.3 as a double, yet the raw jj column must read back as 0.3.
    g.purchasePrice = 0.1 + 0.2;
    g.points = 7;
    g.stock = 12.5;
    g.enabled = false; // a new goods is enabled whatever the caller holds
    ASSERT_TRUE(addGoods(store.db(), test::actor(kOperator), g, kNow));

    const std::optional<Goods> stored = findGoods(store.db(), g.code);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->code, g.code);
    EXPECT_EQ(stored->name, g.name);
    EXPECT_EQ(stored->category, g.category);
    EXPECT_EQ(stored->unit, g.unit);
    EXPECT_EQ(store.db().scalar("SELECT jj FROM sp").toDouble(), 0.3);
    EXPECT_EQ(stored->salePrice, 3.5);
    EXPECT_EQ(stored->points, 7);
    EXPECT_TRUE(stored->enabled);
    EXPECT_EQ(stored->stock, 12.5);

    EXPECT_EQ(logRows(store.db()),
              (QList<LogRow>{{kOperator, "添加商品",
                              "添加商品[可乐 'Cola' \"大瓶\"]，商品编号为[A'01\"]。",
                              "2026-03-14 10:30:15"}}));
}

// A refused add returns an outcome that tests false and carries the message. It leaves the first
// goods unchanged and writes no second log row.
TEST(Goods, AnExistingCodeIsRefusedAndNothingIsWritten) {
    test::TempStore store;
    ASSERT_TRUE(addGoods(store.db(), test::actor(kOperator), goods("1001", "可乐"), kNow));

    const CatalogueOutcome outcome =
        addGoods(store.db(), test::actor(kOperator), goods("1001", "雪碧", "饮料", 99), kNow);
    EXPECT_FALSE(outcome);
    EXPECT_EQ(outcome.message(), "商品编号不能重复！");
    EXPECT_EQ(store.db().scalar("SELECT count(*) FROM sp").toInt(), 1);
    EXPECT_EQ(findGoods(store.db(), "1001")->name, "可乐");
    EXPECT_EQ(logRows(store.db()).size(), 1);

    // Codes compare exactly: a trailing blank makes another goods.
    EXPECT_TRUE(addGoods(store.db(), test::actor(kOperator), goods("1001 ", "雪碧"), kNow));
    EXPECT_EQ(findGoods(store.db(), "1001 ")->name, "雪碧");
}

// Each field is read by its leading number. Empty or letter-only text gives 0, trailing units are
// dropped and surrounding blanks are ignored. Points become a whole number, rounded half to even,
// so 2.5 gives 2 and 3.5 gives 4. The long sale price is kept as 0.3.
TEST(Goods, TypedNumbersAreReadByTheirLeadingValue) {
    struct Case {
        const char *purchasePrice, *salePrice, *points, *stock;
        double storedJj, storedSj;
        qint32 storedJf;
        double storedKc;
    } cases[] = {
        {"12.5", "20", "", "0", 12.5, 20, 0, 0},    // empty points: an ordinary goods
        {"3元", "5.5元", "0", "abc", 3, 5.5, 0, 0}, // stock typed as letters
        {"0.1", "0.30000000000000004", " 2.5 ", " 7 ", 0.1, 0.3, 2, 7}, // halves to even
        {"abc", "-1", "3.5", "2.25箱", 0, -1, 4, 2.25},
    };
    for (const Case& c : cases) {
        const Goods g = goodsFromEntry(" X1 ", "名", "类", "件", c.purchasePrice, c.salePrice,
                                       c.points, c.stock);
        EXPECT_EQ(g.code, " X1 ") << c.purchasePrice; // the code keeps its blanks
        EXPECT_EQ(g.purchasePrice, c.storedJj) << c.purchasePrice;
        EXPECT_EQ(g.salePrice, c.storedSj) << c.salePrice;
        EXPECT_EQ(g.points, c.storedJf) << c.points;
        EXPECT_EQ(g.stock, c.storedKc) << c.stock;
    }
}

// The edit changes every field except the code and the enabled state. The goods was disabled
// first, and changed.enabled = true does not turn it back on. The log time is the one passed in,
// one minute after kNow.
TEST(Goods, EditChangesAllButCodeAndStateAndIsLogged) {
    test::TempStore store;
    ASSERT_TRUE(addGoods(store.db(), test::actor(kOperator), goods("1001", "可乐", "饮料"), kNow));
    ASSERT_TRUE(setGoodsEnabled(store.db(), test::actor(), "1001", false));

    Goods changed = goods("1001", "O'Neil \"特\"", "零食'", 8.8);
    changed.unit = "包";
    changed.purchasePrice = 4.4;
    changed.points = 3;
    changed.stock = 40;
    changed.enabled = true;
    const QDateTime later = kNow.addSecs(60);
    ASSERT_TRUE(updateGoods(store.db(), test::actor("李四"), changed, later));

    const Goods stored = *findGoods(store.db(), "1001");
    EXPECT_EQ(stored.name, changed.name);
    EXPECT_EQ(stored.category, changed.category);
    EXPECT_EQ(stored.unit, "包");
    EXPECT_EQ(stored.purchasePrice, 4.4);
    EXPECT_EQ(stored.salePrice, 8.8);
    EXPECT_EQ(stored.points, 3);
    EXPECT_EQ(stored.stock, 40);
    EXPECT_FALSE(stored.enabled);
    EXPECT_EQ(logRows(store.db()).last(),
              (LogRow{"李四", "修改商品信息", "修改了商品编号为[1001]的商品信息。",
                      "2026-03-14 10:31:15"}));

    // Goods deleted meanwhile: refused, nothing logged.
    const int logged = logRows(store.db()).size();
    const CatalogueOutcome gone =
        updateGoods(store.db(), test::actor(kOperator), goods("9999", "无"), kNow);
    EXPECT_FALSE(gone);
    EXPECT_EQ(gone.message(), "此商品不存在！");
    EXPECT_EQ(logRows(store.db()).size(), logged);
    EXPECT_FALSE(findGoods(store.db(), "9999"));
}

// Both discounts of it's go with it, while 1002's discount stays. A code with no goods still loses
// its stray discounts, but no log row is written for it.
TEST(Goods, DeletingTakesItsDiscountsAlongAndIsLogged) {
    test::TempStore store;
    ASSERT_TRUE(addGoods(store.db(), test::actor(kOperator), goods("it's", "薯片 \"辣\""), kNow));
    ASSERT_TRUE(addGoods(store.db(), test::actor(kOperator), goods("1002", "雪碧"), kNow));
    addDiscount(store.db(), "it's", "普通会员", 90);
    addDiscount(store.db(), "it's", "VIP", 80);
    addDiscount(store.db(), "1002", "VIP", 70);

    ASSERT_TRUE(deleteGoods(store.db(), test::actor(kOperator), "it's", kNow));
    EXPECT_FALSE(findGoods(store.db(), "it's"));
    EXPECT_EQ(discountCount(store.db(), "it's"), 0);
    EXPECT_EQ(discountCount(store.db(), "1002"), 1);
    EXPECT_TRUE(findGoods(store.db(), "1002"));
    EXPECT_EQ(
        logRows(store.db()).last(),
        (LogRow{kOperator, "删除商品", "删除商品，商品编号为[it's]，商品名称为[薯片 \"辣\"]。",
                "2026-03-14 10:30:15"}));

    // Already gone: its stray discounts still go, but no goods deletion is logged.
    addDiscount(store.db(), "ghost", "VIP", 50);
    const int logged = logRows(store.db()).size();
    deleteGoods(store.db(), test::actor(kOperator), "ghost", kNow);
    EXPECT_EQ(discountCount(store.db(), "ghost"), 0);
    EXPECT_EQ(logRows(store.db()).size(), logged);
}

// Once syslog is dropped, each logged write throws StoreError and leaves the store as it was. No
// goods is added, the goods meant for deletion keeps its discount, the old name stays and no
// category appears.
TEST(Goods, AWriteAndItsLogRowLandTogetherOrNotAtAll) {
    test::TempStore store;
    ASSERT_TRUE(addGoods(store.db(), test::actor(kOperator), goods("1001", "可乐", "饮料"), kNow));
    addDiscount(store.db(), "1001", "VIP", 80);
    // A log that cannot be written must take the change down with it.
    store.db().execute("DROP TABLE syslog");

    EXPECT_THROW(addGoods(store.db(), test::actor(kOperator), goods("1002", "雪碧"), kNow),
                 StoreError);
    EXPECT_FALSE(findGoods(store.db(), "1002"));

    EXPECT_THROW(deleteGoods(store.db(), test::actor(kOperator), "1001", kNow), StoreError);
    EXPECT_TRUE(findGoods(store.db(), "1001"));
    EXPECT_EQ(discountCount(store.db(), "1001"), 1);

    EXPECT_THROW(updateGoods(store.db(), test::actor(kOperator), goods("1001", "改名"), kNow),
                 StoreError);
    EXPECT_EQ(findGoods(store.db(), "1001")->name, "可乐");

    EXPECT_THROW(addCategory(store.db(), test::actor(kOperator), "零食", kNow), StoreError);
    EXPECT_EQ(listCategories(store.db()), QStringList{});
}

// A refused name returns false with a message and writes nothing. The empty name gives an empty
// message. A category that still has goods cannot be deleted, and the final log holds exactly the
// four writes that succeeded.
TEST(Goods, CategoriesAreAddedAndDeletedWithTheirRefusals) {
    test::TempStore store;
    ASSERT_TRUE(addCategory(store.db(), test::actor(kOperator), "饮料", kNow));
    ASSERT_TRUE(addCategory(store.db(), test::actor(kOperator), "Tom's \"零食\"", kNow));
    EXPECT_EQ(listCategories(store.db()), (QStringList{"饮料", "Tom's \"零食\""}));

    struct Refusal {
        const char* name;
        const char* message;
    } refusals[] = {
        {"全部类别", "不能使用这个名字！"},
        {"饮料", "您输入的类别已经存在！"},
        {"Tom's \"零食\"", "您输入的类别已经存在！"},
        {"", ""}, // nothing typed: nothing to say
    };
    for (const Refusal& r : refusals) {
        const CatalogueOutcome outcome =
            addCategory(store.db(), test::actor(kOperator), r.name, kNow);
        EXPECT_FALSE(outcome) << r.name;
        EXPECT_EQ(outcome.message(), QString::fromUtf8(r.message)) << r.name;
    }
    EXPECT_EQ(listCategories(store.db()).size(), 2);

    ASSERT_TRUE(addGoods(store.db(), test::actor(kOperator), goods("1001", "可乐", "饮料"), kNow));
    EXPECT_TRUE(categoryHasGoods(store.db(), "饮料"));
    const CatalogueOutcome inUse = deleteCategory(store.db(), test::actor(kOperator), "饮料", kNow);
    EXPECT_FALSE(inUse);
    EXPECT_EQ(inUse.message(), "此类别下已经有商品，请先删除此类别下的所有商品才能删除此类别！");
    EXPECT_TRUE(listCategories(store.db()).contains("饮料"));

    ASSERT_TRUE(deleteCategory(store.db(), test::actor(kOperator), "Tom's \"零食\"", kNow));
    EXPECT_EQ(listCategories(store.db()), QStringList{"饮料"});

    const QList<LogRow> log = logRows(store.db());
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[0], (LogRow{kOperator, "添加商品类别", "添加商品类别，类别名称为[饮料]。",
                              "2026-03-14 10:30:15"}));
    EXPECT_EQ(log[1].cznr, "添加商品类别，类别名称为[Tom's \"零食\"]。");
    EXPECT_EQ(log[2].czlx, "添加商品");
    EXPECT_EQ(log[3],
              (LogRow{kOperator, "删除商品类别", "删除商品类别，类别名称为[Tom's \"零食\"]。",
                      "2026-03-14 10:30:15"}));
}

// Disabled goods are left out unless includeDisabled is set, and results come in the order the
// goods were added. A category query must match the whole name. A text query finds the text
// anywhere in the code or name, with % and _ taken literally, and empty text lists everything.
TEST(Goods, ListsFollowTheQueryAndHideDisabledGoods) {
    test::TempStore store;
    ASSERT_TRUE(addGoods(store.db(), test::actor(kOperator), goods("1001", "可乐", "饮料"), kNow));
    ASSERT_TRUE(
        addGoods(store.db(), test::actor(kOperator), goods("2001", "薯片 100%", "零食"), kNow));
    ASSERT_TRUE(
        addGoods(store.db(), test::actor(kOperator), goods("1002", "O'Neil 果汁", "饮料"), kNow));
    ASSERT_TRUE(addGoods(store.db(), test::actor(kOperator), goods("3_01", "毛巾"), kNow));
    ASSERT_TRUE(setGoodsEnabled(store.db(), test::actor(), "1002", false));
    // An unknown code returns false.
    EXPECT_FALSE(setGoodsEnabled(store.db(), test::actor(), "nope", false));

    struct Case {
        GoodsQuery query;
        bool includeDisabled;
        QStringList expected;
    } cases[] = {
        {GoodsQuery::all(), false, {"1001", "2001", "3_01"}},
        {GoodsQuery::all(), true, {"1001", "2001", "1002", "3_01"}},
        {GoodsQuery::category("饮料"), false, {"1001"}},
        {GoodsQuery::category("饮料"), true, {"1001", "1002"}},
        {GoodsQuery::category("饮"), true, {}},                    // a category is matched whole
        {GoodsQuery::text("100"), true, {"1001", "2001", "1002"}}, // code or name
        {GoodsQuery::text("O'Neil"), true, {"1002"}},
        {GoodsQuery::text("%"), true, {"2001"}}, // taken literally, not as a wildcard
        {GoodsQuery::text("_"), true, {"3_01"}},
        {GoodsQuery::text(""), false, {"1001", "2001", "3_01"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codes(listGoods(store.db(), c.query, c.includeDisabled)), c.expected)
            << c.query.value.toStdString() << " " << c.includeDisabled;
    }

    // The log still holds only the four adds: switching the enabled state, refused or not, writes
    // no row.
    ASSERT_TRUE(setGoodsEnabled(store.db(), test::actor(), "1002", true));
    EXPECT_TRUE(findGoods(store.db(), "1002")->enabled);
    // Switching the state is not logged.
    EXPECT_EQ(logRows(store.db()).size(), 4);
}
