#pragma once

#include "ui/reports/RecordReport.h"

class QComboBox;
class QDateEdit;

namespace norvex {

// Points redemptions of a date range: of one card, or by level and operator.
class RedemptionRecordsReport : public RecordReport {
    Q_OBJECT
public:
    explicit RedemptionRecordsReport(AppContext& ctx, QWidget* parent = nullptr);

    QDateEdit* dtStart;
    QDateEdit* dtEnd;
    QComboBox* comLv;
    QLineEdit* txtID;
    QComboBox* comCzy;
    QPushButton* cmdSearch;

public slots:
    void search();
};

} // namespace norvex
