/*
 * Asks for one discount: a level picked from the given list and a rate typed in percent.
 * Confirming refuses an empty level or rate; otherwise it returns the level with the rate as
 * discountRateFromEntry reads it.
 */
#include "DiscountDialog.h"

#include "ui/AppContext.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace norvex {

DiscountDialog::DiscountDialog(AppContext& ctx, const QStringList& levels, QWidget* parent)
    : EntryDialog(parent, "frmAddDz", QStringLiteral("添加打折")), ctx_(ctx) {
    comLb = new QComboBox(this);
    comLb->setObjectName("comLb");
    comLb->addItems(levels);
    txtZk = new QLineEdit(this);
    txtZk->setObjectName("txtZk");

    auto* rate = new QHBoxLayout;
    rate->addWidget(txtZk);
    rate->addWidget(new QLabel(QStringLiteral("%"), this));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("会员类别："), comLb);
    form->addRow(QStringLiteral("折扣："), rate);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(answerButtons("cmdAdd", QStringLiteral("添加(&A)")));
}

void DiscountDialog::confirm() {
    // With an empty level list the combo text is empty, so every confirm is refused.
    if (comLb->currentText().isEmpty() || txtZk->text().isEmpty()) {
        ctx_.prompter().warn(this, QString::fromUtf8(kDiscountIncomplete));
        return;
    }
    confirmWith({comLb->currentText(), discountRateFromEntry(txtZk->text())});
}

} // namespace norvex
