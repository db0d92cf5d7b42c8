/*
 * Pays an FrmSpxf cart from the member's balance. The dialog shows the cart's Je, the ye of the
 * member found by card number, and a masked password field. pay switches OK to a submitting
 * caption and disables it, then calls PostCart with a stored-value payment. When there is no
 * outcome or nothing was posted, the button and its caption are restored and the dialog stays
 * open. On success pay stores Outcome, sets IsOK and accepts.
 */
#include "FrmCpay.h"

#include "FrmSpxf.h"

#include "core/members/Member.h"
#include "core/store/Amount.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace norvex {

namespace {

// A single constant keeps the initial caption and the one pay restores after a refusal identical.
const QString kOkCaption = QStringLiteral("确定(&O)");

} // namespace

FrmCpay::FrmCpay(AppContext& ctx, const FrmSpxf& cart, QWidget* parent)
    : QDialog(parent), ctx_(ctx), cart_(cart) {
    setObjectName("FrmCpay");
    setWindowTitle(QStringLiteral("会员卡结账"));
    lblXfje = new QLabel(GeneralFormat(cart.Je), this);
    lblXfje->setObjectName("lblXfje");
    lblKnye = new QLabel(this);
    lblKnye->setObjectName("lblKnye");
    txtPwd = new QLineEdit(this);
    txtPwd->setObjectName("txtPwd");
    txtPwd->setEchoMode(QLineEdit::Password);
    cmdOK = namedButton(this, "cmdOK", kOkCaption);
    cmdOK->setDefault(true);
    cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("消费金额："), this), 0, 0);
    grid->addWidget(lblXfje, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("元"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("卡内余额："), this), 1, 0);
    grid->addWidget(lblKnye, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("元"), this), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("会员密码："), this), 2, 0);
    grid->addWidget(txtPwd, 2, 1, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttonRow({cmdOK, cmdCC}));

    connect(cmdOK, &QPushButton::clicked, this, &FrmCpay::pay);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);

    // The lookup runs under runGuarded; when no member is found the balance label stays empty.
    runGuarded(ctx_, this, [&] {
        if (const std::optional<Member> m = findMember(ctx_.store(), cart.cardNumber())) {
            lblKnye->setText(GeneralFormat(m->ye));
        }
    });
}

void FrmCpay::pay() {
    cmdOK->setText(QStringLiteral("提交中..."));
    cmdOK->setEnabled(false);
    const std::optional<SaleOutcome> outcome =
        PostCart(ctx_, this, cart_, SalePayment::storedValue(txtPwd->text()));
    // An empty outcome restores the button without any warning of its own; only a refused outcome
    // shows its message.
    if (!outcome || !outcome->posted) {
        cmdOK->setEnabled(true);
        cmdOK->setText(kOkCaption);
        if (outcome) {
            ctx_.prompter().warn(this, outcome->message);
            if (outcome->refusal == SaleRefusal::WrongPassword) {
                txtPwd->selectAll();
                txtPwd->setFocus();
            }
        }
        return;
    }
    // Outcome and IsOK are set before accept, so the caller can read them once exec returns.
    Outcome = outcome;
    IsOK = true;
    accept();
}

} // namespace norvex
