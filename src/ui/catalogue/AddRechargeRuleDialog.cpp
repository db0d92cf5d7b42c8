#include "AddRechargeRuleDialog.h"
#include "ui/widgets/Controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace norvex {

namespace {

QLineEdit* amountBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

} // namespace

AddRechargeRuleDialog::AddRechargeRuleDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmAddcz1");
    setWindowTitle(QStringLiteral("增加充值规则"));
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName("Frame1");
    txt1 = amountBox(Frame1, "txt1");
    txt2 = amountBox(Frame1, "txt2");
    txtJe = amountBox(Frame1, "txtJe");
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    cmdOK->setDefault(true);
    cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));

    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("充值金额从"), Frame1));
    range->addWidget(txt1);
    range->addWidget(new QLabel(QStringLiteral("元至"), Frame1));
    range->addWidget(txt2);
    range->addWidget(new QLabel(QStringLiteral("元之间"), Frame1));
    auto* bonus = new QHBoxLayout;
    bonus->addWidget(new QLabel(QStringLiteral("赠送金额："), Frame1));
    bonus->addWidget(txtJe);
    bonus->addWidget(new QLabel(QStringLiteral("元"), Frame1));
    bonus->addStretch();
    auto* frame = new QVBoxLayout(Frame1);
    frame->addLayout(range);
    frame->addLayout(bonus);
    frame->addWidget(new QLabel(QStringLiteral("赠送金额将直接增加到在充值卡里面。"), Frame1));
    auto* buttons = buttonRow({cmdOK, cmdCC});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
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
