/*
 * Builds the recharge band dialog: three entry boxes for the from amount, the to amount and the
 * bonus, laid out to read as one sentence and filled from the given band when editing. Confirming
 * passes the three texts to bandFromEntry and returns its band through confirmWith, with no check
 * of its own.
 */
#include "AddRechargeRuleDialog.h"

#include "core/store/Amount.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace norvex {

AddRechargeRuleDialog::AddRechargeRuleDialog(const std::optional<RechargeBand>& band,
                                             QWidget* parent)
    : EntryDialog(parent, "FrmAddcz1",
                  band ? QStringLiteral("修改充值规则") : QStringLiteral("增加充值规则")) {
    auto* frame = new QGroupBox(this);
    frame->setObjectName("Frame1");
    txt1 = entryBox(frame, "txt1");
    txt2 = entryBox(frame, "txt2");
    txtJe = entryBox(frame, "txtJe");
    if (band) {
        // generalFormat writes each amount as the boxes show it, so an edited band reopens as
        // typed.
        txt1->setText(generalFormat(band->fromAmount));
        txt2->setText(generalFormat(band->toAmount));
        txtJe->setText(generalFormat(band->bonus));
    }

    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("充值金额从"), frame));
    range->addWidget(txt1);
    range->addWidget(new QLabel(QStringLiteral("元至"), frame));
    range->addWidget(txt2);
    range->addWidget(new QLabel(QStringLiteral("元之间"), frame));
    auto* bonus = new QHBoxLayout;
    bonus->addWidget(new QLabel(QStringLiteral("赠送金额："), frame));
    bonus->addWidget(txtJe);
    bonus->addWidget(new QLabel(QStringLiteral("元"), frame));
    bonus->addStretch();
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addLayout(range);
    frameLayout->addLayout(bonus);
    frameLayout->addWidget(new QLabel(QStringLiteral("赠送金额将直接增加到在充值卡里面。"), frame));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(answerButtons("cmdOK", QStringLiteral("确定(&O)")));
}

void AddRechargeRuleDialog::confirm() {
    // The typed texts go through unchanged, so empty or reversed amounts are left to
    // bandFromEntry.
    confirmWith(bandFromEntry(txt1->text(), txt2->text(), txtJe->text()));
}

} // namespace norvex
