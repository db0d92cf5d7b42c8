/*
 * Builds the handover-history screen on RecordReport with two group boxes. Each box has its own
 * date-and-time range and search button; the first searches by login time, the second by handover
 * time. Either button calls search, which hands queryHandovers and the range's period text to the
 * base's runSearch. Card reads are routed to kCardNowhere while the screen is open.
 */
#include "ui/reports/HandoverRecordsReport.h"

#include "core/reports/RecordQueries.h"
#include "core/reports/ReportTotals.h"
#include "ui/AppContext.h"
#include "ui/CardRouting.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/ReportList.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTimeEdit>

namespace norvex {

HandoverRecordsReport::HandoverRecordsReport(AppContext& ctx, QWidget* parent)
    : RecordReport(ctx, parent,
                   {"FrmJbgl",
                    QStringLiteral("交班历史查询"),
                    QStringLiteral("交班记录报表"),
                    /*closeButton=*/false,
                    {QStringLiteral("消费金额"), QStringLiteral("实收充值金额"),
                     QStringLiteral("退货返还现金"), QStringLiteral("退货返还储值")}}) {
    const QDateTime now = ctx_.clock().now();
    // frame builds box n (1 or 2), puts it in column n−1 of the base's filters grid, wires its
    // button and returns the button.
    const auto frame = [&](int n, const QString& caption, HandoverWindow by) {
        auto* box = new QGroupBox(caption, this);
        box->setObjectName(QStringLiteral("Frame%1").arg(n));
        const auto date = [&](const QString& name) {
            // Each date editor starts at today's date.
            auto* p = new QDateEdit(now.date(), box);
            p->setObjectName(name);
            withCalendar(p);
            p->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            return p;
        };
        const auto time = [&](const QString& name, const QTime& t) {
            auto* p = new QTimeEdit(t, box);
            p->setObjectName(name);
            p->setDisplayFormat(QStringLiteral("HH:mm:ss"));
            return p;
        };
        // From the start of today to now.
        QDateEdit* dtStart = date(QStringLiteral("dtStart%1").arg(n));
        // Box defaults run from 00:00:00 today to the time of opening.
        QTimeEdit* timeStart = time(QStringLiteral("TimeStart%1").arg(n), QTime(0, 0, 0));
        QDateEdit* dtEnd = date(QStringLiteral("dtEnd%1").arg(n));
        QTimeEdit* timeEnd = time(QStringLiteral("TimeEnd%1").arg(n), now.time());
        // Box 1 gets cmdSearch0 and box 2 gets cmdSearch1.
        auto* button =
            namedButton(box, n == 1 ? "cmdSearch0" : "cmdSearch1", QStringLiteral("查询"));
        auto* grid = new QGridLayout(box);
        grid->addWidget(new QLabel(QStringLiteral("起始时间："), box), 0, 0);
        grid->addWidget(dtStart, 0, 1);
        grid->addWidget(timeStart, 0, 2);
        grid->addWidget(new QLabel(QStringLiteral("截止时间："), box), 1, 0);
        grid->addWidget(dtEnd, 1, 1);
        grid->addWidget(timeEnd, 1, 2);
        // The button spans both rows of the box.
        grid->addWidget(button, 0, 3, 2, 1);
        filters->addWidget(box, 0, n - 1);
        // The editor pointers are captured by value and read only when the button is clicked. This
        // way each box searches with its own current values, each date joined to its time.
        connect(button, &QPushButton::clicked, this, [=, this] {
            search(by, QDateTime(dtStart->date(), timeStart->time()),
                   QDateTime(dtEnd->date(), timeEnd->time()));
        });
        return button;
    };
    // The two buttons are stored in the base's searchButtons_, login-time box first.
    searchButtons_ = {frame(1, QStringLiteral("按照登录时间"), HandoverWindow::ByLoginTime),
                      frame(2, QStringLiteral("按照交班时间"), HandoverWindow::ByHandoverTime)};
    // The handover headers are shown before any search.
    lvTb->setTable({handoverHeaders(), {}});

    waitForCards(kCardNowhere);
    ctx_.closeBusy();
}

void HandoverRecordsReport::search(HandoverWindow by, const QDateTime& start,
                                   const QDateTime& end) {
    // The period text is built from the full date-times, so the times appear with the dates.
    runSearch([&] { return queryHandovers(ctx_.store(), by, start, end); }, periodText(start, end));
}

} // namespace norvex
