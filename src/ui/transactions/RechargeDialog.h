#pragma once

#include "core/transactions/Recharge.h"
#include "ui/CardRouting.h"

#include "ui/widgets/ResultDialog.h"
#include <QCheckBox>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace norvex {

class AppContext;

// A completed recharge.
struct RechargeResult {
    QString cardNumber;
    Money credit;
    Money balance; // the member's balance after the recharge
};

// Credits money to a member's balance ("会员充值") and reports the completed recharge, after
// which the caller reloads what shows the member. Card reads are dropped while it is open.
class RechargeDialog : public ResultDialog<RechargeResult> {
    Q_OBJECT
public:
    // Shows the member with this card number; hasMember() tells whether there is one.
    RechargeDialog(AppContext& ctx, const QString& cardNumber, QWidget* parent = nullptr);
    ~RechargeDialog() override;

    // Shows the screen modally for a known member; nothing when there is none or it was cancelled.
    static std::optional<RechargeResult> run(AppContext& ctx, const QString& cardNumber,
                                             QWidget* parent);

    bool hasMember() const { return terms_.member.has_value(); }

private slots:
    void cashChanged();
    void manualToggled(bool on);
    void confirm();

private:
    void showMember();

    AppContext& ctx_;
    CardTargetScope cardScope_;
    QString cardNumber_;
    RechargeTerms terms_;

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
};

} // namespace norvex
