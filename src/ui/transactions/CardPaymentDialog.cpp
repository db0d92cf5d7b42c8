/*
 * Pays the whole cart from the member's balance. The dialog shows the cart total, the balance
 * found for the cart's card number, and a masked password field. OK runs pay, which hands the cart
 * and a stored-value payment carrying the typed password to submitPayment. The outcome is stored
 * with setResult, and the dialog closes as accepted only when it holds a value.
 */
#include "CardPaymentDialog.h"

#include "GoodsSaleDialog.h"

#include "core/members/Member.h"
#include "core/store/Amount.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace norvex {

CardPaymentDialog::CardPaymentDialog(AppContext& ctx, const Cart& cart, QWidget* parent)
    : ResultDialog(parent), ctx_(ctx), cart_(cart) {
    setObjectName("FrmCpay");
    setWindowTitle(QStringLiteral("会员卡结账"));
    QLabel* lblXfje = figureLabel(this, "lblXfje", yuanText(ctx, cart.total()));
    QLabel* lblKnye = namedLabel(this, "lblKnye");
    lblKnye->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtPwd = new QLineEdit(this);
    txtPwd->setObjectName("txtPwd");
    txtPwd->setEchoMode(QLineEdit::Password);
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    cmdOK->setDefault(true);
    QPushButton* cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("消费金额："), this), 0, 0);
    grid->addWidget(lblXfje, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("卡内余额："), this), 1, 0);
    grid->addWidget(lblKnye, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("会员密码："), this), 2, 0);
    grid->addWidget(txtPwd, 2, 1, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttonRow({cmdOK, cmdCC}));

    connect(cmdOK, &QPushButton::clicked, this, &CardPaymentDialog::pay);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);

    // The lookup runs under runGuarded; when no member is found or the lookup fails, the balance
    // label stays empty and the dialog still opens.
    runGuarded(ctx_, this, [&] {
        if (const std::optional<Member> m = findMember(ctx_.store(), cart.cardNumber())) {
            lblKnye->setText(yuanText(ctx_, m->balance));
        }
    });
}

void CardPaymentDialog::pay() {
    // The refusal WrongPassword is passed together with the password field, just as the cash
    // dialog passes CashShort with its amount field.
    setResult(submitPayment(ctx_, this, cmdOK, cart_, SalePayment::storedValue(txtPwd->text()),
                            SaleRefusal::WrongPassword, txtPwd));
    // setResult runs on failure too; with no value the dialog stays open so the operator can try
    // again.
    if (value()) {
        accept();
    }
}

} // namespace norvex
