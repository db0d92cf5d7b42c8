#pragma once

#include "ui/reports/RecordReport.h"

namespace norvex {

// System log rows of a date range, of every operator or of one; not exported.
class OperationLogReport : public RecordReport {
    Q_OBJECT
public:
    explicit OperationLogReport(AppContext& ctx, QWidget* parent = nullptr);
};

} // namespace norvex
