/*
 * Checks rows of an imported table as goods and stores the ones that pass. GoodsRowRules carries
 * state across a single pass: the known categories, the codes seen in earlier rows, and a prepared
 * lookup for codes already in the store. checkGoodsImport feeds it each data row and sorts the
 * rows into accepted and refused. importGoods repeats the whole check inside a transaction,
 * inserts new categories before the goods, writes one log entry and commits.
 */
#include "GoodsImport.h"

#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Rights.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace norvex {

namespace {

const QString kLogGoodsImported = QStringLiteral("导入商品");

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The reason a goods row is refused, or empty while it is fine; fills `g` as it goes.
class GoodsRowRules {
public:
    // The store's categories are read once, and categories added by accepted rows are put into the
    // same set.
    GoodsRowRules(Database& db, const GoodsColumns& columns)
        : columns_(columns), taken_(db.prepare("SELECT 1 FROM sp WHERE spid = ? LIMIT 1")) {
        const QStringList names = listCategories(db);
        categories_ = QSet<QString>(names.begin(), names.end());
    }

    // The order of the checks decides which reason a row gets. If code A is on rows 3 and 7, row 7
    // is refused as a repeat of row 3, even when its prices are also bad. Incomplete rows are
    // refused before their code is recorded.
    QString check(const NumberedRow& numbered, Goods& g, QStringList& newCategories) {
        const QStringList& row = *numbered.cells;
        g.code = cellAt(row, columns_.code);
        g.name = cellAt(row, columns_.name);
        g.category = cellAt(row, columns_.category);
        const QString jj = cellAt(row, columns_.purchasePrice);
        const QString sj = cellAt(row, columns_.salePrice);
        const QString kc = cellAt(row, columns_.stock);
        // The entry dialog asks for these; category and points may be left empty.
        if (g.code.isEmpty() || g.name.isEmpty() || jj.isEmpty() || sj.isEmpty() || kc.isEmpty()) {
            return text(kGoodsIncomplete);
        }
        if (const auto earlier = seen_.constFind(g.code); earlier != seen_.constEnd()) {
            return text(kImportGoodsCodeRepeated).arg(*earlier);
        }
        // The code is recorded before the store lookup, so a code that is both stored and repeated
        // is reported as taken on its first row and as repeated on later rows.
        seen_.insert(g.code, numbered.row);
        if (isTaken(g.code)) {
            return text(kGoodsCodeTaken);
        }
        if (g.category == text(kAllCategories)) {
            return text(kCategoryNameReserved);
        }
        if (QString reason = readPrice(jj, kImportPurchasePriceInvalid, g.purchasePrice);
            !reason.isEmpty()) {
            return reason;
        }
        if (QString reason = readPrice(sj, kImportSalePriceInvalid, g.salePrice);
            !reason.isEmpty()) {
            return reason;
        }
        const std::optional<Money> stock = strictAmount(kc);
        if (!stock) {
            return text(kImportStockInvalid);
        }
        if (!stock->withinCeiling()) {
            return text(kAmountOutOfRange);
        }
        g.stock = stock->toReal();
        g.points = 0;
        g.enabled = true;
        // Refused rows return earlier, so only accepted rows add categories, and each new category
        // is listed once across the file.
        if (!g.category.isEmpty() && !categories_.contains(g.category)) {
            categories_.insert(g.category);
            newCategories.append(g.category);
        }
        return QString();
    }

private:
    // The prepared statement is rebound for each code. next() tells whether a row exists, and
    // run() resets the statement so the next bind starts fresh.
    bool isTaken(const QString& spid) {
        taken_.bind(1, spid);
        const bool found = taken_.next();
        taken_.run(); // resets for the next code
        return found;
    }

    static QString readPrice(const QString& cell, const char* invalid, double& price) {
        const std::optional<Money> amount = strictAmount(cell);
        if (!amount) {
            return text(invalid);
        }
        if (amount->sign() < 0) {
            return text(kImportPriceNegative);
        }
        if (!amount->withinCeiling()) {
            return text(kAmountOutOfRange);
        }
        price = amount->toReal();
        return QString();
    }

