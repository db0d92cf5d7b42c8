/*
 * Pays the cart in cash. The dialog shows the cart total, an amount-tendered field prefilled with
 * that total, and a change label recomputed on every edit. OK runs pay, which hands the tendered
 * amount as a cash payment to submitPayment together with CashShort and the tendered field. The
 * outcome is stored with setResult, and the dialog is accepted only when it holds a value.
 */
#include "CashPaymentDialog.h"

#include "GoodsSaleDialog.h"

#include "core/store/Amount.h"
#include "ui/AppContext.h"
#include "ui/widgets/Controls.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace norvex {

CashPaymentDialog::CashPaymentDialog(AppContext& ctx, const Cart& cart, QWidget* parent)
    : ResultDialog(parent), ctx_(ctx), cart_(cart) {
    setObjectName("FrmMpay");
    setWindowTitle(QStringLiteral("现金结账"));
    QLabel* lblXfje = figureLabel(this, "lblXfje", yuanText(ctx, cart.total()));
    txtXjfk = new QLineEdit(this);
    txtXjfk->setObjectName("txtXjfk");
    lblZlje = figureLabel(this, "lblZlje");
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    cmdOK->setDefault(true);
    QPushButton* cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("消费金额："), this), 0, 0);
    grid->addWidget(lblXfje, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("现金付款："), this), 1, 0);
    grid->addWidget(txtXjfk, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("元"), this), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("找零金额："), this), 2, 0);
    grid->addWidget(lblZlje, 2, 1, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttonRow({cmdOK, cmdCC}));

    connect(txtXjfk, &QLineEdit::textChanged, this, &CashPaymentDialog::showChange);
    connect(cmdOK, &QPushButton::clicked, this, &CashPaymentDialog::pay);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);

    // Setting the text fires textChanged, so the change label starts at the rounded difference of
    // total minus total; selecting it all lets the first keystroke replace the prefilled amount.
    txtXjfk->setText(generalFormat(cart.total()));
    txtXjfk->selectAll();
    txtXjfk->setFocus();
}

void CashPaymentDialog::showChange() {
    // Tendered minus total, rounded by the session: with a total of 35.50 and 50 typed the label
    // shows 14.50, and an amount below the total gives a negative change.
    const Money change = leadingAmount(txtXjfk->text()) - cart_.total();
    lblZlje->setText(yuanText(ctx_, ctx_.session().roundAmount(change)));
}

void CashPaymentDialog::pay() {
    setResult(submitPayment(ctx_, this, cmdOK, cart_,
                            SalePayment::cash(leadingAmount(txtXjfk->text())),
                            SaleRefusal::CashShort, txtXjfk));
    if (value()) {
        accept();
    }
}

} // namespace norvex
