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

ReturnOutcome refused(ReturnRefusal why, const char* text) {
    ReturnOutcome o;
    o.refusal = why;
    o.message = QString::fromUtf8(text);
    return o;
}

ReturnCheck refusedCheck(ReturnRefusal why, const char* text) {
    ReturnCheck c;
    c.refusal = refused(why, text);
    return c;
}

// Whether the amount, and a balance it raises, stay within the ceiling.
bool returnFits(const std::optional<Member>& member, const Money& amount, bool toStoredValue) {
    return amount.withinCeiling() &&
           (!toStoredValue || !member ||
            ceilingRefusal(*member, {amount, 0, Money(), Money()}) == nullptr);
}

} // namespace

Money ReturnableAmount(const Database& db, qint64 consumptionId) {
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
        return refusedCheck(ReturnRefusal::Negative, kReturnNegative);
    }
    // A return of nothing changes nothing and would only leave an empty record.
    if (amount.isZero()) {
        return refusedCheck(ReturnRefusal::AmountMissing, kReturnAmountMissing);
    }
    if (!amount.withinCeiling()) {
        return refusedCheck(ReturnRefusal::AmountOutOfRange, kAmountOutOfRange);
    }
    if (amount > ReturnableAmount(db, goodsReturn.consumptionId)) {
        return refusedCheck(ReturnRefusal::AboveReturnable, kReturnAboveReturnable);
    }
    const std::optional<Member> member = findMember(db, goodsReturn.cardNumber);
    // A refund recorded for nobody would pay money into no balance.
    if (!member) {
        return refusedCheck(ReturnRefusal::MemberNotFound, kMemberNotFound);
    }
    ReturnCheck passed;
    passed.passed = true;
    passed.checked.goodsReturn = goodsReturn;
    passed.checked.actor = actor;
    passed.checked.amount = amount;
    // The walk-in member has no balance of its own to refund to.
    passed.checked.toStoredValue =
        goodsReturn.toStoredValue && goodsReturn.cardNumber != QLatin1String(kWalkInCardNumber);
    passed.checked.memberName = member->name;
    passed.checked.memberLevel = member->lv;
    if (!returnFits(member, amount, passed.checked.toStoredValue)) {
        return refusedCheck(ReturnRefusal::AmountOutOfRange, kAmountOutOfRange);
    }
    return passed;
}

ReturnOutcome writeReturn(Database& db, const CheckedReturn& c) {
    const GoodsReturn& r = c.goodsReturn;
    requireRight(c.actor, Right::Return);
    Transaction tx(db);
    // Another return may have been written since the check: the consumption decides again.
    const Money returnable = ReturnableAmount(db, r.consumptionId);
    if (c.amount > returnable) {
        return refused(ReturnRefusal::AboveReturnable, kReturnAboveReturnable);
    }
    if (!returnFits(findMember(db, r.cardNumber), c.amount, c.toStoredValue)) {
        return refused(ReturnRefusal::AmountOutOfRange, kAmountOutOfRange);
    }
    if (c.toStoredValue && db.execute("UPDATE mber SET ye = round(ye + ?, 6) WHERE id = ?",
                                      {c.amount.toReal(), r.cardNumber}) == 0) {
        return refused(ReturnRefusal::MemberNotFound, kMemberNotFound);
    }
    db.execute("INSERT INTO thjl(conid, MberID, mbername, mberlb, je, thfs, czy, createtime, ps) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {r.consumptionId, r.cardNumber, c.memberName, c.memberLevel, c.amount.toReal(),
                c.toStoredValue, c.actor.name, r.now, r.remark});
    if (c.toStoredValue) {
        recordLedger(db, {r.cardNumber, LedgerKind::Return, db.lastInsertId(), c.actor.name, r.now,
                          c.amount, 0});
    }
    ReturnOutcome o;
    o.balance =
        Money::fromReal(db.scalar("SELECT ye FROM mber WHERE id = ?", {r.cardNumber}).toDouble());
    o.returnableLeft = ReturnableAmount(db, r.consumptionId);
    tx.commit();
    o.posted = true;
    o.amount = c.amount;
    o.toStoredValue = c.toStoredValue;
    return o;
}

ReturnOutcome postReturn(Database& db, const Operator& actor, const GoodsReturn& goodsReturn) {
    ReturnCheck check = checkReturn(db, actor, goodsReturn);
    if (!check) {
        return check.refusal;
    }
    return writeReturn(db, check.checked);
}

} // namespace norvex
