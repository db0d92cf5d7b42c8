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

// A completed reissue: the old card is void, the member goes on under the new number.
struct CardReissueResult {
    QString oldCardNumber;
    QString newCardNumber;
};

// Reports a member's card lost and gives the member a new one ("挂失"), after which the member
// list reloads. A card read by the IC reader while it is open fills the new card number.
class LossReportDialog : public ResultDialog<CardReissueResult> {
    Q_OBJECT
public:
    // Shows the member with this (old) card number; a member already lost or disabled is
    // refused here and the button stays disabled.
    LossReportDialog(AppContext& ctx, const QString& cardNumber, QWidget* parent = nullptr);

private slots:
    void reissue();

private:
    AppContext& ctx_;
    std::optional<CardTargetScope> cardScope_; // set once txtNewID exists
    QString oldId_;

    QLabel* lblID;
    QLabel* lblName;
    QLabel* lblZjlx;
    QLineEdit* txtZjhm;
    QLineEdit* txtNewID;
    QPushButton* cmdOK;
    QPushButton* cmdCC;
};

} // namespace norvex
