#include "Redemption.h"

#include "core/members/Ledger.h"
#include "core/members/Member.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Rights.h"
#include "core/transactions/GoodsSale.h"

namespace norvex {

namespace {

RedemptionOutcome refused(RedemptionRefusal why, const char* text) {
    RedemptionOutcome o;
    o.refusal = why;
    o.message = QString::fromUtf8(text);
    return o;
}

RedemptionCheck refusedCheck(RedemptionRefusal why, const char* text) {
    RedemptionCheck c;
    c.refusal = refused(why, text);
    return c;
}

} // namespace

qint64 RedeemedPoints(const Money& entered) {
    return RoundPoints(entered);
}

RedemptionCheck checkRedemption(const Database& db, const Operator& actor,
                                const PointsRedemption& redemption) {
    requireRight(actor, Right::Redeem);
    const qint64 points = RedeemedPoints(redemption.points);
    if (points <= 0) {
        return refusedCheck(RedemptionRefusal::PointsNotPositive, kRedeemPointsNotPositive);
    }
    if (!pointsWithinCeiling(points)) {
        return refusedCheck(RedemptionRefusal::PointsOutOfRange, kPointsOutOfRange);
    }
    const std::optional<Member> member = findMember(db, redemption.cardNumber);
    // Without the member row there are no points to take; a record alone would be a lie.
    if (!member) {
        return refusedCheck(RedemptionRefusal::MemberNotFound, kMemberNotFound);
    }
    if (member->jf < points) {
        return refusedCheck(RedemptionRefusal::PointsShort, kPointsShort);
    }
    RedemptionCheck passed;
    passed.passed = true;
    passed.checked.redemption = redemption;
    passed.checked.actor = actor;
    passed.checked.points = points;
    passed.checked.memberName = member->name;
    passed.checked.memberLevel = member->lv;
    return passed;
}

RedemptionOutcome writeRedemption(Database& db, const CheckedRedemption& c) {
    const PointsRedemption& r = c.redemption;
    requireRight(c.actor, Right::Redeem);
    if (!pointsWithinCeiling(c.points)) {
        return refused(RedemptionRefusal::PointsOutOfRange, kPointsOutOfRange);
    }
    Transaction tx(db);
    // Points never go below zero, whatever another counter did since the check.
    if (db.execute("UPDATE mber SET jf = jf - ? WHERE id = ? AND jf >= ?",
                   {c.points, r.cardNumber, c.points}) == 0) {
        const bool exists =
            db.scalar("SELECT count(*) FROM mber WHERE id = ?", {r.cardNumber}).toLongLong() > 0;
        return exists ? refused(RedemptionRefusal::PointsShort, kPointsShort)
                      : refused(RedemptionRefusal::MemberNotFound, kMemberNotFound);
    }
    db.execute(
        "INSERT INTO dhjl(MberID, mbername, mberlb, jf, czy, createtime, ps) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        {r.cardNumber, c.memberName, c.memberLevel, c.points, c.actor.name, r.now, r.remark});
    RedemptionOutcome o;
    o.redemptionId = db.lastInsertId();
    recordLedger(db, {r.cardNumber, LedgerKind::Redemption, o.redemptionId, c.actor.name, r.now,
                      Money(), -c.points});
    o.pointsLeft = db.scalar("SELECT jf FROM mber WHERE id = ?", {r.cardNumber}).toLongLong();
    tx.commit();
    o.posted = true;
    o.points = c.points;
    return o;
}

RedemptionOutcome postRedemption(Database& db, const Operator& actor,
                                 const PointsRedemption& redemption) {
    RedemptionCheck check = checkRedemption(db, actor, redemption);
    if (!check) {
        return check.refusal;
    }
    return writeRedemption(db, check.checked);
}

} // namespace norvex
