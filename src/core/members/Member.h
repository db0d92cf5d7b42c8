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
    int sex = 0;   // 0 unknown, 1 male, 2 female
    QString level; // level name
    QString phone;
    QString documentType;   // identity document type
    QString documentNumber; // identity document number
    QString password;       // password hash; empty when the member has none
    QDateTime birthday;     // birthday; null when not given
    bool hasExpiry = false;
    QDateTime expiry;   // meaningful when hasExpiry
    QString introducer; // introducer's card number
    QString address;
    QString qq;
    QString messagingId;
    QString photo;
    QString remark;
    Money balance;
    Money openingAmount;
    qint64 openingPoints = 0;
    qint64 points = 0;
    int state = 0; // 0 usable, anything else not
    Money totalSpent;
    int consumptionCount = 0;
    Money totalRecharged;
    QDateTime createdAt;

    bool usable() const { return state == 0; }
};

// What a posting adds to a member's figures (negative to take).
struct MemberFigures {
    Money balance;
    qint64 points = 0;
    Money totalSpent;
    Money totalRecharged;
};

// The refusal of a posting whose change, or the figures it would leave the member with, is
// beyond the ceiling: kAmountOutOfRange or kPointsOutOfRange; nullptr when everything fits.
const char* ceilingRefusal(const Member& m, const MemberFigures& change);

// The member of the current row of a "SELECT * FROM mber ..." statement.
Member memberFromRow(const Statement& row);
// "男", "女" or "未知" for the stored sex (1, 2, anything else).
QString sexText(qint64 sex);
std::optional<Member> findMember(const Database& db, const QString& cardNumber);
// The member, its row locked until the posting's transaction ends (Database::queryLocked).
std::optional<Member> findMemberLocked(Database& db, const QString& cardNumber);

} // namespace norvex
