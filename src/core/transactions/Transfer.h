#pragma once

#include "core/Outcome.h"
#include "core/members/Member.h"

#include "core/store/Operators.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace norvex {

class Database;

// The refusals of a transfer, shown as they are.
inline constexpr const char* kTransferAmountNotPositive = "转账金额必须大于0元！";
inline constexpr const char* kTransferNoReceiver = "没有指定转入账号！";
inline constexpr const char* kTransferSameCard = "转入账号和转出账号不能相同！";
inline constexpr const char* kTransferWalkIn = "转出卡号和转入卡号均不能为无卡用户！";
inline constexpr const char* kTransferReceiverUnusable =
    "转入会员账号处于不可用状态，不能进行转账！";
inline constexpr const char* kTransferBalanceShort = "转出会员余额不足！";
inline constexpr const char* kTransferMemberNotFound = "没有找到指定会员！";

// The receiving member named by a card number or an exact, non-empty name; the first in store
// order when several match.
std::optional<Member> findTransferReceiver(const Database& db, const QString& cardOrName);

// One transfer as confirmed at the counter.
struct Transfer {
    QString payerCard;
    QString receiverCard; // empty until a search found the receiver
    Money amount;
    QString remark;
    QDateTime now;
};

enum class TransferRefusal {
    None,
    AmountNotPositive,
    NoReceiver,
    SameCard,
    WalkIn,
    ReceiverUnusable,
    ReceiverNotFound,
    BalanceShort,
    AmountOutOfRange, // the amount or the receiver's balance beyond the ceiling
};

// What a posted transfer wrote.
struct PostedTransfer {
    Money amount;
    Money payerBalance; // balances after the transfer
    Money receiverBalance;
};

using TransferOutcome = Outcome<TransferRefusal, PostedTransfer>;
using TransferCheck = Outcome<TransferRefusal>;

// Runs every check that can refuse, in the counter's order, reading only; the actor needs the
// transfer right (RightDenied).
TransferCheck checkTransfer(const Database& db, const Operator& actor, const Transfer& transfer);

// Writes in one transaction: the payer's balance by a conditional update (money spent meanwhile
// refuses the transfer), the receiver's balance (a receiver gone meanwhile refuses it), then the
// zzjl record. A refusal found here writes nothing. Store failures throw StoreError.
TransferOutcome writeTransfer(Database& db, const Operator& actor, const Transfer& transfer);

// Checks, then writes.
TransferOutcome postTransfer(Database& db, const Operator& actor, const Transfer& transfer);

} // namespace norvex
