#pragma once

#include "ui/reports/RecordReport.h"

class QComboBox;
class QDateEdit;

namespace norvex {

// Returns of a date range, by operator, level and card number.
class ReturnRecordsReport : public RecordReport {
    Q_OBJECT
public:
    explicit ReturnRecordsReport(AppContext& ctx, QWidget* parent = nullptr);

    QDateEdit* dtStart;
    QDateEdit* dtEnd;
    QComboBox* comCzy;
    QComboBox* comLb;
    QLineEdit* txtID;
    QPushButton* cmdSearch;

public slots:
    void search();
};

} // namespace norvex
