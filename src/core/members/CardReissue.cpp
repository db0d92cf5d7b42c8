/*
 * Reports a member's card lost and moves the member and their records to a new card number, or
 * refuses with a typed reason. The checks run in a fixed order: blank new number and walk-in card
 * first, then, inside the transaction, member existence, usability, a taken new number and the
 * document number. The refusal returned is therefore the first one that applies. Every write comes
 * after all the checks, so a refusal returns before anything changes.
 */
#include "CardReissue.h"

#include "core/members/Ledger.h"
#include "core/members/Member.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"

namespace norvex {

namespace {

// Record tables that follow the member to the new card; transfers (zzjl) keep the number the
// money moved under, and detail lines hang on their consumption.
constexpr const char* kRecordUpdates[] = {
    "UPDATE con SET MberID = ? WHERE MberID = ?",  "UPDATE czjl SET MberID = ? WHERE MberID = ?",
    "UPDATE dhjl SET MberID = ? WHERE MberID = ?", "UPDATE sjtx SET MberID = ? WHERE MberID = ?",
    "UPDATE thjl SET MberID = ? WHERE MberID = ?", "UPDATE ledger SET MberID = ? WHERE MberID = ?",
};

// Pairs a refusal with the same operator text that cardReissueMessage gives, so screen and result
// agree.
CardReissueOutcome refused(CardReissueRefusal refusal) {
    return CardReissueOutcome::refused(refusal, cardReissueMessage(refusal));
}

} // namespace

QString cardReissueMessage(CardReissueRefusal refusal) {
    switch (refusal) {
    case CardReissueRefusal::None:
        return QString();
    case CardReissueRefusal::EmptyNewCardNumber:
        return QStringLiteral(" 新卡号不能为空！");
    case CardReissueRefusal::WalkInMember:
        return QStringLiteral("无卡用户不允许被挂失！");
    case CardReissueRefusal::NoSuchMember:
        return QStringLiteral("此会员不存在！");
    case CardReissueRefusal::MemberNotUsable:
        return QStringLiteral("选中的会员已挂失或已被禁用，不能操作！");
    case CardReissueRefusal::NewCardNumberTaken:
        return QStringLiteral(" 您输入的新卡号已经存在！");
    case CardReissueRefusal::WrongDocumentNumber:
        return QStringLiteral("输入的证件号码错误！");
    }
    // Reached only for a value outside the enumerators, which gets the same empty text as None.
    return QString();
}

CardReissueRefusal lossReportRefusal(const Database& db, const QString& oldCardNumber) {
    if (oldCardNumber == QLatin1String(kWalkInCardNumber)) {
        return CardReissueRefusal::WalkInMember;
    }
    const std::optional<Member> member = findMember(db, oldCardNumber);
    if (!member) {
        return CardReissueRefusal::NoSuchMember;
    }
    return member->usable() ? CardReissueRefusal::None : CardReissueRefusal::MemberNotUsable;
}

CardReissueOutcome reissueCard(Database& db, const Operator& actor, const QString& oldCardNumber,
                               const QString& typedDocumentNumber,
                               const QString& typedNewCardNumber, const QDateTime& now) {
    const QString newCardNumber = typedNewCardNumber.trimmed();
    if (newCardNumber.isEmpty()) {
        return refused(CardReissueRefusal::EmptyNewCardNumber);
    }
    if (oldCardNumber == QLatin1String(kWalkInCardNumber)) {
        return refused(CardReissueRefusal::WalkInMember);
    }
    // Opened before the reads so the member lookup and the duplicate check belong to the same
    // transaction as the updates. Every early return below leaves without committing.
    Transaction transaction(db);
    const std::optional<Member> member = findMember(db, oldCardNumber);
    if (!member) {
        return refused(CardReissueRefusal::NoSuchMember);
    }
    // The screen disables its button for such a member; this covers a change since it opened.
    if (!member->usable()) {
        return refused(CardReissueRefusal::MemberNotUsable);
    }
    // A non-null result means some member row already holds the new number, whatever that member's
    // state.
    if (!db.scalar("SELECT 1 FROM mber WHERE id = ?", {newCardNumber}).isNull()) {
        return refused(CardReissueRefusal::NewCardNumberTaken);
    }
    // Only the typed text is trimmed; the stored number is compared as stored.
    if (typedDocumentNumber.trimmed() != member->documentNumber) {
        return refused(CardReissueRefusal::WrongDocumentNumber);
    }

    // Conditional on the state read above, so a member disabled meanwhile is not reissued.
    if (db.execute("UPDATE mber SET id = ? WHERE id = ? AND st = 0",
                   {newCardNumber, oldCardNumber}) != 1) {
        return refused(CardReissueRefusal::MemberNotUsable);
    }
    // Re-points each record table listed above to the new number. The ledger's own update here
    // moves the member's earlier ledger rows before the reissue row is added.
    for (const char* update : kRecordUpdates) {
        db.execute(QString::fromLatin1(update), {newCardNumber, oldCardNumber});
    }
    // Passes always as true because the balance and points changes are zero. The row reads its
    // after-figures from the member row, now under the new number, and stores the old number as
    // the related card.
    recordLedger(
        db, {newCardNumber, LedgerKind::CardReissue, 0, actor.name, now, Money(), 0, oldCardNumber},
        true);
    transaction.commit();
    return CardReissueOutcome::ok(newCardNumber);
}

} // namespace norvex
