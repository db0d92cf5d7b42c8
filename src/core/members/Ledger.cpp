/*
 * Writes ledger rows for changes to a member's balance or points and reads them back as a report
 * covering whole days. Postings call recordLedger after changing the member row, inside their own
 * transaction. queryLedger turns the stored rows into text cells in the column order given by
 * ledgerHeaders.
 */
#include "Ledger.h"

#include "core/reports/RecordQueries.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"

namespace norvex {

// The INSERT … SELECT takes its row from mber, so a card number with no member row inserts
// nothing. The balance after is rounded to six decimals in SQL.
void recordLedger(Database& db, const LedgerChange& change, bool always) {
    // For example, a change of 0 balance and 0 points is skipped unless always is set.
    if (!always && change.balanceChange.isZero() && change.pointsChange == 0) {
        return;
    }
    // Balance and points after come from the row the posting has just changed, so the ledger
    // can never disagree with it.
    db.execute("INSERT INTO ledger(createtime, MberID, kind, record_id, related_card, czy, "
               "balance_change, points_change, balance_after, points_after) "
               "SELECT ?, id, ?, ?, ?, ?, ?, ?, round(ye, 6), jf FROM mber WHERE id = ?",
               {change.time, change.kind, change.recordId, change.relatedCard, change.operatorName,
                change.balanceChange.toReal(), change.pointsChange, change.cardNumber});
}

QStringList ledgerHeaders() {
    return {QStringLiteral("时间"),     QStringLiteral("会员卡号"),    QStringLiteral("类型"),
            QStringLiteral("单据号"),   QStringLiteral("对方/原卡号"), QStringLiteral("余额变动"),
            QStringLiteral("积分变动"), QStringLiteral("变动后余额"),  QStringLiteral("变动后积分"),
            QStringLiteral("操作员")};
}

ReportTable queryLedger(const Database& db, const QString& card, const QDate& from,
                        const QDate& to) {
    // Blanks around the typed card are dropped, so a card of only blanks lists every member.
    const QString trimmed = card.trimmed();
    // dayStart(from) to dayEnd(to) spans both whole days. Rows with the same createtime keep their
    // insertion order through id.
    Statement s = trimmed.isEmpty()
                      ? db.query("SELECT * FROM ledger WHERE createtime BETWEEN ? AND ? "
                                 "ORDER BY createtime, id",
                                 {dayStart(from), dayEnd(to)})
                      : db.query("SELECT * FROM ledger WHERE MberID = ? AND createtime BETWEEN ? "
                                 "AND ? ORDER BY createtime, id",
                                 {trimmed, dayStart(from), dayEnd(to)});
    ReportTable table;
    table.headers = ledgerHeaders();
    auto amount = [&](const char* column) {
        // Each amount is read as a real, normalized, formatted and given the 元 suffix.
        return generalFormat(normalizeAmount(s.real(column))) + QStringLiteral("元");
    };
    while (s.next()) {
        const qint64 record = s.integer("record_id");
        // A record_id of 0 or less shows as an empty cell; a reissue marker, for example, is
        // recorded with 0.
        table.rows.append({toStoreText(s.dateTime("createtime")), s.text("MberID"), s.text("kind"),
                           record > 0 ? QString::number(record) : QString(), s.text("related_card"),
                           amount("balance_change"), QString::number(s.integer("points_change")),
                           amount("balance_after"), QString::number(s.integer("points_after")),
                           s.text("czy")});
    }
    return table;
}

} // namespace norvex
