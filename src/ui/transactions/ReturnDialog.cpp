/*
 * Builds the goods return screen for one consumption and shows what of it is still returnable. On
 * OK it posts the return either to the stored value or as cash. It then announces the outcome and
 * reports amount, route and balance. Unlike the recharge and redemption screens it sets no session
 * flag and only holds cardScope_.
 */
#include "ReturnDialog.h"

#include "core/store/Amount.h"
#include "core/store/Schema.h"
#include "core/transactions/Returns.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace norvex {

ReturnDialog::ReturnDialog(AppContext& ctx, const QString& cardNumber, qint64 consumptionId,
                           QWidget* parent)
    : ResultDialog(parent), ctx_(ctx), cardScope_(ctx, kCardNowhere), cardNumber_(cardNumber),
      consumptionId_(consumptionId) {
    setObjectName("FrmTuihuo");
    setWindowTitle(QStringLiteral("退货"));

    lblKtje = new QLabel(QStringLiteral("可退金额：0元"), this);
    lblKtje->setObjectName("lblKtje");
    txtThje = new QLineEdit(this);
    txtThje->setObjectName("txtThje");
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName("Frame1");
    Opt1 = new QRadioButton(QStringLiteral("返还储值"), Frame1);
    Opt1->setObjectName("Opt1");
    Opt2 = new QRadioButton(QStringLiteral("退还现金"), Frame1);
    Opt2->setObjectName("Opt2");
    // Refunding to the stored value is the default route.
    Opt1->setChecked(true);
    auto* options = new QHBoxLayout(Frame1);
    options->addWidget(Opt1);
    options->addWidget(Opt2);
    txtPs = new QLineEdit(this);
    txtPs->setObjectName("txtPs");
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("退货(&O)"));
    cmdOK->setDefault(true);
    cmdCC = namedButton(this, "cmdCC", QStringLiteral("关闭(&C)"));

    auto* form = new QFormLayout;
    form->addRow(lblKtje);
    form->addRow(QStringLiteral("退货金额："), txtThje);
    form->addRow(Frame1);
    form->addRow(QStringLiteral("退货说明："), txtPs);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({cmdOK, cmdCC}));
    txtThje->setFocus();

    connect(cmdOK, &QPushButton::clicked, this, &ReturnDialog::giveBack);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);

    // For the walk-in card number cash is forced, and the stored-value option cannot be chosen.
    if (cardNumber == QLatin1String(kWalkInCardNumber)) {
        Opt2->setChecked(true);
        Opt1->setEnabled(false);
    }
    // A failed lookup leaves returnable default-constructed and the dialog still opens.
    Money returnable;
    runGuarded(ctx_, this, [&] { returnable = returnableAmount(ctx_.store(), consumptionId); });
    lblKtje->setText(QStringLiteral("可退金额：") + generalFormat(returnable) +
                     QStringLiteral("元"));
}

void ReturnDialog::giveBack() {
    GoodsReturn r;
    r.consumptionId = consumptionId_;
    r.cardNumber = cardNumber_;
    // The limit shown in lblKtje is not checked here; the amount goes straight to postReturn.
    r.amount = leadingAmount(txtThje->text());
    // Only Opt1 is read: both radio buttons share Frame1 as parent, so Qt keeps them mutually
    // exclusive.
    r.toStoredValue = Opt1->isChecked();
    r.remark = txtPs->text();
    r.now = ctx_.clock().now();

    cmdOK->setEnabled(false);
    restartReader(ctx_);
    ReturnOutcome outcome;
    const bool ran = runGuarded(
        ctx_, this, [&] { outcome = postReturn(ctx_.store(), ctx_.session().actor(), r); });
    cmdOK->setEnabled(true);
    if (!ran) {
        return;
    }
    if (!outcome) {
        ctx_.prompter().warn(this, outcome.message());
        txtThje->setFocus();
        txtThje->selectAll();
        return;
    }
    // The notice and the result come only after an accepted posting; a refusal keeps the dialog
    // open with the amount selected.
    ctx_.notices().announce(returnNotice(outcome->amount, outcome->toStoredValue, outcome->balance,
                                         ctx_.session().decimals));
    setResult(ReturnResult{outcome->amount, outcome->toStoredValue, outcome->balance});
    accept();
}

} // namespace norvex
