#pragma once

#include "ui/reports/RecordReport.h"

namespace norvex {

// Balances: of one card, or of every member.
class FrmYuee : public RecordReport {
    Q_OBJECT
public:
    explicit FrmYuee(AppContext& ctx, QWidget* parent = nullptr);

    QLineEdit* txtID;
    QPushButton* cmdSearch;
    QPushButton* cmdAll;

public slots:
    void search();
    void listAll();
};

} // namespace norvex
