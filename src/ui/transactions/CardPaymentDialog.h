#pragma once

#include "core/transactions/GoodsSale.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace norvex {

class AppContext;

// "会员卡结账": the whole cart paid from the member's balance, opened by the member's password.
class CardPaymentDialog : public QDialog {
    Q_OBJECT
public:
    CardPaymentDialog(AppContext& ctx, const Cart& cart, QWidget* parent = nullptr);

    // The sale once the payment posted it; nothing while open or after a cancel.
    const std::optional<PostedSale>& posted() const { return posted_; }

private slots:
    void pay();

private:
    AppContext& ctx_;
    const Cart& cart_;
    std::optional<PostedSale> posted_;

    QLineEdit* txtPwd;
    QPushButton* cmdOK;
};

} // namespace norvex
