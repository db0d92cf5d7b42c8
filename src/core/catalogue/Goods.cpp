/*
 * Keeps the goods catalogue (sp) and its categories (splb): it converts rows and typed entries
 * into Goods, lists and finds them, and makes changes that each demand the Settings right. Adding,
 * editing and deleting run in one transaction that checks the current rows, writes, logs a line
 * stamped with the given time and commits; a refusal returns before commit. Deleting goods also
 * removes its spdz discounts.
 */
#include "Goods.h"

#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Operators.h"
#include "core/store/Rights.h"

namespace norvex {

namespace {

const QString kLogGoodsAdded = QStringLiteral("添加商品");
const QString kLogGoodsEdited = QStringLiteral("修改商品信息");
const QString kLogGoodsDeleted = QStringLiteral("删除商品");
const QString kLogCategoryAdded = QStringLiteral("添加商品类别");
const QString kLogCategoryDeleted = QStringLiteral("删除商品类别");

// Amounts pass through normalizeAmount and points through saturatedPoints, matching the forms the
// writes use.
Goods goodsFromRow(const Statement& row) {
    Goods goods;
    goods.code = row.text("spid");
    goods.name = row.text("name");
    goods.category = row.text("lb");
    goods.unit = row.text("dw");
    goods.purchasePrice = normalizeAmount(row.real("jj"));
    goods.salePrice = normalizeAmount(row.real("sj"));
    goods.points = saturatedPoints(row.integer("jf"));
    goods.enabled = row.boolean("zt");
    goods.stock = normalizeAmount(row.real("kc"));
    return goods;
}

bool goodsExists(Database& db, const QString& spid) {
    return !db.scalar("SELECT 1 FROM sp WHERE spid = ? LIMIT 1", {spid}).isNull();
}

// A search text as a LIKE pattern that matches it literally anywhere.
QString containsPattern(const QString& text) {
    QString escaped = text;
    // The backslash is escaped first; otherwise the backslashes added before '%' and '_' would be
    // doubled. For example, "5%_a" becomes "%5\%\_a%".
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace

Goods goodsFromEntry(const QString& spid, const QString& name, const QString& lb, const QString& dw,
                     const QString& jj, const QString& sj, const QString& jf, const QString& kc) {
    Goods goods;
    goods.code = spid;
    goods.name = name;
    goods.category = lb;
    goods.unit = dw;
    goods.purchasePrice = normalizeAmount(leadingNumber(jj));
    goods.salePrice = normalizeAmount(leadingNumber(sj));
    // Only the points and stock texts are trimmed before parsing; the prices are parsed as typed.
    goods.points = roundPoints(leadingNumber(jf.trimmed()));
    goods.stock = normalizeAmount(leadingNumber(kc.trimmed()));
    return goods;
}

QStringList listCategories(const Database& db) {
    QStringList names;
    Statement rows = db.query("SELECT name FROM splb ORDER BY rowid");
    while (rows.next()) {
        names << rows.text("name");
    }
    return names;
}

bool categoryHasGoods(const Database& db, const QString& category) {
    return !db.scalar("SELECT 1 FROM sp WHERE lb = ? LIMIT 1", {category}).isNull();
}

CatalogueOutcome addCategory(Database& db, const Operator& actor, const QString& name,
                             const QDateTime& now) {
    requireRight(actor, Right::Settings);
    if (name.isEmpty()) {
        // An empty name is a silent refusal with no text to show.
        return CatalogueOutcome::refused(PlainRefusal::Refused, QString());
    }
    if (name == QString::fromUtf8(kAllCategories)) {
        return CatalogueOutcome::refused(kCategoryNameReserved);
    }
    Transaction tx(db);
    // A duplicate name is refused inside the transaction.
    if (!db.scalar("SELECT 1 FROM splb WHERE name = ? LIMIT 1", {name}).isNull()) {
        return CatalogueOutcome::refused(kCategoryExists);
    }
    db.execute("INSERT INTO splb(name) VALUES (?)", {name});
    writeLog(db, actor.name, kLogCategoryAdded,
             QStringLiteral("添加商品类别，类别名称为[") + name + QStringLiteral("]。"), now);
    tx.commit();
    return CatalogueOutcome::ok();
}

CatalogueOutcome deleteCategory(Database& db, const Operator& actor, const QString& name,
                                const QDateTime& now) {
    requireRight(actor, Right::Settings);
    Transaction tx(db);
    // A category still used by any goods is refused. A name that matches no row succeeds without a
    // log line.
    if (categoryHasGoods(db, name)) {
        return CatalogueOutcome::refused(kCategoryHasGoods);
    }
    if (db.execute("DELETE FROM splb WHERE name = ?", {name}) > 0) {
        writeLog(db, actor.name, kLogCategoryDeleted,
                 QStringLiteral("删除商品类别，类别名称为[") + name + QStringLiteral("]。"), now);
    }
    tx.commit();
    return CatalogueOutcome::ok();
}

QList<Goods> listGoods(const Database& db, const GoodsQuery& query, bool includeDisabled) {
    // Picks the statement in an immediately called lambda; All, and any kind the switch does not
    // name, falls through to the unfiltered query.
    Statement rows = [&] {
        switch (query.kind) {
        case GoodsQuery::Kind::Category:
            return db.query("SELECT * FROM sp WHERE lb = ? ORDER BY rowid", {query.value});
        case GoodsQuery::Kind::Text: {
            // Matches the text anywhere in the code or the name, with '\' as the escape that
            // containsPattern uses.
            const QString pattern = containsPattern(query.value);
            return db.query("SELECT * FROM sp WHERE spid LIKE ? ESCAPE '\\' "
                            "OR name LIKE ? ESCAPE '\\' ORDER BY rowid",
                            {pattern, pattern});
        }
        case GoodsQuery::Kind::All:
            break;
        }
        return db.query("SELECT * FROM sp ORDER BY rowid");
    }();
    QList<Goods> goods;
    while (rows.next()) {
        Goods g = goodsFromRow(rows);
        // Disabled goods are read and then dropped here, not filtered in SQL.
        if (g.enabled || includeDisabled) {
            goods.append(std::move(g));
        }
    }
    return goods;
}

std::optional<Goods> findGoods(const Database& db, const QString& spid) {
    Statement rows = db.query("SELECT * FROM sp WHERE spid = ?", {spid});
    if (!rows.next()) {
        return std::nullopt;
    }
    return goodsFromRow(rows);
}

CatalogueOutcome addGoods(Database& db, const Operator& actor, const Goods& goods,
                          const QDateTime& now) {
    requireRight(actor, Right::Settings);
    if (goods.code.isEmpty() || goods.name.isEmpty()) {
        return CatalogueOutcome::refused(kGoodsIncomplete);
    }
    Transaction tx(db);
    if (goodsExists(db, goods.code)) {
        return CatalogueOutcome::refused(kGoodsCodeTaken);
    }
    // New goods always start enabled (zt = 1).
    db.execute("INSERT INTO sp(spid, name, lb, dw, jj, sj, jf, zt, kc) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?)",
               {goods.code, goods.name, goods.category, goods.unit,
                normalizeAmount(goods.purchasePrice), normalizeAmount(goods.salePrice),
                goods.points, normalizeAmount(goods.stock)});
    writeLog(db, actor.name, kLogGoodsAdded,
             QStringLiteral("添加商品[") + goods.name + QStringLiteral("]，商品编号为[") +
                 goods.code + QStringLiteral("]。"),
             now);
    tx.commit();
    return CatalogueOutcome::ok();
}

CatalogueOutcome updateGoods(Database& db, const Operator& actor, const Goods& goods,
                             const QDateTime& now) {
    requireRight(actor, Right::Settings);
    Transaction tx(db);
    // Neither zt nor the code can change here. A code with no row updates 0 rows and is refused
    // before any log line.
    const int changed = db.execute(
        "UPDATE sp SET name = ?, lb = ?, dw = ?, jj = ?, sj = ?, jf = ?, kc = ? WHERE spid = ?",
        {goods.name, goods.category, goods.unit, normalizeAmount(goods.purchasePrice),
         normalizeAmount(goods.salePrice), goods.points, normalizeAmount(goods.stock), goods.code});
    if (changed == 0) {
        return CatalogueOutcome::refused(kGoodsMissing);
    }
    writeLog(db, actor.name, kLogGoodsEdited,
             QStringLiteral("修改了商品编号为[") + goods.code + QStringLiteral("]的商品信息。"),
             now);
    tx.commit();
    return CatalogueOutcome::ok();
}

CatalogueOutcome deleteGoods(Database& db, const Operator& actor, const QString& spid,
                             const QDateTime& now) {
    requireRight(actor, Right::Settings);
    Transaction tx(db);
    // Read before the delete so the log can name the goods. The spdz rows are deleted even when
    // the goods row is gone.
    const std::optional<Goods> goods = findGoods(db, spid);
    db.execute("DELETE FROM sp WHERE spid = ?", {spid});
    // The per-level discounts of the goods go with it, also any left behind earlier.
    db.execute("DELETE FROM spdz WHERE spid = ?", {spid});
    if (goods) {
        writeLog(db, actor.name, kLogGoodsDeleted,
                 QStringLiteral("删除商品，商品编号为[") + spid + QStringLiteral("]，商品名称为[") +
                     goods->name + QStringLiteral("]。"),
                 now);
    }
    tx.commit();
    return CatalogueOutcome::ok();
}

bool setGoodsEnabled(Database& db, const Operator& actor, const QString& spid, bool enabled) {
    requireRight(actor, Right::Settings);
    // Reports whether a goods matched; it writes no log line and opens no transaction.
    return db.execute("UPDATE sp SET zt = ? WHERE spid = ?", {enabled ? 1 : 0, spid}) > 0;
}

} // namespace norvex
