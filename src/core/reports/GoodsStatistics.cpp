#include "core/reports/GoodsStatistics.h"

#include "core/store/Amount.h"
#include "core/store/Database.h"

#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace norvex {

namespace {

// Goods codes are a few bytes: FNV-1a hashes them faster than the library's general hash.
struct CodeHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view code) const {
        std::uint64_t h = 14695981039346656037ull;
        for (const char c : code) {
            h = (h ^ std::uint8_t(c)) * 1099511628211ull;
        }
        return std::size_t(h);
    }
};

// A goods' quantity and amount added line by line, each sum cut to six decimals after every
// addition. Lines hold at most six decimals, so the sums are kept in whole millionths, which
// gives the same figures without a division per line; a value beyond that (not written by this
// program) turns the goods back to adding in yuan.
class LineSums {
public:
    void add(double quantity, double amount) {
        qint64 q = 0;
        qint64 a = 0;
        if (inMillionths_ && millionths(quantity, q) && millionths(amount, a)) {
            quantity_ += q;
            amount_ += a;
            return;
        }
        if (inMillionths_) {
            quantityYuan_ = this->quantity();
            amountYuan_ = this->amount();
            inMillionths_ = false;
        }
        quantityYuan_ = normalizeAmount(quantityYuan_ + quantity);
        amountYuan_ = normalizeAmount(amountYuan_ + amount);
    }
    double quantity() const {
        return inMillionths_ ? normalizeAmount(double(quantity_) / 1e6) : quantityYuan_;
    }
    double amount() const {
        return inMillionths_ ? normalizeAmount(double(amount_) / 1e6) : amountYuan_;
    }

private:
    // x in millionths, when it is a whole number of them.
    static bool millionths(double x, qint64& whole) {
        const double scaled = x * 1e6;
        const double rounded = std::round(scaled);
        if (!(std::fabs(x) < kMaxAmount) || std::fabs(scaled - rounded) >= 1e-3) {
            return false;
        }
        whole = qint64(rounded);
        return true;
    }
    bool inMillionths_ = true;
    qint64 quantity_ = 0;
    qint64 amount_ = 0;
    double quantityYuan_ = 0;
    double amountYuan_ = 0;
};

} // namespace

QList<GoodsStatisticsRow> goodsStatistics(const Database& db, const GoodsStatisticsQuery& query) {
    QList<GoodsStatisticsRow> rows;
    if (!query.start.isValid() || !query.end.isValid()) {
        return rows;
    }
    const QDateTime from(query.start, QTime(0, 0, 0));
    const QDateTime to(query.end, QTime(23, 59, 59));

    // The range comes from the covering index on con's (createtime, id), already in the order
    // asked for; each consumption's lines come through the index on conid, in code order. So a
    // goods' first line is in the first consumption that holds it, the lowest line there: it
    // and its name are looked up afterwards for the goods alone, as the engine copies every
    // text cell of a row and a month has hundreds of thousands of them.
    Statement lines = db.query("SELECT x.spid, x.sl, x.je, c.id "
                               "FROM con c JOIN xiangxi x ON x.conid = c.id "
                               "WHERE c.createtime BETWEEN ? AND ? ORDER BY c.createtime, c.id",
                               {from, to});
    struct FirstLine {
        qint64 consumption = 0;
        qint64 line = 0;
    };
    // A month holds hundreds of thousands of lines over a few hundred goods: the loop reads the
    // codes as bytes and converts only the first line of each goods.
    std::unordered_map<std::string, qsizetype, CodeHash, std::equal_to<>> rowOfCode;
    std::vector<FirstLine> first;
    std::vector<LineSums> sums;
    while (lines.next()) {
        const QByteArrayView bytes = lines.utf8At(0);
        const std::string_view code(bytes.data(), std::size_t(bytes.size()));
        const qint64 consumption = lines.integerAt(3);
        auto found = rowOfCode.find(code);
        if (found == rowOfCode.end()) {
            GoodsStatisticsRow row;
            row.code = QString::fromUtf8(bytes);
            found = rowOfCode.emplace(std::string(code), rows.size()).first;
            rows.append(row);
            first.push_back({consumption, 0});
            sums.emplace_back();
        }
        sums[std::size_t(found->second)].add(lines.realAt(1), lines.realAt(2));
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        rows[i].quantity = sums[std::size_t(i)].quantity();
        rows[i].amount = sums[std::size_t(i)].amount();
    }
    // A line without a code counts under the empty code, as the scan read it.
    Statement firstLine = db.prepare("SELECT rowid, spmc FROM xiangxi WHERE conid = ? AND "
                                     "ifnull(spid, '') = ? ORDER BY rowid LIMIT 1");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        FirstLine& f = first[std::size_t(i)];
        firstLine.bind(1, f.consumption).bind(2, rows[i].code);
        if (firstLine.next()) {
            f.line = firstLine.integerAt(0);
            rows[i].name = firstLine.textAt(1);
        }
        firstLine.run(); // reset for the next goods
    }
    // Goods are listed in the order they were first sold. The scan met consumptions in that
    // order, so the goods first sold in one consumption stand together; among them the order of
    // the lines decides.
    std::vector<qsizetype> order(std::size_t(rows.size()));
    std::iota(order.begin(), order.end(), 0);
    for (auto block = order.begin(); block != order.end();) {
        const qint64 consumption = first[std::size_t(*block)].consumption;
        const auto end = std::find_if(block, order.end(), [&](qsizetype i) {
            return first[std::size_t(i)].consumption != consumption;
        });
        std::sort(block, end, [&](qsizetype a, qsizetype b) {
            return first[std::size_t(a)].line < first[std::size_t(b)].line;
        });
        block = end;
    }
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
