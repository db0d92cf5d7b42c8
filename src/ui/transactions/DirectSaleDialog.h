#pragma once

#include "core/store/Money.h"
#include "ui/CardRouting.h"

#include "ui/widgets/ResultDialog.h"
#include <QButtonGroup>

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

namespace norvex {

class AppContext;

// A completed direct consumption; the console then shows the member again.
struct DirectSaleResult {
    Money amount;
    Money balance; // the member's balance after the posting
};

// Direct consumption ("直接消费"): a plain amount without goods, paid in cash or from the
// balance, for the member the console serves (also the walk-in member). While open it holds the
// DirectSaleOpen guard and no card read reaches another screen.
class DirectSaleDialog : public ResultDialog<DirectSaleResult> {
    Q_OBJECT
public:
    // The member who consumes; the walk-in member has no balance and starts on cash.
    DirectSaleDialog(AppContext& ctx, const QString& cardNumber, QWidget* parent = nullptr);
    ~DirectSaleDialog() override;

private slots:
    void confirm();

private:
    AppContext& ctx_;
    CardTargetScope cardScope_;
    QString cardNumber_;
    bool printReceipt_ = false;

    QLineEdit* txtXfje;
    QGroupBox* fraPay;
    QRadioButton* optXj;
    QRadioButton* optYe;
    QButtonGroup* payChoice; // one Tab stop, at the checked option; arrows move the choice
    QLineEdit* txtPwd;
    QLineEdit* txtPs;
    QPushButton* cmdOK;
    QPushButton* cmdCC;
};

} // namespace norvex
