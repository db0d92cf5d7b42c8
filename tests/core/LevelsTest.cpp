/*
 * Tests the member levels kept in lv: listing, adding, editing, renaming and deleting, and how
 * typed entries become stored numbers. Each test opens a temporary store that already holds the
 * delivered level. It adds levels through addLevel, writes members and per-goods discounts
 * straight through SQL, then checks lv, mber and spdz after each call. A rename must carry members
 * and goods discounts to the new name in one step, and a delete is refused while any member holds
 * the level.
 */
#include "Rows.h"
#include "TempStore.h"
#include "WriteFaults.h"

#include "core/catalogue/Levels.h"
#include "core/store/Database.h"

#include <gtest/gtest.h>

using namespace norvex;

namespace {

// Names in the order listLevels returns them, which the tests treat as store order.
QStringList levelNames(Database& db) {
    QStringList names;
    for (const Level& level : listLevels(db)) {
        names << level.name;
    }
    return names;
}

// Writes straight into mber, so lv may name a level that lv does not hold.
void addMember(Database& db, const QString& id, const QString& lv) {
    test::addMember(db, id,
                    {{"name", id}, {"lv", lv}, {"createtime", QString("2026-03-01 09:00:00")}});
}

// Writes a per-goods discount row straight into spdz for the given goods id and level name.
void addDiscount(Database& db, const QString& spid, const QString& lv, double zkl) {
    db.execute("INSERT INTO spdz(spid, lv, zkl) VALUES (?, ?, ?)", {spid, lv, zkl});
}

QString memberLevel(Database& db, const QString& id) {
    return db.scalar("SELECT lv FROM mber WHERE id = ?", {id}).toString();
}

int count(Database& db, const QString& sql, const QString& value) {
    return db.scalar(sql, {value}).toInt();
}

// The defaults give a level with no opening amount or points and a discount of 100.
Level level(const QString& name, double csje = 0, qint32 csjf = 0, double zk = 100) {
    Level l;
    l.name = name;
    l.openingAmount = csje;
    l.openingPoints = csjf;
    l.discount = zk;
    return l;
}

} // namespace

TEST(Levels, ANewStoreHoldsTheDeliveredLevelAndListsInStoreOrder) {
    test::TempStore store;
    // A new store starts with one level, 普通会员, at full price and with no opening amount.
    const QList<Level> delivered = listLevels(store.db());
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0].name, "普通会员");
    EXPECT_EQ(delivered[0].discount, 100);
    EXPECT_EQ(delivered[0].openingAmount, 0);

    ASSERT_TRUE(addLevel(store.db(), test::actor(), level("银卡")));
    ASSERT_TRUE(addLevel(store.db(), test::actor(), level("金卡")));
    ASSERT_TRUE(addLevel(store.db(), test::actor(), level("白金卡")));
    // New levels list after the delivered one in the order they were added.
    EXPECT_EQ(levelNames(store.db()), (QStringList{"普通会员", "银卡", "金卡", "白金卡"}));
}

TEST(Levels, TypedNumbersAreReadAsTheStoreKeepsThem) {
    // Each case is typed text for discount, opening amount and opening points, with the values
    // findLevel must return after the add.
    struct Case {
        const char* discount;
        const char* openingAmount;
        const char* openingPoints;
        double storedZk;
        double storedCsje;
        qint32 storedCsjf;
    } cases[] = {
        {"", "0", "0", 100, 0, 0},              // no discount given: full price
        {"0", "0", "0", 100, 0, 0},             //
        {"abc", "", "", 0, 0, 0},               // letters read as 0 and stay 0
        {"0.0", "0", "0", 0, 0, 0},             // only the bare "0" means full price
        {" 95", "100.10", "2.5", 95, 100.1, 2}, // halves go to the even neighbour
        {"88.8折", "50元", "3.5", 88.8, 50, 4},
        {"95", "0.30000000000000004", "-2.5", 95, 0.3, -2},
        {"100", "12abc", "7.49", 100, 12, 7},
    };
    test::TempStore store;
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QString("等级%1").arg(++n);
        // An empty or bare 0 discount becomes 100, leading numbers are kept before trailing text,
        // and points round halves to the even neighbour, e.g. 3.5 to 4 and -2.5 to -2.
        const Level entry = levelFromEntry(name, c.discount, c.openingAmount, c.openingPoints);
        ASSERT_TRUE(addLevel(store.db(), test::actor(), entry)) << c.discount;
        const auto stored = findLevel(store.db(), name);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->discount, c.storedZk) << "zk " << c.discount;
        EXPECT_EQ(stored->openingAmount, c.storedCsje) << "csje " << c.openingAmount;
        EXPECT_EQ(stored->openingPoints, c.storedCsjf) << "csjf " << c.openingPoints;
        // Reads csje straight from lv, so 0.30000000000000004 must be stored as exactly 0.3.
        EXPECT_EQ(store.db().scalar("SELECT csje FROM lv WHERE name = ?", {name}).toDouble(),
                  c.storedCsje)
            << "stored without noise: " << c.openingAmount;
    }
}

