#include "EditRechargeRuleDialog.h"
#include "ui/widgets/Controls.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace norvex {

EditRechargeRuleDialog::EditRechargeRuleDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmAddcz2");
    setWindowTitle(QStringLiteral("修改充值规则"));
    auto* frame = new QGroupBox(this);
    frame->setObjectName("Frame1");
    lblLv = new QLabel(QStringLiteral("会员等级："), frame);
    lblLv->setObjectName("lblLv");
    txtBl = new QLineEdit(frame);
    txtBl->setObjectName("txtBl");
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    cmdOK->setDefault(true);
    cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));

    auto* ratio = new QHBoxLayout;
    ratio->addWidget(new QLabel(QStringLiteral("赠送比例："), frame));
    ratio->addWidget(txtBl);
    ratio->addWidget(new QLabel(QStringLiteral("%"), frame));
    ratio->addStretch();
    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(lblLv);
    inner->addLayout(ratio);
    inner->addWidget(new QLabel(QStringLiteral("实际充值金额=实缴金额+赠送金额"), frame));
    auto* buttons = buttonRow({cmdOK, cmdCC});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, [this] {
        IsOK = true;
        accept();
    });
    connect(cmdCC, &QPushButton::clicked, this, [this] {
        IsOK = false;
        reject();
    });
}

} // namespace norvex
