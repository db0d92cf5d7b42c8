/*
 * Posts a sale of a plain amount, with no goods lines, for a member who pays from the stored
 * balance or in cash. checkDirectSale checks it without writing: the operator's right, a positive
 * amount within the ceiling, a usable member and, for stored value, the password and balance, then
 * the member's figures ceiling. It yields a CheckedDirectSale with the points worked out.
 * writeDirectSale repeats the ceiling and balance checks under a row-locking transaction, then
 * updates the member, inserts the con row, records the ledger entry, applies any level upgrade and
 * reads the new balance before committing. postDirectSale runs the two in order.
 */
#include "DirectSale.h"

#include "core/members/Ledger.h"
#include "core/members/Member.h"
#include "core/members/MemberAccount.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Operators.h"
#include "core/store/Rights.h"
#include "core/transactions/GoodsSale.h"

#include <optional>

namespace norvex {

namespace {

DirectSaleRefusal ceilingReason(const char* text) {
    // Compares the returned pointer with kPointsOutOfRange itself, so any other refusal text maps
    // to AmountOutOfRange.
    return text == kPointsOutOfRange ? DirectSaleRefusal::PointsOutOfRange
                                     : DirectSaleRefusal::AmountOutOfRange;
}

// What the sale adds to the member's figures.
MemberFigures saleFigures(const CheckedDirectSale& c) {
    const bool storedValue = c.sale.payment == DirectSale::Payment::StoredValue;
    // These are the changes the UPDATE in writeDirectSale makes: the balance falls by the amount
    // only for stored value, while points and the spend total rise for both payments.
    return {storedValue ? -c.amount : Money(), c.memberPoints, c.amount, Money()};
}

QString yuanText(const Money& x) {
    return generalFormat(x) + QStringLiteral("元");
}

} // namespace

QString PostedDirectSale::amountText() const {
    return yuanText(amount);
}

QString PostedDirectSale::balanceText() const {
    return yuanText(balance);
}

qint64 directMemberPoints(const Money& amount, const Money& yuanPerPoint) {
    // A zero or negative rate earns no points and avoids dividing by zero.
    if (yuanPerPoint <= Money()) {
        return 0;
    }
    // For example, 95 yuan at 10 yuan per point divides to 9.5 before roundPoints.
    return roundPoints(amount.dividedBy(yuanPerPoint));
}

DirectSaleCheck checkDirectSale(const Database& db, const Operator& actor, const DirectSale& sale) {
    requireRight(actor, Right::Sale);
    const Money amount = sale.amount;
    // A zero amount is refused as well as a negative one.
    if (amount <= Money()) {
        return DirectSaleCheck::refused(DirectSaleRefusal::AmountNotPositive,
                                        kDirectAmountNotPositive);
    }
    if (!amount.withinCeiling()) {
        return DirectSaleCheck::refused(DirectSaleRefusal::AmountOutOfRange, kAmountOutOfRange);
    }
    // A consumption must belong to a member row, also when paid in cash.
    const std::optional<Member> member = findMember(db, sale.cardNumber);
    if (!member) {
        return DirectSaleCheck::refused(DirectSaleRefusal::MemberNotFound, kMemberNotFound);
    }
    // The console checked the state when it opened the screen; another counter may have changed
    // it since.
    if (memberState(*member, sale.now) != 0) {
        return DirectSaleCheck::refused(DirectSaleRefusal::MemberUnusable, kMemberUnusableForSale);
    }
    if (sale.payment == DirectSale::Payment::StoredValue) {
        if (!memberPasswordMatches(member->password, sale.password)) {
            return DirectSaleCheck::refused(DirectSaleRefusal::WrongPassword, kWrongPassword);
        }
        // Cash sales skip both the password and the balance check.
        if (member->balance < amount) {
            return DirectSaleCheck::refused(DirectSaleRefusal::BalanceShort, kBalanceShort);
        }
    }

    CheckedDirectSale c;
    c.sale = sale;
    c.actor = actor;
    c.amount = amount;
    c.memberPoints = directMemberPoints(amount, sale.yuanPerPoint);
    // Both point figures start equal; the result carries them separately.
    c.recordedPoints = c.memberPoints;
    c.memberName = member->name;
    // A null result means every figure stays within the ceiling.
    if (const char* beyond = ceilingRefusal(*member, saleFigures(c))) {
        return DirectSaleCheck::refused(ceilingReason(beyond), beyond);
    }
    return DirectSaleCheck::ok(std::move(c));
}

DirectSaleOutcome writeDirectSale(Database& db, const CheckedDirectSale& c) {
    const DirectSale& sale = c.sale;
    const bool storedValue = sale.payment == DirectSale::Payment::StoredValue;
    const Money storedValuePaid = storedValue ? c.amount : Money();
    const Money cashPaid = storedValue ? Money() : c.amount;
    // The right is checked again because a checked sale reaches this point without passing through
    // checkDirectSale again.
    requireRight(c.actor, Right::Sale);
    // Counters on a shared store post sales alongside each other, each holding its member.
    Transaction tx(db, Transaction::Scope::LockedRows);

    // The member may have changed since the check; the ceiling is decided before any write.
    if (const std::optional<Member> member = findMemberLocked(db, sale.cardNumber)) {
        if (const char* beyond = ceilingRefusal(*member, saleFigures(c))) {
            return DirectSaleOutcome::refused(ceilingReason(beyond), beyond);
        }
    }

    // The conditional update comes first: when it refuses, nothing has been written.
    const int memberRows =
        storedValue ? db.execute("UPDATE mber SET ye = round(ye - ?, 6), jf = jf + ?, "
                                 "ljxfje = round(ljxfje + ?, 6), ljxfcs = ljxfcs + 1 "
                                 "WHERE id = ? AND round(ye, 6) >= ?",
                                 {c.amount.toReal(), c.memberPoints, c.amount.toReal(),
                                  sale.cardNumber, c.amount.toReal()})
                    : db.execute("UPDATE mber SET jf = jf + ?, ljxfje = round(ljxfje + ?, 6), "
                                 "ljxfcs = ljxfcs + 1 WHERE id = ?",
                                 {c.memberPoints, c.amount.toReal(), sale.cardNumber});
    // When no row changed, a count tells a short balance apart from a missing member.
    if (memberRows == 0) {
        const bool exists =
            db.scalar("SELECT count(*) FROM mber WHERE id = ?", {sale.cardNumber}).toLongLong() > 0;
        return exists
                   ? DirectSaleOutcome::refused(DirectSaleRefusal::BalanceShort, kBalanceShort)
                   : DirectSaleOutcome::refused(DirectSaleRefusal::MemberNotFound, kMemberNotFound);
    }

    // The stored-value part is written to czkfk and the cash part to xjfk; one of them is always
    // zero.
    db.execute("INSERT INTO con(MberID, boolsp, czkfk, xjfk, jf, createtime, czy, ps) "
               "VALUES (?, 0, ?, ?, ?, ?, ?, ?)",
               {sale.cardNumber, storedValuePaid.toReal(), cashPaid.toReal(), c.recordedPoints,
                sale.now, c.actor.name, sale.remark});
    // Read straight after the insert, before recordLedger writes anything else.
    const qint64 consumptionId = db.lastInsertId();
    // The ledger's balance change is minus the stored value paid, which is zero for cash.
    recordLedger(db, {sale.cardNumber, LedgerKind::DirectSale, consumptionId, c.actor.name,
                      sale.now, -storedValuePaid, c.memberPoints});

    // Runs in the same transaction after the UPDATE, so it sees this sale's totals.
    const LevelChange level = upgradeLevel(db, sale.cardNumber);
    // The balance is read back after the update rather than computed, so it matches what the store
    // holds.
    const Money balance = Money::fromReal(
        db.scalar("SELECT ye FROM mber WHERE id = ?", {sale.cardNumber}).toDouble());
    tx.commit();

    PostedDirectSale o;
    o.consumptionId = consumptionId;
    o.amount = c.amount;
    o.memberPoints = c.memberPoints;
    o.recordedPoints = c.recordedPoints;
    o.storedValuePaid = storedValuePaid;
    o.cashPaid = cashPaid;
    o.balance = balance;
    o.memberName = c.memberName;
    o.level = level;
    return DirectSaleOutcome::ok(std::move(o));
}

DirectSaleOutcome postDirectSale(Database& db, const Operator& actor, const DirectSale& sale) {
    const DirectSaleCheck check = checkDirectSale(db, actor, sale);
    // The refused check passes its reason and text on unchanged.
    if (!check) {
        return DirectSaleOutcome::refused(check);
    }
    return writeDirectSale(db, check.value());
}

} // namespace norvex
