#pragma once

#include "ui/reports/RecordReport.h"

namespace norvex {

// Points redemptions of a date range: of one card, or by level and operator.
class RedemptionRecordsReport : public RecordReport {
    Q_OBJECT
public:
    explicit RedemptionRecordsReport(AppContext& ctx, QWidget* parent = nullptr);
};

} // namespace norvex
