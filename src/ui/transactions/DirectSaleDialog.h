#pragma once

#include "ui/CardRouting.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

namespace norvex {

class AppContext;

// Direct consumption ("直接消费"): a plain amount without goods, paid in cash or from the
// balance, for the member the console names with SetID (also the walk-in member). While open it
// holds the DirectSaleOpen guard and no card read reaches another screen.
class DirectSaleDialog : public QDialog {
    Q_OBJECT
public:
    explicit DirectSaleDialog(AppContext& ctx, QWidget* parent = nullptr);
    ~DirectSaleDialog() override;

    // The member who consumes; the walk-in member has no balance and starts on cash.
    void SetID(const QString& cardNumber);

    // Runs after a completed posting, before the screen closes: the console shows the member again.
    std::function<void()> onPosted;

    bool IsOK = false;

    QLineEdit* txtXfje;
    QGroupBox* fraPay;
    QRadioButton* optXj;
    QRadioButton* optYe;
    QButtonGroup* payChoice; // one Tab stop, at the checked option; arrows move the choice
    QLineEdit* txtPwd;
    QLineEdit* txtPs;
    QPushButton* cmdOK;
    QPushButton* cmdCC;

private slots:
    void confirm();

private:
    AppContext& ctx_;
    CardTargetScope cardScope_;
    QString cardNumber_;
    bool printReceipt_ = false;
};

} // namespace norvex
