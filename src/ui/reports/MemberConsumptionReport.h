#pragma once

#include "ui/CardRouting.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <optional>

namespace norvex {

class AppContext;
class ReportList;

// "会员消费统计": consumption records with the goods lines of the chosen one (summary tab) and
// the goods lines of every consumption in a range (detail tab). The console opens it modally.
// A card read goes to the card field of the tab shown and runs its search.
class MemberConsumptionReport : public QDialog {
    Q_OBJECT
public:
    explicit MemberConsumptionReport(AppContext& ctx, QWidget* parent = nullptr);

    // 0: summary, 1: detail; as the tab buttons cmdTab0 and cmdTab1 do.
    void showTab(int index);

private:
    void searchRecords();
    void showLinesOf(int row);
    void searchDetail();

    AppContext& ctx_;
    QButtonGroup* tabs_;
    std::optional<CardTargetScope> cardScope_;

    QWidget* Pic1; // summary
    QDateEdit* dtStart;
    QDateEdit* dtEnd;
    QComboBox* comCzy;
    QLineEdit* txtID;
    QPushButton* cmdSearch;
    ReportList* lvXfjl;
    ReportList* lvXfxx;
    QLabel* picShow1;
    QLabel* picShow2;

    QWidget* Pic2; // detail
    QDateEdit* dtStart2;
    QDateEdit* dtEnd2;
    QComboBox* comCzy2;
    QLineEdit* txtID2;
    QPushButton* cmdSearch2;
    ReportList* lvXfmx;
    QLabel* picShow3;
};

} // namespace norvex
