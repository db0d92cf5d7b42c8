#pragma once

#include "core/reports/ReportTable.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace norvex {

class Database;

// Filters of the record lists. Days are whole: the window runs from the first day's 00:00:00
// to the last day's 23:59:59. An empty text means "不限" (any); card numbers are trimmed here.
struct RecordFilter {
    QDate from;
    QDate to;
    QString level;        // the level name stored with the record, not the member's current one
    QString operatorName; // czy
    QString card;         // exact card number
};

struct TransferFilter {
    QDate from;
    QDate to;
    QString operatorName;
    QString outLevel; // zclv
    QString inLevel;  // zrlv
    QString outCard;  // zcid, the paying card
    QString inCard;   // zrid, the receiving card
};

// Recharge records (czjl): level, card and operator all have to match.
ReportTable queryRecharges(const Database& db, const RecordFilter& f);
// Points redemptions (dhjl): a card number alone decides; level and operator then do not count.
ReportTable queryRedemptions(const Database& db, const RecordFilter& f);
// Transfers (zzjl): each card matches only its own side.
ReportTable queryTransfers(const Database& db, const TransferFilter& f);
// Returns (thjl): level, card and operator all have to match.
ReportTable queryReturns(const Database& db, const RecordFilter& f);

// Balances of every member, whatever the state, in store order.
ReportTable queryAllBalances(const Database& db);
// The balance of one card (trimmed); no row when the card is unknown.
ReportTable queryBalance(const Database& db, const QString& card);

enum class HandoverWindow { ByLoginTime, ByHandoverTime };
// Shift handovers (jbjl) of every operator whose login or handover time lies in [start, end].
ReportTable queryHandovers(const Database& db, HandoverWindow by, const QDateTime& start,
                           const QDateTime& end);

// System log rows of whole days; an empty operator name lists every operator.
ReportTable querySystemLog(const Database& db, const QDate& from, const QDate& to,
                           const QString& operatorName);

// Column headers of each list, for the empty list a screen shows before its first search.
QStringList rechargeRecordHeaders();
QStringList redemptionRecordHeaders();
QStringList transferRecordHeaders();
QStringList returnRecordHeaders();
QStringList balanceHeaders();
QStringList handoverHeaders();
QStringList systemLogHeaders();

// The first and last second of a window of whole days.
QDateTime dayStart(const QDate& d);
QDateTime dayEnd(const QDate& d);

} // namespace norvex
