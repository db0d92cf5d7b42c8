#pragma once

#include "core/store/Money.h"
#include "ui/CardRouting.h"

#include "ui/widgets/ResultDialog.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace norvex {

class AppContext;

// A completed transfer.
struct TransferResult {
    QString payerCard;
    QString receiverCard;
    Money amount;
};

// Moves balance from one member to another ("转账") and reports the completed transfer, after
// which the member list reloads. A card read while it is open fills the search box and runs the
// search for the receiving member.
class TransferDialog : public ResultDialog<TransferResult> {
    Q_OBJECT
public:
    // Shows the paying member; hasPayer() tells whether there is one.
    TransferDialog(AppContext& ctx, const QString& payerCard, QWidget* parent = nullptr);

    // Shows the screen modally for a known payer; nothing when there is none or it was cancelled.
    static std::optional<TransferResult> run(AppContext& ctx, const QString& payerCard,
                                             QWidget* parent);

    bool hasPayer() const { return hasPayer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void find();
    void confirm();

private:
    AppContext& ctx_;
    QString payerCard_;
    bool hasPayer_ = false;
    QString receiverCard_; // the last receiver found; kept when a later search fails
    std::optional<CardTargetScope> cardScope_; // set once txtIDName exists

    QLabel* lblZcID;
    QLabel* lblZcName;
    QLabel* lblZcYe;
    QLineEdit* txtIDName;
    QPushButton* cmdFind;
    QLabel* lblZrID;
    QLabel* lblZrName;
    QLabel* lblZrYe;
    QLineEdit* txtJe;
    QLineEdit* txtPs;
    QPushButton* cmdOK;
    QPushButton* cmdCC;
};

} // namespace norvex
