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
    addDateRange(QString(), dtStart, dtEnd);
    comCzy = addChoice(QStringLiteral("操作员："), "comCzy", operatorNames());
    cmdSearch = namedButton(this, "cmdSearch", QStringLiteral("查询(&S)"));
    addSearchButtons({cmdSearch});
    lvTb->setTable({systemLogHeaders(), {}});

    connect(cmdSearch, &QPushButton::clicked, this, &OperationLogReport::search);
    waitForCards(kCardNowhere);
    ctx_.closeBusy();
}

void OperationLogReport::search() {
    const QDate from = dtStart->date(), to = dtEnd->date();
    const QString op = choice(comCzy);
    runSearch([&] { return querySystemLog(ctx_.store(), from, to, op); });
}

} // namespace norvex
