/*
 * Reads and changes the spdz rows that give a goods its own discount per member level, with each
 * change first demanding the Settings right. Adding one discount and applying a list to a whole
 * category each run in a transaction that checks the goods or its category before writing.
 */
#include "Discounts.h"

#include "core/catalogue/Levels.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Rights.h"

namespace norvex {

double discountRateFromEntry(const QString& text) {
    const double rate = normalizeAmount(leadingNumber(text));
    // A rate of 0 becomes 100, so "" or "0" pays full price.
    return rate == 0 ? 100.0 : rate;
}

double discountedPrice(double price, double zkl, int decimals) {
    // For example, price 12.50 at rate 85 gives 10.625, which roundAmount then rounds to
    // `decimals` places.
    return roundAmount(normalizeAmount(price * zkl / 100.0), decimals);
}

QList<GoodsDiscount> listGoodsDiscounts(const Database& db, const QString& spid) {
    QList<GoodsDiscount> discounts;
    Statement rows = db.query("SELECT lv, zkl FROM spdz WHERE spid = ? ORDER BY rowid", {spid});
    while (rows.next()) {
        discounts.append({rows.text("lv"), normalizeAmount(rows.real("zkl"))});
    }
    return discounts;
}

QStringList levelsWithoutDiscount(const Database& db, const QString& spid) {
    QStringList taken;
    // Levels are compared by name, and the free ones keep listLevels' order.
    for (const GoodsDiscount& d : listGoodsDiscounts(db, spid)) {
        taken << d.level;
    }
    QStringList free;
    for (const Level& level : listLevels(db)) {
        if (!taken.contains(level.name)) {
            free << level.name;
        }
    }
    return free;
}

DiscountOutcome addGoodsDiscount(Database& db, const Operator& actor, const QString& spid,
                                 const GoodsDiscount& discount) {
    requireRight(actor, Right::Settings);
    if (discount.level.isEmpty()) {
        return DiscountOutcome::refused(kDiscountIncomplete);
    }
    Transaction tx(db);
    // The goods is checked inside the transaction, and a refusal returns before commit.
    if (db.scalar("SELECT 1 FROM sp WHERE spid = ? LIMIT 1", {spid}).isNull()) {
        return DiscountOutcome::refused(kDiscountGoodsMissing);
    }
    // One discount per goods and level: a second one replaces the first.
    db.execute("DELETE FROM spdz WHERE spid = ? AND lv = ?", {spid, discount.level});
    db.execute("INSERT INTO spdz(spid, lv, zkl) VALUES (?, ?, ?)",
               {spid, discount.level, normalizeAmount(discount.discount)});
    tx.commit();
    return DiscountOutcome::ok(0);
}

void deleteGoodsDiscount(Database& db, const Operator& actor, const QString& spid,
                         const QString& lv) {
    requireRight(actor, Right::Settings);
    // There is no goods check and no outcome; deleting a row that is not there changes nothing.
    db.execute("DELETE FROM spdz WHERE lv = ? AND spid = ?", {lv, spid});
}

QString goodsCategory(const Database& db, const QString& spid) {
    return db.scalar("SELECT lb FROM sp WHERE spid = ?", {spid}).toString();
}

DiscountOutcome applyDiscountsToCategory(Database& db, const Operator& actor, const QString& spid,
                                         const QList<GoodsDiscount>& discounts) {
    requireRight(actor, Right::Settings);
    Transaction tx(db);
    const QString category = goodsCategory(db, spid);
    if (category.isEmpty()) {
        return DiscountOutcome::refused(kGoodsWithoutCategory);
    }
    QStringList codes;
    {
        // The codes are collected and this statement ends before the deletes and inserts begin.
        Statement rows = db.query("SELECT spid FROM sp WHERE lb = ? ORDER BY rowid", {category});
        while (rows.next()) {
            codes << rows.text("spid");
        }
    }
    for (const QString& code : codes) {
        // Every discount of each goods goes, including levels not in `discounts`, so an empty list
        // clears the whole category's discounts.
        db.execute("DELETE FROM spdz WHERE spid = ?", {code});
        for (const GoodsDiscount& d : discounts) {
            db.execute("INSERT INTO spdz(spid, lv, zkl) VALUES (?, ?, ?)",
                       {code, d.level, normalizeAmount(d.discount)});
        }
    }
    tx.commit();
    // The count includes the goods named by `spid` itself.
    return DiscountOutcome::ok(int(codes.size()));
}

} // namespace norvex
