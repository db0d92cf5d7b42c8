#pragma once

#include "core/reports/ReportTable.h"

#include <QDateTime>
#include <QString>

namespace norvex {

class Database;

// What one operator took in over a time window, in yuan.
struct HandoverFigures {
    double cash = 0;                 // cash part of the consumptions
    double storedValue = 0;          // stored-value part of the consumptions
    double returns = 0;              // every refunded return
    double rechargeReceived = 0;     // money taken for recharges
    double rechargeCredited = 0;     // recharged amounts credited, bonus included
    double returnsToStoredValue = 0; // returns refunded to the balance
    double returnsInCash = 0;        // returns refunded in cash

    // Consumption turnover: returns are not subtracted, recharges not included.
    double turnover() const;
};

struct HandoverStatistics {
    HandoverFigures figures;
    ReportTable consumptions; // 流水编号, 会员卡号, 会员姓名, 消费金额, 消费时间
    ReportTable recharges; // 会员卡号, 会员姓名, 会员付款, 实际充值, 优惠说明, 充值时间
};

// The operator's consumptions, returns and recharges between from and to, both included.
HandoverStatistics handoverStatistics(const Database& db, const QString& operatorName,
                                      const QDateTime& from, const QDateTime& to);

// The statistics of one handover dialog: the first run fixes the figures that are recorded;
// later runs over other windows only refresh what is shown.
class HandoverTally {
public:
    HandoverStatistics run(const Database& db, const QString& operatorName, const QDateTime& from,
                           const QDateTime& to);
    bool isFixed() const { return fixed_; }
    const HandoverFigures& fixedFigures() const { return figures_; }

private:
    bool fixed_ = false;
    HandoverFigures figures_;
};

// Writes one jbjl row: the shift from loginTime to handoverTime with its fixed figures.
void recordHandover(Database& db, const QString& operatorName, const QDateTime& loginTime,
                    const QDateTime& handoverTime, const HandoverFigures& figures);

} // namespace norvex
