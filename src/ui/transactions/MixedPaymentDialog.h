#pragma once

#include "core/transactions/GoodsSale.h"

#include "ui/widgets/ResultDialog.h"
#include <QCheckBox>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace norvex {

class AppContext;

// "两种方式结合付款": the cart split into a stored-value part, confirmed by the member's
// password, and a cash part.
class MixedPaymentDialog : public ResultDialog<PostedSale> {
    Q_OBJECT
public:
    MixedPaymentDialog(AppContext& ctx, const Cart& cart, QWidget* parent = nullptr);

private slots:
    void showChange();
    void pay();

private:
    void tickChanged(QCheckBox* box, QLineEdit* entry);
    void refuse(SaleRefusal refusal, const QString& message);

    AppContext& ctx_;
    const Cart& cart_;

    QCheckBox* chkXj;
    QLineEdit* txtXj;
    QCheckBox* chkCzk;
    QLineEdit* txtCzk;
    QLabel* lblZlje;
    QPushButton* cmdOK;
};

} // namespace norvex
