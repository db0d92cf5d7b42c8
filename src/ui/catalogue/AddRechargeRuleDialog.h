#pragma once

#include "EntryDialog.h"

#include "core/catalogue/RechargeRules.h"

#include <QLineEdit>

#include <optional>

namespace norvex {

// Entry of one recharge band: a new one ("增加充值规则") when given none, else the one given
// ("修改充值规则"). Nothing typed is refused; the band is read as the rules read typed amounts.
class AddRechargeRuleDialog : public EntryDialog<RechargeBand> {
    Q_OBJECT
public:
    explicit AddRechargeRuleDialog(const std::optional<RechargeBand>& band,
                                   QWidget* parent = nullptr);

private:
    void confirm() override;

    QLineEdit* txt1;  // from, yuan
    QLineEdit* txt2;  // to, yuan
    QLineEdit* txtJe; // bonus, yuan
};

} // namespace norvex
