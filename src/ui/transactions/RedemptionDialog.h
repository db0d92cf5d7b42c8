#pragma once

#include "ui/CardRouting.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace norvex {

class AppContext;

// Redeems points of the member shown on the console ("兑换积分"). The console names the member
// with SetID, shows the screen modally and reloads the member panel when IsOK is true. While it
// is open card reads are dropped and the F3 hot key does not open it again (RedeemOpen).
class RedemptionDialog : public QDialog {
    Q_OBJECT
public:
    explicit RedemptionDialog(AppContext& ctx, QWidget* parent = nullptr);
    ~RedemptionDialog() override;

    // The member whose points are redeemed; shows the points the member has now.
    void SetID(const QString& cardNumber);

    // True after a completed redemption.
    bool IsOK = false;

    QLabel* lblJf;
    QLineEdit* txtJf;
    QLineEdit* txtPs;
    QPushButton* cmdOK;
    QPushButton* cmdCC;

private slots:
    void redeem();

private:
    AppContext& ctx_;
    CardTargetScope cardScope_;
    QString cardNumber_;
};

} // namespace norvex
