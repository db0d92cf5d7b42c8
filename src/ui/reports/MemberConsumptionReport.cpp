/*
 * Shows two panels in one dialog, Pic1 (summary) and Pic2 (detail), switched by the tab buttons
 * through showTab, which also moves card routing to the shown panel's card field. On the summary
 * panel, searchRecords fills lvXfjl, selects the first record and calls showLinesOf to load its
 * goods lines into lvXfxx. Clicking another record reloads lvXfxx the same way. On the detail
 * panel, searchDetail fills lvXfmx with goods lines. Each panel's export and print buttons are
 * tied to that panel's own list, and lvXfxx has none.
 */
#include "MemberConsumptionReport.h"

#include "core/reports/ConsumptionReports.h"
#include "core/reports/ReportTotals.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/reports/ExportList.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/ReportList.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace norvex {

namespace {

// The loading label stays hidden until a query shows it.
QLabel* busyPanel(QWidget* parent, const char* name) {
    auto* label = new QLabel(QStringLiteral("数据载入中..."), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->hide();
    return label;
}

// The first choice is selected.
QComboBox* operatorList(QWidget* parent, const char* name, const QStringList& choices) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->addItems(choices);
    list->setCurrentIndex(0);
    return list;
}

// The filter row shared by both tabs.
QHBoxLayout* filterRow(QDateEdit* start, QDateEdit* end, QComboBox* op, QLineEdit* card,
                       QPushButton* search) {
    // The labels are created without a parent. They take the panel as parent once this row joins
    // the panel's layout.
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("消费日期：")));
    row->addWidget(start);
    row->addWidget(new QLabel(QStringLiteral("到")));
    row->addWidget(end);
    row->addWidget(new QLabel(QStringLiteral("操作员：")));
    row->addWidget(op);
    row->addWidget(new QLabel(QStringLiteral("会员卡号：")));
    row->addWidget(card);
    row->addWidget(search);
    row->addStretch();
    return row;
}

} // namespace

