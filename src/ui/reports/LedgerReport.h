#pragma once

#include "ui/reports/RecordReport.h"

class QDateEdit;

namespace norvex {

// Every change of balance and points over whole days: of one card, or of every member.
class LedgerReport : public RecordReport {
    Q_OBJECT
public:
    explicit LedgerReport(AppContext& ctx, QWidget* parent = nullptr);

public slots:
    void search();

private:
    QDateEdit* dtStart;
    QDateEdit* dtEnd;
    QLineEdit* txtID;
    QPushButton* cmdSearch;
};

} // namespace norvex