TEST(Levels, ANewLevelStartsWithoutRechargeRatioOrUpgradeThreshold) {
    test::TempStore store;
    // The entry sets a bonus ratio of 30 and a threshold of 500, yet both are stored as 0, while
    // opening amount, points and discount keep their values.
    Level entry = level("金卡", 20, 5, 90);
    entry.bonusRatio = 30;
    entry.points = 500;
    ASSERT_TRUE(addLevel(store.db(), test::actor(), entry));
    const auto stored = findLevel(store.db(), "金卡");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->bonusRatio, 0);
    EXPECT_EQ(stored->points, 0);
    EXPECT_EQ(stored->openingAmount, 20);
    EXPECT_EQ(stored->openingPoints, 5);
    EXPECT_EQ(stored->discount, 90);
}

TEST(Levels, AddRefusesEmptyAndTakenNamesComparedExactly) {
    test::TempStore store;
    ASSERT_TRUE(addLevel(store.db(), test::actor(), level("VIP")));

    struct Case {
        const char* name;
        const char* refusal; // nullptr: added
    } cases[] = {
        {"", kLevelNameEmpty},     {"VIP", kLevelNameTaken}, {"普通会员", kLevelNameTaken},
        {"vip", nullptr},          {"VIP ", nullptr},        {"O'Brien级", nullptr},
        {"x' OR '1'='1", nullptr},
    };
    for (const Case& c : cases) {
        // Counting before each add shows whether a case added exactly one level.
        const int before = levelNames(store.db()).size();
        const LevelOutcome outcome = addLevel(store.db(), test::actor(), level(c.name, 5));
        EXPECT_EQ(bool(outcome), c.refusal == nullptr) << c.name;
        EXPECT_EQ(outcome.message(), c.refusal ? QString::fromUtf8(c.refusal) : QString())
            << c.name;
        EXPECT_EQ(levelNames(store.db()).size(), before + (c.refusal ? 0 : 1)) << c.name;
    }
    EXPECT_EQ(findLevel(store.db(), "VIP")->openingAmount, 0)
        << "a refused add leaves the level alone";
}

