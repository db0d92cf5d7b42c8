#pragma once

#include "core/members/Member.h"
#include "core/reports/ReportTable.h"
#include "core/store/Operators.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace norvex {

class Database;

// Member state as the console tests it: the stored state, or 3 when the card has expired.
inline constexpr int kMemberExpired = 3;
int memberState(const Member& m, const QDateTime& now);

// Everything the member panel shows of one card number.
struct MemberAccount {
    std::optional<Member> member; // absent when the card number is unknown
    ReportTable consumptions;     // newest first; first column the consumption number
    double consumptionTotal = 0;  // cut to cents, as shown
    ReportTable recharges;        // newest first
    ReportTable events;           // store order; first column the event number
    ReportTable redemptions;      // newest first; first column the redemption number
};

MemberAccount loadMemberAccount(const Database& db, const QString& cardNumber);

// Detail lines of one consumption, in store order.
ReportTable loadConsumptionDetail(const Database& db, qint64 consumptionId);

// Texts shown for stored values: plain numbers, dates as stored.
QString shownAmount(double yuan); // with "元"
QString shownAmount(const Money& yuan);
QString shownTime(const QDateTime& t);

// Deletes a redemption and gives its points back to the member, in one transaction; the actor is
// the operator of the ledger row (no right is needed). Returns the points given back; nothing,
// and nothing changed, when they would take the member beyond the points ceiling
// (kPointsOutOfRange).
std::optional<qint64> deleteRedemption(Database& db, const Operator& actor,
                                       const QString& cardNumber, qint64 redemptionId,
                                       const QDateTime& now);

} // namespace norvex
