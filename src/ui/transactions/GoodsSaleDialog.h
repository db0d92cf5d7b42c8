#pragma once

#include "core/transactions/GoodsSale.h"
#include "core/transactions/Pricing.h"
#include "ui/CardRouting.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

#include <memory>
#include <optional>

namespace norvex {

class AppContext;
class ReportList;

// The goods cart ("新增消费"): the operator picks goods for the member, the lines are priced for
// the member's level, and checkout hands the cart to the chosen payment dialog, which posts it.
class GoodsSaleDialog : public QDialog {
    Q_OBJECT
public:
    explicit GoodsSaleDialog(AppContext& ctx, QWidget* parent = nullptr);
    ~GoodsSaleDialog() override;

    // Names the member served and fills the member block. False when the card is not in the store.
    bool SetID(const QString& cardNumber);

    // Searches the goods by the text of txtIDName, as cmdTianjia does.
    void Search();
    // Adds a line for the goods (unless the stock refuses it); a vanished goods adds nothing.
    void AddLine(const QString& spid, const Money& quantity);

    // Total of the line amounts (not rounded further) and the points of this checkout.
    Money Je;
    qint64 Jf = 0;
    // True once a payment dialog posted the cart.
    bool IsOK = false;

    const QList<CartLine>& lines() const { return lines_; }
    const QString& cardNumber() const { return card_; }
    const QString& memberName() const { return memberName_; }
    // The posting of the successful checkout, for the console and the tests.
    const std::optional<SaleOutcome>& outcome() const { return outcome_; }

    QLabel* lblID;
    QLabel* lblName;
    QLabel* lblLv;
    QLabel* lblYe;
    QLabel* lblLjcs;
    QLabel* lblLjje;
    QLineEdit* txtIDName;
    QPushButton* cmdTianjia;
    QGroupBox* picShowList;
    ReportList* lvShowList;
    QPushButton* cmdSelOK;
    QPushButton* cmdSelCC;
    ReportList* lvSp;
    QLineEdit* txtNum;
    QPushButton* cmdEdit;
    QPushButton* cmdDel;
    QLabel* lblJe;
    QRadioButton* optCPay;
    QRadioButton* optXPay;
    QRadioButton* optCxpay;
    QPushButton* cmdOK;
    QPushButton* cmdCC;

public slots:
    // Esc and the window's close: a cart with lines is only dropped after the operator agrees.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void pickSelected();
    void changeQuantity();
    void deleteLine();
    void checkout();

private:
    void showLines(int selectRow);
    void RecalcTotal();
    void focusSearchText();
    int decimals() const;

    AppContext& ctx_;
    CardTargetScope cardTarget_;
    QString card_;
    QString memberName_;
    QString levelName_;
    bool printReceipt_ = false;
    QList<CartLine> lines_;
    QStringList hits_;
    std::optional<SaleOutcome> outcome_;
};

// The checkout of the cart with the payment, by the operator logged in, now.
GoodsSale CartSale(AppContext& ctx, const GoodsSaleDialog& cart, const SalePayment& payment);

// Posts the cart with the payment for a payment dialog. Store failures are shown as an error box
// (nothing returned); a refusal comes back unposted with its text. After a posting the
// consumption notice goes out.
std::optional<SaleOutcome> PostCart(AppContext& ctx, QWidget* parent, const GoodsSaleDialog& cart,
                                    const SalePayment& payment);

// Posts the cart for a payment dialog whose button shows "提交中..." meanwhile. A refusal is shown
// and selects `field` when it is the refusal about that entry; the button comes back. The posted
// outcome is returned; nothing after a refusal or a store failure.
std::optional<SaleOutcome> SubmitPayment(AppContext& ctx, QWidget* dialog, QPushButton* ok,
                                         const GoodsSaleDialog& cart, const SalePayment& payment,
                                         SaleRefusal fieldRefusal, QLineEdit* field);

// "1元": an amount as the dialogs show it with its unit.
QString YuanText(const Money& amount);

} // namespace norvex
