/*
 * Records a direct consumption, a plain amount without goods, paid in cash or from the member's
 * balance. While the dialog exists the session's directSaleOpen flag is set, and cardScope_ routes
 * card reads nowhere. The password field is enabled only while the balance option is checked.
 * confirm builds a DirectSale from the fields and posts it under runGuarded. A failed run or a
 * refusal re-enables OK and keeps the dialog open. A posted sale sets the result, announces a
 * notice, prints a receipt when the setting is on, sends the SMS and accepts.
 */
#include "DirectSaleDialog.h"

#include "core/store/Amount.h"
#include "core/store/Schema.h"
#include "core/transactions/DirectSale.h"
#include "core/transactions/Receipt.h"
#include "devices/printer/ReceiptPrinter.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/transactions/PrintReceipt.h"
#include "ui/transactions/SmsNotice.h"
#include "ui/widgets/Controls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace norvex {

DirectSaleDialog::DirectSaleDialog(AppContext& ctx, const QString& cardNumber, QWidget* parent)
    : ResultDialog(parent), ctx_(ctx), cardScope_(ctx, kCardNowhere), cardNumber_(cardNumber) {
    setObjectName("FrmZhijieXf");
    setWindowTitle(QStringLiteral("直接消费"));
    ctx_.session().directSaleOpen = true;

    txtXfje = new QLineEdit(this);
    txtXfje->setObjectName("txtXfje");
    fraPay = new QGroupBox(this);
    fraPay->setObjectName("fraPay");
    optXj = new QRadioButton(QStringLiteral("使用现金消费"), fraPay);
    optXj->setObjectName("optXj");
    optYe = new QRadioButton(QStringLiteral("使用卡内余额消费"), fraPay);
    optYe->setObjectName("optYe");
    payChoice = choiceGroup(this, {optXj, optYe});
    txtPwd = new QLineEdit(this);
    txtPwd->setObjectName("txtPwd");
    txtPwd->setEchoMode(QLineEdit::Password);
    txtPs = new QLineEdit(this);
    txtPs->setObjectName("txtPs");
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    cmdOK->setDefault(true);
    cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));

    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(txtXfje, 1);
    amountRow->addWidget(new QLabel(QStringLiteral("元"), this));
    auto* payLayout = new QVBoxLayout(fraPay);
    payLayout->addWidget(optXj);
    payLayout->addWidget(optYe);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("消费金额："), amountRow);
    form->addRow(fraPay);
    form->addRow(QStringLiteral("验证密码："), txtPwd);
    form->addRow(QStringLiteral("消费说明："), txtPs);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({cmdOK, cmdCC}));

    // Paying from the balance is the usual case; only it asks for the member's password.
    optYe->setChecked(true);
    // The check above ran before the toggled connection existed, so the password field's enabled
    // state is set by hand here.
    txtPwd->setEnabled(true);
    connect(optYe, &QRadioButton::toggled, txtPwd, &QLineEdit::setEnabled);
    connect(cmdOK, &QPushButton::clicked, this, &DirectSaleDialog::confirm);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);

    // A failed settings read leaves printReceipt_ false, so no receipt is printed.
    runGuarded(ctx_, this, [&] { printReceipt_ = receiptPrintingOn(ctx_.settings()); });
    txtXfje->setFocus();
    // Checking cash now goes through the toggled connection, which disables the password field for
    // the walk-in member.
    if (cardNumber_ == QLatin1String(kWalkInCardNumber)) {
        optXj->setChecked(true);
    }
}

DirectSaleDialog::~DirectSaleDialog() {
    ctx_.session().directSaleOpen = false;
}

void DirectSaleDialog::confirm() {
    const Session& session = ctx_.session();
    DirectSale sale;
    sale.cardNumber = cardNumber_;
    sale.amount = leadingAmount(txtXfje->text());
    sale.payment =
        optYe->isChecked() ? DirectSale::Payment::StoredValue : DirectSale::Payment::Cash;
    // A cash sale carries an empty password.
    sale.password = sale.payment == DirectSale::Payment::StoredValue ? txtPwd->text() : QString();
    sale.remark = txtPs->text();
    sale.now = ctx_.clock().now();
    sale.yuanPerPoint = Money::fromReal(session.yuanPerPoint);

    // OK stays disabled during posting, so a second click cannot post the same sale twice.
    cmdOK->setEnabled(false);
    restartReader(ctx_);
    DirectSaleOutcome outcome;
    if (!runGuarded(ctx_, this, [&] {
            outcome = postDirectSale(ctx_.store(), ctx_.session().actor(), sale);
        })) {
        cmdOK->setEnabled(true);
        return;
    }
    if (!outcome) {
        cmdOK->setEnabled(true);
        ctx_.prompter().warn(this, outcome.message());
        // Only a wrong password or an out-of-range amount moves the focus; other refusals only
        // show the warning.
        if (outcome.refusal() == DirectSaleRefusal::WrongPassword) {
            txtPwd->selectAll();
            txtPwd->setFocus();
        } else if (outcome.refusal() == DirectSaleRefusal::AmountNotPositive ||
                   outcome.refusal() == DirectSaleRefusal::AmountOutOfRange) {
            txtXfje->selectAll();
            txtXfje->setFocus();
        }
        return;
    }

    // The result is stored before the notice, receipt and SMS, so it is set when accept closes the
    // dialog.
    setResult(DirectSaleResult{outcome->amount, outcome->balance});
    ctx_.notices().announce(
        saleNotice(cardNumber_, outcome->amount, outcome->balance, ctx_.session().decimals));
    if (printReceipt_) {
        DirectSaleReceipt receipt;
        receipt.cardNumber = cardNumber_;
        receipt.memberName = outcome->memberName;
        // The receipt takes plain reals, converted from the posted Money values.
        receipt.amount = outcome->amount.toReal();
        receipt.balance = outcome->balance.toReal();
        printReceipt(ctx_, *ctx_.devices().receiptPrinter, this, directSaleReceiptBody(receipt));
    }
    // The SMS is sent whether or not a receipt was printed.
    sendConsumptionSms(ctx_, *ctx_.devices().sms, outcome->memberName, cardNumber_,
                       outcome->amountText(), outcome->balanceText());
    accept();
}

} // namespace norvex
