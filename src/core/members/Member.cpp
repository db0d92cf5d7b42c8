#include "Member.h"

#include "core/store/Database.h"

namespace norvex {

Member memberFromRow(const Statement& row) {
    Member m;
    m.id = row.text("id");
    m.name = row.text("name");
    m.sex = int(row.integer("sex"));
    m.lv = row.text("lv");
    m.tel = row.text("tel");
    m.zjlx = row.text("zjlx");
    m.zjhm = row.text("zjhm");
    m.pwd = row.text("pwd");
    m.csny = row.isNull("csny") ? QDateTime() : row.dateTime("csny");
    m.booljzrq = row.boolean("booljzrq");
    m.jzrq = row.isNull("jzrq") ? QDateTime() : row.dateTime("jzrq");
    m.jsr = row.text("jsr");
    m.addr = row.text("addr");
    m.qq = row.text("qq");
    m.fx = row.text("fx");
    m.photo = row.text("photo");
    m.ps = row.text("ps");
    m.ye = Money::fromReal(row.real("ye"));
    m.csje = Money::fromReal(row.real("csje"));
    m.csjf = row.integer("csjf");
    m.jf = row.integer("jf");
    m.st = int(row.integer("st"));
    m.ljxfje = Money::fromReal(row.real("ljxfje"));
    m.ljxfcs = int(row.integer("ljxfcs"));
    m.ljczje = Money::fromReal(row.real("ljczje"));
    m.createtime = row.dateTime("createtime");
    return m;
}

const char* ceilingRefusal(const Member& m, const MemberFigures& change) {
    for (const Money& amount : {change.ye, change.ljxfje, change.ljczje, m.ye + change.ye,
                                m.ljxfje + change.ljxfje, m.ljczje + change.ljczje}) {
        if (!amount.withinCeiling()) {
            return kAmountOutOfRange;
        }
    }
    const __int128 points = __int128(m.jf) + change.jf;
    if (!pointsWithinCeiling(change.jf) || points > kMaxPoints || points < -kMaxPoints) {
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

} // namespace norvex
