#pragma once

#include "core/Outcome.h"
#include "core/store/Operators.h"
#include "core/transactions/Cart.h"
#include "core/transactions/LevelUpgrade.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace norvex {

class Database;

// The refusals of a checkout, shown as they are.
inline constexpr const char* kWrongPassword = "密码错误！";
inline constexpr const char* kBalanceShort = "余额不足！";
inline constexpr const char* kCashShort = "付款不足！";
inline constexpr const char* kPaymentShort = "付费不足！";
inline constexpr const char* kStoredValueAboveAmount = "储值卡付款金额不能大于消费金额！";
inline constexpr const char* kStoredValueNegative = "储值卡付款金额不能小于0元！";
inline constexpr const char* kQuantityNegative = "购买数量不能小于0！";
inline constexpr const char* kMemberNotFound = "您查找的会员不存在！";
inline constexpr const char* kMemberUnusableForSale =
    "当前会员的状态处于不可用状态，不能进行消费！";

// How the customer pays, as chosen at checkout.
struct SalePayment {
    enum class Kind { StoredValue, Cash, Combined };
    Kind kind = Kind::Cash;
    QString password;               // the member's password, when a stored-value part is taken
    Money cashHandedOver;           // Cash: what the customer handed over
    bool storedValueTicked = false; // Combined: the stored-value box and its entry
    Money storedValueEntry;
    bool cashTicked = false; // Combined: the cash box and its entry
    Money cashEntry;

    static SalePayment storedValue(const QString& password);
    static SalePayment cash(const Money& handedOver);
    // An unticked box is given as nothing.
    static SalePayment combined(std::optional<Money> storedValue, std::optional<Money> cash,
                                const QString& password = QString());
};

// One checkout of the goods cart.
struct GoodsSale {
    Cart cart;
    SalePayment payment;
    QDateTime now;
    int decimals = 2;
};

// Why a checkout was refused; the screen selects the entry the refusal is about.
enum class SaleRefusal {
    None,
    EmptyCart,
    QuantityNegative,
    MemberNotFound,
    MemberUnusable,
    WrongPassword,
    BalanceShort,
    CashShort,
    PaymentShort,
    StoredValueAboveAmount,
    StoredValueNegative,
    StockShort,
    AmountOutOfRange, // an amount, balance or total beyond the ceiling
    PointsOutOfRange,
};

// A checkout that passed every check, with everything the write needs.
struct CheckedSale {
    GoodsSale sale;
    Operator actor;        // who posts it: the record's operator, whose right was checked
    Money amount;          // Je
    qint64 points = 0;     // Jf
    Money storedValuePaid; // con.czkfk
    Money cashPaid;        // con.xjfk
    bool takesStoredValue = false;
    bool stockLimited = true; // setting "kc" is not "yes"
};

// What a posted checkout wrote.
struct PostedSale {
    qint64 consumptionId = 0;
    Money amount;
    qint64 points = 0;
    Money storedValuePaid;
    Money cashPaid;
    Money balance;          // the member's balance after the posting
    QString smsBalanceText; // the balance text of the consumption notice; may be empty
    LevelChange level;      // the upgrade the new points brought, if any
};

using SaleOutcome = Outcome<SaleRefusal, PostedSale>;
// The result of the checks: the sale ready to write, or the refusal.
using SaleCheck = Outcome<SaleRefusal, CheckedSale>;

// Runs every check that can refuse, reading only: the actor's right (RightDenied), cart, member,
// stock, password, payment and balance. The slow password hashing happens here, outside any
// write lock.
SaleCheck checkGoodsSale(const Database& db, const Operator& actor, const GoodsSale& sale);

// Writes a checked sale in one transaction: the consumption, its detail lines, the stock, the
// member's balance, points and totals, and the level upgrade the points bring. The balance (and a
// limited stock) is taken by a conditional update, so money or stock spent by another counter since
// the check refuses the whole sale and nothing is written. Store failures throw StoreError.
SaleOutcome writeGoodsSale(Database& db, const CheckedSale& checked);

// Checks, then writes.
SaleOutcome postGoodsSale(Database& db, const Operator& actor, const GoodsSale& sale);

} // namespace norvex
