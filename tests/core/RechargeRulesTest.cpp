/*
 * Checks storing and reading the recharge bonus rules: bands of paid amounts with a bonus, a ratio
 * per member level, and the offer mode kept in the czyhfs setting. saveRechargeRules writes all
 * three together and rolls them all back on failure. loadRechargeRules, findRechargeBand and the
 * entry parsers read stored or typed values back. The helpers read the czgz and lv tables
 * directly, so tests see exactly what was written rather than what the loader reports.
 */
#include "TempStore.h"
#include "WriteFaults.h"

#include "core/catalogue/Levels.h"
#include "core/catalogue/RechargeRules.h"
#include "core/store/Database.h"
#include "core/store/Settings.h"

#include <gtest/gtest.h>

using namespace norvex;

namespace {

// Rows come back in rowid order, the order they were inserted; each band is built from shangxian,
// xiaxian and je in that order.
QList<RechargeBand> storedBands(Database& db) {
    QList<RechargeBand> bands;
    Statement rows = db.query("SELECT shangxian, xiaxian, je FROM czgz ORDER BY rowid");
    while (rows.next()) {
        bands.append({rows.real("shangxian"), rows.real("xiaxian"), rows.real("je")});
    }
    return bands;
}

// Reads czbl for the named level; a missing level yields 0.
int storedRatio(Database& db, const QString& level) {
    return db.scalar("SELECT czbl FROM lv WHERE name = ?", {level}).toInt();
}

// ASSERT_TRUE inside a void helper ends only this helper on failure, not the calling test.
void addLevelNamed(Database& db, const QString& name) {
    Level level;
    level.name = name;
    ASSERT_TRUE(addLevel(db, test::actor(), level));
}

RechargeRules rules(QList<RechargeBand> bands, QList<LevelRatio> ratios, RechargeOfferMode mode) {
    RechargeRules r;
    r.bands = std::move(bands);
    r.ratios = std::move(ratios);
    r.mode = mode;
    return r;
}

} // namespace

// Bands keep their entry order with no sorting, merging or dropping of duplicates. The binary
// noise of 0.1 + 0.2 is stored as 0.3.
TEST(RechargeRules, BandsAreStoredAsEnteredInListOrder) {
    test::TempStore store;
    // Overlapping, reversed and duplicated bands are all kept as typed.
    const QList<RechargeBand> bands = {
        {100, 500, 50}, {300, 800, 80}, {500, 100, 10}, {100, 500, 50}, {0.1 + 0.2, 1, 0}};
    saveRechargeRules(store.db(), test::actor(), rules(bands, {}, RechargeOfferMode::ByAmount));
    const QList<RechargeBand> expected = {
        {100, 500, 50}, {300, 800, 80}, {500, 100, 10}, {100, 500, 50}, {0.3, 1, 0}};
    EXPECT_EQ(storedBands(store.db()), expected);
    EXPECT_EQ(loadRechargeRules(store.db()).bands, expected);

    // A second save replaces the whole table, it does not add to it.
    saveRechargeRules(store.db(), test::actor(),
                      rules({{1, 2, 3}}, {}, RechargeOfferMode::ByAmount));
    EXPECT_EQ(storedBands(store.db()), (QList<RechargeBand>{{1, 2, 3}}));
}

