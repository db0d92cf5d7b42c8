#pragma once

#include "ui/CardRouting.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <optional>

namespace norvex {

class AppContext;

// Reports a member's card lost and gives the member a new one ("挂失"). The member list names
// the member with SetID, shows the screen modally and reloads its list when IsOK is true.
// A card read by the IC reader while it is open fills the new card number.
class LossReportDialog : public QDialog {
    Q_OBJECT
public:
    explicit LossReportDialog(AppContext& ctx, QWidget* parent = nullptr);

    // Shows the member with this (old) card number; a member already lost or disabled is
    // refused here and the button stays disabled.
    void SetID(const QString& cardNumber);

    // Runs after a completed reissue, before the screen closes: the console reloads its list.
    std::function<void()> onReissued;

    bool IsOK = false;

    QLabel* lblID;
    QLabel* lblName;
    QLabel* lblZjlx;
    QLineEdit* txtZjhm;
    QLineEdit* txtNewID;
    QPushButton* cmdOK;
    QPushButton* cmdCC;

private slots:
    void reissue();
    void cancel();

private:
    AppContext& ctx_;
    std::optional<CardTargetScope> cardScope_; // set once txtNewID exists
    QString oldId_;
};

} // namespace norvex