TEST(Levels, EditKeepsItsOwnNameAndRefusesAnotherLevelsName) {
    test::TempStore store;
    Level gold = level("金卡", 10, 1, 95);
    ASSERT_TRUE(addLevel(store.db(), test::actor(), gold));
    ASSERT_TRUE(addLevel(store.db(), test::actor(), level("银卡")));
    // czbl and jf are set through SQL because addLevel stores both as 0.
    store.db().execute("UPDATE lv SET czbl = 15, jf = 800 WHERE name = ?", {QString("金卡")});
    addMember(store.db(), "100000000001", "金卡");

    // Same name, new values: passes, and the recharge ratio and threshold stay.
    ASSERT_TRUE(updateLevel(store.db(), test::actor(), "金卡", level("金卡", 30.5, 7, 85)));
    auto stored = findLevel(store.db(), "金卡");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->openingAmount, 30.5);
    EXPECT_EQ(stored->openingPoints, 7);
    EXPECT_EQ(stored->discount, 85);
    // updateLevel leaves the recharge ratio and threshold as they were: 15 and 800.
    EXPECT_EQ(stored->bonusRatio, 15);
    EXPECT_EQ(stored->points, 800);

    // Another level's name, or none: nothing changes anywhere.
    for (const char* taken : {"银卡", "普通会员"}) {
        const LevelOutcome outcome =
            updateLevel(store.db(), test::actor(), "金卡", level(taken, 1, 1, 1));
        EXPECT_FALSE(outcome) << taken;
        EXPECT_EQ(outcome.message(), QString::fromUtf8(kLevelNameTaken));
    }
    // An empty name is refused with its own message.
    EXPECT_EQ(updateLevel(store.db(), test::actor(), "金卡", level("")).message(),
              QString::fromUtf8(kLevelNameEmpty));
    // After the refused edits the levels keep their names and order, and the member stays on 金卡.
    EXPECT_EQ(levelNames(store.db()), (QStringList{"普通会员", "金卡", "银卡"}));
    EXPECT_EQ(findLevel(store.db(), "金卡")->discount, 85);
    EXPECT_EQ(findLevel(store.db(), "银卡")->discount, 100);
    EXPECT_EQ(memberLevel(store.db(), "100000000001"), "金卡");
}

TEST(Levels, ARenameCarriesMembersAndGoodsDiscountsAlong) {
    test::TempStore store;
    ASSERT_TRUE(addLevel(store.db(), test::actor(), level("金卡")));
    ASSERT_TRUE(addLevel(store.db(), test::actor(), level("金卡2")));
    addMember(store.db(), "100000000001", "金卡");
    addMember(store.db(), "100000000002", "金卡");
    addMember(store.db(), "100000000003", "金卡2");
    addMember(store.db(), "100000000004", "金");
    addDiscount(store.db(), "SP01", "金卡", 80);
    addDiscount(store.db(), "SP02", "金卡", 70);
    addDiscount(store.db(), "SP01", "金卡2", 60);

    // Only exact matches follow: both 金卡 members and discounts move to 钻石卡, which keeps 金卡's place
    // in the list, while 金卡2 and 金 stay.
    ASSERT_TRUE(updateLevel(store.db(), test::actor(), "金卡", level("钻石卡", 0, 0, 75)));

    EXPECT_EQ(levelNames(store.db()), (QStringList{"普通会员", "钻石卡", "金卡2"}));
    EXPECT_EQ(memberLevel(store.db(), "100000000001"), "钻石卡");
    EXPECT_EQ(memberLevel(store.db(), "100000000002"), "钻石卡");
    EXPECT_EQ(memberLevel(store.db(), "100000000003"), "金卡2");
    EXPECT_EQ(memberLevel(store.db(), "100000000004"), "金");
    EXPECT_EQ(memberLevel(store.db(), "000000000000"), "普通会员");
    EXPECT_EQ(count(store.db(), "SELECT count(*) FROM spdz WHERE lv = ?", "钻石卡"), 2);
    EXPECT_EQ(count(store.db(), "SELECT count(*) FROM spdz WHERE lv = ?", "金卡"), 0);
    EXPECT_EQ(count(store.db(), "SELECT count(*) FROM spdz WHERE lv = ?", "金卡2"), 1);

    // A case-only rename is a rename too.
    ASSERT_TRUE(updateLevel(store.db(), test::actor(), "金卡2", level("金卡2 PLUS")));
    // PLUS to plus differs only in case, and the member still moves.
    ASSERT_TRUE(updateLevel(store.db(), test::actor(), "金卡2 PLUS", level("金卡2 plus")));
    EXPECT_EQ(memberLevel(store.db(), "100000000003"), "金卡2 plus");
}

