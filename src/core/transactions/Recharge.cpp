/*
 * Proposes and posts member recharges. loadRechargeTerms reads the offer mode, the member and, in
 * ratio mode, the level's ratio. rechargeOffer turns those terms and a cash amount into a bonus, a
 * credit and the text shown at the counter and stored with the record. checkRecharge refuses using
 * reads only, while writeRecharge repeats the ceiling test and the below-zero rule inside one
 * locked-row transaction before it updates the member and writes the czjl row and a ledger entry.
 * postRecharge runs the check and the write in that order.
 */
#include "Recharge.h"

#include "core/catalogue/Levels.h"
#include "core/members/Ledger.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Rights.h"
#include "core/store/Schema.h"
#include "core/store/Settings.h"

namespace norvex {

namespace {

// What the recharge adds to the member's figures.
MemberFigures rechargeFigures(const Recharge& r) {
    // Both checkRecharge and writeRecharge pass these figures to ceilingRefusal, so the check and
    // the write judge the member against the same change.
    return {r.credit, 0, Money(), r.credit};
}

} // namespace

RechargeTerms loadRechargeTerms(const Database& db, const QString& cardNumber) {
    RechargeTerms terms;
    terms.mode = offerModeFromSetting(SettingsReader(db).readSetting(QStringLiteral("czyhfs")));
    terms.member = findMember(db, cardNumber);
    if (terms.member) {
        terms.levelName = terms.member->level;
    }
    // The ratio stays 0 when the member is unknown, has no level, or the level row is missing, and
    // also whenever the mode is not ByRatio.
    if (!terms.levelName.isEmpty() && terms.mode == RechargeOfferMode::ByRatio) {
        if (const std::optional<Level> level = findLevel(db, terms.levelName)) {
            terms.ratio = level->bonusRatio;
        }
    }
    return terms;
}

QString ratioOfferText(const QString& levelName, int ratio) {
    return QStringLiteral("会员类型为[") + levelName + QStringLiteral("]，充值赠送金额比例为") +
           QString::number(ratio) + QStringLiteral("%。");
}

RechargeOffer rechargeOffer(const Database& db, const RechargeTerms& terms, const Money& paid,
                            int decimals) {
    RechargeOffer offer;
    const Money cash = paid;
    // Zero or negative cash returns a default-constructed offer: no bonus, no credit and an empty
    // text, so nothing is proposed for a correction.
    if (cash <= Money()) {
        return offer;
    }
    if (terms.mode == RechargeOfferMode::ByRatio) {
        // In ratio mode the bonus is the ratio percent of the cash, rounded to `decimals`. For
        // example, 200 yuan at ratio 10 gives a bonus of 20 and a credit of 220.
        offer.bonus = cash.percentOf(Money::yuan(terms.ratio), decimals);
        offer.text = ratioOfferText(terms.levelName, terms.ratio);
    } else if (const std::optional<RechargeBand> band = findRechargeBand(db, cash.toReal())) {
        offer.bonus = Money::fromReal(band->bonus);
        offer.text = QStringLiteral("充值金额在") + generalFormat(band->fromAmount) +
                     QStringLiteral("元和") + generalFormat(band->toAmount) +
                     QStringLiteral("元之间，赠送") + generalFormat(offer.bonus) +
                     QStringLiteral("元。");
    } else {
        offer.text = kRechargeNoBand;
    }
    // The credit is always the cash plus the bonus, whichever branch set the bonus.
    offer.credit = cash + offer.bonus;
    return offer;
}

RechargeCheck checkRecharge(const Database& db, const Operator& actor, const Recharge& r) {
    requireRight(actor, Right::Recharge);
    if (r.cardNumber == QLatin1String(kWalkInCardNumber)) {
        return RechargeCheck::refused(RechargeRefusal::WalkIn, kRechargeWalkIn);
    }
    const Money credit = r.credit;
    // Only an exact zero is refused here; a negative credit passes as a correction, limited by the
    // balance test below.
    if (credit.isZero()) {
        return RechargeCheck::refused(RechargeRefusal::ZeroCredit, kRechargeZero);
    }
    if (!r.paid.withinCeiling() || !credit.withinCeiling()) {
        return RechargeCheck::refused(RechargeRefusal::AmountOutOfRange, kAmountOutOfRange);
    }
    const std::optional<Member> member = findMember(db, r.cardNumber);
    if (!member) {
        return RechargeCheck::refused(RechargeRefusal::MemberNotFound, kRechargeMemberGone);
    }
    // A correction may lower the balance, but never below zero.
    if (member->balance + credit < Money()) {
        return RechargeCheck::refused(RechargeRefusal::BalanceBelowZero, kRechargeBelowZero);
    }
    // ceilingRefusal returns a message when the member's figures after this recharge would pass
    // the ceiling, and null otherwise.
    if (const char* beyond = ceilingRefusal(*member, rechargeFigures(r))) {
        return RechargeCheck::refused(RechargeRefusal::AmountOutOfRange, beyond);
    }
    return RechargeCheck::ok();
}

RechargeOutcome writeRecharge(Database& db, const Operator& actor, const Recharge& r) {
    requireRight(actor, Right::Recharge);
    const Money credit = r.credit;
    // Counters on a shared store recharge alongside sales, each holding its member.
    Transaction tx(db, Transaction::Scope::LockedRows);

    // The member may have changed since the check; the ceiling is decided before any write.
    const std::optional<Member> current = findMemberLocked(db, r.cardNumber);
    // When the member row is gone, the ceiling test on the member is skipped. The conditional
    // update then matches no row, and the refusal below reports the member as not found.
    if (!r.paid.withinCeiling() || !credit.withinCeiling() ||
        (current && ceilingRefusal(*current, rechargeFigures(r)) != nullptr)) {
        return RechargeOutcome::refused(RechargeRefusal::AmountOutOfRange, kAmountOutOfRange);
    }

    // The conditional update comes first: when it refuses, nothing has been written.
    const int rows = db.execute("UPDATE mber SET ye = round(ye + ?, 6), "
                                "ljczje = round(ljczje + ?, 6) "
                                "WHERE id = ? AND round(ye + ?, 6) >= 0",
                                {credit.toReal(), credit.toReal(), r.cardNumber, credit.toReal()});
    // Zero rows means either the member is missing or the new balance would be negative. The count
    // tells the two apart, so the refusal carries the matching reason.
    if (rows == 0) {
        const bool exists =
            db.scalar("SELECT count(*) FROM mber WHERE id = ?", {r.cardNumber}).toLongLong() > 0;
        return exists
                   ? RechargeOutcome::refused(RechargeRefusal::BalanceBelowZero, kRechargeBelowZero)
                   : RechargeOutcome::refused(RechargeRefusal::MemberNotFound, kRechargeMemberGone);
    }
    // The row is read back after the update, so the outcome carries the balance after the
    // recharge, and the czjl row stores the member's current name and level.
    Statement member = db.query("SELECT name, lv, ye FROM mber WHERE id = ?", {r.cardNumber});
    member.next();
    PostedRecharge o;
    o.memberName = member.text("name");
    o.levelName = member.text("lv");
    o.balance = Money::fromReal(member.real("ye"));

    // Paid cash and credit are stored separately, so the bonus given is their difference. The
    // offer text shown at confirmation is kept with the record.
    db.execute("INSERT INTO czjl(MberID, ssje, czje, mbername, mberlb, czy, createtime, yhsm, ps) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {r.cardNumber, r.paid.toReal(), credit.toReal(), o.memberName, o.levelName,
                actor.name, r.now, r.offerText, r.remark});
    o.recordId = db.lastInsertId();
    // The ledger entry points at the new czjl row by its id and carries the credit with no points.
    recordLedger(db,
                 {r.cardNumber, LedgerKind::Recharge, o.recordId, actor.name, r.now, credit, 0});
    // The commit comes after the update, the czjl row and the ledger entry, so all three are kept
    // together or none of them.
    tx.commit();

    o.credit = credit;
    return RechargeOutcome::ok(std::move(o));
}

RechargeOutcome postRecharge(Database& db, const Operator& actor, const Recharge& r) {
    const RechargeCheck check = checkRecharge(db, actor, r);
    if (!check) {
        return RechargeOutcome::refused(check);
    }
    return writeRecharge(db, actor, r);
}

} // namespace norvex
