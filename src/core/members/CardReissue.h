#pragma once

#include "core/Outcome.h"

#include "core/store/Operators.h"

#include <QDateTime>
#include <QString>

namespace norvex {

class Database;

// Why a loss report was refused; the screen picks the field to focus by it.
enum class CardReissueRefusal {
    None,
    EmptyNewCardNumber,  // " 新卡号不能为空！"
    WalkInMember,        // "无卡用户不允许被挂失！"
    NoSuchMember,        // "此会员不存在！"
    MemberNotUsable,     // "选中的会员已挂失或已被禁用，不能操作！"
    NewCardNumberTaken,  // " 您输入的新卡号已经存在！"
    WrongDocumentNumber, // "输入的证件号码错误！"
};

// Done with the new card number as stored (without surrounding blanks), or refused.
using CardReissueOutcome = Outcome<CardReissueRefusal, QString>;

// The text of a refusal, as the operator sees it; empty for None.
QString cardReissueMessage(CardReissueRefusal refusal);

// Whether a member may be reported lost at all (exists, not the walk-in member, usable); the
// screen asks this when it opens so it can disable its button.
CardReissueRefusal lossReportRefusal(const Database& db, const QString& oldCardNumber);

// Reports the member's card lost and gives the member the new card number: the member row and
// every consumption, recharge, redemption, event reminder and return of the member move to the
// new number in one transaction; transfer records keep the old one. The typed document number
// must equal the stored one exactly (blanks around the typed text ignored). Every refusal comes
// before the first write.
// The ledger follows too, with a reissue row naming the old number; the actor is its operator
// (no right is needed).
CardReissueOutcome reissueCard(Database& db, const Operator& actor, const QString& oldCardNumber,
                               const QString& typedDocumentNumber,
                               const QString& typedNewCardNumber, const QDateTime& now);

} // namespace norvex
