/*
 * Builds the points redemption screen and shows the member's current points at construction. On OK
 * it posts the redemption and returns the points taken and left. The session flag redeemOpen is
 * set for the dialog's whole lifetime.
 */
#include "RedemptionDialog.h"

#include "core/members/Member.h"
#include "core/store/Amount.h"
#include "core/transactions/Redemption.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QFormLayout>
#include <QVBoxLayout>

namespace norvex {

RedemptionDialog::RedemptionDialog(AppContext& ctx, const QString& cardNumber, QWidget* parent)
    : ResultDialog(parent), ctx_(ctx), cardScope_(ctx, kCardNowhere), cardNumber_(cardNumber) {
    setObjectName("FrmDHJF");
    setWindowTitle(QStringLiteral("兑换积分"));
    ctx_.session().redeemOpen = true;

    lblJf = new QLabel(QStringLiteral("现有积分："), this);
    lblJf->setObjectName("lblJf");
    txtJf = new QLineEdit(this);
    txtJf->setObjectName("txtJf");
    txtPs = new QLineEdit(this);
    txtPs->setObjectName("txtPs");
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    cmdOK->setDefault(true);
    cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));

    auto* form = new QFormLayout;
    form->addRow(lblJf);
    form->addRow(QStringLiteral("兑换积分："), txtJf);
    form->addRow(QStringLiteral("说    明："), txtPs);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({cmdOK, cmdCC}));
    txtJf->setFocus();

    connect(cmdOK, &QPushButton::clicked, this, &RedemptionDialog::redeem);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);

    // If the lookup fails or finds no member, the label shows its caption with no number and the
    // dialog still opens.
    std::optional<Member> member;
    runGuarded(ctx_, this, [&] { member = findMember(ctx_.store(), cardNumber_); });
    lblJf->setText(QStringLiteral("现有积分：") +
                   (member ? QString::number(member->points) : QString()));
}

RedemptionDialog::~RedemptionDialog() {
    ctx_.session().redeemOpen = false;
}

void RedemptionDialog::redeem() {
    PointsRedemption r;
    r.cardNumber = cardNumber_;
    // The typed text goes through leadingAmount; any refusal from postRedemption comes back as a
    // message below.
    r.points = leadingAmount(txtJf->text());
    r.remark = txtPs->text();
    r.now = ctx_.clock().now();

    cmdOK->setEnabled(false);
    restartReader(ctx_);
    RedemptionOutcome outcome;
    const bool ran = runGuarded(
        ctx_, this, [&] { outcome = postRedemption(ctx_.store(), ctx_.session().actor(), r); });
    // Enabled again on every path after posting; on success the dialog closes right after.
    cmdOK->setEnabled(true);
    if (!ran) {
        return;
    }
    if (!outcome) {
        ctx_.prompter().warn(this, outcome.message());
        // After a refusal the points field is selected, so the cashier can type over it.
        txtJf->setFocus();
        txtJf->selectAll();
        return;
    }
    setResult(RedemptionResult{outcome->points, outcome->pointsLeft});
    accept();
}

} // namespace norvex
