#pragma once

#include "core/transactions/GoodsSale.h"

#include "ui/widgets/ResultDialog.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace norvex {

class AppContext;

// "会员卡结账": the whole cart paid from the member's balance, opened by the member's password.
class CardPaymentDialog : public ResultDialog<PostedSale> {
    Q_OBJECT
public:
    CardPaymentDialog(AppContext& ctx, const Cart& cart, QWidget* parent = nullptr);

private slots:
    void pay();

private:
    AppContext& ctx_;
    const Cart& cart_;

    QLineEdit* txtPwd;
    QPushButton* cmdOK;
};

} // namespace norvex
