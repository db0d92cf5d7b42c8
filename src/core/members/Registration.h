#pragma once

#include "core/Outcome.h"

#include "core/members/Member.h"
#include "core/store/Operators.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace norvex {

class Database;

// Why a registration or an edit was refused; the screen picks the field to focus by it.
enum class MemberSaveRefusal {
    None,
    EmptyCardNumber,  // "会员卡号不能为空！"
    PasswordsDiffer,  // "两次输入的密码不一致！"
    CardNumberTaken,  // "此卡号已存在！"
    WalkInMember,     // "无卡用户不允许被修改！"
    NoSuchMember,     // "此会员不存在！"
    AmountOutOfRange, // "金额超出允许范围！": the level's opening balance
    PointsOutOfRange, // "积分超出允许范围！": the level's opening points
};

// Saved, or refused with the text to show.
using MemberSaveOutcome = Outcome<MemberSaveRefusal>;

// What a new member starts with: the level's opening balance and opening points.
struct LevelOpening {
    Money openingAmount;
    qint64 openingPoints = 0;
};

// Level names in the order they were added.
QStringList levelNames(const Database& db);
// The opening amounts of the level with exactly this name; 0 and 0 when there is none.
LevelOpening levelOpening(const Database& db, const QString& levelName);

// Registers a new member; the actor needs the right to add members (RightDenied). From `details`
// are taken the card number and the personal fields (name, sex, lv, tel, zjlx, zjhm, csny,
// booljzrq, jzrq, jsr, addr, qq, fx, photo, ps); the balance and points come from the level, every
// counter starts at 0, the state at usable and createtime at `now`. The password is typed twice; an
// empty one means the member has none.
MemberSaveOutcome registerMember(Database& db, const Operator& actor, const Member& details,
                                 const QString& password1, const QString& password2,
                                 const QDateTime& now);

// Changes the personal fields of the member with card number details.id; the actor needs the
// right to edit members (RightDenied). The card number,
// balance, points, counters, state and createtime are never touched. Two empty password boxes
// keep the stored password; a password typed twice replaces it.
MemberSaveOutcome editMember(Database& db, const Operator& actor, const Member& details,
                             const QString& password1, const QString& password2);

// One line of the introducer picker.
struct IntroducerCandidate {
    QString id;
    QString name;
    QString level;
    QDateTime createdAt;
};

inline constexpr int kIntroducerListLimit = 50;

// Up to 50 members whose card number or name contains the text (any member when it is empty),
// in whatever state.
std::vector<IntroducerCandidate> findIntroducers(const Database& db, const QString& text);

} // namespace norvex
