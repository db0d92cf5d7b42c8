#pragma once

#include "ui/reports/RecordReport.h"

class QComboBox;
class QDateEdit;

namespace norvex {

// System log rows of a date range, of every operator or of one; not exported.
class OperationLogReport : public RecordReport {
    Q_OBJECT
public:
    explicit OperationLogReport(AppContext& ctx, QWidget* parent = nullptr);

    QDateEdit* dtStart;
    QDateEdit* dtEnd;
    QComboBox* comCzy;
    QPushButton* cmdSearch;

public slots:
    void search();
};

} // namespace norvex
