/*
 * Checks and posts transfers of balance from one member card to another. checkTransfer only reads,
 * and refuses in a fixed order: amount, receiver given, same card, walk-in card, receiver state
 * and existence, payer balance, then ceiling. writeTransfer repeats the ceiling test and performs
 * a conditional debit and a credit inside one transaction. It then adds a zzjl record and two
 * ledger entries tied to that record's id, and reads back both balances before committing.
 * postTransfer runs the check and, only if it passes, the write; each entry point first demands
 * the transfer right.
 */
#include "Transfer.h"

#include "core/members/Ledger.h"
#include "core/members/MemberAccount.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Rights.h"
#include "core/store/Schema.h"

namespace norvex {

namespace {

Money balanceOf(Database& db, const QString& card) {
    return Money::fromReal(db.scalar("SELECT ye FROM mber WHERE id = ?", {card}).toDouble());
}

// Whether the amount, and the balances it would leave, stay within the ceiling.
bool transferFits(const std::optional<Member>& payer, const std::optional<Member>& receiver,
                  const Money& amount) {
    // The payer is tested with the amount taken away and the receiver with it added; the other
    // parts of the change are zero. A member that is absent skips its own test, so only the
    // amount's own ceiling applies to it.
    return amount.withinCeiling() &&
           (!payer || ceilingRefusal(*payer, {-amount, 0, Money(), Money()}) == nullptr) &&
           (!receiver || ceilingRefusal(*receiver, {amount, 0, Money(), Money()}) == nullptr);
}

} // namespace

std::optional<Member> findTransferReceiver(const Database& db, const QString& cardOrName) {
    // A name match needs a non-empty name, so an empty input cannot select a member whose name is
    // blank. With rowid ordering, input "1002" picks whichever comes first: the member with card
    // 1002 or a member named "1002".
    Statement rows = db.query("SELECT * FROM mber WHERE id = ? OR (name = ? AND name <> '') "
                              "ORDER BY rowid LIMIT 1",
                              {cardOrName, cardOrName});
    if (!rows.next()) {
        return std::nullopt;
    }
    return memberFromRow(rows);
}

TransferCheck checkTransfer(const Database& db, const Operator& actor, const Transfer& t) {
    requireRight(actor, Right::Transfer);
    const Money amount = t.amount;
    // Zero is refused along with negative amounts.
    if (amount <= Money()) {
        return TransferCheck::refused(TransferRefusal::AmountNotPositive,
                                      kTransferAmountNotPositive);
    }
    if (!amount.withinCeiling()) {
        return TransferCheck::refused(TransferRefusal::AmountOutOfRange, kAmountOutOfRange);
    }
    if (t.receiverCard.isEmpty()) {
        return TransferCheck::refused(TransferRefusal::NoReceiver, kTransferNoReceiver);
    }
    if (t.payerCard == t.receiverCard) {
        return TransferCheck::refused(TransferRefusal::SameCard, kTransferSameCard);
    }
    // The walk-in card is refused on either side.
    const QString walkIn = QString::fromLatin1(kWalkInCardNumber);
    if (t.payerCard == walkIn || t.receiverCard == walkIn) {
        return TransferCheck::refused(TransferRefusal::WalkIn, kTransferWalkIn);
    }
    const std::optional<Member> payer = findMember(db, t.payerCard);
    const std::optional<Member> receiver = findMember(db, t.receiverCard);
    // Any state other than 0 makes the receiver unusable; this only applies when the receiver
    // exists, and the not-found refusal follows.
    if (receiver && memberState(*receiver, t.now) != 0) {
        return TransferCheck::refused(TransferRefusal::ReceiverUnusable, kTransferReceiverUnusable);
    }
    // Money must never leave the payer without reaching a member.
    if (!receiver) {
        return TransferCheck::refused(TransferRefusal::ReceiverNotFound, kTransferMemberNotFound);
    }
    // A payer that is gone has nothing to give.
    if (!payer || amount > payer->balance) {
        return TransferCheck::refused(TransferRefusal::BalanceShort, kTransferBalanceShort);
    }
    // Ceiling last: only a transfer that passed every other test reaches it.
    if (!transferFits(payer, receiver, amount)) {
        return TransferCheck::refused(TransferRefusal::AmountOutOfRange, kAmountOutOfRange);
    }
    return TransferCheck::ok();
}

TransferOutcome writeTransfer(Database& db, const Operator& actor, const Transfer& t) {
    requireRight(actor, Right::Transfer);
    const Money amount = t.amount;
    // Every read and write below, up to the commit, belongs to this transaction.
    Transaction tx(db);

    // The members may have changed since the check; the ceiling is decided before any write.
    if (!transferFits(findMember(db, t.payerCard), findMember(db, t.receiverCard), amount)) {
        return TransferOutcome::refused(TransferRefusal::AmountOutOfRange, kAmountOutOfRange);
    }

    // The conditional updates come first: when one refuses, nothing has been written.
    if (db.execute("UPDATE mber SET ye = round(ye - ?, 6) WHERE id = ? AND round(ye, 6) >= ?",
                   {amount.toReal(), t.payerCard, amount.toReal()}) == 0) {
        return TransferOutcome::refused(TransferRefusal::BalanceShort, kTransferBalanceShort);
    }
    if (db.execute("UPDATE mber SET ye = round(ye + ?, 6) WHERE id = ?",
                   {amount.toReal(), t.receiverCard}) == 0) {
        return TransferOutcome::refused(TransferRefusal::ReceiverNotFound, kTransferMemberNotFound);
    }
    // Names and levels are read from the stored rows and copied into the record.
    Statement payer = db.query("SELECT name, lv FROM mber WHERE id = ?", {t.payerCard});
    payer.next();
    Statement receiver = db.query("SELECT name, lv FROM mber WHERE id = ?", {t.receiverCard});
    receiver.next();
    db.execute("INSERT INTO zzjl(zcid, zcname, zclv, zrid, zrname, zrlv, je, czy, createtime, ps) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {t.payerCard, payer.text("name"), payer.text("lv"), t.receiverCard,
                receiver.text("name"), receiver.text("lv"), amount.toReal(), actor.name, t.now,
                t.remark});
    // The new zzjl row's id links both ledger entries to it.
    const qint64 transferId = db.lastInsertId();
    // Each side's entry carries the other card as counterpart: the payer's with a negative amount,
    // the receiver's with a positive one.
    recordLedger(db, {t.payerCard, LedgerKind::TransferOut, transferId, actor.name, t.now, -amount,
                      0, t.receiverCard});
    recordLedger(db, {t.receiverCard, LedgerKind::TransferIn, transferId, actor.name, t.now, amount,
                      0, t.payerCard});

    PostedTransfer o;
    // The balances are read before the commit, inside the transaction, so they include this
    // transfer.
    o.payerBalance = balanceOf(db, t.payerCard);
    o.receiverBalance = balanceOf(db, t.receiverCard);
    tx.commit();
    o.amount = amount;
    return TransferOutcome::ok(std::move(o));
}

TransferOutcome postTransfer(Database& db, const Operator& actor, const Transfer& t) {
    const TransferCheck check = checkTransfer(db, actor, t);
    if (!check) {
        return TransferOutcome::refused(check);
    }
    return writeTransfer(db, actor, t);
}

} // namespace norvex
