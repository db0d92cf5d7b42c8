#pragma once

#include "core/transactions/Recharge.h"
#include "ui/CardRouting.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace norvex {

class AppContext;

// Credits money to a member's balance ("会员充值"). The console names the member with SetID,
// shows the screen modally and reloads the member panel when IsOK is true. Card reads are
// dropped while it is open.
class RechargeDialog : public QDialog {
    Q_OBJECT
public:
    explicit RechargeDialog(AppContext& ctx, QWidget* parent = nullptr);
    ~RechargeDialog() override;

    // Shows the member with this card number; false when there is none.
    bool SetID(const QString& cardNumber);

    QString CzID;      // the card number given to SetID when found
    bool IsOK = false; // true after a completed recharge

    QLabel* lblID;
    QLabel* lblName;
    QLabel* lblYe;
    QLineEdit* txtSsje;
    QLineEdit* txtCzje;
    QCheckBox* chkSd;
    QLabel* lblShow;
    QLineEdit* txtPs;
    QPushButton* cmdOK;
    QPushButton* cmdClose;

private slots:
    void cashChanged();
    void manualToggled(bool on);
    void confirm();

private:
    AppContext& ctx_;
    CardTargetScope cardScope_;
    RechargeTerms terms_;
};

} // namespace norvex
