#pragma once

#include "ui/reports/RecordReport.h"

namespace norvex {

// Every change of balance and points over whole days: of one card, or of every member.
class LedgerReport : public RecordReport {
    Q_OBJECT
public:
    explicit LedgerReport(AppContext& ctx, QWidget* parent = nullptr);
};

} // namespace norvex
