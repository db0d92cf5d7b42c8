#include "MemberAccount.h"

#include "core/members/Ledger.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"

namespace norvex {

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
QString pointsText(const Statement& s, const char* column) {
    return s.isNull(column) ? QString() : generalFormat(s.real(column));
}

} // namespace

MemberAccount loadMemberAccount(const Database& db, const QString& cardNumber) {
    MemberAccount account;
    account.member = findMember(db, cardNumber);

    account.consumptions.headers = {"编号", "消费时间", "消费金额", "积分", "操作员", "备注"};
    double total = 0;
    Statement con = db.query("SELECT id, createtime, czkfk, xjfk, jf, czy, ps FROM con "
                             "WHERE MberID = ? ORDER BY createtime DESC",
                             {cardNumber});
    while (con.next()) {
        const double amount = normalizeAmount(con.real("czkfk") + con.real("xjfk"));
        total = normalizeAmount(total + amount);
        account.consumptions.rows.append({con.text("id"), con.text("createtime"),
                                          shownAmount(amount), pointsText(con, "jf"),
                                          con.text("czy"), con.text("ps")});
    }
    account.consumptionTotal = truncateCents(total);

    account.recharges.headers = {"流水编号", "充值时间", "实收金额", "实际入账",
                                 "优惠说明", "操作员",   "备注"};
    Statement cz = db.query("SELECT id, createtime, ssje, czje, yhsm, czy, ps FROM czjl "
                            "WHERE MberID = ? ORDER BY createtime DESC",
                            {cardNumber});
    while (cz.next()) {
        account.recharges.rows.append({cz.text("id"), cz.text("createtime"),
                                       shownAmount(cz.real("ssje")), shownAmount(cz.real("czje")),
                                       cz.text("yhsm"), cz.text("czy"), cz.text("ps")});
    }

    account.events.headers = {"编号", "提醒时间", "事件类型", "事件内容", "操作员"};
    Statement tx = db.query("SELECT id, txsj, lx, ps, czy FROM sjtx WHERE MberID = ? ORDER BY id",
                            {cardNumber});
    while (tx.next()) {
        account.events.rows.append({tx.text("id"), tx.text("txsj").left(10), tx.text("lx"),
                                    tx.text("ps"), tx.text("czy")});
    }

    account.redemptions.headers = {"流水编号", "兑换时间", "兑换积分", "兑换说明", "操作员"};
    Statement dh = db.query("SELECT id, createtime, jf, ps, czy FROM dhjl "
                            "WHERE MberID = ? ORDER BY createtime DESC",
                            {cardNumber});
    while (dh.next()) {
        account.redemptions.rows.append({dh.text("id"), dh.text("createtime"), pointsText(dh, "jf"),
                                         dh.text("ps"), dh.text("czy")});
    }
    return account;
}

ReportTable loadConsumptionDetail(const Database& db, qint64 consumptionId) {
    ReportTable table;
    table.headers = {"商品编码", "商品名称", "单价", "折扣", "折后单价", "数量", "积分", "金额"};
    Statement s = db.query("SELECT * FROM xiangxi WHERE conid = ? ORDER BY rowid", {consumptionId});
    while (s.next()) {
        table.rows.append({s.text("spid"), s.text("spmc"), shownAmount(s.real("dj")),
                           generalFormat(s.real("zk")) + QStringLiteral("%"),
                           shownAmount(s.real("zhdj")), generalFormat(s.real("sl")),
                           pointsText(s, "jf"), shownAmount(s.real("je"))});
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
    const qint64 points = row.isNull("jf") ? 0 : row.integer("jf");
    const std::optional<Member> member = findMember(db, cardNumber);
    if (member && ceilingRefusal(*member, {Money(), points, Money(), Money()}) != nullptr) {
        return std::nullopt;
    }
    db.execute("UPDATE mber SET jf = jf + ? WHERE id = ?", {points, cardNumber});
    recordLedger(db, {cardNumber, LedgerKind::RedemptionDeleted, redemptionId, actor.name, now,
                      Money(), points});
    db.execute("DELETE FROM dhjl WHERE id = ?", {redemptionId});
    tx.commit();
    return points;
}

} // namespace norvex
