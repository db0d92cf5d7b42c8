#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace norvex {

// Entry of one level's recharge bonus ratio ("修改充值规则"). The caller fills lblLv and txtBl,
// shows it, then reads IsOK and txtBl.
class EditRechargeRuleDialog : public QDialog {
    Q_OBJECT
public:
    explicit EditRechargeRuleDialog(QWidget* parent = nullptr);

    QLabel* lblLv;
    QLineEdit* txtBl; // percent
    QPushButton* cmdOK;
    QPushButton* cmdCC;

    bool IsOK = false;
};

} // namespace norvex
