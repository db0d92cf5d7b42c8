/*
 * Reads everything the member panel shows for one card: the member row, and its consumption,
 * recharge, event and redemption lists as display text under fixed headers, plus the lines of one
 * consumption. Each list runs through ListQuery, which binds the card number and finds its column
 * positions once before the row loop. deleteRedemption is the one writer: in one transaction it
 * gives a redemption's points back, records the ledger row and removes the redemption.
 */
#include "MemberAccount.h"

#include "core/members/Ledger.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"

namespace norvex {

// Expiry outranks the stored state. A card with stored state 0 whose expiry passed yesterday
// reports 3. A card without hasExpiry, or with an invalid expiry, reports its stored state
// unchanged.
int memberState(const Member& m, const QDateTime& now) {
    if (m.hasExpiry && m.expiry.isValid() && m.expiry < now) {
        return kMemberExpired;
    }
    return m.state;
}

QString shownAmount(double yuan) {
    return generalFormat(yuan) + QStringLiteral("元");
}

QString shownAmount(const Money& yuan) {
    return generalFormat(yuan) + QStringLiteral("元");
}

QString shownTime(const QDateTime& t) {
    return t.isValid() ? toStoreText(t) : QString();
}

namespace {

// A points cell: empty when the column is null.
QString pointsText(const Statement& s, int column) {
    return s.isNullAt(column) ? QString() : generalFormat(s.realAt(column));
}

// A list's statement and its columns, found once: a regular's lists run to thousands of rows.
struct ListQuery {
    Statement rows;
    // Positions of the named columns in the result, in the order the names were given. text(i),
    // real(i) and points(i) take i as an index into that name list, not into the SELECT.
    std::vector<int> at;
    ListQuery(const Database& db, const QString& sql, const QVariant& value,
              std::initializer_list<const char*> columns)
        : rows(db.query(sql, {value})), at(rows.columns(columns)) {}
    QString text(std::size_t i) const { return rows.textAt(at[i]); }
    double real(std::size_t i) const { return rows.realAt(at[i]); }
    QString points(std::size_t i) const { return pointsText(rows, at[i]); }
};

} // namespace

MemberAccount loadMemberAccount(const Database& db, const QString& cardNumber) {
    MemberAccount account;
    // The lists below are read even when no member has this card number.
    account.member = findMember(db, cardNumber);

    account.consumptions.headers = {"编号", "消费时间", "消费金额", "积分", "操作员", "备注"};
    double total = 0;
    ListQuery con(db,
                  "SELECT id, createtime, czkfk, xjfk, jf, czy, ps FROM con "
                  "WHERE MberID = ? ORDER BY createtime DESC",
                  cardNumber, {"id", "createtime", "czkfk", "xjfk", "jf", "czy", "ps"});
    while (con.rows.next()) {
        // A consumption's amount is the sum of its two payment columns, czkfk and xjfk. The row
        // amount and the running total are normalized at every step, and only the finished total
        // is cut to cents.
        const double amount = normalizeAmount(con.real(2) + con.real(3));
        total = normalizeAmount(total + amount);
        account.consumptions.rows.append({con.text(0), con.text(1), shownAmount(amount),
                                          con.points(4), con.text(5), con.text(6)});
    }
    account.consumptionTotal = truncateCents(total);

    account.recharges.headers = {"流水编号", "充值时间", "实收金额", "实际入账",
                                 "优惠说明", "操作员",   "备注"};
    ListQuery cz(db,
                 "SELECT id, createtime, ssje, czje, yhsm, czy, ps FROM czjl "
                 "WHERE MberID = ? ORDER BY createtime DESC",
                 cardNumber, {"id", "createtime", "ssje", "czje", "yhsm", "czy", "ps"});
    while (cz.rows.next()) {
        account.recharges.rows.append({cz.text(0), cz.text(1), shownAmount(cz.real(2)),
                                       shownAmount(cz.real(3)), cz.text(4), cz.text(5),
                                       cz.text(6)});
    }

    account.events.headers = {"编号", "提醒时间", "事件类型", "事件内容", "操作员"};
    ListQuery tx(db, "SELECT id, txsj, lx, ps, czy FROM sjtx WHERE MberID = ? ORDER BY id",
                 cardNumber, {"id", "txsj", "lx", "ps", "czy"});
    while (tx.rows.next()) {
        account.events.rows.append(
            {tx.text(0), tx.text(1).left(10), tx.text(2), tx.text(3), tx.text(4)});
    }

    account.redemptions.headers = {"流水编号", "兑换时间", "兑换积分", "兑换说明", "操作员"};
    ListQuery dh(db,
                 "SELECT id, createtime, jf, ps, czy FROM dhjl "
                 "WHERE MberID = ? ORDER BY createtime DESC",
                 cardNumber, {"id", "createtime", "jf", "ps", "czy"});
    while (dh.rows.next()) {
        account.redemptions.rows.append(
            {dh.text(0), dh.text(1), dh.points(2), dh.text(3), dh.text(4)});
    }
    return account;
}

ReportTable loadConsumptionDetail(const Database& db, qint64 consumptionId) {
    ReportTable table;
    table.headers = {"商品编码", "商品名称", "单价", "折扣", "折后单价", "数量", "积分", "金额"};
    // SELECT * is read through the names listed, so the table's column order does not matter here.
    ListQuery s(db, "SELECT * FROM xiangxi WHERE conid = ? ORDER BY rowid", consumptionId,
                {"spid", "spmc", "dj", "zk", "zhdj", "sl", "jf", "je"});
    while (s.rows.next()) {
        table.rows.append({s.text(0), s.text(1), shownAmount(s.real(2)),
                           generalFormat(s.real(3)) + QStringLiteral("%"), shownAmount(s.real(4)),
                           generalFormat(s.real(5)), s.points(6), shownAmount(s.real(7))});
    }
    return table;
}

std::optional<qint64> deleteRedemption(Database& db, const Operator& actor,
                                       const QString& cardNumber, qint64 redemptionId,
                                       const QDateTime& now) {
    Transaction tx(db);
    Statement row =
        db.query("SELECT jf FROM dhjl WHERE id = ? AND MberID = ?", {redemptionId, cardNumber});
    if (!row.next()) {
        return 0; // not this member's redemption: nothing to give back
    }
    // A null points cell counts as zero, so such a redemption is deleted while giving nothing
    // back.
    const qint64 points = row.isNull("jf") ? 0 : row.integer("jf");
    const std::optional<Member> member = findMember(db, cardNumber);
    // The ceiling is checked against the points about to be added. When no member row exists, the
    // check is skipped.
    if (member && ceilingRefusal(*member, {Money(), points, Money(), Money()}) != nullptr) {
        return std::nullopt;
    }
    // Points are added, the ledger row is written, and only then is the redemption removed, all
    // before the single commit.
    db.execute("UPDATE mber SET jf = jf + ? WHERE id = ?", {points, cardNumber});
    recordLedger(db, {cardNumber, LedgerKind::RedemptionDeleted, redemptionId, actor.name, now,
                      Money(), points});
    db.execute("DELETE FROM dhjl WHERE id = ?", {redemptionId});
    tx.commit();
    return points;
}

} // namespace norvex
