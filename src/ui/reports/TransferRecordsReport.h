#pragma once

#include "ui/reports/RecordReport.h"

namespace norvex {

// Transfers of a date range, by operator, the levels and the cards of either side.
class TransferRecordsReport : public RecordReport {
    Q_OBJECT
public:
    explicit TransferRecordsReport(AppContext& ctx, QWidget* parent = nullptr);
    ~TransferRecordsReport() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    QLineEdit* txtZcID;
    QLineEdit* txtZrID;
    // The reader fills only the card field that has the focus.
    std::unique_ptr<CardTargetScope> fieldTarget_;
    bool closed_ = false;
};

} // namespace norvex
