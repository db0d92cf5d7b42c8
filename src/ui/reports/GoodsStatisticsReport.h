#pragma once

#include "ui/CardRouting.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace norvex {

class AppContext;
class ReportList;

// "商品消费统计": goods sold in a date range per goods code, with profit and profit rate.
// Reads only; card reads are ignored while it is open.
class GoodsStatisticsReport : public QDialog {
    Q_OBJECT
public:
    explicit GoodsStatisticsReport(AppContext& ctx, QWidget* parent = nullptr);

private:
    void search();

    AppContext& ctx_;
    CardTargetScope cardTarget_;
    QDateEdit* dtStart;
    QDateEdit* dtEnd;
    QComboBox* comLb;
    QLineEdit* txtSpID;
    ReportList* lvTb;
    QPushButton* cmdSearch;
    QLabel* picShow;
};

} // namespace norvex
