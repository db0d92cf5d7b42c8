#include "GoodsSale.h"

#include "core/members/Ledger.h"
#include "core/members/Member.h"
#include "core/members/MemberAccount.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Operators.h"
#include "core/store/Rights.h"
#include "core/store/Settings.h"

namespace norvex {

SalePayment SalePayment::storedValue(const QString& password) {
    SalePayment p;
    p.kind = Kind::StoredValue;
    p.password = password;
    return p;
}

SalePayment SalePayment::cash(const Money& handedOver) {
    SalePayment p;
    p.kind = Kind::Cash;
    p.cashHandedOver = handedOver;
    return p;
}

SalePayment SalePayment::combined(std::optional<Money> storedValue, std::optional<Money> cash,
                                  const QString& password) {
    SalePayment p;
    p.kind = Kind::Combined;
    p.storedValueTicked = storedValue.has_value();
    p.storedValueEntry = storedValue.value_or(Money());
    p.cashTicked = cash.has_value();
    p.cashEntry = cash.value_or(Money());
    p.password = password;
    return p;
}

namespace {

QString balanceText(const Money& balance) {
    return generalFormat(balance) + QStringLiteral("元");
}

SaleRefusal ceilingReason(const char* text) {
    return text == kPointsOutOfRange ? SaleRefusal::PointsOutOfRange
                                     : SaleRefusal::AmountOutOfRange;
}

} // namespace

SaleCheck checkGoodsSale(const Database& db, const Operator& actor, const GoodsSale& sale) {
    using Kind = SalePayment::Kind;
    requireRight(actor, Right::Sale);
    const Cart& cart = sale.cart;
    if (cart.isEmpty()) {
        return SaleCheck::refused(SaleRefusal::EmptyCart, kNoGoodsChosen);
    }
    // A negative line would pay money into the balance and put goods back on the shelf.
    if (cart.hasNegativeQuantity()) {
        return SaleCheck::refused(SaleRefusal::QuantityNegative, kQuantityNegative);
    }
    const std::optional<Member> member = findMember(db, cart.cardNumber());
    if (!member) {
        return SaleCheck::refused(SaleRefusal::MemberNotFound, kMemberNotFound);
    }
    if (memberState(*member, sale.now) != 0) {
        return SaleCheck::refused(SaleRefusal::MemberUnusable, kMemberUnusableForSale);
    }

    const SettingsReader settings(db);
    CheckedSale c;
    c.sale = sale;
    c.actor = actor;
    c.amount = cart.total();
    c.points = cart.points(yuanPerPointFromSetting(settings.readSetting("yuan")));
    c.stockLimited = !settings.isYes("kc");
    const SalePayment& entered = sale.payment;
    if (!cart.withinCeiling() || !entered.cashHandedOver.withinCeiling() ||
        !entered.storedValueEntry.withinCeiling() || !entered.cashEntry.withinCeiling()) {
        return SaleCheck::refused(SaleRefusal::AmountOutOfRange, kAmountOutOfRange);
    }
    if (!pointsWithinCeiling(c.points)) {
        return SaleCheck::refused(SaleRefusal::PointsOutOfRange, kPointsOutOfRange);
    }
    if (c.stockLimited && !cart.stockCovered(db)) {
        return SaleCheck::refused(SaleRefusal::StockShort, kStockShort);
    }

    const SalePayment& pay = sale.payment;
    switch (pay.kind) {
    case Kind::StoredValue:
        if (!memberPasswordMatches(member->password, pay.password)) {
            return SaleCheck::refused(SaleRefusal::WrongPassword, kWrongPassword);
        }
        if (member->balance < c.amount) {
            return SaleCheck::refused(SaleRefusal::BalanceShort, kBalanceShort);
        }
        c.takesStoredValue = true;
        c.storedValuePaid = c.amount;
        break;
    case Kind::Cash:
        if (roundAmount(c.amount, sale.decimals) > roundAmount(pay.cashHandedOver, sale.decimals)) {
            return SaleCheck::refused(SaleRefusal::CashShort, kCashShort);
        }
        c.cashPaid = c.amount; // the amount due; the change is only shown
        break;
    case Kind::Combined: {
        const Money offered = (pay.storedValueTicked ? pay.storedValueEntry : Money()) +
                              (pay.cashTicked ? pay.cashEntry : Money());
        if (offered < c.amount) {
            return SaleCheck::refused(SaleRefusal::PaymentShort, kPaymentShort);
        }
        if (pay.storedValueTicked) {
            if (pay.storedValueEntry > c.amount) {
                return SaleCheck::refused(SaleRefusal::StoredValueAboveAmount,
                                          kStoredValueAboveAmount);
            }
            // A negative part would pay money into the balance.
            if (pay.storedValueEntry < Money()) {
                return SaleCheck::refused(SaleRefusal::StoredValueNegative, kStoredValueNegative);
            }
            if (!memberPasswordMatches(member->password, pay.password)) {
                return SaleCheck::refused(SaleRefusal::WrongPassword, kWrongPassword);
            }
            const Money part = roundAmount(pay.storedValueEntry, sale.decimals);
            if (part > member->balance) {
                return SaleCheck::refused(SaleRefusal::BalanceShort, kBalanceShort);
            }
            c.takesStoredValue = true;
            c.storedValuePaid = part;
        }
        c.cashPaid = c.amount - c.storedValuePaid;
        break;
    }
    }
    if (const char* beyond =
            ceilingRefusal(*member, {-c.storedValuePaid, c.points, c.amount, Money()})) {
        return SaleCheck::refused(ceilingReason(beyond), beyond);
    }

    return SaleCheck::ok(std::move(c));
}

SaleOutcome writeGoodsSale(Database& db, const CheckedSale& c) {
    const GoodsSale& sale = c.sale;
    const Cart& cart = sale.cart;
    const QString& cardNumber = cart.cardNumber();
    requireRight(c.actor, Right::Sale);
    Transaction tx(db);

    // The member may have changed since the check; the ceiling is decided before any write.
    if (const std::optional<Member> member = findMember(db, cardNumber)) {
        if (const char* beyond =
                ceilingRefusal(*member, {-c.storedValuePaid, c.points, c.amount, Money()})) {
            return SaleOutcome::refused(ceilingReason(beyond), beyond);
        }
    }

    // The conditional updates come first: when they refuse, nothing has been written.
    const int memberRows =
        c.takesStoredValue
            ? db.execute("UPDATE mber SET ye = round(ye - ?, 6), jf = jf + ?, "
                         "ljxfje = round(ljxfje + ?, 6), ljxfcs = ljxfcs + 1 "
                         "WHERE id = ? AND round(ye, 6) >= ?",
                         {c.storedValuePaid.toReal(), c.points, c.amount.toReal(), cardNumber,
                          c.storedValuePaid.toReal()})
            : db.execute("UPDATE mber SET jf = jf + ?, ljxfje = round(ljxfje + ?, 6), "
                         "ljxfcs = ljxfcs + 1 WHERE id = ?",
                         {c.points, c.amount.toReal(), cardNumber});
    if (memberRows == 0) {
        const bool exists =
            db.scalar("SELECT count(*) FROM mber WHERE id = ?", {cardNumber}).toLongLong() > 0;
        return exists ? SaleOutcome::refused(SaleRefusal::BalanceShort, kBalanceShort)
                      : SaleOutcome::refused(SaleRefusal::MemberNotFound, kMemberNotFound);
    }

    // Stock never goes below zero; when it limits the sale, a shortfall refuses it.
    Statement limited =
        db.prepare("UPDATE sp SET kc = round(kc - ?, 6) WHERE spid = ? AND round(kc, 6) >= ?");
    Statement floored = db.prepare("UPDATE sp SET kc = CASE WHEN round(kc - ?, 6) > 0 "
                                   "THEN round(kc - ?, 6) ELSE 0 END WHERE spid = ?");
    for (const QString& spid : cart.goodsOrder()) {
        const double q = cart.quantityOf(spid).toReal();
        if (c.stockLimited) {
            if (limited.bindAll({q, spid, q}).run() == 0 &&
                db.scalar("SELECT count(*) FROM sp WHERE spid = ?", {spid}).toLongLong() > 0) {
                return SaleOutcome::refused(SaleRefusal::StockShort, kStockShort);
            }
        } else {
            floored.bindAll({q, q, spid}).run();
        }
    }

    db.execute("INSERT INTO con(MberID, boolsp, czkfk, xjfk, jf, createtime, czy, ps) "
               "VALUES (?, 1, ?, ?, ?, ?, ?, '')",
               {cardNumber, c.storedValuePaid.toReal(), c.cashPaid.toReal(), c.points, sale.now,
                c.actor.name});
    const qint64 consumptionId = db.lastInsertId();
    recordLedger(db, {cardNumber, LedgerKind::GoodsSale, consumptionId, c.actor.name, sale.now,
                      -c.storedValuePaid, c.points});
    Statement detail =
        db.prepare("INSERT INTO xiangxi(conid, spid, spmc, dj, zk, zhdj, sl, jf, je) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const CartLine& line : cart.lines()) {
        detail
            .bindAll({consumptionId, line.code, line.name, line.price.toReal(),
                      line.discount.toReal(), line.discountedPrice.toReal(), line.quantity.toReal(),
                      lineOwnPoints(line), line.amount.toReal()})
            .run();
    }

    const LevelChange level = upgradeLevel(db, cardNumber);
    const Money balance =
        Money::fromReal(db.scalar("SELECT ye FROM mber WHERE id = ?", {cardNumber}).toDouble());
    tx.commit();

    PostedSale o;
    o.consumptionId = consumptionId;
    o.amount = c.amount;
    o.points = c.points;
    o.storedValuePaid = c.storedValuePaid;
    o.cashPaid = c.cashPaid;
    o.balance = balance;
    o.level = level;
    // The combined payment names no balance when it took nothing from it.
    const bool namesBalance =
        sale.payment.kind != SalePayment::Kind::Combined || c.takesStoredValue;
    o.smsBalanceText = namesBalance ? balanceText(balance) : QString();
    return SaleOutcome::ok(std::move(o));
}

SaleOutcome postGoodsSale(Database& db, const Operator& actor, const GoodsSale& sale) {
    const SaleCheck check = checkGoodsSale(db, actor, sale);
    if (!check) {
        return SaleOutcome::refused(check);
    }
    return writeGoodsSale(db, check.value());
}

} // namespace norvex
