#include "core/reports/GoodsStatistics.h"

#include "core/store/Amount.h"
#include "core/store/Database.h"

#include <QTime>

#include <algorithm>
#include <functional>
#include <numeric>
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
    // come through the index on conid, in whatever order the engine meets them. Sorting them
    // would cost more than the rest of the report, so each goods keeps the line that comes first
    // by (time, consumption, line) instead: its name, and its place in the list.
    Statement lines = db.query("SELECT x.spid, x.spmc, x.sl, x.je, c.createtime, c.id, x.rowid "
                               "FROM con c JOIN xiangxi x ON x.conid = c.id "
                               "WHERE c.createtime BETWEEN ? AND ?",
                               {from, to});
    struct FirstLine {
        std::string time;
        qint64 consumption = 0;
        qint64 line = 0;
        // Whether this line comes after the line (t, c, l).
        bool laterThan(QByteArrayView t, qint64 c, qint64 l) const {
            const int order = QByteArrayView(time.data(), qsizetype(time.size())).compare(t);
            return order != 0 ? order > 0 : (consumption != c ? consumption > c : line > l);
        }
    };
    // A month holds hundreds of thousands of lines over a few hundred goods: the loop reads the
    // codes as bytes and converts only the first line of each goods.
    std::unordered_map<std::string, qsizetype, CodeHash, std::equal_to<>> rowOfCode;
    std::vector<FirstLine> first;
    while (lines.next()) {
        const QByteArrayView bytes = lines.utf8At(0);
        const std::string_view code(bytes.data(), std::size_t(bytes.size()));
        const QByteArrayView time = lines.utf8At(4);
        const qint64 consumption = lines.integerAt(5);
        const qint64 line = lines.integerAt(6);
        auto found = rowOfCode.find(code);
        if (found == rowOfCode.end()) {
            GoodsStatisticsRow row;
            row.code = QString::fromUtf8(bytes);
            row.name = QString::fromUtf8(lines.utf8At(1));
            found = rowOfCode.emplace(std::string(code), rows.size()).first;
            rows.append(row);
            first.push_back(
                {std::string(time.data(), std::size_t(time.size())), consumption, line});
        } else if (FirstLine& f = first[std::size_t(found->second)];
                   f.laterThan(time, consumption, line)) {
            f = {std::string(time.data(), std::size_t(time.size())), consumption, line};
            rows[found->second].name = QString::fromUtf8(lines.utf8At(1));
        }
        GoodsStatisticsRow& row = rows[found->second];
        row.quantity = normalizeAmount(row.quantity + lines.realAt(2));
        row.amount = normalizeAmount(row.amount + lines.realAt(3));
    }
    // The list in the order the goods were first sold.
    std::vector<qsizetype> order(std::size_t(rows.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const FirstLine& fb = first[std::size_t(b)];
        return fb.laterThan(QByteArrayView(first[std::size_t(a)].time.data(),
                                           qsizetype(first[std::size_t(a)].time.size())),
                            first[std::size_t(a)].consumption, first[std::size_t(a)].line);
    });
    QList<GoodsStatisticsRow> sorted;
    sorted.reserve(rows.size());
    for (qsizetype i : order) {
        sorted.append(std::move(rows[i]));
    }
    rows = std::move(sorted);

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
