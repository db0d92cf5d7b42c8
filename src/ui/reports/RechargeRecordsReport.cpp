/*
 * Builds the recharge records screen: date range, member level, card number and operator filters
 * feed queryRecharges. 付款金额 and 实际入账 are summed into the totals row, and the export and print
 * buttons are present because an export title is given.
 */
#include "ui/reports/RechargeRecordsReport.h"

#include "core/reports/RecordQueries.h"
#include "ui/AppContext.h"
#include "ui/CardRouting.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/ReportList.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace norvex {

RechargeRecordsReport::RechargeRecordsReport(AppContext& ctx, QWidget* parent)
    : RecordReport(ctx, parent,
                   {"FrmCzjl",
                    QStringLiteral("会员充值记录查询"),
                    QStringLiteral("会员充值记录报表"),
                    true,
                    {QStringLiteral("付款金额"), QStringLiteral("实际入账")}}) {
    QDateEdit* dtStart;
    QDateEdit* dtEnd;
    addDateRange(QStringLiteral("充值时间："), dtStart, dtEnd);
    QComboBox* comLb = addChoice(QStringLiteral("会员类别："), "comLb", levels());
    QLineEdit* txtID = addField(QStringLiteral("卡号："), "txtID");
    QComboBox* comCzy = addChoice(QStringLiteral("操作员："), "comCzy", operatorNames());
    QPushButton* cmdSearch = namedButton(this, "cmdSearch", QStringLiteral("查询(&S)"));
    addSearchButtons({cmdSearch});
    lvTb->setTable({rechargeRecordHeaders(), {}});

    // One search routine serves both the button and card reads, and it reads the widgets each time
    // it runs.
    const auto search = [=, this] {
        // The field is trimmed in place, so the operator sees the exact number that was searched.
        txtID->setText(txtID->text().trimmed());
        const RecordFilter f{dtStart->date(), dtEnd->date(), choice(comLb), choice(comCzy),
                             txtID->text()};
        // f is captured by reference, which holds because runSearch calls the query before search
        // returns.
        runSearch([&] { return queryRecharges(ctx_.store(), f); });
    };
    connect(cmdSearch, &QPushButton::clicked, this, search);
    // Card reads for this screen's code go into txtID, with search as the action.
    waitForCards(kCardRechargeRecords, txtID, search);
    ctx_.closeBusy();
}

} // namespace norvex
