#pragma once

#include "EntryDialog.h"

#include "core/catalogue/RechargeRules.h"

#include <QLineEdit>

namespace norvex {

// Entry of one level's recharge bonus ratio ("修改充值规则"): opens on the ratio given and gives
// back the level with the ratio typed, read as a whole percent.
class EditRechargeRuleDialog : public EntryDialog<LevelRatio> {
    Q_OBJECT
public:
    explicit EditRechargeRuleDialog(const LevelRatio& ratio, QWidget* parent = nullptr);

private:
    void confirm() override;

    QString level_;
    QLineEdit* txtBl; // percent
};

} // namespace norvex
