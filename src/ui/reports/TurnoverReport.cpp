/*
 * Builds the turnover statistics dialog with two panes switched by tab buttons: per-day figures
 * over a date range and per-month figures over year and month lists. Each pane has a list, a chart
 * beside it, and Search, Excel, Print and Close buttons. A search clears its list and chart,
 * disables its button, shows the loading label, restarts the reader and shows busy. It then runs
 * the query under runGuarded; only when that succeeds are the list, with totals, and the chart
 * filled from the same figures. The loading label, busy state and button are restored either way.
 * The export buttons take the chart's picture along with the list.
 */
#include "TurnoverReport.h"

#include "core/reports/ReportTotals.h"
#include "core/reports/Turnover.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/reports/ExportList.h"
#include "ui/reports/ReportChart.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/ReportList.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace norvex {

namespace {

// Bounds of the year lists, both inclusive, so each year list has 320 entries.
constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2299;

// The list as the operator reads it: figures with the store's decimals and their totals.
ReportTable shownTable(AppContext& ctx, const std::vector<TurnoverFigures>& figures,
                       const QString& periodHeader, const QString& period) {
    // The first column holds the period under periodHeader; totals are added for every other
    // column, using the session's decimals.
    ReportTable table = turnoverTable(figures, periodHeader);
    addTotals(table, table.headers.mid(1), ctx.session().decimals);
    table.period = period;
    return table;
}

// The list and its chart side by side, the list as wide as its columns need.
QHBoxLayout* listAndChart(ReportList* list, ReportChart* chart) {
    auto* row = new QHBoxLayout;
    // Stretch factors 5 and 6, so spare width goes slightly more to the chart than to the list.
    row->addWidget(list, 5);
    row->addWidget(chart, 6);
    return row;
}

QComboBox* numberList(QWidget* parent, const char* name, int first, int last,
                      const QString& current) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    // Inclusive on both ends: first 1 and last 12 give the twelve month entries.
    for (int n = first; n <= last; ++n) {
        list->addItem(QString::number(n));
    }
    // findText gives -1 when current is not listed, for example a year past the last one, and max
    // turns that into the first entry.
    list->setCurrentIndex(std::max(0, list->findText(current)));
    return list;
}

} // namespace

TurnoverReport::TurnoverReport(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName("FrmYyqk");
    setWindowTitle(QStringLiteral("营业情况统计"));
    resize(960, 600);
    // No card read is taken here; the target in force at opening comes back on close.
    cardScope_.emplace(ctx_, kCardNowhere);
    const QDate today = ctx_.clock().today();

    auto* dcButton1 = namedButton(this, "dcButton1", QStringLiteral("日营业额统计"));
    auto* dcButton2 = namedButton(this, "dcButton2", QStringLiteral("月营业额统计"));
    // tabs_ keeps the two buttons in the order 0 per day, 1 per month, the indexes markSelected
    // receives from showTab.
    tabs_ = tabButtons(this, {dcButton1, dcButton2});
    // The loading label stays hidden except while a search is running.
    picShow = new QLabel(QStringLiteral("数据载入中..."), this);
    picShow->setObjectName("picShow");
    picShow->setAlignment(Qt::AlignCenter);
    picShow->hide();

    Pic2 = new QWidget(this);
    Pic2->setObjectName("Pic2");
    dtStart = datePicker(Pic2, "dtStart", today);
    dtEnd = datePicker(Pic2, "dtEnd", today);
    lvTb1 = named<ReportList>(Pic2, "lvTb1");
    chart1 = named<ReportChart>(Pic2, "chartTb1");
    cmdSearch1 = namedButton(Pic2, "cmdSearch1", QStringLiteral("统计"));
    auto* cmdExcel1 = namedButton(Pic2, "cmdExcel1", QStringLiteral("导出&Excel"));
    auto* cmdPrint1 = namedButton(Pic2, "cmdPrint1", QStringLiteral("打印(&P)"));
    auto* cmdClose1 = namedButton(Pic2, "cmdClose1", QStringLiteral("关闭(&C)"));
    auto* dayFilter = new QHBoxLayout;
    dayFilter->addWidget(new QLabel(QStringLiteral("从")));
    dayFilter->addWidget(dtStart);
    dayFilter->addWidget(new QLabel(QStringLiteral("到")));
    dayFilter->addWidget(dtEnd);
    dayFilter->addStretch();
    auto* days = new QVBoxLayout(Pic2);
    days->addLayout(dayFilter);
    days->addLayout(listAndChart(lvTb1, chart1), 1);
    days->addLayout(buttonRow({cmdSearch1, cmdExcel1, cmdPrint1, cmdClose1}));

    Pic1 = new QWidget(this);
    Pic1->setObjectName("Pic1");
    // Both year lists start at the current year, while both month lists start at month 1.
    const QString year = today.toString(QStringLiteral("yyyy"));
    comY1 = numberList(Pic1, "comY1", kFirstYear, kLastYear, year);
    comM1 = numberList(Pic1, "comM1", 1, 12, QStringLiteral("1"));
    comY2 = numberList(Pic1, "comY2", kFirstYear, kLastYear, year);
    comM2 = numberList(Pic1, "comM2", 1, 12, QStringLiteral("1"));
    lvTb2 = named<ReportList>(Pic1, "lvTb2");
    chart2 = named<ReportChart>(Pic1, "chartTb2");
    cmdSearch2 = namedButton(Pic1, "cmdSearch2", QStringLiteral("统计"));
    auto* cmdExcel2 = namedButton(Pic1, "cmdExcel2", QStringLiteral("导出&Excel"));
    auto* cmdPrint2 = namedButton(Pic1, "cmdPrint2", QStringLiteral("打印(&P)"));
    auto* cmdClose2 = namedButton(Pic1, "cmdClose2", QStringLiteral("关闭(&C)"));
    auto* monthFilter = new QHBoxLayout;
    monthFilter->addWidget(new QLabel(QStringLiteral("从")));
    monthFilter->addWidget(comY1);
    monthFilter->addWidget(new QLabel(QStringLiteral("年")));
    monthFilter->addWidget(comM1);
    monthFilter->addWidget(new QLabel(QStringLiteral("月份到")));
    monthFilter->addWidget(comY2);
    monthFilter->addWidget(new QLabel(QStringLiteral("年")));
    monthFilter->addWidget(comM2);
    monthFilter->addWidget(new QLabel(QStringLiteral("月份")));
    monthFilter->addStretch();
    auto* months = new QVBoxLayout(Pic1);
    months->addLayout(monthFilter);
    months->addLayout(listAndChart(lvTb2, chart2), 1);
    months->addLayout(buttonRow({cmdSearch2, cmdExcel2, cmdPrint2, cmdClose2}));

    auto* tabs = new QHBoxLayout;
    tabs->addWidget(dcButton1);
    tabs->addWidget(dcButton2);
    tabs->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tabs);
    layout->addWidget(picShow);
    layout->addWidget(Pic2, 1);
    layout->addWidget(Pic1, 1);

    connect(dcButton1, &QPushButton::clicked, this, [this] { showTab(0); });
    connect(dcButton2, &QPushButton::clicked, this, [this] { showTab(1); });
    connect(cmdSearch1, &QPushButton::clicked, this, &TurnoverReport::countDays);
    connect(cmdSearch2, &QPushButton::clicked, this, &TurnoverReport::countMonths);
    // The chart is drawn only when an export asks for it, so the picture matches the figures shown
    // at that moment.
    connectExportButtons(ctx_, this, cmdExcel1, cmdPrint1, lvTb1,
                         QStringLiteral("日营业额统计报表"), [this] { return chart1->picture(); });
    connectExportButtons(ctx_, this, cmdExcel2, cmdPrint2, lvTb2,
                         QStringLiteral("月营业额统计报表"), [this] { return chart2->picture(); });
    connect(cmdClose1, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdClose2, &QPushButton::clicked, this, &QDialog::reject);
    // With auto-default off, pressing Enter in a date or year field does not press whichever
    // button last held the focus.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
    }

    // Opens on the per-day pane and marks its tab button.
    showTab(0);
    ctx_.closeBusy();
}

