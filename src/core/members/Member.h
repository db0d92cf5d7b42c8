#pragma once

#include "core/store/Money.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace norvex {

class Database;
class Statement;

// One member row (mber).
struct Member {
    QString id; // card number
    QString name;
    int sex = 0; // 0 unknown, 1 male, 2 female
    QString lv;  // level name
    QString tel;
    QString zjlx;   // identity document type
    QString zjhm;   // identity document number
    QString pwd;    // password hash; empty when the member has none
    QDateTime csny; // birthday; null when not given
    bool booljzrq = false;
    QDateTime jzrq; // expiry date, meaningful when booljzrq
    QString jsr;    // introducer's card number
    QString addr;
    QString qq;
    QString fx;
    QString photo;
    QString ps;
    Money ye; // balance
    Money csje;
    qint64 csjf = 0;
    qint64 jf = 0;
    int st = 0; // 0 usable, anything else not
    Money ljxfje;
    int ljxfcs = 0;
    Money ljczje;
    QDateTime createtime;

    bool usable() const { return st == 0; }
};

// What a posting adds to a member's figures (negative to take).
struct MemberFigures {
    Money ye;
    qint64 jf = 0;
    Money ljxfje;
    Money ljczje;
};

// The refusal of a posting whose change, or the figures it would leave the member with, is
// beyond the ceiling: kAmountOutOfRange or kPointsOutOfRange; nullptr when everything fits.
const char* ceilingRefusal(const Member& m, const MemberFigures& change);

// The member of the current row of a "SELECT * FROM mber ..." statement.
Member memberFromRow(const Statement& row);
std::optional<Member> findMember(const Database& db, const QString& cardNumber);

} // namespace norvex
