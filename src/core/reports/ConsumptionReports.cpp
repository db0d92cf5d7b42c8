/*
 * Builds the consumption report tables: sales from con joined to the member, the item lines of one
 * sale from xiangxi, and every line of every matching sale. Filters are SQL text plus a list of
 * values. The values are bound in the same order their placeholders appear, so each report adds
 * its conditions and values in matching order. Cells are formatted here: amounts through
 * generalFormat with the unit, rates as single-precision percentages, and NULLs as empty cells.
 * RepeatedTexts avoids decoding the same level or operator text once per row.
 */
#include "ConsumptionReports.h"

#include "core/store/Amount.h"
#include "core/store/Database.h"

#include <QDateTime>
#include <QVariantList>

#include <utility>
#include <vector>

namespace norvex {

namespace {

const QString kYuan = QStringLiteral("元");

bool restrictsOperator(const QString& name) {
    // An empty name or the "any operator" choice means no operator filter; the choice is compared
    // by its exact text.
    return !name.isEmpty() && name != QString::fromUtf16(kAnyOperator);
}

// The consumption range condition and its values, on the alias c of con.
QString rangeCondition(const ConsumptionFilter& filter, QVariantList& values) {
    // The range is inclusive of both days: from 00:00:00 on the first day to 23:59:59 on the last,
    // so from = to selects one whole day.
    values << QDateTime(filter.from, QTime(0, 0, 0)) << QDateTime(filter.to, QTime(23, 59, 59));
    QString where = QStringLiteral("c.createtime BETWEEN ? AND ?");
    if (restrictsOperator(filter.operatorName)) {
        where += QStringLiteral(" AND c.czy = ?");
        values << filter.operatorName;
    }
    return where;
}

Statement run(const Database& db, const QString& sql, const QVariantList& values) {
    Statement st = db.prepare(sql);
    for (int i = 0; i < values.size(); ++i) {
        // SQLite placeholders are 1-based, so value i binds to position i + 1.
        st.bind(i + 1, values.at(i));
    }
    return st;
}

// Texts of a column that takes few values, made once each and then shared by the rows.
class RepeatedTexts {
public:
    QString operator()(QByteArrayView bytes) {
        // A linear scan is enough because the cache holds at most 32 entries.
        for (const auto& [known, text] : texts_) {
            if (known == bytes) {
                return text;
            }
        }
        // Once 32 distinct texts are cached, new ones are decoded on each call and not stored,
        // while the cached ones keep being reused.
        if (texts_.size() >= 32) {
            return QString::fromUtf8(bytes); // not few after all
        }
        texts_.emplace_back(bytes.toByteArray(), QString::fromUtf8(bytes));
        return texts_.back().second;
    }

private:
    std::vector<std::pair<QByteArray, QString>> texts_;
};

// A null value shows as an empty cell, without its unit.
QString number(const Statement& row, const QString& column, const QString& unit = {}) {
    if (row.isNull(column)) {
        return {};
    }
    return generalFormat(normalizeAmount(row.real(column))) + unit;
}

// Rates are single-precision percentages.
QString rate(const Statement& row, const QString& column) {
    if (row.isNull(column)) {
        return {};
    }
    // The value is narrowed to float before formatting, so the rate prints with single precision.
    return generalFormatSingle(float(row.real(column))) + QStringLiteral("%");
}

} // namespace

QStringList consumptionOperatorChoices(const Database& db) {
    // The "any operator" entry always comes first, followed by the operators in the order they
    // were added.
    QStringList names{QString::fromUtf16(kAnyOperator)};
    Statement rows = db.query(QStringLiteral("SELECT name FROM czy ORDER BY rowid"));
    while (rows.next()) {
        names << rows.text(QStringLiteral("name"));
    }
    return names;
}

ReportTable consumptionRecords(const Database& db, const ConsumptionFilter& filter) {
    ReportTable table;
    table.headers = {
        QStringLiteral("流水编号"), QStringLiteral("消费时间"), QStringLiteral("会员卡号"),
        QStringLiteral("会员姓名"), QStringLiteral("会员类别"), QStringLiteral("消费金额"),
        QStringLiteral("所得积分"), QStringLiteral("操作员"),   QStringLiteral("备注")};
    QVariantList values;
    QString where = rangeCondition(filter, values);
    const QString card = filter.cardNumber.trimmed();
    // The card condition goes after the range condition, so its value is appended after the range
    // values, matching the placeholder order.
    if (!card.isEmpty()) {
        where += QStringLiteral(" AND c.MberID = ?");
        values << card;
    }
    Statement rows = run(db,
                         QStringLiteral("SELECT c.id, c.createtime, c.MberID, m.name, m.lv, "
                                        "c.xjfk, c.czkfk, c.jf, c.czy, c.ps FROM con c "
                                        "LEFT JOIN mber m ON m.id = c.MberID WHERE ") +
                             where + QStringLiteral(" ORDER BY c.createtime DESC, c.id DESC"),
                         values);
    // Columns are looked up by name once, and at[i] follows this list's order, so at[5] is xjfk
    // and at[8] is czy.
    const std::vector<int> at = rows.columns(
        {"id", "createtime", "MberID", "name", "lv", "xjfk", "czkfk", "jf", "czy", "ps"});
    // A day holds thousands of sales by a few levels and operators: their texts are shared.
    RepeatedTexts levels;
    RepeatedTexts operators;
    while (rows.next()) {
        // The amount shown is xjfk plus czkfk.
        const double paid = normalizeAmount(rows.realAt(at[5]) + rows.realAt(at[6]));
        table.rows.append(
            {QString::number(rows.integerAt(at[0])), rows.textAt(at[1]), rows.textAt(at[2]),
             rows.textAt(at[3]), levels(rows.utf8At(at[4])), generalFormat(paid) + kYuan,
             rows.isNullAt(at[7]) ? QString() : generalFormat(normalizeAmount(rows.realAt(at[7]))),
             operators(rows.utf8At(at[8])), rows.textAt(at[9])});
    }
    return table;
}

ReportTable consumptionLines(const Database& db, qint64 consumptionId) {
    ReportTable table;
    table.headers = {QStringLiteral("商品编号"), QStringLiteral("商品名称"),
                     QStringLiteral("商品单价"), QStringLiteral("折扣"),
                     QStringLiteral("折后单价"), QStringLiteral("消费数量"),
                     QStringLiteral("消费金额")};
    Statement rows = db.query(
        QStringLiteral("SELECT spid, spmc, dj, zk, zhdj, sl, je FROM xiangxi WHERE conid = ? "
                       "ORDER BY rowid"),
        {consumptionId});
    while (rows.next()) {
        table.rows.append(
            {rows.text(QStringLiteral("spid")), rows.text(QStringLiteral("spmc")),
             number(rows, QStringLiteral("dj"), kYuan), rate(rows, QStringLiteral("zk")),
             number(rows, QStringLiteral("zhdj"), kYuan), number(rows, QStringLiteral("sl")),
             number(rows, QStringLiteral("je"), kYuan)});
    }
    return table;
}

ReportTable consumptionDetail(const Database& db, const ConsumptionFilter& filter) {
    ReportTable table;
    table.headers = {
        QStringLiteral("消费时间"), QStringLiteral("商品编号"), QStringLiteral("商品名称"),
        QStringLiteral("会员卡号"), QStringLiteral("会员姓名"), QStringLiteral("会员类别"),
        QStringLiteral("商品单价"), QStringLiteral("折扣"),     QStringLiteral("折后单价"),
        QStringLiteral("数量"),     QStringLiteral("消费金额")};
    QVariantList values;
    // A plain substring test: "%" or "_" typed into the card field match only themselves.
    QString where = QStringLiteral("instr(c.MberID, ?) > 0 AND ");
    values << filter.cardNumber.trimmed();
    where += rangeCondition(filter, values);
    Statement rows = run(
        db,
        QStringLiteral("SELECT c.createtime, x.spid, x.spmc, c.MberID, m.name, m.lv, x.dj, x.zk, "
                       "x.zhdj, x.sl, x.je FROM con c JOIN xiangxi x ON x.conid = c.id "
                       "LEFT JOIN mber m ON m.id = c.MberID WHERE ") +
            where + QStringLiteral(" ORDER BY c.createtime DESC, c.id DESC, x.rowid"),
        values);
    while (rows.next()) {
        table.rows.append(
            {rows.text(QStringLiteral("createtime")), rows.text(QStringLiteral("spid")),
             rows.text(QStringLiteral("spmc")), rows.text(QStringLiteral("MberID")),
             rows.text(QStringLiteral("name")), rows.text(QStringLiteral("lv")),
             number(rows, QStringLiteral("dj"), kYuan), rate(rows, QStringLiteral("zk")),
             number(rows, QStringLiteral("zhdj"), kYuan), number(rows, QStringLiteral("sl")),
             number(rows, QStringLiteral("je"), kYuan)});
    }
    return table;
}

} // namespace norvex
