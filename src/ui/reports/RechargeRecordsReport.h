#pragma once

#include "ui/reports/RecordReport.h"

class QComboBox;
class QDateEdit;

namespace norvex {

// Recharge records of a date range, by level, card number and operator.
class RechargeRecordsReport : public RecordReport {
    Q_OBJECT
public:
    explicit RechargeRecordsReport(AppContext& ctx, QWidget* parent = nullptr);

    QDateEdit* dtStart;
    QDateEdit* dtEnd;
    QComboBox* comLb;
    QLineEdit* txtID;
    QComboBox* comCzy;
    QPushButton* cmdSearch;

public slots:
    void search();
};

} // namespace norvex
