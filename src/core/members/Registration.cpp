/*
 * Validates and writes member rows in mber, and reads the level table lv that supplies a new
 * member's opening balance and points. Both save paths check the actor's right first, then the
 * card number, the two typed passwords and the reserved walk-in number. Then they hash any
 * password outside the write transaction. Inside it they recheck the member's existence before
 * writing. A registration writes the member row and its ledger entry in the same transaction and
 * commits once. findIntroducers is a read-only substring search that treats typed wildcard
 * characters literally.
 */
#include "Registration.h"

#include "core/members/Ledger.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Operators.h"
#include "core/store/Rights.h"
#include "core/store/Schema.h"

namespace norvex {

namespace {

MemberSaveOutcome refuse(MemberSaveRefusal why, const char* text) {
    return MemberSaveOutcome::refused(why, text);
}

// A date column: a date picker's day, or NULL when none was given.
QVariant dateValue(const QDateTime& t) {
    return t.isValid() ? QVariant(t) : QVariant();
}

// Matches the typed text literally: "%" and "_" in a name are not wildcards.
QString containsPattern(const QString& text) {
    // Backslashes are doubled first, so the backslashes added for "%" and "_" are not doubled
    // again; "5%_a" becomes "%5\%\_a%", which findIntroducers pairs with ESCAPE '\'.
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace

QStringList levelNames(const Database& db) {
    // By rowid: the unique index on name would otherwise hand the names back sorted.
    Statement s = db.query("SELECT name FROM lv ORDER BY rowid");
    QStringList names;
    while (s.next()) {
        names.append(s.text("name"));
    }
    return names;
}

LevelOpening levelOpening(const Database& db, const QString& levelName) {
    Statement s = db.query("SELECT csje, csjf FROM lv WHERE name = ?", {levelName});
    // An unknown level gives a default LevelOpening, so a member can still be registered with a
    // balance and points of 0.
    if (!s.next()) {
        return {};
    }
    return {Money::fromReal(s.real("csje")), s.integer("csjf")};
}

MemberSaveOutcome registerMember(Database& db, const Operator& actor, const Member& details,
                                 const QString& password1, const QString& password2,
                                 const QDateTime& now) {
    requireRight(actor, Right::AddMember);
    if (details.id.isEmpty()) {
        return refuse(MemberSaveRefusal::EmptyCardNumber, "会员卡号不能为空！");
    }
    if (password1 != password2) {
        return refuse(MemberSaveRefusal::PasswordsDiffer, "两次输入的密码不一致！");
    }
    // The walk-in member's number is reserved even if its row were ever missing.
    if (details.id == QLatin1String(kWalkInCardNumber)) {
        return refuse(MemberSaveRefusal::CardNumberTaken, "此卡号已存在！");
    }
    // Hashing is slow on purpose: do it before the store is locked for writing.
    const QString storedPassword = password1.isEmpty() ? QString("") : hashPassword(password1);

    Transaction tx(db);
    // The duplicate check and the insert run in the same transaction, so no other write on this
    // connection can slip between them.
    if (db.scalar("SELECT 1 FROM mber WHERE id = ?", {details.id}).isValid()) {
        return refuse(MemberSaveRefusal::CardNumberTaken, "此卡号已存在！");
    }
    // The level is read inside the transaction, so the opening values match the lv row at the
    // moment of the insert.
    const LevelOpening opening = levelOpening(db, details.level);
    if (!opening.openingAmount.withinCeiling()) {
        return refuse(MemberSaveRefusal::AmountOutOfRange, kAmountOutOfRange);
    }
    if (!pointsWithinCeiling(opening.openingPoints)) {
        return refuse(MemberSaveRefusal::PointsOutOfRange, kPointsOutOfRange);
    }
    // ye and csje both get the level's opening amount, and jf and csjf both get its opening
    // points; the four literal zeros are st and the three cumulative counters ljxfje, ljxfcs and
    // ljczje.
    db.execute("INSERT INTO mber(id, name, sex, lv, tel, zjlx, zjhm, pwd, csny, booljzrq, jzrq, "
               "jsr, addr, qq, fx, photo, ps, ye, csje, csjf, jf, st, ljxfje, ljxfcs, ljczje, "
               "createtime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
               "0, 0, 0, 0, ?)",
               {details.id,
                details.name,
                details.sex,
                details.level,
                details.phone,
                details.documentType,
                details.documentNumber,
                storedPassword,
                dateValue(details.birthday),
                details.hasExpiry,
                dateValue(details.expiry),
                details.introducer,
                details.address,
                details.qq,
                details.messagingId,
                details.photo,
                details.remark,
                opening.openingAmount.toReal(),
                opening.openingAmount.toReal(),
                opening.openingPoints,
                opening.openingPoints,
                now});
    // The ledger entry is written before the commit, so the member row and its registration entry
    // become visible together or not at all.
    recordLedger(db,
                 {details.id, LedgerKind::Registration, 0, actor.name, now, opening.openingAmount,
                  opening.openingPoints},
                 true);
    tx.commit();
    return MemberSaveOutcome::ok();
}

MemberSaveOutcome editMember(Database& db, const Operator& actor, const Member& details,
                             const QString& password1, const QString& password2) {
    requireRight(actor, Right::EditMember);
    if (details.id.isEmpty()) {
        return refuse(MemberSaveRefusal::EmptyCardNumber, "会员卡号不能为空！");
    }
    if (password1 != password2) {
        return refuse(MemberSaveRefusal::PasswordsDiffer, "两次输入的密码不一致！");
    }
    if (details.id == QLatin1String(kWalkInCardNumber)) {
        return refuse(MemberSaveRefusal::WalkInMember, "无卡用户不允许被修改！");
    }
    // After the equality check an empty first box means both are empty, which keeps the stored
    // hash.
    const bool keepPassword = password1.isEmpty();
    const QString newPassword = keepPassword ? QString() : hashPassword(password1);

    Transaction tx(db);
    if (!db.scalar("SELECT 1 FROM mber WHERE id = ?", {details.id}).isValid()) {
        return refuse(MemberSaveRefusal::NoSuchMember, "此会员不存在！");
    }
    // The state is left as stored: a loss report made meanwhile must not be undone by an edit.
    db.execute("UPDATE mber SET name = ?, sex = ?, lv = ?, tel = ?, zjlx = ?, zjhm = ?, "
               "csny = ?, booljzrq = ?, jzrq = ?, jsr = ?, addr = ?, qq = ?, fx = ?, photo = ?, "
               "ps = ? WHERE id = ?",
               {details.name, details.sex, details.level, details.phone, details.documentType,
                details.documentNumber, dateValue(details.birthday), details.hasExpiry,
                dateValue(details.expiry), details.introducer, details.address, details.qq,
                details.messagingId, details.photo, details.remark, details.id});
    // The password goes in its own statement so that leaving the boxes empty keeps pwd out of the
    // main UPDATE entirely.
    if (!keepPassword) {
        db.execute("UPDATE mber SET pwd = ? WHERE id = ?", {newPassword, details.id});
    }
    tx.commit();
    return MemberSaveOutcome::ok();
}

std::vector<IntroducerCandidate> findIntroducers(const Database& db, const QString& text) {
    // An empty text gives the pattern "%%", which matches every non-null card number; this gives
    // the "any member" listing.
    const QString pattern = containsPattern(text);
    Statement s = db.query("SELECT id, name, lv, createtime FROM mber "
                           "WHERE id LIKE ? ESCAPE '\\' OR name LIKE ? ESCAPE '\\' "
                           "ORDER BY rowid LIMIT ?",
                           {pattern, pattern, kIntroducerListLimit});
    std::vector<IntroducerCandidate> found;
    while (s.next()) {
        // A NULL createtime becomes an invalid QDateTime, so the picker can show it as blank.
        found.push_back({s.text("id"), s.text("name"), s.text("lv"),
                         s.isNull("createtime") ? QDateTime() : s.dateTime("createtime")});
    }
    return found;
}

} // namespace norvex
