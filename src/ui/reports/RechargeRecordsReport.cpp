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
    : RecordReport(
          ctx, parent,
          {"FrmCzjl", QStringLiteral("会员充值记录查询"), QStringLiteral("会员充值记录报表")}) {
    addDateRange(QStringLiteral("充值时间："), dtStart, dtEnd);
    comLb = addChoice(QStringLiteral("会员类别："), "comLb", levels());
    txtID = addField(QStringLiteral("卡号："), "txtID");
    comCzy = addChoice(QStringLiteral("操作员："), "comCzy", operatorNames());
    cmdSearch = namedButton(this, "cmdSearch", QStringLiteral("查询(&S)"));
    addSearchButtons({cmdSearch});
    lvTb->setTable({rechargeRecordHeaders(), {}});

    connect(cmdSearch, &QPushButton::clicked, this, &RechargeRecordsReport::search);
    waitForCards(kCardRechargeRecords, txtID, [this] { search(); });
    ctx_.closeBusy();
}

void RechargeRecordsReport::search() {
    txtID->setText(txtID->text().trimmed());
    RecordFilter f{dtStart->date(), dtEnd->date(), choice(comLb), choice(comCzy), txtID->text()};
    runSearch([&] { return queryRecharges(ctx_.store(), f); });
}

} // namespace norvex
