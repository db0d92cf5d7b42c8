#pragma once

#include "core/store/Money.h"
#include "ui/CardRouting.h"

#include "ui/widgets/ResultDialog.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

namespace norvex {

class AppContext;

// A completed return.
struct ReturnResult {
    Money amount;
    // Refunded to the stored value: the member's balance changed and the console shows the
    // member again. A cash refund changes no amount of the member.
    bool toStoredValue = false;
    Money balance; // the member's balance afterwards
};

// Gives money back against one recorded consumption ("退货"), to the member's stored value or in
// cash, for the member and the consumption selected in the console's list; card reads are
// dropped while it is open.
class ReturnDialog : public ResultDialog<ReturnResult> {
    Q_OBJECT
public:
    // Reads what is still returnable of the consumption; the walk-in member gets cash only.
    ReturnDialog(AppContext& ctx, const QString& cardNumber, qint64 consumptionId,
                 QWidget* parent = nullptr);

private slots:
    void giveBack();

private:
    AppContext& ctx_;
    CardTargetScope cardScope_;
    QString cardNumber_;
    qint64 consumptionId_ = 0;

    QLabel* lblKtje;
    QLineEdit* txtThje;
    QGroupBox* Frame1;
    QRadioButton* Opt1;
    QRadioButton* Opt2;
    QLineEdit* txtPs;
    QPushButton* cmdOK;
    QPushButton* cmdCC;
};

} // namespace norvex
