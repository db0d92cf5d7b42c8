#pragma once

#include "ui/CardRouting.h"

#include "ui/widgets/ResultDialog.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace norvex {

class AppContext;

// A completed redemption.
struct RedemptionResult {
    qint64 points = 0;     // taken
    qint64 pointsLeft = 0; // the member's points afterwards
};

// Redeems points of the member shown on the console ("兑换积分") and reports the completed
// redemption, after which the console reloads the member panel. While it is open card reads are
// dropped and the F3 hot key does not open it again (RedeemOpen).
class RedemptionDialog : public ResultDialog<RedemptionResult> {
    Q_OBJECT
public:
    // Shows the points the member with this card number has now.
    RedemptionDialog(AppContext& ctx, const QString& cardNumber, QWidget* parent = nullptr);
    ~RedemptionDialog() override;

private slots:
    void redeem();

private:
    AppContext& ctx_;
    CardTargetScope cardScope_;
    QString cardNumber_;

    QLabel* lblJf;
    QLineEdit* txtJf;
    QLineEdit* txtPs;
    QPushButton* cmdOK;
    QPushButton* cmdCC;
};

} // namespace norvex
