#pragma once

#include "ui/reports/RecordReport.h"

class QDateEdit;
class QGroupBox;
class QTimeEdit;

namespace norvex {

// Shift handovers of every operator, by login time (frame 1) or by handover time (frame 2).
class HandoverRecordsReport : public RecordReport {
    Q_OBJECT
public:
    explicit HandoverRecordsReport(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame1;
    QDateEdit* dtStart1;
    QTimeEdit* TimeStart1;
    QDateEdit* dtEnd1;
    QTimeEdit* TimeEnd1;
    QGroupBox* Frame2;
    QDateEdit* dtStart2;
    QTimeEdit* TimeStart2;
    QDateEdit* dtEnd2;
    QTimeEdit* TimeEnd2;
    // cmdSearch(0) by login time, cmdSearch(1) by handover time.
    QPushButton* cmdSearch[2];

public slots:
    void search(int index);
};

} // namespace norvex
