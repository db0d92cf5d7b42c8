/*
 * Reads, adds, renames and deletes member levels in the lv table, turning stored rows and typed
 * entries into Level values. Each change first requires the Settings right, then runs its
 * existence check and its writes inside one Transaction, so the check and the write it guards see
 * the same store. A refusal returns before commit. Level names act as the key, so a rename also
 * moves the members and goods discounts that name the level.
 */
#include "Levels.h"

#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Rights.h"

namespace norvex {

namespace {

// Amounts pass through normalizeAmount and point columns through saturatedPoints; the recharge
// ratio is cast to int as it stands.
Level levelFromRow(const Statement& row) {
    Level level;
    level.name = row.text("name");
    level.openingAmount = normalizeAmount(row.real("csje"));
    level.openingPoints = saturatedPoints(row.integer("csjf"));
    level.discount = normalizeAmount(row.real("zk"));
    level.bonusRatio = int(row.integer("czbl"));
    level.points = saturatedPoints(row.integer("jf"));
    return level;
}

// LIMIT 1 is enough because only whether some row matches matters; scalar gives a null value when
// none does.
bool levelExists(Database& db, const QString& name) {
    // "=" on text compares exactly: case and blanks count.
    return !db.scalar("SELECT 1 FROM lv WHERE name = ? LIMIT 1", {name}).isNull();
}

} // namespace

Level levelFromEntry(const QString& name, const QString& zk, const QString& csje,
                     const QString& csjf) {
    Level level;
    level.name = name;
    // Only the exact texts "" and "0" mean no discount. For example, "85" gives 85 and "" gives
    // 100, while "0.0" is not caught here and goes through leadingNumber.
    level.discount =
        (zk.isEmpty() || zk == QLatin1String("0")) ? 100.0 : normalizeAmount(leadingNumber(zk));
    level.openingAmount = normalizeAmount(leadingNumber(csje));
    level.openingPoints = roundPoints(leadingNumber(csjf));
    return level;
}

QList<Level> listLevels(const Database& db) {
    QList<Level> levels;
    Statement rows = db.query("SELECT * FROM lv ORDER BY rowid");
    while (rows.next()) {
        levels.append(levelFromRow(rows));
    }
    return levels;
}

std::optional<Level> findLevel(const Database& db, const QString& name) {
    Statement rows = db.query("SELECT * FROM lv WHERE name = ?", {name});
    if (!rows.next()) {
        return std::nullopt;
    }
    return levelFromRow(rows);
}

LevelOutcome addLevel(Database& db, const Operator& actor, const Level& level) {
    requireRight(actor, Right::Settings);
    // The empty-name check needs no store, so it runs before the transaction opens.
    if (level.name.isEmpty()) {
        return LevelOutcome::refused(kLevelNameEmpty);
    }
    Transaction tx(db);
    if (levelExists(db, level.name)) {
        return LevelOutcome::refused(kLevelNameTaken);
    }
    // czbl and jf are written as literal zeros, so the bonusRatio and points of the given Level
    // are ignored on insert.
    db.execute("INSERT INTO lv(name, csje, csjf, zk, czbl, jf) VALUES (?, ?, ?, ?, 0, 0)",
               {level.name, normalizeAmount(level.openingAmount), level.openingPoints,
                normalizeAmount(level.discount)});
    tx.commit();
    return LevelOutcome::ok();
}

LevelOutcome updateLevel(Database& db, const Operator& actor, const QString& oldName,
                         const Level& level) {
    requireRight(actor, Right::Settings);
    if (level.name.isEmpty()) {
        return LevelOutcome::refused(kLevelNameEmpty);
    }
    // An unchanged name skips the uniqueness check; otherwise the level would collide with its own
    // row and every plain edit would be refused.
    const bool renamed = level.name != oldName;
    Transaction tx(db);
    if (renamed && levelExists(db, level.name)) {
        return LevelOutcome::refused(kLevelNameTaken);
    }
    // changed is 0 when no level is called oldName; the follow-up renames are then skipped and
    // commit writes nothing.
    const int changed =
        db.execute("UPDATE lv SET name = ?, csje = ?, csjf = ?, zk = ? WHERE name = ?",
                   {level.name, normalizeAmount(level.openingAmount), level.openingPoints,
                    normalizeAmount(level.discount), oldName});
    if (changed > 0 && renamed) {
        // Members and goods discounts refer to the level by name: they follow the rename, or
        // they would point at a level that no longer exists.
        db.execute("UPDATE mber SET lv = ? WHERE lv = ?", {level.name, oldName});
        db.execute("UPDATE spdz SET lv = ? WHERE lv = ?", {level.name, oldName});
    }
    tx.commit();
    return LevelOutcome::ok();
}

LevelOutcome deleteLevel(Database& db, const Operator& actor, const QString& name) {
    requireRight(actor, Right::Settings);
    Transaction tx(db);
    // Only members block a delete; spdz rows naming this level are left in place.
    if (!db.scalar("SELECT 1 FROM mber WHERE lv = ? LIMIT 1", {name}).isNull()) {
        return LevelOutcome::refused(kLevelInUse);
    }
    // A name no longer stored deletes no row and still returns ok.
    db.execute("DELETE FROM lv WHERE name = ?", {name});
    tx.commit();
    return LevelOutcome::ok();
}

} // namespace norvex
