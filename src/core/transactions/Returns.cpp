/*
 * Refunds money against a recorded consumption. returnableAmount works out what a consumption
 * still allows. checkReturn refuses using reads only and builds a CheckedReturn with the member's
 * name, level and the resolved refund target. writeReturn recomputes the returnable amount and the
 * ceiling inside one transaction, then raises the balance for stored-value refunds, writes the
 * thjl row and adds a ledger entry for stored-value refunds. postReturn runs the check and then
 * the write; a cash refund only writes the thjl row.
 */
#include "Returns.h"

#include "core/members/Ledger.h"
#include "core/members/Member.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Rights.h"
#include "core/store/Schema.h"
#include "core/transactions/GoodsSale.h"

namespace norvex {

namespace {

// Whether the amount, and a balance it raises, stay within the ceiling.
bool returnFits(const std::optional<Member>& member, const Money& amount, bool toStoredValue) {
    // Cash refunds, and a member that cannot be found, need only the amount itself within the
    // ceiling. A stored-value refund also asks ceilingRefusal about the member, with the amount as
    // the change to the first figure.
    return amount.withinCeiling() &&
           (!toStoredValue || !member ||
            ceilingRefusal(*member, {amount, 0, Money(), Money()}) == nullptr);
}

} // namespace

// The returnable amount is the stored-value part plus the cash part, less every recorded return.
// For example, 80 stored value and 20 cash, with returns of 30 and 50 already made, leaves 20.
Money returnableAmount(const Database& db, qint64 consumptionId) {
    Statement con = db.query("SELECT czkfk, xjfk FROM con WHERE id = ?", {consumptionId});
    if (!con.next()) {
        return {};
    }
    Money left = Money::fromReal(con.real("czkfk")) + Money::fromReal(con.real("xjfk"));
    Statement returns = db.query("SELECT je FROM thjl WHERE conid = ?", {consumptionId});
    while (returns.next()) {
        left -= Money::fromReal(returns.real("je"));
    }
    return left;
}

ReturnCheck checkReturn(const Database& db, const Operator& actor, const GoodsReturn& goodsReturn) {
    requireRight(actor, Right::Return);
    const Money amount = goodsReturn.amount;
    // A negative return would take money from the member and raise what is returnable.
    if (amount < Money()) {
        return ReturnCheck::refused(ReturnRefusal::Negative, kReturnNegative);
    }
    // A return of nothing changes nothing and would only leave an empty record.
    if (amount.isZero()) {
        return ReturnCheck::refused(ReturnRefusal::AmountMissing, kReturnAmountMissing);
    }
    if (!amount.withinCeiling()) {
        return ReturnCheck::refused(ReturnRefusal::AmountOutOfRange, kAmountOutOfRange);
    }
    // A consumption id that does not exist gives 0 returnable, so any positive amount is refused
    // here.
    if (amount > returnableAmount(db, goodsReturn.consumptionId)) {
        return ReturnCheck::refused(ReturnRefusal::AboveReturnable, kReturnAboveReturnable);
    }
    const std::optional<Member> member = findMember(db, goodsReturn.cardNumber);
    // A refund recorded for nobody would pay money into no balance.
    if (!member) {
        return ReturnCheck::refused(ReturnRefusal::MemberNotFound, kMemberNotFound);
    }
    CheckedReturn c;
    c.goodsReturn = goodsReturn;
    c.actor = actor;
    c.amount = amount;
    // The walk-in member has no balance of its own to refund to.
    c.toStoredValue =
        goodsReturn.toStoredValue && goodsReturn.cardNumber != QLatin1String(kWalkInCardNumber);
    c.memberName = member->name;
    c.memberLevel = member->level;
    // The ceiling test runs after the refund target is settled, so a walk-in refund is judged on
    // the amount alone.
    if (!returnFits(member, amount, c.toStoredValue)) {
        return ReturnCheck::refused(ReturnRefusal::AmountOutOfRange, kAmountOutOfRange);
    }
    return ReturnCheck::ok(std::move(c));
}

ReturnOutcome writeReturn(Database& db, const CheckedReturn& c) {
    const GoodsReturn& r = c.goodsReturn;
    requireRight(c.actor, Right::Return);
    Transaction tx(db);
    // Another return may have been written since the check: the consumption decides again.
    const Money returnable = returnableAmount(db, r.consumptionId);
    if (c.amount > returnable) {
        return ReturnOutcome::refused(ReturnRefusal::AboveReturnable, kReturnAboveReturnable);
    }
    // The member is read again inside the transaction, so a balance changed since the check is the
    // one judged.
    if (!returnFits(findMember(db, r.cardNumber), c.amount, c.toStoredValue)) {
        return ReturnOutcome::refused(ReturnRefusal::AmountOutOfRange, kAmountOutOfRange);
    }
    // Only stored-value refunds touch the balance. Zero rows updated means the member is gone, and
    // the refusal comes before any row is inserted.
    if (c.toStoredValue && db.execute("UPDATE mber SET ye = round(ye + ?, 6) WHERE id = ?",
                                      {c.amount.toReal(), r.cardNumber}) == 0) {
        return ReturnOutcome::refused(ReturnRefusal::MemberNotFound, kMemberNotFound);
    }
    // The thjl row is written for every return, with thfs holding the refund target. This row is
    // what later returnableAmount calls subtract.
    db.execute("INSERT INTO thjl(conid, MberID, mbername, mberlb, je, thfs, czy, createtime, ps) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {r.consumptionId, r.cardNumber, c.memberName, c.memberLevel, c.amount.toReal(),
                c.toStoredValue, c.actor.name, r.now, r.remark});
    if (c.toStoredValue) {
        // lastInsertId is read straight after the thjl insert, so the ledger entry references that
        // row.
        recordLedger(db, {r.cardNumber, LedgerKind::Return, db.lastInsertId(), c.actor.name, r.now,
                          c.amount, 0});
    }
    PostedReturn o;
    // For a cash refund this balance is simply the unchanged current one.
    o.balance =
        Money::fromReal(db.scalar("SELECT ye FROM mber WHERE id = ?", {r.cardNumber}).toDouble());
    // The amount is recomputed after the insert, so it already excludes this return.
    o.returnableLeft = returnableAmount(db, r.consumptionId);
    tx.commit();
    o.amount = c.amount;
    o.toStoredValue = c.toStoredValue;
    return ReturnOutcome::ok(std::move(o));
}

ReturnOutcome postReturn(Database& db, const Operator& actor, const GoodsReturn& goodsReturn) {
    const ReturnCheck check = checkReturn(db, actor, goodsReturn);
    if (!check) {
        return ReturnOutcome::refused(check);
    }
    return writeReturn(db, check.value());
}

} // namespace norvex