void TurnoverReport::showTab(int index) {
    // Any index other than 0 shows the per-month pane.
    const bool perDay = index == 0;
    Pic2->setVisible(perDay);
    Pic1->setVisible(!perDay);
    markSelected(tabs_, perDay ? 0 : 1);
}

void TurnoverReport::countDays() {
    // Clearing before the query means a failed query leaves an empty list and chart, not the
    // previous results.
    lvTb1->clear();
    chart1->clearFigures();
    cmdSearch1->setEnabled(false);
    picShow->show();
    restartReader(ctx_);
    ctx_.showBusy();
    std::vector<TurnoverFigures> figures;
    // runGuarded returns false when the query fails; the list and chart then stay empty.
    if (runGuarded(ctx_, this, [&] {
            figures = dailyTurnover(ctx_.store(), dtStart->date(), dtEnd->date());
        })) {
        lvTb1->setTable(shownTable(ctx_, figures, QStringLiteral("日期"),
                                   periodText(dtStart->date(), dtEnd->date())));
        chart1->showTurnover(figures);
    }
    // Busy state, loading label and button are restored whether the query succeeded or not.
    ctx_.closeBusy();
    picShow->hide();
    cmdSearch1->setEnabled(true);
}

void TurnoverReport::countMonths() {
    lvTb2->clear();
    chart2->clearFigures();
    cmdSearch2->setEnabled(false);
    picShow->show();
    restartReader(ctx_);
    ctx_.showBusy();
    // The lists offer only numbers; anything else counts as no month and gives an empty list.
    bool ok[4] = {};
    const int y1 = comY1->currentText().toInt(&ok[0]);
    const int m1 = comM1->currentText().toInt(&ok[1]);
    const int y2 = comY2->currentText().toInt(&ok[2]);
    const int m2 = comM2->currentText().toInt(&ok[3]);
    std::vector<TurnoverFigures> figures;
    if (ok[0] && ok[1] && ok[2] && ok[3] &&
        runGuarded(ctx_, this, [&] { figures = monthlyTurnover(ctx_.store(), y1, m1, y2, m2); })) {
        // Months are padded to two digits and years are not, so months 3 and 11 of years y1 and y2
        // read as y1-03 至 y2-11.
        const QString period = QStringLiteral("%1-%2 至 %3-%4")
                                   .arg(y1)
                                   .arg(m1, 2, 10, QLatin1Char('0'))
                                   .arg(y2)
                                   .arg(m2, 2, 10, QLatin1Char('0'));
        lvTb2->setTable(shownTable(ctx_, figures, QStringLiteral("月份"), period));
        chart2->showTurnover(figures);
    }
    // Reached on every path, including unreadable list text and a failed query.
    ctx_.closeBusy();
    picShow->hide();
    cmdSearch2->setEnabled(true);
}

} // namespace norvex
