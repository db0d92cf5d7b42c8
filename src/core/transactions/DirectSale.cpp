#include "DirectSale.h"

#include "core/members/Ledger.h"
#include "core/members/Member.h"
#include "core/members/MemberAccount.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Operators.h"
#include "core/store/Rights.h"
#include "core/transactions/GoodsSale.h"

#include <cmath>
#include <optional>

namespace norvex {

namespace {

DirectSaleOutcome refused(DirectSaleRefusal why, const char* text) {
    DirectSaleOutcome o;
    o.refusal = why;
    o.message = QString::fromUtf8(text);
    return o;
}

DirectSaleCheck refusedCheck(DirectSaleRefusal why, const char* text) {
    DirectSaleCheck c;
    c.refusal = refused(why, text);
    return c;
}

// The quotient without binary noise, so 0.3 / 0.1 earns 3 points and not 2.
std::optional<double> pointsQuotient(double amount, double yuanPerPoint) {
    if (!(yuanPerPoint > 0) || !std::isfinite(yuanPerPoint)) {
        return std::nullopt;
    }
    const double q = amount / yuanPerPoint;
    if (!std::isfinite(q)) {
        return std::nullopt;
    }
    return std::fabs(q) < kMaxAmount ? NormalizeAmount(q) : q;
}

qint32 clampPoints(double x) {
    if (x >= 2147483647.0) {
        return 2147483647;
    }
    if (x <= -2147483648.0) {
        return -2147483647 - 1;
    }
    return qint32(x);
}

QString yuanText(double x) {
    return GeneralFormat(x) + QStringLiteral("元");
}

} // namespace

QString DirectSaleOutcome::amountText() const {
    return yuanText(amount);
}

QString DirectSaleOutcome::balanceText() const {
    return yuanText(balance);
}

qint32 directMemberPoints(double amount, double yuanPerPoint) {
    const std::optional<double> q = pointsQuotient(amount, yuanPerPoint);
    return q ? RoundPoints(*q) : 0;
}

qint32 directRecordedPoints(double amount, double yuanPerPoint) {
    const std::optional<double> q = pointsQuotient(amount, yuanPerPoint);
    return q ? clampPoints(std::trunc(*q)) : 0;
}

DirectSaleCheck checkDirectSale(Database& db, const Operator& actor, const DirectSale& sale) {
    requireRight(actor, Right::Sale);
    const double amount = NormalizeAmount(sale.amount);
    if (!std::isfinite(sale.amount) || CompareAmounts(amount, 0) <= 0) {
        return refusedCheck(DirectSaleRefusal::AmountNotPositive, kDirectAmountNotPositive);
    }
    // A consumption must belong to a member row, also when paid in cash.
    const std::optional<Member> member = findMember(db, sale.cardNumber);
    if (!member) {
        return refusedCheck(DirectSaleRefusal::MemberNotFound, kMemberNotFound);
    }
    // The console checked the state when it opened the screen; another counter may have changed
    // it since.
    if (memberState(*member, sale.now) != 0) {
        return refusedCheck(DirectSaleRefusal::MemberUnusable, kMemberUnusableForSale);
    }
    if (sale.payment == DirectSale::Payment::StoredValue) {
        if (!memberPasswordMatches(member->pwd, sale.password)) {
            return refusedCheck(DirectSaleRefusal::WrongPassword, kWrongPassword);
        }
        if (CompareAmounts(member->ye, amount) < 0) {
            return refusedCheck(DirectSaleRefusal::BalanceShort, kBalanceShort);
        }
    }

    DirectSaleCheck passed;
    passed.passed = true;
    CheckedDirectSale& c = passed.checked;
    c.sale = sale;
    c.actor = actor;
    c.amount = amount;
    c.memberPoints = directMemberPoints(amount, sale.yuanPerPoint);
    c.recordedPoints = directRecordedPoints(amount, sale.yuanPerPoint);
    c.memberName = member->name;
    return passed;
}

DirectSaleOutcome writeDirectSale(Database& db, const CheckedDirectSale& c) {
    const DirectSale& sale = c.sale;
    const bool storedValue = sale.payment == DirectSale::Payment::StoredValue;
    const double storedValuePaid = storedValue ? c.amount : 0.0;
    const double cashPaid = storedValue ? 0.0 : c.amount;
    requireRight(c.actor, Right::Sale);
    Transaction tx(db);

    // The conditional update comes first: when it refuses, nothing has been written.
    const int memberRows =
        storedValue ? db.execute("UPDATE mber SET ye = round(ye - ?, 6), jf = jf + ?, "
                                 "ljxfje = round(ljxfje + ?, 6), ljxfcs = ljxfcs + 1 "
                                 "WHERE id = ? AND round(ye, 6) >= ?",
                                 {c.amount, c.memberPoints, c.amount, sale.cardNumber, c.amount})
                    : db.execute("UPDATE mber SET jf = jf + ?, ljxfje = round(ljxfje + ?, 6), "
                                 "ljxfcs = ljxfcs + 1 WHERE id = ?",
                                 {c.memberPoints, c.amount, sale.cardNumber});
    if (memberRows == 0) {
        const bool exists =
            db.scalar("SELECT count(*) FROM mber WHERE id = ?", {sale.cardNumber}).toLongLong() > 0;
        return exists ? refused(DirectSaleRefusal::BalanceShort, kBalanceShort)
                      : refused(DirectSaleRefusal::MemberNotFound, kMemberNotFound);
    }

    db.execute("INSERT INTO con(MberID, boolsp, czkfk, xjfk, jf, createtime, czy, ps) "
               "VALUES (?, 0, ?, ?, ?, ?, ?, ?)",
               {sale.cardNumber, storedValuePaid, cashPaid, c.recordedPoints, sale.now,
                c.actor.name, sale.remark});
    const qint64 consumptionId = db.lastInsertId();
    recordLedger(db, {sale.cardNumber, LedgerKind::DirectSale, consumptionId, c.actor.name,
                      sale.now, -storedValuePaid, c.memberPoints});

    const LevelChange level = UpgradeLevel(db, sale.cardNumber);
    const double balance = NormalizeAmount(
        db.scalar("SELECT ye FROM mber WHERE id = ?", {sale.cardNumber}).toDouble());
    tx.commit();

    DirectSaleOutcome o;
    o.posted = true;
    o.consumptionId = consumptionId;
    o.amount = c.amount;
    o.memberPoints = c.memberPoints;
    o.recordedPoints = c.recordedPoints;
    o.storedValuePaid = storedValuePaid;
    o.cashPaid = cashPaid;
    o.balance = balance;
    o.memberName = c.memberName;
    o.level = level;
    return o;
}

DirectSaleOutcome postDirectSale(Database& db, const Operator& actor, const DirectSale& sale) {
    const DirectSaleCheck check = checkDirectSale(db, actor, sale);
    if (!check) {
        return check.refusal;
    }
    return writeDirectSale(db, check.checked);
}

} // namespace norvex
