#pragma once

#include "ui/CardRouting.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <optional>

namespace norvex {

class AppContext;
class ReportChart;
class ReportList;

// "营业情况统计": turnover per day over a date range and per month over a range of months,
// one row per period including those without business, their totals, and a chart of them beside
// each list. The console opens it modally; card reads are ignored while it is open.
class TurnoverReport : public QDialog {
    Q_OBJECT
public:
    explicit TurnoverReport(AppContext& ctx, QWidget* parent = nullptr);

    // 0: per day (dcButton1), 1: per month (dcButton2).
    void showTab(int index);

private:
    void countDays();
    void countMonths();

    AppContext& ctx_;
    QButtonGroup* tabs_;
    std::optional<CardTargetScope> cardScope_;
    QLabel* picShow;

    QWidget* Pic2; // per day
    QDateEdit* dtStart;
    QDateEdit* dtEnd;
    ReportList* lvTb1;
    ReportChart* chart1;
    QPushButton* cmdSearch1;

    QWidget* Pic1; // per month
    QComboBox* comY1;
    QComboBox* comM1;
    QComboBox* comY2;
    QComboBox* comM2;
    ReportList* lvTb2;
    ReportChart* chart2;
    QPushButton* cmdSearch2;
};

} // namespace norvex
