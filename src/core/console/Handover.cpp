/*
 * Sums and lists one operator's business over a time window, taking consumptions from con, returns
 * from thjl and recharges from czjl, and records a finished shift in jbjl. handoverStatistics
 * first fills the figures through sumFigures, then builds the two shown tables one row at a time.
 * HandoverTally wraps it so that only the figures of its first run are kept, and recordHandover
 * stores such figures. Every amount passes through truncateCents or normalizeAmount before it is
 * shown or written.
 */
#include "Handover.h"

#include "core/members/MemberAccount.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"

namespace norvex {

// Only the two consumption parts count: cash 120.5 and storedValue 30 give 150.5, whatever was
// returned or recharged.
double HandoverFigures::turnover() const {
    return normalizeAmount(cash + storedValue);
}

namespace {

// A sum as the handover shows it: cut to cents, never floating noise.
double shownSum(const Statement& s, int column) {
    // SQLite's total() yields 0.0 rather than NULL when no rows match, so an empty window reads as
    // 0 here.
    return truncateCents(s.value(column).toDouble());
}

// An amount cell; a null amount shows as an empty cell.
QString amountCell(const Statement& s, const char* column) {
    return s.isNull(column) ? QString() : shownAmount(normalizeAmount(s.real(column)));
}

// Each query is bounded by BETWEEN, which includes both ends, and by the operator; a query that
// yields no row leaves its fields at their zero defaults.
void sumFigures(const Database& db, const QString& op, const QDateTime& from, const QDateTime& to,
                HandoverFigures& f) {
    // Each sum reads only its table's date-range covering index.
    Statement con = db.query("SELECT total(xjfk), total(czkfk) FROM con "
                             "WHERE createtime BETWEEN ? AND ? AND czy = ?",
                             {from, to, op});
    if (con.next()) {
        f.cash = shownSum(con, 0);
        f.storedValue = shownSum(con, 1);
    }
    // A return whose way is unknown counts as refunded in cash.
    Statement th = db.query("SELECT total(je), total(CASE WHEN thfs <> 0 THEN je ELSE 0 END), "
                            "total(CASE WHEN thfs <> 0 THEN 0 ELSE je END) FROM thjl "
                            "WHERE createtime BETWEEN ? AND ? AND czy = ?",
                            {from, to, op});
    // A NULL thfs makes the CASE test unknown and so falls to ELSE, counting with thfs 0 as cash.
    // For example, 20 with thfs 1 and 5 with thfs NULL give returns 25, returnsToStoredValue 20
    // and returnsInCash 5.
    if (th.next()) {
        f.returns = shownSum(th, 0);
        f.returnsToStoredValue = shownSum(th, 1);
        f.returnsInCash = shownSum(th, 2);
    }
    Statement cz = db.query("SELECT total(ssje), total(czje) FROM czjl "
                            "WHERE createtime BETWEEN ? AND ? AND czy = ?",
                            {from, to, op});
    if (cz.next()) {
        // ssje is summed into rechargeReceived and czje into rechargeCredited.
        f.rechargeReceived = shownSum(cz, 0);
        f.rechargeCredited = shownSum(cz, 1);
    }
}

} // namespace

HandoverStatistics handoverStatistics(const Database& db, const QString& operatorName,
                                      const QDateTime& from, const QDateTime& to) {
    HandoverStatistics stats;
    sumFigures(db, operatorName, from, to, stats.figures);

    // The headers must stay in the same order as the cells appended to each row below.
    stats.consumptions.headers = {"流水编号", "会员卡号", "会员姓名", "消费金额", "消费时间"};
    // The LEFT JOIN keeps consumptions whose MberID matches no mber row, with an empty name.
    // Ordering by id after createtime keeps rows with the same time in a stable order.
    Statement con = db.query("SELECT c.id, c.MberID, m.name, c.xjfk, c.czkfk, c.createtime "
                             "FROM con c LEFT JOIN mber m ON m.id = c.MberID "
                             "WHERE c.createtime BETWEEN ? AND ? AND c.czy = ? "
                             "ORDER BY c.createtime, c.id",
                             {from, to, operatorName});
    while (con.next()) {
        // The cell is empty only when both parts are NULL; otherwise the parts are summed and cut,
        // so xjfk 8 and czkfk 12.5 show as one amount of 20.5.
        const bool noAmount = con.isNull("xjfk") && con.isNull("czkfk");
        const QString amount =
            noAmount ? QString() : shownAmount(truncateCents(con.real("xjfk") + con.real("czkfk")));
        stats.consumptions.rows.append({con.text("id"), con.text("MberID"), con.text("name"),
                                        amount, shownTime(con.dateTime("createtime"))});
    }

    stats.recharges.headers = {"会员卡号", "会员姓名", "会员付款",
                               "实际充值", "优惠说明", "充值时间"};
    // The member name comes from czjl's own mbername column, with no join to mber.
    Statement cz = db.query("SELECT MberID, mbername, ssje, czje, yhsm, createtime FROM czjl "
                            "WHERE createtime BETWEEN ? AND ? AND czy = ? ORDER BY createtime, id",
                            {from, to, operatorName});
    while (cz.next()) {
        stats.recharges.rows.append({cz.text("MberID"), cz.text("mbername"), amountCell(cz, "ssje"),
                                     amountCell(cz, "czje"), cz.text("yhsm"),
                                     shownTime(cz.dateTime("createtime"))});
    }
    return stats;
}

// Each call returns fresh statistics for its own window, but only the first call copies its
// figures into figures_. A later run over a wider window leaves fixedFigures unchanged.
HandoverStatistics HandoverTally::run(const Database& db, const QString& operatorName,
                                      const QDateTime& from, const QDateTime& to) {
    HandoverStatistics stats = handoverStatistics(db, operatorName, from, to);
    if (!fixed_) {
        figures_ = stats.figures;
        fixed_ = true;
    }
    return stats;
}

void recordHandover(Database& db, const QString& operatorName, const QDateTime& loginTime,
                    const QDateTime& handoverTime, const HandoverFigures& figures) {
    // The column list and the bound values must stay in the same order. turnover() is already
    // normalized, and cash, storedValue and returns are not stored on their own.
    db.execute("INSERT INTO jbjl(czy, logintime, jbtime, yyje, ssxj, czje, thfhxj, thfhcz) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
               {operatorName, loginTime, handoverTime, figures.turnover(),
                normalizeAmount(figures.rechargeReceived),
                normalizeAmount(figures.rechargeCredited), normalizeAmount(figures.returnsInCash),
                normalizeAmount(figures.returnsToStoredValue)});
}

} // namespace norvex
