#pragma once

#include "ui/CardRouting.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

namespace norvex {

class AppContext;

// Gives money back against one recorded consumption ("退货"), to the member's stored value or in
// cash. The console names the member and the consumption selected in its list with SetInfo and
// shows the screen modally; card reads are dropped while it is open.
class ReturnDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReturnDialog(AppContext& ctx, QWidget* parent = nullptr);

    // Reads what is still returnable of the consumption; the walk-in member gets cash only.
    void SetInfo(const QString& cardNumber, qint64 consumptionId);

    // Runs after a refund to the stored value, before the screen closes: the console shows the
    // member again, since the balance changed. A cash refund changes no amount of the member.
    std::function<void()> onBalanceRefunded;

    QLabel* lblKtje;
    QLineEdit* txtThje;
    QGroupBox* Frame1;
    QRadioButton* Opt1;
    QRadioButton* Opt2;
    QLineEdit* txtPs;
    QPushButton* cmdOK;
    QPushButton* cmdCC;

private slots:
    void giveBack();

private:
    AppContext& ctx_;
    CardTargetScope cardScope_;
    QString cardNumber_;
    qint64 consumptionId_ = 0;
};

} // namespace norvex
