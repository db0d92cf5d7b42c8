/*
 * Builds the system log query screen on the shared record frame: a date range and an operator
 * choice feed querySystemLog through one search button. The frame has no export title and no
 * totalled columns, so it shows no export or print buttons and no totals row.
 */
#include "ui/reports/OperationLogReport.h"

#include "core/reports/RecordQueries.h"
#include "ui/AppContext.h"
#include "ui/CardRouting.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/ReportList.h"

#include <QComboBox>
#include <QDateEdit>

namespace norvex {

OperationLogReport::OperationLogReport(AppContext& ctx, QWidget* parent)
    : RecordReport(ctx, parent, {"FrmRizhi", QStringLiteral("系统日志查询"), QString()}) {
    QDateEdit* dtStart;
    QDateEdit* dtEnd;
    addDateRange(QString(), dtStart, dtEnd);
    QComboBox* comCzy = addChoice(QStringLiteral("操作员："), "comCzy", operatorNames());
    QPushButton* cmdSearch = namedButton(this, "cmdSearch", QStringLiteral("查询(&S)"));
    addSearchButtons({cmdSearch});
    lvTb->setTable({systemLogHeaders(), {}});

    // Widgets are captured by pointer and read on each click, so every search uses the dates and
    // operator set at that moment.
    connect(cmdSearch, &QPushButton::clicked, this, [=, this] {
        const QDate from = dtStart->date(), to = dtEnd->date();
        const QString op = choice(comCzy);
        // choice gives an empty string for "不限".
        runSearch([&] { return querySystemLog(ctx_.store(), from, to, op); });
    });
    // The reader target is held with no field or action.
    waitForCards(kCardNowhere);
    ctx_.closeBusy();
}

} // namespace norvex
