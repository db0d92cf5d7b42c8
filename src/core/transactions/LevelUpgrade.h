#pragma once

#include <QList>
#include <QString>

namespace norvex {

class Database;

// The refusals of the upgrade settings screens, shown as they are.
inline constexpr const char* kNoLevelsToSet = "您还没有添加任何会员类别！";
inline constexpr const char* kThresholdMissing = "请您输入此等级所需积分！";

// What an upgrade did to a member's level; unchanged when nothing was written.
struct LevelChange {
    bool changed = false;
    QString oldLevel;
    QString newLevel;

    explicit operator bool() const { return changed; }
};

// Raises the member to the last level, in ascending threshold order (equal thresholds in the
// order the levels were added), at or after the member's current level whose threshold the
// member's points reach; a member without a level starts before the first. Never moves a member
// down. Threshold 0 means "not reached by upgrading": such a level is taken only by a member
// without a level (the first one in order), and a level without a threshold is never taken.
// Nothing happens for the walk-in member, an unknown card, negative points, or when the "lvup"
// setting is not "yes". Reads and writes in one transaction (a savepoint inside a sale's).
LevelChange upgradeLevel(Database& db, const QString& cardNumber);

// A threshold as typed: its leading-number value, rounded halves to the even neighbour.
qint32 thresholdFromEntry(const QString& text);

// One level's upgrade threshold.
struct LevelThreshold {
    QString name;
    qint32 points = 0;
};

// The upgrade switch and every level's threshold, levels in the order the store holds them.
struct UpgradeSettings {
    bool enabled = false;
    QList<LevelThreshold> thresholds;
};

UpgradeSettings readUpgradeSettings(const Database& db);
// Stores the switch ("yes"/"no") and the thresholds of the named levels that still exist, all
// or nothing.
void saveUpgradeSettings(Database& db, const UpgradeSettings& settings);

} // namespace norvex
