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

// "现金结账": the cart paid in cash; the change is only shown.
class CashPaymentDialog : public ResultDialog<PostedSale> {
    Q_OBJECT
public:
    CashPaymentDialog(AppContext& ctx, const Cart& cart, QWidget* parent = nullptr);

private slots:
    void showChange();
    void pay();

private:
    AppContext& ctx_;
    const Cart& cart_;

    QLineEdit* txtXjfk;
    QLabel* lblZlje;
    QPushButton* cmdOK;
};

} // namespace norvex
