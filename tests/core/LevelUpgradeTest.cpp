/*
 * Tests upgradeLevel, which moves a member to the last level whose points threshold the member has
 * reached, along with the threshold and switch settings around it. Each test builds a temporary
 * store, replaces the levels with setLevels and writes members straight into mber with a chosen
 * level and points. It then calls upgradeLevel and compares both the returned LevelChange and the
 * stored lv. The cases pin down threshold order, ties, levels at zero or without a threshold, the
 * lvup switch, rollback with a surrounding transaction, how typed thresholds are read, and that
 * saving the settings lands whole or not at all.
 */
#include "Rows.h"
#include "TempStore.h"
#include "WriteFaults.h"

#include "core/catalogue/Levels.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"
#include "core/store/Settings.h"
#include "core/transactions/LevelUpgrade.h"

#include <gtest/gtest.h>

#include <string>

using namespace norvex;

namespace {

struct Threshold {
    const char* name;
    QVariant points; // a null value leaves the level without a threshold
};

// Replaces the levels with these, added in this order.
void setLevels(Database& db, std::initializer_list<Threshold> levels) {
    // Deleting first removes every level, the delivered one included, so only the listed levels
    // count.
    db.execute("DELETE FROM lv");
    for (const Threshold& level : levels) {
        // The insertion order from this loop matters for ties; a null points value stores NULL in
        // jf.
        db.execute("INSERT INTO lv(name, jf) VALUES (?, ?)", {QString(level.name), level.points});
    }
}

// Every test member shares one createtime; lv may be null.
void addMember(Database& db, const QString& id, const QVariant& lv, qint64 points) {
    test::addMember(
        db, id,
        {{"name", id}, {"lv", lv}, {"jf", points}, {"createtime", QString("2026-03-01 09:00:00")}});
}

QVariant storedLevel(Database& db, const QString& id) {
    return db.scalar("SELECT lv FROM mber WHERE id = ?", {id});
}

const QVariant kNoLevel = QVariant(QMetaType(QMetaType::QString)); // a null lv

struct Case {
    const char* label;
    QVariant level; // the member's level before
    qint64 points;
    const char* expected;
};

// Runs each case on its own member and checks both the outcome and the stored row.
void expectUpgrades(Database& db, std::initializer_list<Case> cases) {
    static int n = 0; // card numbers stay unique across calls on one store
    for (const Case& c : cases) {
        // Card numbers are 1000 followed by the counter padded to eight digits, e.g. the third
        // case gives 100000000003.
        const QString id = QString("1000%1").arg(++n, 8, 10, QChar('0'));
        addMember(db, id, c.level, c.points);
        const LevelChange change = upgradeLevel(db, id);
        // Compared as standard strings so a failure prints the level names.
        const std::string before = c.level.toString().toStdString();
        const std::string expected = c.expected;
        EXPECT_EQ(change.oldLevel.toStdString(), before) << c.label;
        EXPECT_EQ(change.newLevel.toStdString(), expected) << c.label;
        // changed must be true exactly when the names differ.
        EXPECT_EQ(change.changed, before != expected) << c.label;
        EXPECT_EQ(storedLevel(db, id).toString().toStdString(), expected) << c.label;
        if (before == expected) {
            // Untouched, so a null level stays null.
            EXPECT_EQ(storedLevel(db, id).isNull(), c.level.isNull()) << c.label;
        }
    }
}

} // namespace

TEST(LevelUpgrade, RisesToTheLastReachedLevelInThresholdOrderAndNeverDown) {
    test::TempStore store;
    // Added out of threshold order: the threshold decides, not the order of adding.
    setLevels(store.db(), {{"C", 500}, {"A", 0}, {"B", 100}});
    // With A at 0, B at 100 and C at 500: 120 points reach B, 600 reach C, 2000000000 end at C,
    // and a member already above the level the points reach stays put.
    expectUpgrades(store.db(),
                   {
                       {"A with 120 moves to B", "A", 120, "B"},
                       {"A with 600 goes straight to C", "A", 600, "C"},
                       {"A with 90 stays", "A", 90, "A"},
                       {"points equal to a threshold reach it", "A", 100, "B"},
                       {"points equal to the top threshold", "B", 500, "C"},
                       {"above every threshold ends at the top", "A", 2000000000, "C"},
                       {"C with 120 is not moved down", "C", 120, "C"},
                       {"B with 0 is not moved down", "B", 0, "B"},
                       {"negative points change nothing", kNoLevel, -1, ""},
                       {"without a level takes the last reached", kNoLevel, 120, "B"},
                       {"an empty level counts as none", "", 600, "C"},
                       {"without a level and few points takes the zero level", kNoLevel, 0, "A"},
                       {"an unknown level is kept", "钻石卡", 600, "钻石卡"},
                       {"names compare exactly", "b", 600, "b"},
                   });
}

