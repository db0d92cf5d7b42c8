#pragma once

#include "core/Outcome.h"
#include "core/store/Operators.h"
#include <QList>
#include <QString>

#include <optional>

namespace norvex {

class Database;

// The refusals of the level list, shown as they are.
inline constexpr const char* kLevelNameEmpty = "等级名称不能为空！";
inline constexpr const char* kLevelNameTaken = "等级名称不能重复！";
inline constexpr const char* kLevelInUse = "已经有会员应用此等级，此等级不能被删除！";

// One member level (lv row); members, goods discounts and every lookup refer to it by name.
struct Level {
    QString name;
    double openingAmount = 0; // opening balance of a member registered at this level, yuan
    qint32 openingPoints = 0; // opening points of such a member
    double discount = 100;    // default discount: the percentage of the price the member pays
    int bonusRatio = 0;       // recharge bonus ratio, percent
    qint32 points = 0;        // points at which the automatic upgrade reaches this level
};

// The result of a change to the levels; a refusal carries the message to show.
using LevelOutcome = PlainOutcome<>;

// The level the operator typed: numbers by their leading-number value, the opening balance and
// discount normalised, the opening points rounded halves to even; an empty or "0" discount
// means none (100).
Level levelFromEntry(const QString& name, const QString& zk, const QString& csje,
                     const QString& csjf);

// Every level in the order the store holds them (the order in which they were added).
QList<Level> listLevels(const Database& db);
std::optional<Level> findLevel(const Database& db, const QString& name);

// Adds a level with its name, opening balance, opening points and discount; the recharge ratio
// and upgrade threshold start at 0. Refused for an empty name or one the store already holds
// (exact, case-sensitive comparison).
LevelOutcome addLevel(Database& db, const Operator& actor, const Level& level);

// Changes the name, opening balance, opening points and discount of the level `oldName`; the
// recharge ratio and upgrade threshold are kept. A new name must not be held by another level;
// members and goods discounts of the old name move with it. Nothing is written when no level is
// called `oldName`.
LevelOutcome updateLevel(Database& db, const Operator& actor, const QString& oldName,
                         const Level& level);

// Deletes the level; refused while any member holds it. Its goods discounts stay.
LevelOutcome deleteLevel(Database& db, const Operator& actor, const QString& name);

} // namespace norvex