// Both ends of a band match, and the reversed 500 to 100 band never matches. Where bands overlap,
// 300 takes the first band in list order and gets 50, and 650 lies only in the third band and gets
// 80. Amounts outside every band, including 0, find none.
TEST(RechargeRules, PaidAmountFindsItsBandWithBothEndsIncluded) {
    test::TempStore store;
    saveRechargeRules(
        store.db(), test::actor(),
        rules({{500, 100, 7}, {100, 500, 50}, {300, 800, 80}}, {}, RechargeOfferMode::ByAmount));
    struct Case {
        double paid;
        std::optional<double> bonus;
    } cases[] = {
        {100, 50},
        {500, 50},
        {0.1 + 299.9 + 0.0, 50},
        {99.99, std::nullopt},
        {800, 80},
        {800.01, std::nullopt},
        {650, 80},
        {0, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto band = findRechargeBand(store.db(), c.paid);
        ASSERT_EQ(band.has_value(), c.bonus.has_value()) << c.paid;
        if (band) {
            EXPECT_EQ(band->bonus, *c.bonus) << c.paid;
        }
    }
}

// The trigger lets the first band insert through and fails every later one, so the save throws
// midway. Bands, the level ratio of 5 and the mode setting must all be as before, with no
// transaction left open. Once the trigger is dropped, the same save succeeds.
TEST(RechargeRules, RewriteIsAllOrNothing) {
    test::TempStore store;
    addLevelNamed(store.db(), "金卡");
    const QList<RechargeBand> old = {{100, 500, 50}, {501, 1000, 120}};
    saveRechargeRules(store.db(), test::actor(),
                      rules(old, {{"金卡", 5}}, RechargeOfferMode::ByAmount));

    // The second band written fails: the first one must not be left on its own.
    test::failWrites(store.db(), "fail_second_band", "BEFORE INSERT ON czgz",
                     "(SELECT count(*) FROM czgz) >= 1");
    EXPECT_THROW(saveRechargeRules(
                     store.db(), test::actor(),
                     rules({{1, 2, 3}, {4, 5, 6}}, {{"金卡", 30}}, RechargeOfferMode::ByRatio)),
                 StoreError);
    EXPECT_FALSE(store.db().inTransaction());
    EXPECT_EQ(storedBands(store.db()), old);
    EXPECT_EQ(storedRatio(store.db(), "金卡"), 5);
    EXPECT_EQ(Settings(store.db()).readSetting("czyhfs"), "0");

    test::stopFailing(store.db(), "fail_second_band");
    saveRechargeRules(store.db(), test::actor(),
                      rules({{1, 2, 3}, {4, 5, 6}}, {{"金卡", 30}}, RechargeOfferMode::ByRatio));
    EXPECT_EQ(storedBands(store.db()), (QList<RechargeBand>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(storedRatio(store.db(), "金卡"), 30);
}

// The mode is saved as "1" for ByRatio and "0" for ByAmount, and ratios are stored in either mode.
// A later save with no bands empties the band table and updates only the ratios it names, so the
// quoted level keeps its 12.
TEST(RechargeRules, RatiosAndModeAreStoredWhateverTheMode) {
    test::TempStore store;
    addLevelNamed(store.db(), "O'Neil \"VIP\"");
    addLevelNamed(store.db(), "银卡");
    saveRechargeRules(store.db(), test::actor(),
                      rules({{100, 200, 10}},
                            {{"普通会员", 0}, {"O'Neil \"VIP\"", 12}, {"银卡", 8}},
                            RechargeOfferMode::ByRatio));
    EXPECT_EQ(Settings(store.db()).readSetting("czyhfs"), "1");
    EXPECT_EQ(storedBands(store.db()), (QList<RechargeBand>{{100, 200, 10}}));

    const RechargeRules loaded = loadRechargeRules(store.db());
    EXPECT_EQ(loaded.mode, RechargeOfferMode::ByRatio);
    EXPECT_EQ(loaded.ratios,
              (QList<LevelRatio>{{"普通会员", 0}, {"O'Neil \"VIP\"", 12}, {"银卡", 8}}));

    saveRechargeRules(store.db(), test::actor(),
                      rules({}, {{"银卡", 3}}, RechargeOfferMode::ByAmount));
    EXPECT_EQ(Settings(store.db()).readSetting("czyhfs"), "0");
    EXPECT_EQ(storedRatio(store.db(), "银卡"), 3);
    EXPECT_EQ(storedRatio(store.db(), "O'Neil \"VIP\""), 12);
    EXPECT_TRUE(storedBands(store.db()).isEmpty());
    // Other levels' columns are untouched by a ratio change.
    EXPECT_EQ(findLevel(store.db(), "银卡")->discount, 100);
}

// Only the exact text "0" gives ByAmount; empty, padded or other digits, NULL, or a missing row
// all give ByRatio.
TEST(RechargeRules, OfferModeIsByAmountOnlyForZero) {
    struct Case {
        const char* stored;
        RechargeOfferMode mode;
    } cases[] = {
        {"0", RechargeOfferMode::ByAmount}, {"1", RechargeOfferMode::ByRatio},
        {"", RechargeOfferMode::ByRatio},   {" 0", RechargeOfferMode::ByRatio},
        {"2", RechargeOfferMode::ByRatio},  {"00", RechargeOfferMode::ByRatio},
    };
    test::TempStore store;
    for (const Case& c : cases) {
        store.db().execute("UPDATE sysinfo SET keyvalue = ? WHERE infokey = 'czyhfs'",
                           {QString::fromUtf8(c.stored)});
        EXPECT_EQ(loadRechargeRules(store.db()).mode, c.mode) << c.stored;
    }
    store.db().execute("UPDATE sysinfo SET keyvalue = NULL WHERE infokey = 'czyhfs'");
    EXPECT_EQ(loadRechargeRules(store.db()).mode, RechargeOfferMode::ByRatio);
    store.db().execute("DELETE FROM sysinfo WHERE infokey = 'czyhfs'");
    EXPECT_EQ(loadRechargeRules(store.db()).mode, RechargeOfferMode::ByRatio);
}

// Each field is read by its leading number: " 12.5元" gives 12.5, "1e3" gives 1, "1.1.1" gives 1.1,
// and text with no number gives 0. Ratios round half to even (12.5 to 12, 13.5 to 14) and are
// clamped to the signed 16-bit range, so 99999 becomes 32767.
TEST(RechargeRules, TypedNumbersAreReadByTheirLeadingValue) {
    struct BandCase {
        const char* from;
        const char* to;
        const char* bonus;
        RechargeBand band;
    } bands[] = {
        {"100", "500", "50", {100, 500, 50}},
        {"", "abc", "元", {0, 0, 0}},
        {" 12.5元", "1e3", "-3", {12.5, 1, -3}},
        {"0.30000000000000004", "99.999", "1.1.1", {0.3, 99.999, 1.1}},
    };
    for (const BandCase& c : bands) {
        EXPECT_EQ(bandFromEntry(c.from, c.to, c.bonus), c.band) << c.from << c.to << c.bonus;
    }
    struct RatioCase {
        const char* typed;
        int ratio;
    } ratios[] = {
        {"10", 10}, {"abc", 0}, {"", 0},          {"12.5", 12},       {"13.5", 14},
        {"8%", 8},  {"-5", -5}, {"99999", 32767}, {"-99999", -32768},
    };
    for (const RatioCase& c : ratios) {
        EXPECT_EQ(ratioFromEntry(c.typed), c.ratio) << c.typed;
    }
}
