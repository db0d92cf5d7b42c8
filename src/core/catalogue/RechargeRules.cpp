/*
 * Loads and saves the recharge bonus rules: amount bands in czgz, one bonus ratio per level in
 * lv.czbl, and the offer mode in the "czyhfs" setting. Typed entries become bands and ratios
 * through leadingNumber. Amounts are normalised both when read and when written. Saving replaces
 * all three parts in one transaction. findRechargeBand looks up the stored bands directly rather
 * than loaded rules.
 */
#include "RechargeRules.h"

#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Settings.h"

#include "core/store/Rights.h"
#include <algorithm>
#include <limits>

namespace norvex {

namespace {

inline constexpr const char* kOfferModeKey = "czyhfs";

// shangxian maps to fromAmount and xiaxian to toAmount, in the struct's field order.
RechargeBand bandFromRow(const Statement& row) {
    return {normalizeAmount(row.real("shangxian")), normalizeAmount(row.real("xiaxian")),
            normalizeAmount(row.real("je"))};
}

} // namespace

RechargeBand bandFromEntry(const QString& from, const QString& to, const QString& bonus) {
    return {normalizeAmount(leadingNumber(from)), normalizeAmount(leadingNumber(to)),
            normalizeAmount(leadingNumber(bonus))};
}

int ratioFromEntry(const QString& text) {
    // The level keeps its ratio as a 16-bit whole number; larger entries are held at its limits.
    constexpr double low = std::numeric_limits<qint16>::min();
    constexpr double high = std::numeric_limits<qint16>::max();
    // Clamping before rounding keeps roundPoints within qint16. For example, "40000" gives 32767,
    // and "-50000" gives -32768.
    return roundPoints(std::clamp(leadingNumber(text), low, high));
}

RechargeOfferMode offerModeFromSetting(const QString& value) {
    // Only the exact text "0" selects ByAmount; "", "00" or a missing key all give ByRatio.
    return value == QLatin1String("0") ? RechargeOfferMode::ByAmount : RechargeOfferMode::ByRatio;
}

QString offerModeSetting(RechargeOfferMode mode) {
    return mode == RechargeOfferMode::ByAmount ? QStringLiteral("0") : QStringLiteral("1");
}

RechargeRules loadRechargeRules(const Database& db) {
    RechargeRules rules;
    Statement bands = db.query("SELECT shangxian, xiaxian, je FROM czgz ORDER BY rowid");
    while (bands.next()) {
        rules.bands.append(bandFromRow(bands));
    }
    Statement levels = db.query("SELECT name, czbl FROM lv ORDER BY rowid");
    while (levels.next()) {
        // Ratios are read without clamping; ratioFromEntry limits only what is typed.
        rules.ratios.append({levels.text("name"), int(levels.integer("czbl"))});
    }
    rules.mode = offerModeFromSetting(SettingsReader(db).readSetting(kOfferModeKey));
    return rules;
}

void saveRechargeRules(Database& db, const Operator& actor, const RechargeRules& rules) {
    requireRight(actor, Right::Settings);
    // The band table is emptied and refilled: one transaction, so a failure part-way never
    // leaves the shop without its bands.
    Transaction tx(db);
    db.execute("DELETE FROM czgz");
    for (const RechargeBand& band : rules.bands) {
        db.execute("INSERT INTO czgz(shangxian, xiaxian, je) VALUES (?, ?, ?)",
                   {normalizeAmount(band.fromAmount), normalizeAmount(band.toAmount),
                    normalizeAmount(band.bonus)});
    }
    for (const LevelRatio& ratio : rules.ratios) {
        // A ratio naming a level that no longer exists updates no row and is dropped without
        // notice.
        db.execute("UPDATE lv SET czbl = ? WHERE name = ?", {ratio.bonusRatio, ratio.level});
    }
    // The mode is written inside the same transaction, so it changes only together with the bands.
    Settings(db).writeSetting(kOfferModeKey, offerModeSetting(rules.mode));
    tx.commit();
}

std::optional<RechargeBand> findRechargeBand(const Database& db, double paid) {
    const double amount = normalizeAmount(paid);
    // Both ends are inclusive: a band from 100 to 500 matches a paid 500. A band entered with from
    // above to can never match. With overlapping bands, ORDER BY rowid makes the earliest stored
    // band win.
    Statement rows = db.query("SELECT shangxian, xiaxian, je FROM czgz "
                              "WHERE shangxian <= ? AND xiaxian >= ? ORDER BY rowid LIMIT 1",
                              {amount, amount});
    if (!rows.next()) {
        return std::nullopt;
    }
    return bandFromRow(rows);
}

} // namespace norvex
