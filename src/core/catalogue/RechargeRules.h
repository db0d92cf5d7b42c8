#pragma once

#include "core/store/Operators.h"
#include <QList>
#include <QString>

#include <optional>

namespace norvex {

class Database;

// How a recharge earns its bonus, for all recharges ("czyhfs").
enum class RechargeOfferMode {
    ByAmount, // "按充值金额": the band of the paid amount gives a fixed bonus ("0")
    ByRatio,  // "按充值比例": the member level's ratio of the paid amount ("1")
};

// One amount band (czgz row). Both ends belong to the band; bands are kept as entered, so the
// lower end may exceed the upper one and bands may overlap or leave gaps.
struct RechargeBand {
    double fromAmount = 0; // czgz.shangxian, yuan
    double toAmount = 0;   // czgz.xiaxian, yuan
    double bonus = 0;      // czgz.je, yuan

    bool operator==(const RechargeBand&) const = default;
};

// The bonus ratio of one level (lv.czbl), percent of the paid amount.
struct LevelRatio {
    QString level;
    int bonusRatio = 0;

    bool operator==(const LevelRatio&) const = default;
};

struct RechargeRules {
    QList<RechargeBand> bands; // in store order
    QList<LevelRatio> ratios;  // one per level, in store order
    RechargeOfferMode mode = RechargeOfferMode::ByRatio;
};

// A band as typed: each number by its leading-number value (0 when the text is not a number).
RechargeBand bandFromEntry(const QString& from, const QString& to, const QString& bonus);
// A ratio as typed, by its leading-number value kept to a whole percent (halves to even) within
// the range the level's column holds.
int ratioFromEntry(const QString& text);

// "0" means by amount; anything else, also a missing or empty value, means by ratio.
RechargeOfferMode offerModeFromSetting(const QString& value);
QString offerModeSetting(RechargeOfferMode mode);

RechargeRules loadRechargeRules(const Database& db);

// Stores the bands (replacing every stored band, in the given order), the ratio of each listed
// level and the offer mode, all in one transaction: on a failure nothing changes.
void saveRechargeRules(Database& db, const Operator& actor, const RechargeRules& rules);

// The band a paid amount falls into: the first in store order whose ends enclose it.
std::optional<RechargeBand> findRechargeBand(const Database& db, double paid);

} // namespace norvex
