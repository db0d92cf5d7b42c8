#pragma once

#include "core/transactions/GoodsSale.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace norvex {

class AppContext;
class GoodsSaleDialog;

// "两种方式结合付款": the cart split into a stored-value part, confirmed by the member's
// password, and a cash part.
class MixedPaymentDialog : public QDialog {
    Q_OBJECT
public:
    MixedPaymentDialog(AppContext& ctx, const GoodsSaleDialog& cart, QWidget* parent = nullptr);

    bool IsOK = false;
    Money NowJe; // the sum of the ticked entries
    std::optional<SaleOutcome> Outcome;

    QLabel* lblXfje;
    QCheckBox* chkXj;
    QLineEdit* txtXj;
    QCheckBox* chkCzk;
    QLineEdit* txtCzk;
    QLabel* lblZlje;
    QPushButton* cmdOK;
    QPushButton* cmdCC;

private slots:
    void showChange();
    void pay();

private:
    void tickChanged(QCheckBox* box, QLineEdit* entry);
    void refuse(const SaleOutcome& refusal);

    AppContext& ctx_;
    const GoodsSaleDialog& cart_;
};

} // namespace norvex
