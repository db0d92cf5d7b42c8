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
class ReportChart;
class ReportList;

// "商品消费统计": goods sold in a date range per goods code, with profit and profit rate, their
// totals, and the best-selling goods as a chart beside the list. Reads only; card reads are
// ignored while it is open.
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
    ReportChart* chart;
    QPushButton* cmdSearch;
    QLabel* picShow;
};

} // namespace norvex
