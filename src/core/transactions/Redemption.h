#pragma once

#include "core/Outcome.h"
#include "core/store/Money.h"
#include "core/store/Operators.h"

#include <QDateTime>
#include <QString>

namespace norvex {

class Database;

// The refusals of a points redemption, shown as they are.
inline constexpr const char* kRedeemPointsNotPositive = "兑换的积分必须大于0！";
inline constexpr const char* kPointsShort = "积分不足！";

// One redemption of a member's points for a gift or a service.
struct PointsRedemption {
    QString cardNumber;
    Money points;   // as entered; redeemed as the nearest whole number, halves to even
    QString remark; // dhjl.ps
    QDateTime now;
};

enum class RedemptionRefusal {
    None,
    PointsNotPositive,
    MemberNotFound,
    PointsShort,
    PointsOutOfRange, // the points entered beyond the ceiling
};

// A redemption that passed every check, with what the write needs.
struct CheckedRedemption {
    PointsRedemption redemption;
    Operator actor; // who posts it: the record's operator, whose right was checked
    qint64 points = 0;
    QString memberName;
    QString memberLevel;
};

// What a posted redemption wrote.
struct PostedRedemption {
    qint64 redemptionId = 0;
    qint64 points = 0;     // taken
    qint64 pointsLeft = 0; // the member's points afterwards
};

using RedemptionOutcome = Outcome<RedemptionRefusal, PostedRedemption>;
using RedemptionCheck = Outcome<RedemptionRefusal, CheckedRedemption>;

// The whole points an entry redeems: its leading number, halves to the even neighbour.
qint64 redeemedPoints(const Money& entered);

// Runs every check that can refuse, reading only; the actor needs the redemption right
// (RightDenied).
RedemptionCheck checkRedemption(const Database& db, const Operator& actor,
                                const PointsRedemption& redemption);

// Takes the points and writes the dhjl row in one transaction. The points are taken by a
// conditional update, so points spent elsewhere since the check refuse it and nothing is
// written. Store failures throw StoreError.
RedemptionOutcome writeRedemption(Database& db, const CheckedRedemption& checked);

// Checks, then writes.
RedemptionOutcome postRedemption(Database& db, const Operator& actor,
                                 const PointsRedemption& redemption);

} // namespace norvex
