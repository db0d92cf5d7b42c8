#pragma once

#include "UpgradePointsDialog.h"
#include "core/transactions/LevelUpgrade.h"

#include "ui/widgets/ResultDialog.h"
#include <QCheckBox>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <optional>

namespace norvex {

class AppContext;

// The automatic level upgrade switch and each level's threshold ("会员等级自动升级设置").
// The list is a working copy: the store is written only by cmdOK.
class LevelUpgradeDialog : public ResultDialog<UpgradeSettings> {
    Q_OBJECT
public:
    explicit LevelUpgradeDialog(AppContext& ctx, QWidget* parent = nullptr);

    // The switch and thresholds cmdOK wrote (levels deleted meanwhile are skipped by the

    // Shows the threshold dialog and returns when the operator has answered it.
    std::function<void(UpgradePointsDialog&)> showThresholdDialog =
        [](UpgradePointsDialog& dialog) { dialog.exec(); };

private slots:
    void switchChanged();
    void setThreshold();
    void save();

private:
    void load();

    AppContext& ctx_;

    QCheckBox* chkLvUp;
    QTreeWidget* lvTb;
    QPushButton* cmdSet;
    QPushButton* cmdOK;
    QPushButton* cmdCC;
    QLabel* lblNote;
};

} // namespace norvex