TEST(LevelUpgrade, EqualThresholdsKeepTheOrderOfAdding) {
    test::TempStore store;
    // B2 and B1 share threshold 100 and B1 was added later, so it ranks higher: 100 points from A
    // land on B1, and B2 at 100 moves on to B1.
    setLevels(store.db(), {{"A", 0}, {"B2", 100}, {"B1", 100}, {"C", 500}});
    expectUpgrades(store.db(), {
                                   {"the later of two equal levels", "A", 100, "B1"},
                                   {"the later one is not left for the earlier", "B1", 300, "B1"},
                                   {"the earlier one moves on to the later", "B2", 100, "B1"},
                                   {"beyond both", "B2", 500, "C"},
                               });
}

TEST(LevelUpgrade, LevelsWithoutThresholdsAreNotReachedFromAnotherLevel) {
    test::TempStore store;
    // New levels start at threshold 0: with the switch on by default, the first sale must not
    // move every member onto the level added last.
    setLevels(store.db(), {{"普通会员", 0}, {"金卡", 0}, {"VIP", 0}});
    // With every threshold at 0, members on a level stay there however many points they hold, and
    // a member without a level takes the first level added.
    expectUpgrades(store.db(), {
                                   {"stays on its zero level", "普通会员", 1000, "普通会员"},
                                   {"a later zero level stays too", "金卡", 1000, "金卡"},
                                   {"without a level takes the first", kNoLevel, 0, "普通会员"},
                               });

    // 无门槛 has a NULL threshold: a member on it rises to 银卡 at 150, yet a member without a level
    // and 5 points takes 普通会员, never 无门槛.
    setLevels(store.db(), {{"普通会员", 0}, {"金卡", 0}, {"银卡", 100}, {"无门槛", QVariant()}});
    expectUpgrades(store.db(),
                   {
                       {"a positive level after zero ones", "普通会员", 150, "银卡"},
                       {"too few points for it", "普通会员", 99, "普通会员"},
                       {"a level without threshold is left", "无门槛", 150, "银卡"},
                       {"a level without threshold is never reached", kNoLevel, 5, "普通会员"},
                   });

    // Negative thresholds stand as typed and are reached with any points of zero or more.
    setLevels(store.db(), {{"负", -5}, {"A", 10}});
    // 0 points reach the -5 threshold, and 10 points move on from it to A.
    expectUpgrades(store.db(), {
                                   {"a negative threshold", kNoLevel, 0, "负"},
                                   {"from a negative level", "负", 10, "A"},
                               });
}

TEST(LevelUpgrade, NothingChangesWhenSwitchedOffForTheWalkInOrAnUnknownCard) {
    test::TempStore store;
    Database& db = store.db();
    setLevels(db, {{"A", 0}, {"B", 100}});
    addMember(db, "100000000001", "A", 500);
    db.execute("UPDATE mber SET lv = ?, jf = ? WHERE id = ?",
               {QString("A"), 500, QString(kWalkInCardNumber)});

    Settings settings(db);
    // Only the exact value yes turns upgrades on: no, a different case, a trailing space and an
    // empty value all leave the member on A though 500 points would reach B.
    for (const char* value : {"no", "Yes", "yes ", ""}) {
        settings.writeSetting("lvup", value);
        const LevelChange change = upgradeLevel(db, "100000000001");
        EXPECT_FALSE(change) << value;
        EXPECT_EQ(storedLevel(db, "100000000001").toString(), "A") << value;
    }

    settings.writeSetting("lvup", "yes");
    // Even with upgrades on, the walk-in card stays on A with 500 points.
    EXPECT_FALSE(upgradeLevel(db, kWalkInCardNumber));
    EXPECT_EQ(storedLevel(db, kWalkInCardNumber).toString(), "A");

    const int members = db.scalar("SELECT count(*) FROM mber").toInt();
    // An unknown card gives no change, an empty new level and no new member row.
    const LevelChange unknown = upgradeLevel(db, "999999999999");
    EXPECT_FALSE(unknown);
    EXPECT_TRUE(unknown.newLevel.isEmpty());
    EXPECT_EQ(db.scalar("SELECT count(*) FROM mber").toInt(), members);

    // The same member, switched on, does rise.
    const LevelChange change = upgradeLevel(db, "100000000001");
    EXPECT_TRUE(change);
    EXPECT_EQ(change.newLevel, "B");
}

