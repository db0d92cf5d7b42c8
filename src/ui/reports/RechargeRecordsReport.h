#pragma once

#include "ui/reports/RecordReport.h"

namespace norvex {

// Recharge records of a date range, by level, card number and operator.
class RechargeRecordsReport : public RecordReport {
    Q_OBJECT
public:
    explicit RechargeRecordsReport(AppContext& ctx, QWidget* parent = nullptr);
};

} // namespace norvex
