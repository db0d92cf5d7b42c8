#pragma once

#include "ui/CardRouting.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace norvex {

class AppContext;

// Moves balance from one member to another ("转账"). The member list names the paying member
// with SetID and shows the screen modally; IsOK tells it to reload. A card read while it is open
// fills the search box and runs the search for the receiving member.
class TransferDialog : public QDialog {
    Q_OBJECT
public:
    explicit TransferDialog(AppContext& ctx, QWidget* parent = nullptr);

    // Shows the paying member; false when there is none.
    bool SetID(const QString& cardNumber);

    bool IsOK = false; // true after a completed transfer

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void find();
    void confirm();

private:
    AppContext& ctx_;
    QString payerCard_;
    QString receiverCard_; // the last receiver found; kept when a later search fails
    std::optional<CardTargetScope> cardScope_; // set once txtIDName exists
};

} // namespace norvex
