/*
 * Takes a cart's payment as a cash part and a stored-value card part, each switched on by its tick
 * box, and shows the change as the amounts are typed. On OK, a payment with a card part is first
 * checked without the password; then the card password is asked and the sale is posted through
 * postCart. A cash-only payment posts directly. A refusal is warned about and re-enables OK, and a
 * posted sale becomes the dialog's result.
 */
#include "MixedPaymentDialog.h"

#include "CardPasswordDialog.h"
#include "GoodsSaleDialog.h"

#include "core/store/Amount.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace norvex {

namespace {

// An unticked box gives nullopt rather than a zero amount; showChange counts it as zero, while pay
// passes the empty optional on to SalePayment::combined.
std::optional<Money> tickedEntry(const QCheckBox* box, const QLineEdit* entry) {
    if (!box->isChecked()) {
        return std::nullopt;
    }
    return leadingAmount(entry->text());
}

} // namespace

MixedPaymentDialog::MixedPaymentDialog(AppContext& ctx, const Cart& cart, QWidget* parent)
    : ResultDialog(parent), ctx_(ctx), cart_(cart) {
    setObjectName("FrmApay");
    setWindowTitle(QStringLiteral("两种方式结合付款"));
    QLabel* lblXfje = figureLabel(this, "lblXfje", yuanText(ctx, cart.total()));
    auto* payBox = new QGroupBox(QStringLiteral("付款方式"), this);
    chkXj = new QCheckBox(QStringLiteral("现  金："), payBox);
    chkXj->setObjectName("chkXj");
    txtXj = new QLineEdit(payBox);
    txtXj->setObjectName("txtXj");
    chkCzk = new QCheckBox(QStringLiteral("储值卡："), payBox);
    chkCzk->setObjectName("chkCzk");
    txtCzk = new QLineEdit(payBox);
    txtCzk->setObjectName("txtCzk");
    lblZlje = figureLabel(this, "lblZlje");
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    cmdOK->setDefault(true);
    QPushButton* cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));

    auto* payGrid = new QGridLayout(payBox);
    payGrid->addWidget(chkXj, 0, 0);
    payGrid->addWidget(txtXj, 0, 1);
    payGrid->addWidget(new QLabel(QStringLiteral("元"), payBox), 0, 2);
    payGrid->addWidget(chkCzk, 1, 0);
    payGrid->addWidget(txtCzk, 1, 1);
    payGrid->addWidget(new QLabel(QStringLiteral("元"), payBox), 1, 2);
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(new QLabel(QStringLiteral("消费金额："), this));
    amountRow->addStretch();
    amountRow->addWidget(lblXfje);
    auto* changeRow = new QHBoxLayout;
    changeRow->addWidget(new QLabel(QStringLiteral("找零金额："), this));
    changeRow->addStretch();
    changeRow->addWidget(lblZlje);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(amountRow);
    layout->addWidget(payBox);
    layout->addLayout(changeRow);
    layout->addLayout(buttonRow({cmdOK, cmdCC}));

    // Both parts start ticked. The ticks are set before the connections are made, so tickChanged
    // does not run for them here.
    chkXj->setChecked(true);
    chkCzk->setChecked(true);
    connect(chkXj, &QCheckBox::toggled, this, [this] { tickChanged(chkXj, txtXj); });
    connect(chkCzk, &QCheckBox::toggled, this, [this] { tickChanged(chkCzk, txtCzk); });
    connect(txtXj, &QLineEdit::textChanged, this, &MixedPaymentDialog::showChange);
    connect(txtCzk, &QLineEdit::textChanged, this, &MixedPaymentDialog::showChange);
    connect(cmdOK, &QPushButton::clicked, this, &MixedPaymentDialog::pay);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);
}

void MixedPaymentDialog::tickChanged(QCheckBox* box, QLineEdit* entry) {
    if (box->isChecked()) {
        entry->setEnabled(true);
        entry->setFocus();
    } else {
        // Clearing an unticked entry also fires textChanged and so showChange; the explicit call
        // below covers ticking, which changes no text.
        entry->clear();
        entry->setEnabled(false);
    }
    showChange();
}

void MixedPaymentDialog::showChange() {
    // The change is the sum of the ticked entries less the amount.
    const Money offered =
        tickedEntry(chkCzk, txtCzk).value_or(Money()) + tickedEntry(chkXj, txtXj).value_or(Money());
    // Example: a total of 30.00 with 15 on the card and 20 in cash gives 35.00 - 30.00 = 5.00
    // change. The session rounds the difference before it is formatted.
    lblZlje->setText(yuanText(ctx_, ctx_.session().roundAmount(offered - cart_.total())));
}

void MixedPaymentDialog::refuse(SaleRefusal refusal, const QString& message) {
    // Every refusal re-enables OK; only the three card-part refusals also select the card entry
    // for correction.
    cmdOK->setEnabled(true);
    ctx_.prompter().warn(this, message);
    switch (refusal) {
    case SaleRefusal::StoredValueAboveAmount:
    case SaleRefusal::StoredValueNegative:
    case SaleRefusal::BalanceShort:
        txtCzk->selectAll();
        txtCzk->setFocus();
        break;
    default:
        break;
    }
}

void MixedPaymentDialog::pay() {
    SalePayment payment =
        SalePayment::combined(tickedEntry(chkCzk, txtCzk), tickedEntry(chkXj, txtXj));
    cmdOK->setEnabled(false);
    // Only a payment with a card part asks for the password.
    if (chkCzk->isChecked()) {
        // What can be refused without the password is refused before asking for it.
        SaleCheck check;
        if (!runGuarded(ctx_, this, [&] {
                check = checkGoodsSale(ctx_.store(), ctx_.session().actor(),
                                       cartSale(ctx_, cart_, payment));
            })) {
            cmdOK->setEnabled(true);
            return;
        }
        // Wrong password and balance short are let through to the password step; any other refusal
        // is shown now, before the password is asked.
        if (!check && check.refusal() != SaleRefusal::WrongPassword &&
            check.refusal() != SaleRefusal::BalanceShort) {
            refuse(check.refusal(), check.message());
            return;
        }
        const std::optional<QString> password = CardPasswordDialog::ask(this);
        // Cancelling the password dialog re-enables OK and posts nothing.
        if (!password) {
            cmdOK->setEnabled(true);
            return;
        }
        payment.password = *password;
    }
    const std::optional<SaleOutcome> outcome = postCart(ctx_, this, cart_, payment);
    // No outcome means postCart's guard has already reported a store failure.
    if (!outcome) {
        cmdOK->setEnabled(true);
        return;
    }
    if (!*outcome) {
        refuse(outcome->refusal(), outcome->message());
        return;
    }
    // OK stays disabled after a posting, because the dialog is accepted.
    setResult(outcome->value());
    accept();
}

} // namespace norvex