    const GoodsColumns& columns_;
    Statement taken_;
    QSet<QString> categories_;
    QHash<QString, int> seen_; // goods code -> the row it first appeared on
};

} // namespace

QStringList goodsImportFieldNames() {
    return {QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("商品类别"),
            QStringLiteral("进价"),     QStringLiteral("售价"),     QStringLiteral("库存")};
}

GoodsColumns guessGoodsColumns(const QStringList& header) {
    auto find = [&](std::initializer_list<const char*> names) {
        QStringList list;
        for (const char* name : names) {
            list << QString::fromUtf8(name);
        }
        return findHeaderColumn(header, list);
    };
    GoodsColumns c;
    c.code = find({"商品编号", "编号", "商品代码", "条码", "商品条码"});
    c.name = find({"商品名称", "名称", "品名"});
    c.category = find({"商品类别", "类别", "分类", "商品分类"});
    c.purchasePrice = find({"进价", "进货价", "成本价"});
    c.salePrice = find({"售价", "零售价", "销售价"});
    c.stock = find({"库存", "库存数量", "数量"});
    return c;
}

// One GoodsRowRules serves the whole table, so repeats are found across all rows that are read.
GoodsImportCheck checkGoodsImport(Database& db, const ImportTable& table,
                                  const GoodsColumns& columns, int limit) {
    GoodsImportCheck check;
    GoodsRowRules rules(db, columns);
    for (const NumberedRow& row : dataRows(table, columns.headerRow, limit)) {
        Goods g;
        QStringList categories;
        QString reason = rules.check(row, g, categories);
        if (reason.isEmpty()) {
            check.accepted.push_back({row.row, std::move(g)});
            check.newCategories += categories;
        } else {
            check.refused.push_back({row.row, std::move(reason)});
        }
    }
    return check;
}

GoodsImportCheck importGoods(Database& db, const Operator& actor, const ImportTable& table,
                             const GoodsColumns& columns, const QDateTime& now) {
    // The right is checked before the transaction opens, so a denied actor starts no write.
    requireRight(actor, Right::Settings);
    Transaction tx(db);
    // Checked again inside the transaction: the store may have changed since the preview.
    GoodsImportCheck check = checkGoodsImport(db, table, columns);
    // When nothing is accepted, no category, goods or log entry is written.
    if (check.accepted.empty()) {
        return check;
    }
    for (const QString& category : check.newCategories) {
        db.execute("INSERT INTO splb(name) VALUES (?)", {category});
    }
    // One prepared insert is reused for every row, and bindAll must follow the order of its
    // placeholders.
    Statement insert = db.prepare("INSERT INTO sp(spid, name, lb, dw, jj, sj, jf, zt, kc) "
                                  "VALUES (?, ?, ?, '', ?, ?, 0, 1, ?)");
    for (const GoodsImportRow& row : check.accepted) {
        const Goods& g = row.goods;
        insert.bindAll({g.code, g.name, g.category, normalizeAmount(g.purchasePrice),
                        normalizeAmount(g.salePrice), normalizeAmount(g.stock)});
        insert.run();
    }
    // For example, twelve accepted goods give "从文件[name]导入商品12种", followed by the new categories
    // joined with "、" when there are any.
    QString content =
        QStringLiteral("从文件[%1]导入商品%2种").arg(table.fileName).arg(check.accepted.size());
    if (!check.newCategories.isEmpty()) {
        content += QStringLiteral("，新增商品类别[%1]")
                       .arg(check.newCategories.join(QStringLiteral("、")));
    }
    writeLog(db, actor.name, kLogGoodsImported, content + QStringLiteral("。"), now);
    // The commit comes last, so the goods, their categories and the log entry are stored together
    // or not at all.
    tx.commit();
    return check;
}

} // namespace norvex
