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

} // namespace

double ReturnableAmount(Database& db, qint64 consumptionId) {
    Statement con = db.query("SELECT czkfk, xjfk FROM con WHERE id = ?", {consumptionId});
    if (!con.next()) {
        return 0;
    }
    const double paid = con.real("czkfk") + con.real("xjfk");
    const double returned =
        db.scalar("SELECT total(je) FROM thjl WHERE conid = ?", {consumptionId}).toDouble();
    return NormalizeAmount(paid - returned);
}

ReturnCheck checkReturn(Database& db, const Operator& actor, const GoodsReturn& goodsReturn) {
    requireRight(actor, Right::Return);
    const double amount = NormalizeAmount(goodsReturn.amount);
    // A negative return would take money from the member and raise what is returnable.
    if (CompareAmounts(amount, 0) < 0) {
        return refusedCheck(ReturnRefusal::Negative, kReturnNegative);
    }
    if (CompareAmounts(amount, ReturnableAmount(db, goodsReturn.consumptionId)) > 0) {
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
    return passed;
}

ReturnOutcome writeReturn(Database& db, const CheckedReturn& c) {
    const GoodsReturn& r = c.goodsReturn;
    requireRight(c.actor, Right::Return);
    Transaction tx(db);
    // Another return may have been written since the check: the consumption decides again.
    const double returnable = ReturnableAmount(db, r.consumptionId);
    if (CompareAmounts(c.amount, returnable) > 0) {
        return refused(ReturnRefusal::AboveReturnable, kReturnAboveReturnable);
    }
    if (c.toStoredValue && db.execute("UPDATE mber SET ye = round(ye + ?, 6) WHERE id = ?",
                                      {c.amount, r.cardNumber}) == 0) {
        return refused(ReturnRefusal::MemberNotFound, kMemberNotFound);
    }
    db.execute("INSERT INTO thjl(conid, MberID, mbername, mberlb, je, thfs, czy, createtime, ps) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {r.consumptionId, r.cardNumber, c.memberName, c.memberLevel, c.amount,
                c.toStoredValue, c.actor.name, r.now, r.remark});
    if (c.toStoredValue) {
        recordLedger(db, {r.cardNumber, LedgerKind::Return, db.lastInsertId(), c.actor.name, r.now,
                          c.amount, 0});
    }
    ReturnOutcome o;
    o.balance =
        NormalizeAmount(db.scalar("SELECT ye FROM mber WHERE id = ?", {r.cardNumber}).toDouble());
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
