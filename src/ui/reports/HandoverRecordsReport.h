#pragma once

#include "core/reports/RecordQueries.h"
#include "ui/reports/RecordReport.h"

namespace norvex {

// Shift handovers of every operator, by login time (frame 1, cmdSearch0) or by handover time
// (frame 2, cmdSearch1).
class HandoverRecordsReport : public RecordReport {
    Q_OBJECT
public:
    explicit HandoverRecordsReport(AppContext& ctx, QWidget* parent = nullptr);

private:
    void search(HandoverWindow by, const QDateTime& start, const QDateTime& end);
};

} // namespace norvex
