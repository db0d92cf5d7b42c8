#include "core/reports/GoodsStatistics.h"

#include "core/store/Amount.h"
#include "core/store/Database.h"

#include <QTime>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace norvex {

namespace {

struct CodeHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view code) const {
        return std::hash<std::string_view>{}(code);
    }
};

} // namespace

QList<GoodsStatisticsRow> goodsStatistics(const Database& db, const GoodsStatisticsQuery& query) {
    QList<GoodsStatisticsRow> rows;
    if (!query.start.isValid() || !query.end.isValid()) {
        return rows;
    }
    const QDateTime from(query.start, QTime(0, 0, 0));
    const QDateTime to(query.end, QTime(23, 59, 59));

    // The range is read from the covering index on con's createtime; each consumption's lines
    // come through the index on conid.
    Statement lines =
        db.query("SELECT x.spid AS spid, x.spmc AS spmc, x.sl AS sl, x.je AS je "
                 "FROM con c JOIN xiangxi x ON x.conid = c.id "
                 "WHERE c.createtime BETWEEN ? AND ? ORDER BY c.createtime, c.id, x.rowid",
                 {from, to});
    // A month holds hundreds of thousands of lines over a few hundred goods: the loop reads the
    // codes as bytes and converts only the first line of each goods.
    std::unordered_map<std::string, qsizetype, CodeHash, std::equal_to<>> rowOfCode;
    while (lines.next()) {
        const QByteArrayView bytes = lines.utf8At(0);
        const std::string_view code(bytes.data(), std::size_t(bytes.size()));
        auto found = rowOfCode.find(code);
        if (found == rowOfCode.end()) {
            GoodsStatisticsRow row;
            row.code = QString::fromUtf8(bytes);
            row.name = QString::fromUtf8(lines.utf8At(1));
            found = rowOfCode.emplace(std::string(code), rows.size()).first;
            rows.append(row);
        }
        GoodsStatisticsRow& row = rows[found->second];
        row.quantity = normalizeAmount(row.quantity + lines.realAt(2));
        row.amount = normalizeAmount(row.amount + lines.realAt(3));
    }

    const QString wantedCode = query.goodsCode.trimmed();
    QList<GoodsStatisticsRow> kept;
    for (GoodsStatisticsRow& row : rows) {
        if (!wantedCode.isEmpty() && row.code != wantedCode) {
            continue;
        }
        Statement goods = db.query("SELECT lb, dw, jj FROM sp WHERE spid = ?", {row.code});
        if (goods.next()) {
            row.category = goods.text("lb");
            row.unit = goods.text("dw");
            if (!goods.isNull("jj")) {
                row.purchasePrice = normalizeAmount(goods.real("jj"));
            }
        }
        if (wantedCode.isEmpty() && !query.category.isEmpty() && row.category != query.category) {
            continue;
        }
        row.profit = truncateCents(row.amount - row.quantity * row.purchasePrice.value_or(0));
        if (row.amount != 0) {
            row.profitRate = truncateCents(row.profit / row.amount * 100);
        }
        kept.append(row);
    }
    return kept;
}

ReportTable goodsStatisticsTable(const QList<GoodsStatisticsRow>& rows) {
    ReportTable table;
    table.headers = {
        QStringLiteral("商品编号"),       QStringLiteral("商品类别"),   QStringLiteral("商品名称"),
        QStringLiteral("计量单位"),       QStringLiteral("进价（元）"), QStringLiteral("售出数量"),
        QStringLiteral("售出金额（元）"), QStringLiteral("利润（元）"), QStringLiteral("利润率")};
    for (const GoodsStatisticsRow& row : rows) {
        table.rows.append({
            row.code,
            row.category,
            row.name,
            row.unit,
            row.purchasePrice ? generalFormat(*row.purchasePrice) : QString(),
            generalFormat(row.quantity),
            generalFormat(row.amount),
            generalFormat(row.profit),
            row.profitRate ? generalFormat(*row.profitRate) + QStringLiteral("%  ") : QString(),
        });
    }
    return table;
}

} // namespace norvex
