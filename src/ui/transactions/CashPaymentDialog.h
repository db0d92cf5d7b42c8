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

// "现金结账": the cart paid in cash; the change is only shown.
class CashPaymentDialog : public QDialog {
    Q_OBJECT
public:
    CashPaymentDialog(AppContext& ctx, const GoodsSaleDialog& cart, QWidget* parent = nullptr);

    bool IsOK = false;
    std::optional<SaleOutcome> Outcome;

    QLabel* lblXfje;
    QLineEdit* txtXjfk;
    QLabel* lblZlje;
    QPushButton* cmdOK;
    QPushButton* cmdCC;

private slots:
    void showChange();
    void pay();

private:
    AppContext& ctx_;
    const GoodsSaleDialog& cart_;
};

} // namespace norvex
