/*
 * Builds the recharge-rule edit dialog on an EntryDialog: the constructor shows the level as fixed
 * text and the current bonus ratio in one field, and confirm() answers with the stored level and
 * the ratio read from that field.
 */
#include "EditRechargeRuleDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace norvex {

EditRechargeRuleDialog::EditRechargeRuleDialog(const LevelRatio& ratio, QWidget* parent)
    : EntryDialog(parent, "FrmAddcz2", QStringLiteral("修改充值规则")), level_(ratio.level) {
    auto* frame = new QGroupBox(this);
    frame->setObjectName("Frame1");
    auto* lblLv = new QLabel(QStringLiteral("会员等级：") + ratio.level, frame);
    lblLv->setObjectName("lblLv");
    // The field opens on the current ratio, fully selected, so that typing replaces it rather than
    // appending to it.
    txtBl = new QLineEdit(QString::number(ratio.bonusRatio), frame);
    txtBl->setObjectName("txtBl");
    txtBl->selectAll();

    auto* ratioRow = new QHBoxLayout;
    ratioRow->addWidget(new QLabel(QStringLiteral("赠送比例："), frame));
    ratioRow->addWidget(txtBl);
    ratioRow->addWidget(new QLabel(QStringLiteral("%"), frame));
    ratioRow->addStretch();
    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(lblLv);
    inner->addLayout(ratioRow);
    inner->addWidget(new QLabel(QStringLiteral("实际充值金额=实缴金额+赠送金额"), frame));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(answerButtons("cmdOK", QStringLiteral("确定(&O)")));
}

void EditRechargeRuleDialog::confirm() {
    // The level is the one kept from construction, so only the ratio can change; confirm() checks
    // nothing itself and always closes with an answer.
    confirmWith({level_, ratioFromEntry(txtBl->text())});
}

} // namespace norvex
