#pragma once

#include "ui/reports/RecordReport.h"

namespace norvex {

// Returns of a date range, by operator, level and card number.
class ReturnRecordsReport : public RecordReport {
    Q_OBJECT
public:
    explicit ReturnRecordsReport(AppContext& ctx, QWidget* parent = nullptr);
};

} // namespace norvex
