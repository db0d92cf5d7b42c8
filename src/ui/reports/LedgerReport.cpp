/*
 * Builds the balance-and-points ledger screen on RecordReport: a date range, a card field and one
 * search. The search lambda reads the trimmed card and the two dates, then runs queryLedger
 * through runSearch. The same lambda is run by the button, by Return in the card field and by a
 * card read routed through kCardLedger.
 */
#include "ui/reports/LedgerReport.h"

#include "core/members/Ledger.h"
#include "ui/AppContext.h"
#include "ui/CardRouting.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/ReportList.h"

#include <QDateEdit>
#include <QLineEdit>

namespace norvex {

LedgerReport::LedgerReport(AppContext& ctx, QWidget* parent)
    : RecordReport(ctx, parent,
                   {"LedgerReport",
                    QStringLiteral("余额积分明细"),
                    QStringLiteral("会员余额积分明细报表"),
                    true,
                    {QStringLiteral("余额变动"), QStringLiteral("积分变动")}}) {
    QDateEdit* dtStart;
    QDateEdit* dtEnd;
    // addDateRange creates the two editors and returns them through these references.
    addDateRange(QStringLiteral("变动时间："), dtStart, dtEnd);
    QLineEdit* txtID = addField(QStringLiteral("卡号："), "txtID");
    txtID->setPlaceholderText(QStringLiteral("不填为全部会员"));
    QPushButton* cmdSearch = namedButton(this, "cmdSearch", QStringLiteral("查询(&S)"));
    addSearchButtons({cmdSearch});
    lvTb->setTable({ledgerHeaders(), {}});

    const auto search = [=, this] {
        // The card is trimmed, and an empty field queries every member.
        const QString card = txtID->text().trimmed();
        const QDate from = dtStart->date();
        const QDate to = dtEnd->date();
        // The values are copied into locals so the query lambda can capture them by reference.
        // Only dates go in, so the range covers whole days.
        runSearch([&] { return queryLedger(ctx_.store(), card, from, to); });
    };
    connect(cmdSearch, &QPushButton::clicked, this, search);
    connect(txtID, &QLineEdit::returnPressed, this, search);
    // A card read fills txtID and runs the same search.
    waitForCards(kCardLedger, txtID, search);
    ctx_.closeBusy();
}

} // namespace norvex
