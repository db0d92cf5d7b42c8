#pragma once

#include "core/transactions/GoodsSale.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace norvex {

class AppContext;
class FrmSpxf;

// "会员卡结账": the whole cart paid from the member's balance, opened by the member's password.
class FrmCpay : public QDialog {
    Q_OBJECT
public:
    FrmCpay(AppContext& ctx, const FrmSpxf& cart, QWidget* parent = nullptr);

    bool IsOK = false;
    std::optional<SaleOutcome> Outcome;

    QLabel* lblXfje;
    QLabel* lblKnye;
    QLineEdit* txtPwd;
    QPushButton* cmdOK;
    QPushButton* cmdCC;

private slots:
    void pay();

private:
    AppContext& ctx_;
    const FrmSpxf& cart_;
};

} // namespace norvex