TEST(LevelUpgrade, WorksInsideTheSalesTransactionAndLandsOnlyWithIt) {
    test::TempStore store;
    Database& db = store.db();
    setLevels(db, {{"A", 0}, {"B", 100}});
    addMember(db, "100000000001", "A", 50);
    {
        // Destroyed without commit, so the 50 + 60 = 110 points and the upgrade to B made inside
        // it are rolled back.
        Transaction sale(db);
        db.execute("UPDATE mber SET jf = jf + 60 WHERE id = ?", {QString("100000000001")});
        EXPECT_EQ(upgradeLevel(db, "100000000001").newLevel, "B");
        // The sale fails afterwards: its upgrade goes with it.
    }
    EXPECT_EQ(storedLevel(db, "100000000001").toString(), "A");
    {
        // Committing makes the upgrade stay.
        Transaction sale(db);
        db.execute("UPDATE mber SET jf = jf + 60 WHERE id = ?", {QString("100000000001")});
        EXPECT_TRUE(upgradeLevel(db, "100000000001"));
        sale.commit();
    }
    EXPECT_EQ(storedLevel(db, "100000000001").toString(), "B");
}

TEST(LevelUpgrade, ThresholdsAreReadAsTyped) {
    // Thresholds become rounded integers: halves go to the even neighbour (2.5 to 2, 3.5 to 4),
    // letters and empty text give 0, a leading space and trailing text are ignored, and
    // 99999999999 is clamped to the qint32 maximum.
    const std::pair<const char*, qint32> cases[] = {
        {"2.5", 2},
        {"3.5", 4},
        {"abc", 0},
        {"", 0},
        {"-5", -5},
        {" 12分", 12},
        {"99999999999", 2147483647},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(thresholdFromEntry(text), expected) << text;
    }
}

TEST(LevelUpgrade, SettingsAreReadAndStoredTogether) {
    test::TempStore store;
    Database& db = store.db();
    // A new store has upgrades on and one threshold: the delivered level at 0.
    const UpgradeSettings delivered = readUpgradeSettings(db);
    EXPECT_TRUE(delivered.enabled);
    ASSERT_EQ(delivered.thresholds.size(), 1);
    EXPECT_EQ(delivered.thresholds[0].name, kDefaultLevelName);
    EXPECT_EQ(delivered.thresholds[0].points, 0);

    setLevels(db, {{"A", 0}, {"C", 500}, {"B", 100}});
    UpgradeSettings edited;
    edited.enabled = false;
    // 已删除 is not a stored level, so only A, C and B come back.
    edited.thresholds = {{"A", 1}, {"C", 700}, {"已删除", 9}, {"B", 200}};
    saveUpgradeSettings(db, edited);
    // Switching off stores lvup as no; switching on again stores yes.
    EXPECT_EQ(Settings(db).readSetting("lvup"), "no");
    const UpgradeSettings stored = readUpgradeSettings(db);
    EXPECT_FALSE(stored.enabled);
    ASSERT_EQ(stored.thresholds.size(), 3);
    const QList<std::pair<QString, qint32>> expected = {{"A", 1}, {"C", 700}, {"B", 200}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stored.thresholds[i].name, expected[i].first);
        EXPECT_EQ(stored.thresholds[i].points, expected[i].second);
    }

    edited.enabled = true;
    saveUpgradeSettings(db, edited);
    EXPECT_EQ(Settings(db).readSetting("lvup"), "yes");

    // A failure part way stores neither the switch nor any threshold.
    test::failWrites(db, "refuse_b", "BEFORE UPDATE ON lv", "NEW.name = 'B'");
    edited.enabled = false;
    edited.thresholds = {{"A", 5}, {"B", 300}};
    // A comes before B in the list, yet after the throw A keeps 1 and lvup keeps yes, so nothing
    // of the failed save remains.
    EXPECT_THROW(saveUpgradeSettings(db, edited), StoreError);
    EXPECT_EQ(Settings(db).readSetting("lvup"), "yes");
    EXPECT_EQ(findLevel(db, "A")->points, 1);
}
