#pragma once

#include "ui/reports/RecordReport.h"

namespace norvex {

// Balances: of one card, or of every member.
class BalanceReport : public RecordReport {
    Q_OBJECT
public:
    explicit BalanceReport(AppContext& ctx, QWidget* parent = nullptr);
};

} // namespace norvex
