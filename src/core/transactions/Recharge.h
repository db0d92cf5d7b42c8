#pragma once

#include "core/Outcome.h"
#include "core/catalogue/RechargeRules.h"
#include "core/members/Member.h"
#include "core/store/Operators.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace norvex {

class Database;

// The refusals of a recharge, shown as they are.
inline constexpr const char* kRechargeWalkIn = "无卡用户不允许充值！";
inline constexpr const char* kRechargeZero = "充值金额不能为0！";
inline constexpr const char* kRechargeMemberGone = "您查找的会员不存在！";
inline constexpr const char* kRechargeBelowZero = "充值后卡内余额不能小于0元！";

// The offer texts shown beside the proposed credit and kept with the record.
inline const QString kRechargeManualOffer = QStringLiteral("自定义充值");
inline const QString kRechargeNoBand = QStringLiteral("不在充值规则范围内。");

// What a recharge of one member earns: the shop's offer mode and, by ratio, the level's ratio.
struct RechargeTerms {
    std::optional<Member> member; // absent when the card number is unknown
    RechargeOfferMode mode = RechargeOfferMode::ByAmount;
    QString levelName; // empty when the member has no level
    int ratio = 0;     // the level's bonus percent; 0 when the level is not found
};

// Reads the member, the offer mode ("czyhfs", as the recharge-rule screen shows it) and, in
// ratio mode, the ratio of the member's level.
RechargeTerms loadRechargeTerms(const Database& db, const QString& cardNumber);

// "会员类型为[level]，充值赠送金额比例为ratio%。"
QString ratioOfferText(const QString& levelName, int ratio);

// The proposal for a cash amount: the bonus, the credit (cash plus bonus) and the offer text.
struct RechargeOffer {
    Money bonus;
    Money credit;
    QString text; // empty when the cash is not above 0
};

// Nothing is proposed for cash not above 0. Ratio bonuses are rounded to `decimals`.
RechargeOffer rechargeOffer(const Database& db, const RechargeTerms& terms, const Money& paid,
                            int decimals);

// One recharge as confirmed at the counter.
struct Recharge {
    QString cardNumber;
    Money paid;        // cash received (czjl.ssje)
    Money credit;      // put on the card, bonus included; negative for a correction (czjl.czje)
    QString offerText; // the offer text shown when confirming (czjl.yhsm)
    QString remark;
    QDateTime now;
};

enum class RechargeRefusal {
    None,
    WalkIn,
    ZeroCredit,
    MemberNotFound,
    BalanceBelowZero,
    AmountOutOfRange, // an amount, balance or total beyond the ceiling
};

// What a posted recharge wrote.
struct PostedRecharge {
    qint64 recordId = 0;
    Money credit;
    Money balance; // the member's balance after the recharge
    QString memberName;
    QString levelName;
};

using RechargeOutcome = Outcome<RechargeRefusal, PostedRecharge>;
using RechargeCheck = Outcome<RechargeRefusal>;

// Runs every check that can refuse, reading only; the actor needs the recharge right
// (RightDenied). A refusal comes back with its message.
RechargeCheck checkRecharge(const Database& db, const Operator& actor, const Recharge& recharge);

// Writes in one transaction: the balance and the recharge total by a conditional update (a
// correction never takes the balance below zero, a member gone meanwhile gets nothing), then the
// czjl record. A refusal found here writes nothing. Store failures throw StoreError.
RechargeOutcome writeRecharge(Database& db, const Operator& actor, const Recharge& recharge);

// Checks, then writes.
RechargeOutcome postRecharge(Database& db, const Operator& actor, const Recharge& recharge);

} // namespace norvex