MemberConsumptionReport::MemberConsumptionReport(AppContext& ctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx) {
    setObjectName("FrmMemXf");
    setWindowTitle(QStringLiteral("会员消费统计"));
    resize(900, 600);

    // If the operator query fails, the list falls back to kAnyOperator alone.
    QStringList operators{QString::fromUtf16(kAnyOperator)};
    runGuarded(ctx_, this, [&] { operators = consumptionOperatorChoices(ctx_.store()); });
    const QDate today = ctx_.clock().today();

    auto* cmdTab0 = namedButton(this, "cmdTab0", QStringLiteral("会员消费汇总"));
    auto* cmdTab1 = namedButton(this, "cmdTab1", QStringLiteral("会员消费明细"));
    tabs_ = tabButtons(this, {cmdTab0, cmdTab1});

    Pic1 = new QWidget(this);
    Pic1->setObjectName("Pic1");
    dtStart = datePicker(Pic1, "dtStart", today);
    dtEnd = datePicker(Pic1, "dtEnd", today);
    comCzy = operatorList(Pic1, "comCzy", operators);
    txtID = named<QLineEdit>(Pic1, "txtID");
    cmdSearch = namedButton(Pic1, "cmdSearch", QStringLiteral("查询(&S)"));
    lvXfjl = new ReportList(Pic1);
    lvXfjl->setObjectName("lvXfjl");
    lvXfxx = new ReportList(Pic1);
    lvXfxx->setObjectName("lvXfxx");
    picShow1 = busyPanel(Pic1, "picShow1");
    picShow2 = busyPanel(Pic1, "picShow2");
    auto* cmdExcel = namedButton(Pic1, "cmdExcel", QStringLiteral("导出为&Excel"));
    auto* cmdPrint = namedButton(Pic1, "cmdPrint", QStringLiteral("打印(&P)"));
    auto* cmdClose = namedButton(Pic1, "cmdClose", QStringLiteral("关闭(&C)"));
    auto* summary = new QVBoxLayout(Pic1);
    summary->addLayout(filterRow(dtStart, dtEnd, comCzy, txtID, cmdSearch));
    summary->addWidget(new QLabel(QStringLiteral("消费记录")));
    summary->addWidget(picShow1);
    // The records list gets three parts of the height and the lines list two.
    summary->addWidget(lvXfjl, 3);
    summary->addWidget(new QLabel(QStringLiteral("消费详细")));
    summary->addWidget(picShow2);
    summary->addWidget(lvXfxx, 2);
    summary->addLayout(buttonRow({cmdExcel, cmdPrint, cmdClose}));

    Pic2 = new QWidget(this);
    Pic2->setObjectName("Pic2");
    dtStart2 = datePicker(Pic2, "dtStart2", today);
    dtEnd2 = datePicker(Pic2, "dtEnd2", today);
    comCzy2 = operatorList(Pic2, "comCzy2", operators);
    txtID2 = named<QLineEdit>(Pic2, "txtID2");
    cmdSearch2 = namedButton(Pic2, "cmdSearch2", QStringLiteral("查询"));
    lvXfmx = new ReportList(Pic2);
    lvXfmx->setObjectName("lvXfmx");
    picShow3 = busyPanel(Pic2, "picShow3");
    auto* dcButton11 = namedButton(Pic2, "dcButton11", QStringLiteral("导出&Excel"));
    auto* dcButton12 = namedButton(Pic2, "dcButton12", QStringLiteral("打印(&P)"));
    auto* cmdClose2 = namedButton(Pic2, "cmdClose2", QStringLiteral("关闭(&C)"));
    auto* detail = new QVBoxLayout(Pic2);
    detail->addLayout(filterRow(dtStart2, dtEnd2, comCzy2, txtID2, cmdSearch2));
    detail->addWidget(picShow3);
    detail->addWidget(lvXfmx);
    detail->addLayout(buttonRow({dcButton11, dcButton12, cmdClose2}));

    auto* tabs = new QHBoxLayout;
    tabs->addWidget(cmdTab0);
    tabs->addWidget(cmdTab1);
    tabs->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tabs);
    layout->addWidget(Pic1);
    // Both panels sit in the layout, and showTab hides the one not chosen.
    layout->addWidget(Pic2);

    connect(cmdTab0, &QPushButton::clicked, this, [this] { showTab(0); });
    connect(cmdTab1, &QPushButton::clicked, this, [this] { showTab(1); });
    connect(cmdSearch, &QPushButton::clicked, this, &MemberConsumptionReport::searchRecords);
    connect(cmdSearch2, &QPushButton::clicked, this, &MemberConsumptionReport::searchDetail);
    // Return in a card field searches and goes no further (no default button closes the screen).
    connect(txtID, &QLineEdit::returnPressed, this, &MemberConsumptionReport::searchRecords);
    connect(txtID2, &QLineEdit::returnPressed, this, &MemberConsumptionReport::searchDetail);
    connect(lvXfjl, &ReportList::rowClicked, this, &MemberConsumptionReport::showLinesOf);
    connectExportButtons(ctx_, this, cmdExcel, cmdPrint, lvXfjl, QStringLiteral("消费记录报表"));
    connectExportButtons(ctx_, this, dcButton11, dcButton12, lvXfmx,
                         QStringLiteral("会员消费明细报表"));
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdClose2, &QPushButton::clicked, this, &QDialog::reject);
    // Turning off autoDefault on every button, tab and panel alike, keeps Return from pressing a
    // button that last had focus.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
    }

    // The first card scope is created here; cardScope_ is empty until this call.
    showTab(0);
    ctx_.closeBusy();
}

