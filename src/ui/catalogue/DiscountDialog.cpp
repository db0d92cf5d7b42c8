#include "DiscountDialog.h"

#include "core/catalogue/Discounts.h"
#include "ui/AppContext.h"
#include "ui/widgets/Controls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace norvex {

DiscountDialog::DiscountDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName("frmAddDz");
    setWindowTitle(QStringLiteral("添加打折"));
    comLb = new QComboBox(this);
    comLb->setObjectName("comLb");
    txtZk = new QLineEdit(this);
    txtZk->setObjectName("txtZk");
    cmdAdd = namedButton(this, "cmdAdd", QStringLiteral("添加(&A)"));
    cmdAdd->setDefault(true);
    cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));

    auto* rate = new QHBoxLayout;
    rate->addWidget(txtZk);
    rate->addWidget(new QLabel(QStringLiteral("%"), this));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("会员类别："), comLb);
    form->addRow(QStringLiteral("折扣："), rate);
    auto* buttons = buttonRow({cmdAdd, cmdCC});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(cmdAdd, &QPushButton::clicked, this, &DiscountDialog::confirm);
    connect(cmdCC, &QPushButton::clicked, this, [this] {
        IsOK = false;
        reject();
    });
}

void DiscountDialog::confirm() {
    if (comLb->currentText().isEmpty() || txtZk->text().isEmpty()) {
        ctx_.prompter().warn(this, QString::fromUtf8(kDiscountIncomplete));
        return;
    }
    IsOK = true;
    accept();
}

} // namespace norvex
