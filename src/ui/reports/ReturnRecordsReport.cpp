/*
 * Builds the return-records search screen on top of RecordReport, with a date range, operator and
 * member-level choices, a card-number field and one search button. A click on the button, and the
 * same search handed to waitForCards with kCardReturnRecords and the card field, both trim the
 * card field, gather a RecordFilter and pass a returns query to runSearch, which fills the list.
 */
#include "ui/reports/ReturnRecordsReport.h"

#include "core/reports/RecordQueries.h"
#include "ui/AppContext.h"
#include "ui/CardRouting.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/ReportList.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace norvex {

ReturnRecordsReport::ReturnRecordsReport(AppContext& ctx, QWidget* parent)
    : RecordReport(ctx, parent,
                   {"FrmThjl",
                    QStringLiteral("退货记录查询"),
                    QStringLiteral("退货记录报表"),
                    true,
                    {QStringLiteral("退款金额")}}) {
    QDateEdit* dtStart;
    QDateEdit* dtEnd;
    addDateRange(QStringLiteral("退货时间："), dtStart, dtEnd);
    QComboBox* comCzy = addChoice(QStringLiteral("操 作 员："), "comCzy", operatorNames());
    QComboBox* comLb = addChoice(QStringLiteral("会员类别："), "comLb", levels());
    QLineEdit* txtID = addField(QStringLiteral("会员卡号："), "txtID");
    QPushButton* cmdSearch = namedButton(this, "cmdSearch", QStringLiteral("查询(&S)"));
    addSearchButtons({cmdSearch});
    // The list starts with the return headers and no rows, so its columns show before the first
    // search.
    lvTb->setTable({returnRecordHeaders(), {}});

    const auto search = [=, this] {
        // The trimmed text is written back, so the field shows exactly the card number that goes
        // into the filter.
        txtID->setText(txtID->text().trimmed());
        const RecordFilter f{dtStart->date(), dtEnd->date(), choice(comLb), choice(comCzy),
                             txtID->text()};
        runSearch([&] { return queryReturns(ctx_.store(), f); });
    };
    connect(cmdSearch, &QPushButton::clicked, this, search);
    waitForCards(kCardReturnRecords, txtID, search);
    // The busy indicator is closed only once the whole screen is built.
    ctx_.closeBusy();
}

} // namespace norvex
