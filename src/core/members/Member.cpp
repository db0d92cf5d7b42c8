/*
 * Maps member-table rows to Member values and checks a proposed change against the amount and
 * points ceilings. findMember and findMemberLocked run the same select, the second through
 * queryLocked, and both build their result with memberFromRow. sexText gives the display text for
 * a sex code.
 */
#include "Member.h"

#include "core/store/Database.h"

namespace norvex {

Member memberFromRow(const Statement& row) {
    Member m;
    m.id = row.text("id");
    m.name = row.text("name");
    m.sex = int(row.integer("sex"));
    m.level = row.text("lv");
    m.phone = row.text("tel");
    m.documentType = row.text("zjlx");
    m.documentNumber = row.text("zjhm");
    m.password = row.text("pwd");
    // A null date becomes an invalid QDateTime, so an unset birthday or expiry stays
    // distinguishable from a stored one.
    m.birthday = row.isNull("csny") ? QDateTime() : row.dateTime("csny");
    m.hasExpiry = row.boolean("booljzrq");
    m.expiry = row.isNull("jzrq") ? QDateTime() : row.dateTime("jzrq");
    m.introducer = row.text("jsr");
    m.address = row.text("addr");
    m.qq = row.text("qq");
    m.messagingId = row.text("fx");
    m.photo = row.text("photo");
    m.remark = row.text("ps");
    m.balance = Money::fromReal(row.real("ye"));
    m.openingAmount = Money::fromReal(row.real("csje"));
    m.openingPoints = row.integer("csjf");
    m.points = row.integer("jf");
    m.state = int(row.integer("st"));
    m.totalSpent = Money::fromReal(row.real("ljxfje"));
    m.consumptionCount = int(row.integer("ljxfcs"));
    m.totalRecharged = Money::fromReal(row.real("ljczje"));
    m.createdAt = row.dateTime("createtime");
    return m;
}

// Returns the first refusal message, or nullptr when all is in range. Each change amount and each
// resulting total must be within the ceiling, and all amounts are checked before points.
const char* ceilingRefusal(const Member& m, const MemberFigures& change) {
    for (const Money& amount :
         {change.balance, change.totalSpent, change.totalRecharged, m.balance + change.balance,
          m.totalSpent + change.totalSpent, m.totalRecharged + change.totalRecharged}) {
        if (!amount.withinCeiling()) {
            return kAmountOutOfRange;
        }
    }
    // Summing in __int128 keeps m.points + change.points from overflowing before it is compared
    // with ±kMaxPoints.
    const __int128 points = __int128(m.points) + change.points;
    if (!pointsWithinCeiling(change.points) || points > kMaxPoints || points < -kMaxPoints) {
        return kPointsOutOfRange;
    }
    return nullptr;
}

std::optional<Member> findMember(const Database& db, const QString& cardNumber) {
    Statement s = db.query("SELECT * FROM mber WHERE id = ?", {cardNumber});
    if (!s.next()) {
        return std::nullopt;
    }
    return memberFromRow(s);
}

std::optional<Member> findMemberLocked(Database& db, const QString& cardNumber) {
    Statement s = db.queryLocked("SELECT * FROM mber WHERE id = ?", {cardNumber});
    if (!s.next()) {
        return std::nullopt;
    }
    return memberFromRow(s);
}

// Codes 1 and 2 map to male and female; any other value, 0 included, shows as unknown.
QString sexText(qint64 sex) {
    switch (sex) {
    case 1:
        return QStringLiteral("男");
    case 2:
        return QStringLiteral("女");
    default:
        return QStringLiteral("未知");
    }
}

} // namespace norvex