TEST(Levels, ARenameLandsWholeOrNotAtAll) {
    test::TempStore store;
    ASSERT_TRUE(addLevel(store.db(), test::actor(), level("金卡", 10)));
    addMember(store.db(), "100000000001", "金卡");
    addDiscount(store.db(), "SP01", "金卡", 80);
    // The last write of the rename fails: the level and its members must keep the old name.
    test::failWrites(store.db(), "spdz_locked", "BEFORE UPDATE ON spdz");
    // The fault on updating spdz throws StoreError; lv still holds 金卡 with its opening amount of
    // 10, the member still names 金卡, and no transaction stays open.
    EXPECT_THROW(updateLevel(store.db(), test::actor(), "金卡", level("钻石卡", 99)), StoreError);
    EXPECT_EQ(levelNames(store.db()), (QStringList{"普通会员", "金卡"}));
    EXPECT_EQ(findLevel(store.db(), "金卡")->openingAmount, 10);
    EXPECT_EQ(memberLevel(store.db(), "100000000001"), "金卡");
    EXPECT_FALSE(store.db().inTransaction());
}

TEST(Levels, EditingAMissingLevelWritesNothing) {
    test::TempStore store;
    addMember(store.db(), "100000000001", "旧卡");
    addDiscount(store.db(), "SP01", "旧卡", 80);
    // Editing a name lv does not hold reports success, yet adds no level and leaves the members
    // and discounts under 旧卡 untouched.
    EXPECT_TRUE(updateLevel(store.db(), test::actor(), "旧卡", level("新卡")));
    EXPECT_EQ(levelNames(store.db()), QStringList{"普通会员"});
    EXPECT_EQ(memberLevel(store.db(), "100000000001"), "旧卡");
    EXPECT_EQ(count(store.db(), "SELECT count(*) FROM spdz WHERE lv = ?", "旧卡"), 1);
}

TEST(Levels, DeleteIsRefusedWhileMembersHoldTheLevel) {
    test::TempStore store;
    ASSERT_TRUE(addLevel(store.db(), test::actor(), level("金卡")));
    ASSERT_TRUE(addLevel(store.db(), test::actor(), level("VIP")));
    addMember(store.db(), "100000000001", "金卡");
    // This member names vip in lower case, which does not count as holding VIP.
    addMember(store.db(), "100000000002", "vip");

    for (const char* held : {"金卡", "普通会员"}) { // the walk-in member holds 普通会员
        // Each refusal carries kLevelInUse and removes nothing.
        const LevelOutcome outcome = deleteLevel(store.db(), test::actor(), held);
        EXPECT_FALSE(outcome) << held;
        EXPECT_EQ(outcome.message(), QString::fromUtf8(kLevelInUse)) << held;
    }
    EXPECT_EQ(levelNames(store.db()), (QStringList{"普通会员", "金卡", "VIP"}));

    // A member of "vip" does not hold "VIP"; once the last 金卡 member leaves, 金卡 goes too.
    EXPECT_TRUE(deleteLevel(store.db(), test::actor(), "VIP"));
    store.db().execute("DELETE FROM mber WHERE id = ?", {QString("100000000001")});
    // Once no member names 金卡 any more, the earlier refusal no longer applies.
    EXPECT_TRUE(deleteLevel(store.db(), test::actor(), "金卡"));
    EXPECT_EQ(levelNames(store.db()), QStringList{"普通会员"});
}

TEST(Levels, DeleteLeavesTheGoodsDiscountsOfTheLevel) {
    test::TempStore store;
    ASSERT_TRUE(addLevel(store.db(), test::actor(), level("金卡")));
    // A name with quotes must be matched as a value when deleted, leaving other levels alone.
    ASSERT_TRUE(addLevel(store.db(), test::actor(), level("x' OR '1'='1")));
    addDiscount(store.db(), "SP01", "金卡", 80);
    addDiscount(store.db(), "SP02", "金卡", 70);

    EXPECT_TRUE(deleteLevel(store.db(), test::actor(), "金卡"));
    EXPECT_TRUE(deleteLevel(store.db(), test::actor(), "x' OR '1'='1"));
    EXPECT_EQ(levelNames(store.db()), QStringList{"普通会员"});
    // Both goods discounts of 金卡 stay in spdz after the level is gone.
    EXPECT_EQ(count(store.db(), "SELECT count(*) FROM spdz WHERE lv = ?", "金卡"), 2);
}
