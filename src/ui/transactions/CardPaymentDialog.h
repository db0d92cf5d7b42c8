#pragma once

#include "core/transactions/GoodsSale.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace norvex {

class AppContext;
class GoodsSaleDialog;

// "会员卡结账": the whole cart paid from the member's balance, opened by the member's password.
class CardPaymentDialog : public QDialog {
    Q_OBJECT
public:
    CardPaymentDialog(AppContext& ctx, const GoodsSaleDialog& cart, QWidget* parent = nullptr);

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
    const GoodsSaleDialog& cart_;
};

} // namespace norvex
