#pragma once

#include "core/Outcome.h"
#include "core/store/Money.h"
#include "core/store/Operators.h"
#include "core/transactions/LevelUpgrade.h"

#include <QDateTime>
#include <QString>

namespace norvex {

class Database;

// The refusal of a plain amount that is no amount; the others are the checkout's (GoodsSale.h).
inline constexpr const char* kDirectAmountNotPositive = "消费金额必须大于0元！";

// One consumption of a plain amount without goods lines ("直接消费"), for a member or the
// walk-in member.
struct DirectSale {
    enum class Payment { Cash, StoredValue };

    QString cardNumber;
    Money amount; // the leading-number value of the typed amount
    Payment payment = Payment::StoredValue;
    QString password; // the member's password; asked only when paying from the balance
    QString remark;   // con.ps
    QDateTime now;
    Money yuanPerPoint; // the points rate of the login; 0 or less earns no points
};

enum class DirectSaleRefusal {
    None,
    AmountNotPositive,
    MemberNotFound,
    MemberUnusable,
    WrongPassword,
    BalanceShort,
    AmountOutOfRange, // an amount, balance or total beyond the ceiling
    PointsOutOfRange,
};

// A direct sale that passed every check, with everything the write needs.
struct CheckedDirectSale {
    DirectSale sale;
    Operator actor; // who posts it: the record's operator, whose right was checked
    Money amount;
    qint64 memberPoints = 0;   // added to mber.jf: amount / rate, halves to even
    qint64 recordedPoints = 0; // stored in con.jf: the points credited
    QString memberName;
};

// What a posted direct sale wrote.
struct PostedDirectSale {
    qint64 consumptionId = 0;
    Money amount;
    qint64 memberPoints = 0;
    qint64 recordedPoints = 0;
    Money storedValuePaid; // con.czkfk
    Money cashPaid;        // con.xjfk
    Money balance;         // the member's balance after the posting
    QString memberName;
    LevelChange level; // the upgrade the new points brought, if any

    // The texts of the receipt and the consumption notice, ending in "元".
    QString amountText() const;
    QString balanceText() const;
};

using DirectSaleOutcome = Outcome<DirectSaleRefusal, PostedDirectSale>;
using DirectSaleCheck = Outcome<DirectSaleRefusal, CheckedDirectSale>;

// Points of a plain amount at a rate: the quotient at its nearest millionth, then the nearest
// whole number, halves to even; 0 when the rate is 0 or less. The consumption row records the
// same points the member is credited.
qint64 directMemberPoints(const Money& amount, const Money& yuanPerPoint);

// Runs every check that can refuse, reading only: the actor's right (RightDenied), amount, member,
// state, password, balance. The slow password hashing happens here, outside any write lock.
DirectSaleCheck checkDirectSale(const Database& db, const Operator& actor, const DirectSale& sale);

// Writes a checked sale in one transaction: the consumption row, the member's balance, points and
// totals, and the level upgrade the points bring. The balance is taken by a conditional update,
// so money spent by another counter since the check refuses the sale and nothing is written.
// Store failures throw StoreError.
DirectSaleOutcome writeDirectSale(Database& db, const CheckedDirectSale& checked);

// Checks, then writes.
DirectSaleOutcome postDirectSale(Database& db, const Operator& actor, const DirectSale& sale);

} // namespace norvex
