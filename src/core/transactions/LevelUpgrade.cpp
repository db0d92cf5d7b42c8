#include "LevelUpgrade.h"

#include "core/catalogue/Levels.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"
#include "core/store/Settings.h"

#include <algorithm>
#include <optional>

namespace norvex {

namespace {

constexpr const char* kUpgradeSetting = "lvup";

// Read whole: a figure past 32 bits must never turn negative.
qint64 pointsOf(const Statement& member) {
    return member.integer("jf");
}

} // namespace

LevelChange upgradeLevel(Database& db, const QString& cardNumber) {
    LevelChange change;
    if (cardNumber == QLatin1String(kWalkInCardNumber)) {
        return change;
    }
    // A posting upgrades within its own transaction; a savepoint there would only cost time.
    std::optional<Transaction> own;
    if (!db.inTransaction()) {
        own.emplace(db);
    }
    if (!Settings(db).isYes(kUpgradeSetting)) {
        return change;
    }
    Statement member = db.query("SELECT jf, lv FROM mber WHERE id = ?", {cardNumber});
    if (!member.next()) {
        return change;
    }
    const qint64 points = pointsOf(member);
    const QString current = member.text("lv");
    change.oldLevel = current;
    change.newLevel = current;
    if (points < 0) {
        return change;
    }

    // Equal thresholds keep the order in which the levels were added.
    Statement levels = db.query("SELECT name, jf FROM lv ORDER BY jf ASC, rowid ASC");
    QString level = current;
    bool passed = false;
    while (levels.next()) {
        const QString name = levels.text("name");
        if (!levels.isNull("jf")) {
            const double threshold = levels.real("jf");
            // Threshold 0 means "not reached by upgrading": a member already holding a level
            // must not be moved sideways onto every level the shop never gave a threshold.
            const bool reachable = level.isEmpty() || (passed && threshold != 0);
            if (reachable && double(points) >= threshold) {
                level = name;
                passed = false;
            }
        }
        if (name == level) {
            passed = true;
        }
    }

    if (level != current) {
        // Conditional on the level read above, so a concurrent change is never overwritten.
        change.changed = db.execute("UPDATE mber SET lv = ? WHERE id = ? AND IFNULL(lv, '') = ?",
                                    {level, cardNumber, current}) > 0;
        if (change.changed) {
            change.newLevel = level;
        }
    }
    if (own) {
        own->commit();
    }
    return change;
}

qint32 thresholdFromEntry(const QString& text) {
    return roundPoints(leadingNumber(text));
}

UpgradeSettings readUpgradeSettings(const Database& db) {
    UpgradeSettings settings;
    settings.enabled = SettingsReader(db).isYes(kUpgradeSetting);
    for (const Level& level : listLevels(db)) {
        settings.thresholds.append({level.name, level.points});
    }
    return settings;
}

void saveUpgradeSettings(Database& db, const UpgradeSettings& settings) {
    Transaction tx(db);
    Settings(db).writeYes(kUpgradeSetting, settings.enabled);
    for (const LevelThreshold& level : settings.thresholds) {
        db.execute("UPDATE lv SET jf = ? WHERE name = ?", {level.points, level.name});
    }
    tx.commit();
}

} // namespace norvex
