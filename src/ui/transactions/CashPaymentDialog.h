#pragma once

#include "core/transactions/GoodsSale.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace norvex {

class AppContext;

// "现金结账": the cart paid in cash; the change is only shown.
class CashPaymentDialog : public QDialog {
    Q_OBJECT
public:
    CashPaymentDialog(AppContext& ctx, const Cart& cart, QWidget* parent = nullptr);

    // The sale once the payment posted it; nothing while open or after a cancel.
    const std::optional<PostedSale>& posted() const { return posted_; }

private slots:
    void showChange();
    void pay();

private:
    AppContext& ctx_;
    const Cart& cart_;
    std::optional<PostedSale> posted_;

    QLineEdit* txtXjfk;
    QLabel* lblZlje;
    QPushButton* cmdOK;
};

} // namespace norvex
