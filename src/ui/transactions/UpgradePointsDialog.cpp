/*
 * Asks for the points needed to reach one level, prefilled with the current threshold. confirm
 * refuses a blank entry with a warning and keeps the dialog open; otherwise it converts the text
 * with thresholdFromEntry, sets that qint32 as the result and accepts.
 */
#include "UpgradePointsDialog.h"

#include "core/transactions/LevelUpgrade.h"
#include "ui/AppContext.h"
#include "ui/widgets/Controls.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace norvex {

UpgradePointsDialog::UpgradePointsDialog(AppContext& ctx, const QString& levelName,
                                         const QString& threshold, QWidget* parent)
    : ResultDialog(parent), ctx_(ctx) {
    setObjectName("frmSzjf");
    setWindowTitle(QStringLiteral("设置升级所需积分"));
    lblLv = new QLabel(QStringLiteral("等级名称：") + levelName, this);
    lblLv->setObjectName("lblLv");
    auto* prompt = new QLabel(QStringLiteral("升级到此等级所需积分："), this);
    prompt->setObjectName("Label1");
    txtJf = new QLineEdit(threshold, this);
    txtJf->setObjectName("txtJf");
    // The prefilled value is selected so the first keystroke replaces it.
    txtJf->selectAll();
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    cmdOK->setDefault(true);
    cmdCC = new QPushButton(QStringLiteral("取消(&C)"), this); // "&O" would clash with 确定(&O)
    cmdCC->setObjectName("cmdCC");

    auto* entry = new QHBoxLayout;
    entry->addWidget(prompt);
    entry->addWidget(txtJf);
    auto* buttons = buttonRow({cmdOK, cmdCC});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblLv);
    layout->addLayout(entry);
    layout->addLayout(buttons);
    txtJf->setFocus();

    connect(cmdOK, &QPushButton::clicked, this, &UpgradePointsDialog::confirm);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);
}

void UpgradePointsDialog::confirm() {
    // Text of only spaces counts as blank; any other text, valid or not, is passed to
    // thresholdFromEntry.
    if (txtJf->text().trimmed().isEmpty()) {
        ctx_.prompter().warn(this, QString::fromUtf8(kThresholdMissing));
        return;
    }
    setResult(thresholdFromEntry(txtJf->text()));
    accept();
}

} // namespace norvex
