#pragma once

#include "core/transactions/Cart.h"
#include "core/transactions/GoodsSale.h"
#include "ui/CardRouting.h"

#include "ui/widgets/ResultDialog.h"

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
class GoodsSaleDialog : public ResultDialog<PostedSale> {
    Q_OBJECT
public:
    explicit GoodsSaleDialog(AppContext& ctx, QWidget* parent = nullptr);
    ~GoodsSaleDialog() override;

    // Names the member served and fills the member block. False when the card is not in the store.
    bool setId(const QString& cardNumber);

    const Cart& cart() const { return cart_; }

public slots:
    // Esc and the window's close: a cart with lines is only dropped after the operator agrees.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void search();
    void pickSelected();
    void changeQuantity();
    void deleteLine();
    void checkout();

private:
    // Adds a line for the goods (unless the stock refuses it); a vanished goods adds nothing.
    void addLine(const QString& spid, const Money& quantity);
    void showLines(int selectRow);
    void showTotal();
    void focusSearchText();
    int decimals() const;
    // The chosen payment dialog, run on the cart; the posted sale, or nothing.
    std::optional<PostedSale> pay();

    AppContext& ctx_;
    CardTargetScope cardTarget_;
    bool printReceipt_ = false;
    Cart cart_;
    QStringList hits_;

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
    ReportList* lvSp;
    QLineEdit* txtNum;
    QLabel* lblJe;
    QRadioButton* optCPay;
    QRadioButton* optXPay;
};

// The checkout of the cart with the payment, by the operator logged in, now.
GoodsSale cartSale(AppContext& ctx, const Cart& cart, const SalePayment& payment);

// Posts the cart with the payment for a payment dialog. Store failures are shown as an error box
// (nothing returned); a refusal comes back unposted with its text. After a posting the
// consumption notice goes out.
std::optional<SaleOutcome> postCart(AppContext& ctx, QWidget* parent, const Cart& cart,
                                    const SalePayment& payment);

// Posts the cart for a payment dialog whose button shows "提交中..." meanwhile. A refusal is shown
// and selects `field` when it is the refusal about that entry; the button comes back. The posted
// sale is returned; nothing after a refusal or a store failure.
std::optional<PostedSale> submitPayment(AppContext& ctx, QWidget* dialog, QPushButton* ok,
                                        const Cart& cart, const SalePayment& payment,
                                        SaleRefusal fieldRefusal, QLineEdit* field);

// "1.00元": an amount as the counter shows it, with the shop's decimals and its unit.
QString yuanText(const AppContext& ctx, const Money& amount);

} // namespace norvex
