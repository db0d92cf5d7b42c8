#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace norvex {

// Entry of one recharge band ("增加充值规则", or "修改充值规则" when editing). Nothing typed is
// refused; the caller reads IsOK and the fields.
class AddRechargeRuleDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddRechargeRuleDialog(QWidget* parent = nullptr);

    QGroupBox* Frame1;
    QLineEdit* txt1;  // from, yuan
    QLineEdit* txt2;  // to, yuan
    QLineEdit* txtJe; // bonus, yuan
    QPushButton* cmdOK;
    QPushButton* cmdCC;

    bool IsOK = false;
};

} // namespace norvex
