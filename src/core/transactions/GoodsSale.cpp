/*
 * Builds the payment choices of a checkout, checks a goods sale, then writes it. checkGoodsSale
 * only reads. It checks the cart, member, ceilings, stock and payment in a fixed order, and
 * returns a CheckedSale holding the amount, the points, the split between stored value and cash,
 * and whether stock limits the sale. writeGoodsSale runs inside one locked-rows transaction. It
 * checks the ceiling again on the locked member, updates the member first, inserts the
 * consumption, ledger and detail rows, upgrades the level, and takes stock last. Any refusal
 * inside the write returns before commit.
 */
#include "GoodsSale.h"

#include "core/members/Ledger.h"
#include "core/members/Member.h"
#include "core/members/MemberAccount.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Operators.h"
#include "core/store/Rights.h"
#include "core/store/Settings.h"

#include <algorithm>

namespace norvex {

// Only the kind and the password are set; the cash and combined fields keep their defaults.
SalePayment SalePayment::storedValue(const QString& password) {
    SalePayment p;
    p.kind = Kind::StoredValue;
    p.password = password;
    return p;
}

// The handed-over sum is only compared with the amount due in the check and is never stored.
SalePayment SalePayment::cash(const Money& handedOver) {
    SalePayment p;
    p.kind = Kind::Cash;
    p.cashHandedOver = handedOver;
    return p;
}

// A box given as nullopt becomes unticked with a zero entry, so a ticked box holding 0 stays
// different from an unticked one. The password is kept either way but is checked only when the
// stored-value box is ticked.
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

// Used for the notice's balance text; writeGoodsSale leaves that text empty instead when the
// balance played no part.
QString balanceText(const Money& balance) {
    return generalFormat(balance) + QStringLiteral("元");
}

// Compares pointers, not text: only the kPointsOutOfRange constant itself maps to
// PointsOutOfRange, and every other text from ceilingRefusal maps to AmountOutOfRange.
SaleRefusal ceilingReason(const char* text) {
    return text == kPointsOutOfRange ? SaleRefusal::PointsOutOfRange
                                     : SaleRefusal::AmountOutOfRange;
}

// A sale's goods are taken off and written in a few statements, not one per line: on a shared
// store every statement is a trip to the server. Chunks keep within the engine's 999 parameters.
constexpr qsizetype kGoodsPerStatement = 200;
// A detail row binds 9 parameters, so 100 rows bind 900. Each stock chunk binds a code and a
// quantity per goods item, so 200 goods bind 400.
constexpr qsizetype kLinesPerStatement = 100;

// Takes the quantities of `codes` off their stock in one statement. When stock limits the sale,
// a goods row it could not cover makes it return false; goods deleted since the check are let be.
bool takeStock(Database& db, const Cart& cart, const QStringList& codes, bool limited) {
    // Builds CASE spid WHEN ?1 THEN ?2 WHEN ?3 THEN ?4 … END, so one statement subtracts each
    // row's own quantity. Odd positions hold codes and even positions hold their quantities.
    QString quantity = QStringLiteral("CASE spid");
    for (qsizetype i = 0; i < codes.size(); ++i) {
        quantity += QStringLiteral(" WHEN ?%1 THEN ?%2").arg(2 * i + 1).arg(2 * i + 2);
    }
    quantity += QStringLiteral(" END");
    const QString in = parameterList(codes.size(), 1, 2); // each code, then its quantity
    // With limited stock, a row whose stock rounded to six places is below its quantity is simply
    // not updated and drops out of the changed-row count. Without the limit, stock is floored at 0
    // rather than refused.
    Statement take = db.prepare(
        limited ? QStringLiteral("UPDATE sp SET kc = round(kc - %1, 6) WHERE spid IN (%2) "
                                 "AND round(kc, 6) >= %1")
                      .arg(quantity, in)
                : QStringLiteral("UPDATE sp SET kc = CASE WHEN round(kc - %1, 6) > 0 "
                                 "THEN round(kc - %1, 6) ELSE 0 END WHERE spid IN (%2)")
                      .arg(quantity, in));
    // The bind positions must match the CASE built above: the code at 2i+1 and its cart quantity
    // at 2i+2.
    for (qsizetype i = 0; i < codes.size(); ++i) {
        take.bind(int(2 * i + 1), codes[i]);
        take.bind(int(2 * i + 2), cart.quantityOf(codes[i]).toReal());
    }
    const int taken = take.run();
    // Unlimited stock never refuses, and a limited statement that changed a row for every code has
    // covered them all.
    if (!limited || taken == codes.size()) {
        return true;
    }
    // Too few changed rows means either a shortfall or goods deleted since the check, and counting
    // the codes still present tells which. For example, with 3 codes and 2 rows taken: if 2 are
    // present, the third was deleted and the sale passes; if 3 are present, one was short and the
    // sale is refused.
    Statement present =
        db.queryList(QStringLiteral("SELECT count(*) AS n FROM sp WHERE spid IN (%1)"), codes);
    return present.next() && present.integer("n") <= taken;
}

// Inserts the cart's lines as multi-row INSERTs of at most 100 rows. For example, 250 lines give
// statements of 100, 100 and 50 rows, with placeholders numbered from 9·i+1 within each chunk.
void writeDetailLines(Database& db, const Cart& cart, qint64 consumptionId) {
    const QList<CartLine>& lines = cart.lines();
    for (qsizetype from = 0; from < lines.size(); from += kLinesPerStatement) {
        const qsizetype count = std::min(kLinesPerStatement, lines.size() - from);
        QStringList rows;
        for (qsizetype i = 0; i < count; ++i) {
            rows << u'(' + parameterList(9, int(9 * i + 1)) + u')';
        }
        Statement detail =
            db.prepare(QStringLiteral("INSERT INTO xiangxi(conid, spid, spmc, dj, zk, zhdj, sl, "
                                      "jf, je) VALUES ") +
                       rows.join(QStringLiteral(", ")));
        // at runs through the chunk in placeholder order, so the values below must stay in the
        // INSERT's column order.
        int at = 1;
        for (qsizetype i = from; i < from + count; ++i) {
            const CartLine& line = lines[i];
            for (const QVariant& v :
                 {QVariant(consumptionId), QVariant(line.code), QVariant(line.name),
                  QVariant(line.price.toReal()), QVariant(line.discount.toReal()),
                  QVariant(line.discountedPrice.toReal()), QVariant(line.quantity.toReal()),
                  QVariant(lineOwnPoints(line)), QVariant(line.amount.toReal())}) {
                detail.bind(at++, v);
            }
        }
        detail.run();
    }
}

} // namespace