void MemberConsumptionReport::showTab(int index) {
    const bool summary = index == 0;
    Pic1->setVisible(summary);
    Pic2->setVisible(!summary);
    // The tab shown receives the card reads; the target in force at opening comes back on close.
    cardScope_.reset();
    // reset destroys the previous tab's scope before emplace builds the next, so the dialog holds
    // at most one scope at a time.
    if (summary) {
        cardScope_.emplace(ctx_, kCardConsumptionReport, txtID, [this] { searchRecords(); });
    } else {
        cardScope_.emplace(ctx_, kCardConsumptionReport2, txtID2, [this] { searchDetail(); });
    }
    // Index 0 marks the summary tab button and 1 the detail tab button.
    markSelected(tabs_, summary ? 0 : 1);
}

void MemberConsumptionReport::searchRecords() {
    // The disabled button doubles as a busy flag, so a card read or Return during a running search
    // returns at once.
    if (!cmdSearch->isEnabled()) {
        return;
    }
    // The lines list is cleared too, so no goods lines remain from a record of the last search.
    lvXfjl->clear();
    lvXfxx->clear();
    cmdSearch->setEnabled(false);
    picShow1->show();
    restartReader(ctx_);
    const ConsumptionFilter filter{dtStart->date(), dtEnd->date(), comCzy->currentText(),
                                   txtID->text()};
    ReportTable records;
    if (runGuarded(ctx_, this, [&] { records = consumptionRecords(ctx_.store(), filter); })) {
        addTotals(records, {QStringLiteral("消费金额"), QStringLiteral("所得积分")},
                  ctx_.session().decimals);
        records.period = periodText(filter.from, filter.to);
        lvXfjl->setTable(std::move(records));
        // When rows came back, the first record is selected and its lines are loaded without a
        // click.
        if (!lvXfjl->isEmpty()) {
            lvXfjl->selectRow(0);
            showLinesOf(0);
        }
    }
    picShow1->hide();
    cmdSearch->setEnabled(true);
}

void MemberConsumptionReport::showLinesOf(int row) {
    lvXfxx->clear();
    bool isNumber = false;
    // The first cell of the row is read as the consumption id. For example, a cell of 1024 loads
    // the lines of consumption 1024. A cell that does not parse as a number leaves the lines list
    // empty.
    const qint64 id = lvXfjl->table().cell(row, 0).toLongLong(&isNumber);
    if (!isNumber) {
        return;
    }
    // Unlike the searches, this method has no busy flag.
    picShow2->show();
    restartReader(ctx_);
    ReportTable lines;
    if (runGuarded(ctx_, this, [&] { lines = consumptionLines(ctx_.store(), id); })) {
        fixAmounts(lines, {QStringLiteral("商品单价"), QStringLiteral("折后单价")},
                   ctx_.session().decimals);
        // No period is set on these lines, and this list has no export or print buttons.
        addTotals(lines, {QStringLiteral("消费金额")}, ctx_.session().decimals);
        lvXfxx->setTable(std::move(lines));
    }
    picShow2->hide();
}

void MemberConsumptionReport::searchDetail() {
    if (!cmdSearch2->isEnabled()) {
        return;
    }
    // The card field is trimmed in place, so the operator sees the exact value searched.
    txtID2->setText(txtID2->text().trimmed());
    lvXfmx->clear();
    cmdSearch2->setEnabled(false);
    picShow3->show();
    restartReader(ctx_);
    const ConsumptionFilter filter{dtStart2->date(), dtEnd2->date(), comCzy2->currentText(),
                                   txtID2->text()};
    ReportTable lines;
    // On failure the detail list stays empty from the clear above.
    if (runGuarded(ctx_, this, [&] { lines = consumptionDetail(ctx_.store(), filter); })) {
        fixAmounts(lines, {QStringLiteral("商品单价"), QStringLiteral("折后单价")},
                   ctx_.session().decimals);
        // Quantity and amount are totalled, and the period heads any export or printout of the
        // list.
        addTotals(lines, {QStringLiteral("数量"), QStringLiteral("消费金额")},
                  ctx_.session().decimals);
        lines.period = periodText(filter.from, filter.to);
        lvXfmx->setTable(std::move(lines));
    }
    picShow3->hide();
    cmdSearch2->setEnabled(true);
}

} // namespace norvex
