/*
 * Edits the automatic level-upgrade switch and each level's upgrade points as a working copy in a
 * tree, and writes the store only when the operator confirms. The constructor builds the widgets
 * and calls load, which fills the tree from readUpgradeSettings. setThreshold edits one row
 * through an UpgradePointsDialog shown by showThresholdDialog. save reads every row back into an
 * UpgradeSettings, saves it and returns it as the dialog's result.
 */
#include "LevelUpgradeDialog.h"

#include "core/transactions/LevelUpgrade.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace norvex {

namespace {

// Column indexes shared by the header labels, the rows written in load and setThreshold, and the
// rows read back in save.
enum Column { kName, kThreshold };

} // namespace

LevelUpgradeDialog::LevelUpgradeDialog(AppContext& ctx, QWidget* parent)
    : ResultDialog(parent), ctx_(ctx) {
    setObjectName("frmLvUp");
    setWindowTitle(QStringLiteral("会员等级自动升级设置"));
    chkLvUp = new QCheckBox(QStringLiteral("启用会员等级自动升级功能(&A)"), this);
    chkLvUp->setObjectName("chkLvUp");
    lvTb = new QTreeWidget(this);
    lvTb->setObjectName("lvTb");
    lvTb->setRootIsDecorated(false);
    lvTb->setUniformRowHeights(true);
    lvTb->setHeaderLabels({QStringLiteral("等级名称"), QStringLiteral("升级所需积分")});
    lvTb->header()->setSectionResizeMode(kName, QHeaderView::Stretch);
    lvTb->header()->setStretchLastSection(false);
    cmdSet = namedButton(this, "cmdSet", QStringLiteral("指定升级到选中等级所需积分"));
    lblNote = new QLabel(QStringLiteral("提示：积分为0表示此等级不采用自动升级。"), this);
    lblNote->setObjectName("lblNote");
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    cmdOK->setDefault(true);
    cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));

    auto* set = new QHBoxLayout;
    set->addWidget(cmdSet);
    set->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblNote);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCC);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chkLvUp);
    layout->addWidget(lvTb);
    layout->addLayout(set);
    layout->addLayout(buttons);
    resize(460, 340);

    connect(chkLvUp, &QCheckBox::toggled, this, &LevelUpgradeDialog::switchChanged);
    connect(cmdSet, &QPushButton::clicked, this, &LevelUpgradeDialog::setThreshold);
    connect(lvTb, &QTreeWidget::itemDoubleClicked, this, &LevelUpgradeDialog::setThreshold);
    connect(cmdOK, &QPushButton::clicked, this, &LevelUpgradeDialog::save);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);

    load();
}

void LevelUpgradeDialog::load() {
    UpgradeSettings settings;
    // If the read fails, the dialog still opens, filled from a default-constructed
    // UpgradeSettings.
    runGuarded(ctx_, this, [&] { settings = readUpgradeSettings(ctx_.store()); });
    for (const LevelThreshold& level : settings.thresholds) {
        auto* item = new QTreeWidgetItem(lvTb);
        item->setText(kName, level.name);
        item->setText(kThreshold, QString::number(level.points));
    }
    fitColumns(lvTb);
    if (lvTb->topLevelItemCount() > 0) {
        lvTb->setCurrentItem(lvTb->topLevelItem(0));
    }
    chkLvUp->setChecked(settings.enabled);
    // setChecked emits toggled only when the state changes, so the enabling of the list and button
    // is also applied explicitly here.
    switchChanged();
}

void LevelUpgradeDialog::switchChanged() {
    lvTb->setEnabled(chkLvUp->isChecked());
    cmdSet->setEnabled(chkLvUp->isChecked());
}

void LevelUpgradeDialog::setThreshold() {
    if (lvTb->topLevelItemCount() == 0) {
        ctx_.prompter().warn(this, QString::fromUtf8(kNoLevelsToSet));
        return;
    }
    QTreeWidgetItem* item = lvTb->currentItem();
    if (!item) {
        return;
    }
    // The dialog gets the current row's name and threshold text; an answer changes only that row's
    // text, not the store.
    UpgradePointsDialog dialog(ctx_, item->text(kName), item->text(kThreshold), this);
    showThresholdDialog(dialog);
    if (dialog.value()) {
        item->setText(kThreshold, QString::number(*dialog.value()));
    }
}

void LevelUpgradeDialog::save() {
    UpgradeSettings settings;
    settings.enabled = chkLvUp->isChecked();
    for (int i = 0; i < lvTb->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvTb->topLevelItem(i);
        // Thresholds are parsed back from the row texts, so any value set in setThreshold reaches
        // the store only here.
        settings.thresholds.append({item->text(kName), thresholdFromEntry(item->text(kThreshold))});
    }
    // On a failed save the dialog stays open with its edits; the result is set only just before a
    // successful accept.
    if (runGuarded(ctx_, this, [&] { saveUpgradeSettings(ctx_.store(), settings); })) {
        setResult(settings);
        accept();
    }
}

} // namespace norvex
