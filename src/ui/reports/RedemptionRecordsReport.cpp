/*
 * Builds the points redemption screen: date range, member level, card number and operator filters
 * feed queryRedemptions. 兑换积分 is summed into the totals row, and the export and print buttons are
 * present because an export title is given.
 */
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
    : RecordReport(ctx, parent,
                   {"FrmJfcx",
                    QStringLiteral("积分兑换统计"),
                    QStringLiteral("积分兑换统计报表"),
                    true,
                    {QStringLiteral("兑换积分")}}) {
    QDateEdit* dtStart;
    QDateEdit* dtEnd;
    addDateRange(QStringLiteral("兑换时间："), dtStart, dtEnd);
    QComboBox* comLv = addChoice(QStringLiteral("会员类型："), "comLv", levels());
    QLineEdit* txtID = addField(QStringLiteral("卡号："), "txtID");
    QComboBox* comCzy = addChoice(QStringLiteral("操作员："), "comCzy", operatorNames());
    QPushButton* cmdSearch = namedButton(this, "cmdSearch", QStringLiteral("查询(&S)"));
    addSearchButtons({cmdSearch});
    lvTb->setTable({redemptionRecordHeaders(), {}});

    // One search routine serves both the button and card reads, and it reads the widgets each time
    // it runs, so edits made after construction take effect.
    const auto search = [=, this] {
        // The card number is used trimmed; the field keeps what was typed.
        const RecordFilter f{dtStart->date(), dtEnd->date(), choice(comLv), choice(comCzy),
                             txtID->text().trimmed()};
        // f is captured by reference, which holds because runSearch calls the query before search
        // returns.
        runSearch([&] { return queryRedemptions(ctx_.store(), f); });
    };
    connect(cmdSearch, &QPushButton::clicked, this, search);
    // Card reads for this screen's code go into txtID, with search as the action.
    waitForCards(kCardPointsQuery, txtID, search);
    ctx_.closeBusy();
}

} // namespace norvex
