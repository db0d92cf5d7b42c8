/*
 * Redeems member points for gifts or services. redeemedPoints rounds the entry to whole points.
 * checkRedemption refuses using reads only and packs the points with the member's name and level
 * into a CheckedRedemption. writeRedemption takes the points by a conditional update, writes the
 * dhjl row and a ledger entry, and reads back the points left, all in one transaction.
 * postRedemption runs the check and then the write, passing the checked value from one to the
 * other.
 */
#include "Redemption.h"

#include "core/members/Ledger.h"
#include "core/members/Member.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Rights.h"
#include "core/transactions/GoodsSale.h"

namespace norvex {

qint64 redeemedPoints(const Money& entered) {
    // Rounding happens before the positive test in checkRedemption, so an entry of 0.5 rounds to 0
    // and is refused as not positive, while 2.5 redeems 2.
    return roundPoints(entered);
}

RedemptionCheck checkRedemption(const Database& db, const Operator& actor,
                                const PointsRedemption& redemption) {
    requireRight(actor, Right::Redeem);
    const qint64 points = redeemedPoints(redemption.points);
    if (points <= 0) {
        return RedemptionCheck::refused(RedemptionRefusal::PointsNotPositive,
                                        kRedeemPointsNotPositive);
    }
    if (!pointsWithinCeiling(points)) {
        return RedemptionCheck::refused(RedemptionRefusal::PointsOutOfRange, kPointsOutOfRange);
    }
    const std::optional<Member> member = findMember(db, redemption.cardNumber);
    // Without the member row there are no points to take; a record alone would be a lie.
    if (!member) {
        return RedemptionCheck::refused(RedemptionRefusal::MemberNotFound, kMemberNotFound);
    }
    // This test uses the points as read now; the write repeats it in its conditional update,
    // because the points may change between the two.
    if (member->points < points) {
        return RedemptionCheck::refused(RedemptionRefusal::PointsShort, kPointsShort);
    }
    // The name and level captured here are what the dhjl row stores, even if the member row
    // changes before the write.
    CheckedRedemption c;
    c.redemption = redemption;
    c.actor = actor;
    c.points = points;
    c.memberName = member->name;
    c.memberLevel = member->level;
    return RedemptionCheck::ok(std::move(c));
}

RedemptionOutcome writeRedemption(Database& db, const CheckedRedemption& c) {
    const PointsRedemption& r = c.redemption;
    requireRight(c.actor, Right::Redeem);
    // The right and the ceiling are tested again, so the write keeps its rules even when called
    // directly with a checked value.
    if (!pointsWithinCeiling(c.points)) {
        return RedemptionOutcome::refused(RedemptionRefusal::PointsOutOfRange, kPointsOutOfRange);
    }
    Transaction tx(db);
    // Points never go below zero, whatever another counter did since the check.
    if (db.execute("UPDATE mber SET jf = jf - ? WHERE id = ? AND jf >= ?",
                   {c.points, r.cardNumber, c.points}) == 0) {
        // Zero rows means either the member is missing or the points are short; the count picks
        // which refusal to return.
        const bool exists =
            db.scalar("SELECT count(*) FROM mber WHERE id = ?", {r.cardNumber}).toLongLong() > 0;
        return exists
                   ? RedemptionOutcome::refused(RedemptionRefusal::PointsShort, kPointsShort)
                   : RedemptionOutcome::refused(RedemptionRefusal::MemberNotFound, kMemberNotFound);
    }
    db.execute(
        "INSERT INTO dhjl(MberID, mbername, mberlb, jf, czy, createtime, ps) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        {r.cardNumber, c.memberName, c.memberLevel, c.points, c.actor.name, r.now, r.remark});
    PostedRedemption o;
    o.redemptionId = db.lastInsertId();
    // The ledger entry references the new dhjl row, carries no money and has the points as a
    // negative change.
    recordLedger(db, {r.cardNumber, LedgerKind::Redemption, o.redemptionId, c.actor.name, r.now,
                      Money(), -c.points});
    // The points are read inside the transaction after the update, so the count returned reflects
    // this redemption.
    o.pointsLeft = db.scalar("SELECT jf FROM mber WHERE id = ?", {r.cardNumber}).toLongLong();
    tx.commit();
    o.points = c.points;
    return RedemptionOutcome::ok(std::move(o));
}

RedemptionOutcome postRedemption(Database& db, const Operator& actor,
                                 const PointsRedemption& redemption) {
    const RedemptionCheck check = checkRedemption(db, actor, redemption);
    if (!check) {
        return RedemptionOutcome::refused(check);
    }
    return writeRedemption(db, check.value());
}

} // namespace norvex
