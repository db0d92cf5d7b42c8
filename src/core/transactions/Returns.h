#pragma once

#include "core/Outcome.h"
#include "core/store/Money.h"
#include "core/store/Operators.h"

#include <QDateTime>
#include <QString>

namespace norvex {

class Database;

// The refusals of a return, shown as they are.
inline constexpr const char* kReturnAboveReturnable = "退货金额不能大于可退金额！";
inline constexpr const char* kReturnNegative = "退货金额不能小于0！";
inline constexpr const char* kReturnAmountMissing = "请输入退货金额！";

// One return of money against a recorded consumption.
struct GoodsReturn {
    qint64 consumptionId = 0; // con.id
    QString cardNumber;       // the member shown on the console
    Money amount;
    bool toStoredValue = true; // false: refunded in cash, only recorded; always so for walk-ins
    QString remark;            // thjl.ps
    QDateTime now;
};

enum class ReturnRefusal {
    None,
    Negative,
    AmountMissing, // nothing to give back: an empty or zero amount
    AboveReturnable,
    MemberNotFound,
    AmountOutOfRange, // the amount or the balance it leaves beyond the ceiling
};

// A return that passed every check, with what the write needs.
struct CheckedReturn {
    GoodsReturn goodsReturn;
    Operator actor; // who posts it: the record's operator, whose right was checked
    Money amount;
    bool toStoredValue = true;
    QString memberName;
    QString memberLevel;
};

// What a posted return wrote.
struct PostedReturn {
    Money amount;
    bool toStoredValue = false; // the balance was raised
    Money returnableLeft;       // of the consumption, after this return
    Money balance;              // the member's balance afterwards
};

using ReturnOutcome = Outcome<ReturnRefusal, PostedReturn>;
using ReturnCheck = Outcome<ReturnRefusal, CheckedReturn>;

// What is left to return of a consumption: its stored-value and cash parts less every return
// recorded against it; 0 for a consumption that does not exist.
Money returnableAmount(const Database& db, qint64 consumptionId);

// Runs every check that can refuse, reading only; the actor needs the return right (RightDenied).
ReturnCheck checkReturn(const Database& db, const Operator& actor, const GoodsReturn& goodsReturn);

// Writes the thjl row and, for a refund to the stored value, raises the member's balance, in one
// transaction. The returnable amount is read again inside it, so two returns against one
// consumption can never give back more than it took. Store failures throw StoreError.
ReturnOutcome writeReturn(Database& db, const CheckedReturn& checked);

// Checks, then writes.
ReturnOutcome postReturn(Database& db, const Operator& actor, const GoodsReturn& goodsReturn);

} // namespace norvex
