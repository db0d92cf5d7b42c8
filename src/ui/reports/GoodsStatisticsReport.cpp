#include "ui/reports/GoodsStatisticsReport.h"

#include "core/catalogue/Goods.h"
#include "core/reports/GoodsStatistics.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/reports/ExportList.h"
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

} // namespace

GoodsStatisticsReport::GoodsStatisticsReport(AppContext& ctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx), cardTarget_(ctx, kCardNowhere) {
    setObjectName("FrmGoodsXf");
    setWindowTitle(QStringLiteral("商品消费统计"));

    const QDate today = ctx_.clock().now().date();
    dtStart = datePicker(this, "dtStart", today);
    dtEnd = datePicker(this, "dtEnd", today);
    comLb = new QComboBox(this);
    comLb->setObjectName("comLb");
    comLb->addItem(kAnyCategory);
    runGuarded(ctx_, this, [&] { comLb->addItems(listCategories(ctx_.store())); });
    comLb->setCurrentIndex(0);
    txtSpID = new QLineEdit(this);
    txtSpID->setObjectName("txtSpID");

    lvTb = new ReportList(this);
    lvTb->setObjectName("lvTb");
    lvTb->setTable(goodsStatisticsTable({}));
    picShow = new QLabel(QStringLiteral("数据载入中..."), this);
    picShow->setObjectName("picShow");
    picShow->setAlignment(Qt::AlignCenter);
    picShow->hide();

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
    layout->addWidget(lvTb, 1);
    layout->addLayout(buttonRow({cmdExcel, cmdPrint, cmdClose}));
    resize(900, 560);

    connect(cmdSearch, &QPushButton::clicked, this, &GoodsStatisticsReport::search);
    connectExportButtons(ctx_, this, cmdExcel, cmdPrint, lvTb, kReportTitle);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    ctx_.closeBusy();
}

void GoodsStatisticsReport::search() {
    lvTb->setTable(goodsStatisticsTable({}));
    cmdSearch->setEnabled(false);
    picShow->show();
    restartReader(ctx_);

    GoodsStatisticsQuery query;
    query.start = dtStart->date();
    query.end = dtEnd->date();
    query.category = comLb->currentText() == kAnyCategory ? QString() : comLb->currentText();
    query.goodsCode = txtSpID->text();
    runGuarded(ctx_, this,
               [&] { lvTb->setTable(goodsStatisticsTable(goodsStatistics(ctx_.store(), query))); });

    picShow->hide();
    cmdSearch->setEnabled(true);
}

} // namespace norvex
