/*
 * Balance report screen built on RecordReport with a single amount column. It looks up one card's
 * balance by a typed or read card number, or lists every member's balance. A search that completes
 * with no rows means the card is unknown.
 */
#include "ui/reports/BalanceReport.h"

#include "core/reports/RecordQueries.h"
#include "ui/AppContext.h"
#include "ui/CardRouting.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/ReportList.h"

#include <QLineEdit>

namespace norvex {

BalanceReport::BalanceReport(AppContext& ctx, QWidget* parent)
    : RecordReport(ctx, parent,
                   {"FrmYuee",
                    QStringLiteral("余额一览"),
                    QStringLiteral("会员余额报表"),
                    true,
                    {QStringLiteral("余额")}}) {
    QLineEdit* txtID = addField(QStringLiteral("会员卡号："), "txtID");
    QPushButton* cmdSearch = namedButton(this, "cmdSearch", QStringLiteral("查询(&S)"));
    QPushButton* cmdAll = namedButton(this, "cmdAll", QStringLiteral("列出所有会员余额(&A)"));
    addSearchButtons({cmdSearch, cmdAll});
    lvTb->setTable({balanceHeaders(), {}});

    const auto search = [=, this] {
        // Writes the trimmed text back so the field shows exactly the number searched.
        txtID->setText(txtID->text().trimmed());
        if (txtID->text().isEmpty()) {
            ctx_.prompter().warn(this, QStringLiteral("请输入会员卡号！"));
            txtID->setFocus();
            return;
        }
        const QString card = txtID->text();
        // A store failure has been told already; only a completed search can say the card is
        // unknown.
        if (runSearch([&] { return queryBalance(ctx_.store(), card); }) && lvTb->isEmpty()) {
            ctx_.prompter().warn(this, QStringLiteral("您输入的卡号不存在！"));
            txtID->selectAll();
            txtID->setFocus();
        }
    };
    // The all-members button skips the card check: an empty result there only means an empty list.
    connect(cmdSearch, &QPushButton::clicked, this, search);
    connect(cmdAll, &QPushButton::clicked, this,
            [this] { runSearch([&] { return queryAllBalances(ctx_.store()); }); });
    // Card reads routed to kCardBalanceQuery fill txtID and run the same search as the button.
    waitForCards(kCardBalanceQuery, txtID, search);
    ctx_.closeBusy();
}

} // namespace norvex