// The order of the checks decides which refusal the screen sees. The right throws first, then the
// cart, member, ceilings, stock and payment are checked in that order. The slow password check
// runs only for payments that reach it.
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
    // Any state other than 0 refuses the sale.
    if (memberState(*member, sale.now) != 0) {
        return SaleCheck::refused(SaleRefusal::MemberUnusable, kMemberUnusableForSale);
    }

    const SettingsReader settings(db);
    CheckedSale c;
    c.sale = sale;
    c.actor = actor;
    c.amount = cart.total();
    // The values are used by position: [0] for the key "yuan" and [1] for "kc".
    const QStringList values =
        settings.readSettings({QStringLiteral("yuan"), QStringLiteral("kc")});
    c.points = cart.points(yuanPerPointFromSetting(values[0]));
    // Only the exact text "yes" lifts the stock limit; any other value keeps stock limiting the
    // sale.
    c.stockLimited = values[1] != QLatin1String("yes");
    const SalePayment& entered = sale.payment;
    if (!cart.withinCeiling() || !entered.cashHandedOver.withinCeiling() ||
        !entered.storedValueEntry.withinCeiling() || !entered.cashEntry.withinCeiling()) {
        return SaleCheck::refused(SaleRefusal::AmountOutOfRange, kAmountOutOfRange);
    }
    if (!pointsWithinCeiling(c.points)) {
        return SaleCheck::refused(SaleRefusal::PointsOutOfRange, kPointsOutOfRange);
    }
    // This read is advisory; the conditional stock update in writeGoodsSale decides under the
    // lock.
    if (c.stockLimited && !cart.stockCovered(db)) {
        return SaleCheck::refused(SaleRefusal::StockShort, kStockShort);
    }

    const SalePayment& pay = sale.payment;
    switch (pay.kind) {
    case Kind::StoredValue:
        if (!memberPasswordMatches(member->password, pay.password)) {
            return SaleCheck::refused(SaleRefusal::WrongPassword, kWrongPassword);
        }
        // The whole amount comes from the balance, compared without rounding.
        if (member->balance < c.amount) {
            return SaleCheck::refused(SaleRefusal::BalanceShort, kBalanceShort);
        }
        c.takesStoredValue = true;
        c.storedValuePaid = c.amount;
        break;
    case Kind::Cash:
        // Both sides are rounded to the sale's decimals. With 2 decimals, an amount of 10.004 is
        // met by 10.00 handed over.
        if (roundAmount(c.amount, sale.decimals) > roundAmount(pay.cashHandedOver, sale.decimals)) {
            return SaleCheck::refused(SaleRefusal::CashShort, kCashShort);
        }
        c.cashPaid = c.amount; // the amount due; the change is only shown
        break;
    case Kind::Combined: {
        // An unticked box counts as 0 whatever its entry holds. For example, with an amount of
        // 100, stored value 60 and cash 50, the offer of 110 passes; the balance pays 60 and cash
        // is recorded as 40.
        const Money offered = (pay.storedValueTicked ? pay.storedValueEntry : Money()) +
                              (pay.cashTicked ? pay.cashEntry : Money());
        if (offered < c.amount) {
            return SaleCheck::refused(SaleRefusal::PaymentShort, kPaymentShort);
        }
        if (pay.storedValueTicked) {
            // This is checked before the sign and the password, so an oversized part is refused
            // without hashing.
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
            // The part is rounded to the sale's decimals before the balance check, and this
            // rounded value is what gets taken.
            const Money part = roundAmount(pay.storedValueEntry, sale.decimals);
            if (part > member->balance) {
                return SaleCheck::refused(SaleRefusal::BalanceShort, kBalanceShort);
            }
            c.takesStoredValue = true;
            c.storedValuePaid = part;
        }
        // Cash is whatever the stored-value part leaves, so any overpaid cash entry is never
        // recorded. When stored value is not ticked, cash pays the whole amount.
        c.cashPaid = c.amount - c.storedValuePaid;
        break;
    }
    }
    // Passes the sale's changes to the member: the balance falls by the stored-value part, and the
    // points and amount are added. These are judged against the member as read in this check.
    if (const char* beyond =
            ceilingRefusal(*member, {-c.storedValuePaid, c.points, c.amount, Money()})) {
        return SaleCheck::refused(ceilingReason(beyond), beyond);
    }

    return SaleCheck::ok(std::move(c));
}

