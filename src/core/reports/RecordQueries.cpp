/*
 * Builds the record lists (recharges, redemptions, transfers, returns, balances, handovers, system
 * log) as ReportTable rows of display text. Each dated list starts from windowOn, which selects a
 * table's rows between the first second of `from` and the last second of `to`. Optional equality
 * conditions are then appended through Query, kByTime is appended last, and run binds the
 * collected values in order. Cells are read by column name, amounts go through amountText and
 * times through timeText. Both balance queries share balanceRows, and handovers choose between two
 * fixed statements.
 */
#include "RecordQueries.h"

#include "core/store/Amount.h"
#include "core/store/Database.h"

#include <QVariantList>

namespace norvex {

namespace {

// A statement grown from fixed fragments; every value travels as a bound parameter.
struct Query {
    // Kept in step with `values`: each "?" is added to the text together with its value, so
    // placeholder n binds values[n-1].
    QString sql;
    QVariantList values;

    void add(const char* fragment, const QVariant& value) {
        sql += QString::fromLatin1(fragment);
        values.append(value);
    }
    // An empty value adds neither the condition nor a parameter, so that filter matches any row.
    void addIfGiven(const char* fragment, const QString& value) {
        if (!value.isEmpty()) {
            add(fragment, value);
        }
    }
    Statement run(const Database& db) const {
        Statement s = db.prepare(sql);
        // Statement parameters are numbered from 1, hence i + 1.
        for (int i = 0; i < values.size(); ++i) {
            s.bind(i + 1, values.at(i));
        }
        return s;
    }
};

// The date window of whole days, as the range condition every record index serves.
Query windowOn(const char* table, const QDate& from, const QDate& to) {
    Query q;
    // The table name is pasted into the text, so every call here passes a fixed literal; only the
    // dates travel as parameters.
    q.sql = QStringLiteral("SELECT * FROM %1 WHERE createtime BETWEEN ? AND ?")
                .arg(QString::fromLatin1(table));
    // A one-day window runs from 00:00:00 to 23:59:59 of that day; `from` after `to` gives BETWEEN
    // a low bound above its high one, which selects nothing.
    q.values = {dayStart(from), dayEnd(to)};
    return q;
}

QString amountText(const Statement& s, const char* column) {
    // Every amount cell ends in "元"; ReportTotals recognises yuan columns by that suffix.
    return generalFormat(normalizeAmount(s.real(column))) + QStringLiteral("元");
}

// Times as the store keeps them; a text that is no time is shown as it stands.
QString timeText(const Statement& s, const char* column) {
    if (s.isNull(column)) {
        return QString();
    }
    // A NULL time gives an empty cell; a text that parses is rewritten in store form, and any
    // other text is shown unchanged.
    const QDateTime t = s.dateTime(column);
    return t.isValid() ? toStoreText(t) : s.text(column);
}

// Chronological, records of the same second in the order they were written.
const char* const kByTime = " ORDER BY createtime, rowid";

} // namespace

QStringList rechargeRecordHeaders() {
    return {"充值时间", "会员卡号", "会员姓名", "会员类别", "付款金额",
            "实际入账", "优惠说明", "操作员",   "备注"};
}

QStringList redemptionRecordHeaders() {
    return {"会员卡号", "会员姓名", "会员类型", "兑换积分", "兑换时间", "操作员", "备注"};
}

QStringList transferRecordHeaders() {
    return {"转出会员卡号", "转出会员姓名", "转出会员类别", "转入会员卡号", "转入会员姓名",
            "转入会员类别", "转账金额",     "转账时间",     "操作员",       "说明"};
}

QStringList returnRecordHeaders() {
    return {"会员卡号", "会员姓名", "会员类别", "退款金额", "时间", "退款方式", "操作员", "备注"};
}

QStringList balanceHeaders() {
    return {"会员卡号", "会员姓名", "余额"};
}

QStringList handoverHeaders() {
    return {"操作员",       "登录时间",     "交班时间",    "消费金额",
            "实收充值金额", "退货返还现金", "退货返还储值"};
}

QStringList systemLogHeaders() {
    return {"操作员", "操作类型", "操作内容", "操作时间"};
}

QDateTime dayStart(const QDate& d) {
    return QDateTime(d, QTime(0, 0, 0));
}

QDateTime dayEnd(const QDate& d) {
    return QDateTime(d, QTime(23, 59, 59));
}

ReportTable queryRecharges(const Database& db, const RecordFilter& f) {
    // Conditions are appended in the same order as their values; the ordering clause must come
    // after all of them because ORDER BY follows the WHERE conditions.
    Query q = windowOn("czjl", f.from, f.to);
    q.addIfGiven(" AND mberlb = ?", f.level);
    q.addIfGiven(" AND MberID = ?", f.card.trimmed());
    q.addIfGiven(" AND czy = ?", f.operatorName);
    q.sql += QString::fromLatin1(kByTime);

    ReportTable t;
    t.headers = rechargeRecordHeaders();
    Statement s = q.run(db);
    while (s.next()) {
        t.rows.append({timeText(s, "createtime"), s.text("MberID"), s.text("mbername"),
                       s.text("mberlb"), amountText(s, "ssje"), amountText(s, "czje"),
                       s.text("yhsm"), s.text("czy"), s.text("ps")});
    }
    return t;
}

ReportTable queryRedemptions(const Database& db, const RecordFilter& f) {
    Query q = windowOn("dhjl", f.from, f.to);
    // With a card number, only the card narrows the window; level and operator are then ignored
    // even when given.
    const QString card = f.card.trimmed();
    if (!card.isEmpty()) {
        q.add(" AND MberID = ?", card);
    } else {
        q.addIfGiven(" AND mberlb = ?", f.level);
        q.addIfGiven(" AND czy = ?", f.operatorName);
    }
    q.sql += QString::fromLatin1(kByTime);

    ReportTable t;
    t.headers = redemptionRecordHeaders();
    Statement s = q.run(db);
    while (s.next()) {
        // A NULL points column shows an empty cell, not 0.
        t.rows.append({s.text("MberID"), s.text("mbername"), s.text("mberlb"),
                       s.isNull("jf") ? QString() : QString::number(s.integer("jf")),
                       timeText(s, "createtime"), s.text("czy"), s.text("ps")});
    }
    return t;
}

ReportTable queryTransfers(const Database& db, const TransferFilter& f) {
    Query q = windowOn("zzjl", f.from, f.to);
    q.addIfGiven(" AND czy = ?", f.operatorName);
    q.addIfGiven(" AND zclv = ?", f.outLevel);
    q.addIfGiven(" AND zrlv = ?", f.inLevel);
    q.addIfGiven(" AND zcid = ?", f.outCard.trimmed());
    q.addIfGiven(" AND zrid = ?", f.inCard.trimmed());
    q.sql += QString::fromLatin1(kByTime);

    ReportTable t;
    t.headers = transferRecordHeaders();
    Statement s = q.run(db);
    while (s.next()) {
        t.rows.append({s.text("zcid"), s.text("zcname"), s.text("zclv"), s.text("zrid"),
                       s.text("zrname"), s.text("zrlv"), amountText(s, "je"),
                       timeText(s, "createtime"), s.text("czy"), s.text("ps")});
    }
    return t;
}

ReportTable queryReturns(const Database& db, const RecordFilter& f) {
    Query q = windowOn("thjl", f.from, f.to);
    q.addIfGiven(" AND czy = ?", f.operatorName);
    q.addIfGiven(" AND mberlb = ?", f.level);
    q.addIfGiven(" AND MberID = ?", f.card.trimmed());
    q.sql += QString::fromLatin1(kByTime);

    ReportTable t;
    t.headers = returnRecordHeaders();
    Statement s = q.run(db);
    while (s.next()) {
        // A true thfs means the refund went to the stored-value card; false or NULL is shown as
        // cash.
        t.rows.append(
            {s.text("MberID"), s.text("mbername"), s.text("mberlb"), amountText(s, "je"),
             timeText(s, "createtime"),
             s.boolean("thfs") ? QStringLiteral("退款至储值卡") : QStringLiteral("现金退款"),
             s.text("czy"), s.text("ps")});
    }
    return t;
}

namespace {

// Used by both balance queries; rows come out in the order the statement yields them.
ReportTable balanceRows(Statement& s) {
    ReportTable t;
    t.headers = balanceHeaders();
    while (s.next()) {
        t.rows.append({s.text("id"), s.text("name"), amountText(s, "ye")});
    }
    return t;
}

} // namespace

ReportTable queryAllBalances(const Database& db) {
    // No condition and no ORDER BY: every member row is listed.
    Statement s = db.query("SELECT id, name, ye FROM mber");
    return balanceRows(s);
}

ReportTable queryBalance(const Database& db, const QString& card) {
    // An unknown card leaves a table with headers and no rows.
    Statement s = db.query("SELECT id, name, ye FROM mber WHERE id = ?", {card.trimmed()});
    return balanceRows(s);
}

// Unlike the other lists, the window is two full timestamps bound as given, not whole days.
ReportTable queryHandovers(const Database& db, HandoverWindow by, const QDateTime& start,
                           const QDateTime& end) {
    // Two fixed statements: the column of the window is never pasted into the text.
    const char* const sql =
        by == HandoverWindow::ByLoginTime
            ? "SELECT * FROM jbjl WHERE logintime BETWEEN ? AND ? "
              "ORDER BY logintime, rowid"
            : "SELECT * FROM jbjl WHERE jbtime BETWEEN ? AND ? ORDER BY jbtime, rowid";
    ReportTable t;
    t.headers = handoverHeaders();
    // The rowid tie-break keeps handovers with equal times in the order they were written.
    Statement s = db.query(QString::fromLatin1(sql), {start, end});
    while (s.next()) {
        t.rows.append({s.text("czy"), timeText(s, "logintime"), timeText(s, "jbtime"),
                       amountText(s, "yyje"), amountText(s, "ssxj"), amountText(s, "thfhxj"),
                       amountText(s, "thfhcz")});
    }
    return t;
}

ReportTable querySystemLog(const Database& db, const QDate& from, const QDate& to,
                           const QString& operatorName) {
    // Built the same way as the other dated lists: window, optional operator, then time order.
    Query q = windowOn("syslog", from, to);
    q.addIfGiven(" AND czy = ?", operatorName);
    q.sql += QString::fromLatin1(kByTime);

    ReportTable t;
    t.headers = systemLogHeaders();
    Statement s = q.run(db);
    while (s.next()) {
        t.rows.append({s.text("czy"), s.text("czlx"), s.text("cznr"), timeText(s, "createtime")});
    }
    return t;
}

} // namespace norvex
