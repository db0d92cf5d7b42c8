/*
 * Builds the goods-statistics dialog: the date range, category and goods-code filters feed search,
 * which runs goodsStatistics, shapes the rows through shownTable and fills both the list and the
 * chart. The export and print buttons read the list, and the chart's picture as drawn when they
 * are clicked. cardTarget_ holds card reads at kCardNowhere for as long as the dialog lives. The
 * category choices are loaded once, under a guard, while the dialog is built.
 */
#include "ui/reports/GoodsStatisticsReport.h"

#include "core/catalogue/Goods.h"
#include "core/reports/GoodsStatistics.h"
#include "core/reports/ReportTotals.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/reports/ExportList.h"
#include "ui/reports/ReportChart.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/ReportList.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvex {

namespace {

const QString kAnyCategory = QStringLiteral("不限");
const QString kReportTitle = QStringLiteral("商品消费统计报表");
const QString kQuantity = QStringLiteral("售出数量");
const QString kAmount = QStringLiteral("售出金额（元）");
const QString kProfit = QStringLiteral("利润（元）");

// The list as the operator reads it: amounts with the store's decimals, and the totals, whose
// profit rate is that of the summed profit on the summed amount.
ReportTable shownTable(const QList<GoodsStatisticsRow>& rows, int decimals) {
    // goodsStatisticsTable lays out the columns, fixAmounts rewrites the purchase-price column to
    // the store's decimals, and addTotals sums the quantity, amount and profit columns.
    ReportTable table = goodsStatisticsTable(rows);
    fixAmounts(table, {QStringLiteral("进价（元）")}, decimals);
    addTotals(table, {kQuantity, kAmount, kProfit}, decimals);
    // The rate cell is replaced only when addTotals has produced a totals row.
    if (!table.totals.isEmpty()) {
        Money amount;
        Money profit;
        // The rate is worked out in Money from each row's own amount and profit, not from the
        // total strings shown in the list.
        for (const GoodsStatisticsRow& row : rows) {
            amount += Money::fromReal(row.amount);
            profit += Money::fromReal(row.profit);
        }
        const int rate = int(table.headers.indexOf(QStringLiteral("利润率")));
        // A missing rate column, or a zero summed amount, leaves the cell as addTotals left it and
        // so avoids a division by zero. For example, a profit of 30 on 90 gives 3000 / 90 =
        // 33.333…, which is cut to 33.33 before the percent sign.
        if (rate >= 0 && !amount.isZero()) {
            // Cut to cents as each row's rate is.
            table.totals[rate] =
                profit.times(Money::yuan(100)).dividedBy(amount).truncateCents().toString() +
                QStringLiteral("%  ");
        }
    }
    return table;
}

} // namespace

GoodsStatisticsReport::GoodsStatisticsReport(AppContext& ctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx), cardTarget_(ctx, kCardNowhere) {
    setObjectName("FrmGoodsXf");
    setWindowTitle(QStringLiteral("商品消费统计"));

    // Both ends of the range start at the clock's current date.
    const QDate today = ctx_.clock().now().date();
    dtStart = datePicker(this, "dtStart", today);
    dtEnd = datePicker(this, "dtEnd", today);
    comLb = new QComboBox(this);
    comLb->setObjectName("comLb");
    comLb->addItem(kAnyCategory);
    // If listing the categories fails, the box holds only kAnyCategory, which search turns into
    // "no category filter".
    runGuarded(ctx_, this, [&] { comLb->addItems(listCategories(ctx_.store())); });
    comLb->setCurrentIndex(0);
    txtSpID = new QLineEdit(this);
    txtSpID->setObjectName("txtSpID");

    lvTb = new ReportList(this);
    lvTb->setObjectName("lvTb");
    // An empty table shows the column headers before the first search.
    lvTb->setTable(goodsStatisticsTable({}));
    picShow = new QLabel(QStringLiteral("数据载入中..."), this);
    picShow->setObjectName("picShow");
    picShow->setAlignment(Qt::AlignCenter);
    // The loading label appears only while search runs.
    picShow->hide();
    chart = new ReportChart(this);
    chart->setObjectName("chartTb");

    cmdSearch = namedButton(this, "cmdSearch", QStringLiteral("查询(&S)"));
    auto* cmdExcel = namedButton(this, "cmdExcel", QStringLiteral("导出&Excel"));
    auto* cmdPrint = namedButton(this, "cmdPrint", QStringLiteral("打印(&P)"));
    auto* cmdClose = namedButton(this, "cmdClose", QStringLiteral("关闭(&C)"));

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("消费日期："), this));
    filters->addWidget(dtStart);
    filters->addWidget(new QLabel(QStringLiteral("到"), this));
    filters->addWidget(dtEnd);
    filters->addWidget(new QLabel(QStringLiteral("商品类别："), this));
    filters->addWidget(comLb);
    filters->addWidget(new QLabel(QStringLiteral("商品编号："), this));
    filters->addWidget(txtSpID);
    filters->addWidget(cmdSearch);
    filters->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(picShow);
    auto* listAndChart = new QHBoxLayout;
    // The list takes two parts of the width and the chart one.
    listAndChart->addWidget(lvTb, 2);
    listAndChart->addWidget(chart, 1);
    layout->addLayout(listAndChart, 1);
    layout->addLayout(buttonRow({cmdExcel, cmdPrint, cmdClose}));
    resize(980, 600);

    connect(cmdSearch, &QPushButton::clicked, this, &GoodsStatisticsReport::search);
    // The lambda asks the chart for its picture at click time, so an export carries whatever the
    // last search drew.
    connectExportButtons(ctx_, this, cmdExcel, cmdPrint, lvTb, kReportTitle,
                         [this] { return chart->picture(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    ctx_.closeBusy();
}

void GoodsStatisticsReport::search() {
    // Clearing the list and chart first means a failed query leaves them empty, not showing the
    // last search's results.
    lvTb->setTable(goodsStatisticsTable({}));
    chart->clearFigures();
    // The button is disabled while the query runs, and both the success and failure paths
    // re-enable it at the end.
    cmdSearch->setEnabled(false);
    picShow->show();
    restartReader(ctx_);

    GoodsStatisticsQuery query;
    query.start = dtStart->date();
    query.end = dtEnd->date();
    // Choosing kAnyCategory sends an empty category.
    query.category = comLb->currentText() == kAnyCategory ? QString() : comLb->currentText();
    query.goodsCode = txtSpID->text();
    QList<GoodsStatisticsRow> rows;
    // The list and chart are filled only when the guarded query succeeds.
    if (runGuarded(ctx_, this, [&] { rows = goodsStatistics(ctx_.store(), query); })) {
        ReportTable table = shownTable(rows, ctx_.session().decimals);
        // The period from the two dates goes into the table and heads any printout of it.
        table.period = periodText(query.start, query.end);
        lvTb->setTable(std::move(table));
        chart->showTopGoods(rows);
    }

    picShow->hide();
    cmdSearch->setEnabled(true);
}

} // namespace norvex