// Expects a CheckedSale from checkGoodsSale. The right is required again here and throws as it
// does in the check.
SaleOutcome writeGoodsSale(Database& db, const CheckedSale& c) {
    const GoodsSale& sale = c.sale;
    const Cart& cart = sale.cart;
    const QString& cardNumber = cart.cardNumber();
    requireRight(c.actor, Right::Sale);
    // Counters on a shared store post sales alongside each other: each locks its member, then
    // its goods last, so a sale holds another's goods only while it commits.
    Transaction tx(db, Transaction::Scope::LockedRows);

    // The member may have changed since the check; the ceiling is decided before any write.
    if (const std::optional<Member> member = findMemberLocked(db, cardNumber)) {
        if (const char* beyond =
                ceilingRefusal(*member, {-c.storedValuePaid, c.points, c.amount, Money()})) {
            return SaleOutcome::refused(ceilingReason(beyond), beyond);
        }
    }

    // The balance's conditional update comes first: when it refuses, nothing has been written.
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
    // Zero rows means the member is gone or the balance fell short, and the count tells which.
    // Nothing has been written yet.
    if (memberRows == 0) {
        const bool exists =
            db.scalar("SELECT count(*) FROM mber WHERE id = ?", {cardNumber}).toLongLong() > 0;
        return exists ? SaleOutcome::refused(SaleRefusal::BalanceShort, kBalanceShort)
                      : SaleOutcome::refused(SaleRefusal::MemberNotFound, kMemberNotFound);
    }

    // The consumption row carries the split payment and the points; its id links the ledger entry
    // and the detail lines to it.
    db.execute("INSERT INTO con(MberID, boolsp, czkfk, xjfk, jf, createtime, czy, ps) "
               "VALUES (?, 1, ?, ?, ?, ?, ?, '')",
               {cardNumber, c.storedValuePaid.toReal(), c.cashPaid.toReal(), c.points, sale.now,
                c.actor.name});
    // Read straight after the insert, before any other row is inserted.
    const qint64 consumptionId = db.lastInsertId();
    recordLedger(db, {cardNumber, LedgerKind::GoodsSale, consumptionId, c.actor.name, sale.now,
                      -c.storedValuePaid, c.points});
    writeDetailLines(db, cart, consumptionId);

    // Runs after the points are added so the upgrade sees the new total. upgradeLevel joins this
    // open transaction instead of opening its own.
    const LevelChange level = upgradeLevel(db, cardNumber);
    // Read here, after every write to the member, so it is the balance the posting leaves.
    const Money balance =
        Money::fromReal(db.scalar("SELECT ye FROM mber WHERE id = ?", {cardNumber}).toDouble());

    // Stock never goes below zero; when it limits the sale, a shortfall refuses it and the
    // transaction takes back everything above.
    const QStringList codes = cart.goodsOrder();
    // The goods rows are locked only now, after the member, in the order the comment on the
    // transaction requires.
    db.lockRows("sp", "spid", codes);
    for (qsizetype from = 0; from < codes.size(); from += kGoodsPerStatement) {
        // A short chunk returns before commit, undoing the consumption, ledger, detail and member
        // writes above.
        if (!takeStock(db, cart, codes.mid(from, kGoodsPerStatement), c.stockLimited)) {
            return SaleOutcome::refused(SaleRefusal::StockShort, kStockShort);
        }
    }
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

// A refused check is returned as the sale's refusal with nothing written; otherwise the checked
// sale is written to the same database.
SaleOutcome postGoodsSale(Database& db, const Operator& actor, const GoodsSale& sale) {
    const SaleCheck check = checkGoodsSale(db, actor, sale);
    if (!check) {
        return SaleOutcome::refused(check);
    }
    return writeGoodsSale(db, check.value());
}

} // namespace norvex
