/*
 * Builds the member level form, filled from the level passed in, and on confirm turns the typed
 * texts into a Level through levelFromEntry. A missing name is refused with a warning and keeps
 * the dialog open. An empty or "0" discount is rewritten to 100 before the texts are parsed.
 */
#include "LevelDialog.h"

#include "core/store/Amount.h"
#include "ui/AppContext.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace norvex {

LevelDialog::LevelDialog(AppContext& ctx, const Level& level, Purpose purpose, QWidget* parent)
    : EntryDialog(parent, "FrmAddMemLv",
                  purpose == Purpose::Add ? QStringLiteral("增加会员类别")
                                          : QStringLiteral("修改会员类别")),
      ctx_(ctx) {
    auto* frame = new QGroupBox(QStringLiteral("会员类别设置"), this);
    frame->setObjectName("Frame1");
    txtName = entryBox(frame, "txtName", level.name);
    // The discount is a whole percent shown beside a "%" label, so 100 is full price and a level
    // paying 95% shows 95 in this box.
    txtZk = entryBox(frame, "txtZk", generalFormat(level.discount));
    txtCsje = entryBox(frame, "txtCsje", generalFormat(level.openingAmount));
    txtCsjf = entryBox(frame, "txtCsjf", QString::number(level.openingPoints));

    auto* discount = new QHBoxLayout;
    discount->addWidget(txtZk);
    discount->addWidget(new QLabel(QStringLiteral("%"), frame));
    auto* form = new QFormLayout(frame);
    form->addRow(QStringLiteral("等级名称："), txtName);
    form->addRow(QStringLiteral("享有折扣："), discount);
    form->addRow(QStringLiteral("初始金额："), txtCsje);
    form->addRow(QStringLiteral("初始积分："), txtCsjf);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(answerButtons("cmdOK", QStringLiteral("确定(&O)")));
}

void LevelDialog::confirm() {
    if (txtName->text().isEmpty()) {
        ctx_.prompter().warn(this, QString::fromUtf8(kLevelNameEmpty));
        return;
    }
    // An empty or zero discount means the level pays full price.
    if (txtZk->text().isEmpty() || txtZk->text() == QLatin1String("0")) {
        txtZk->setText(QStringLiteral("100"));
    }
    // levelFromEntry parses the box as it now reads, so a typed "0" reaches it as "100".
    // confirmWith then hands the level back to the caller.
    confirmWith(levelFromEntry(txtName->text(), txtZk->text(), txtCsje->text(), txtCsjf->text()));
}

} // namespace norvex
