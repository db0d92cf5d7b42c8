#include "ui/reports/RedemptionRecordsReport.h"

#include "core/reports/RecordQueries.h"
#include "ui/AppContext.h"
#include "ui/CardRouting.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/ReportList.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace norvex {

RedemptionRecordsReport::RedemptionRecordsReport(AppContext& ctx, QWidget* parent)
    : RecordReport(
          ctx, parent,
          {"FrmJfcx", QStringLiteral("积分兑换统计"), QStringLiteral("积分兑换统计报表")}) {
    addDateRange(QStringLiteral("兑换时间："), dtStart, dtEnd);
    comLv = addChoice(QStringLiteral("会员类型："), "comLv", levels());
    txtID = addField(QStringLiteral("卡号："), "txtID");
    comCzy = addChoice(QStringLiteral("操作员："), "comCzy", operatorNames());
    cmdSearch = namedButton(this, "cmdSearch", QStringLiteral("查询(&S)"));
    addSearchButtons({cmdSearch});
    lvTb->setTable({redemptionRecordHeaders(), {}});

    connect(cmdSearch, &QPushButton::clicked, this, &RedemptionRecordsReport::search);
    waitForCards(kCardPointsQuery, txtID, [this] { search(); });
    ctx_.closeBusy();
}

void RedemptionRecordsReport::search() {
    // The card number is used trimmed; the field keeps what was typed.
    RecordFilter f{dtStart->date(), dtEnd->date(), choice(comLv), choice(comCzy),
                   txtID->text().trimmed()};
    runSearch([&] { return queryRedemptions(ctx_.store(), f); });
}

} // namespace norvex
