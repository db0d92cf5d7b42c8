/*
 * Runs the goods cart for one member, together with the helpers its payment dialogs share. The
 * operator searches goods into the cart by name or code, edits quantities or deletes lines, and
 * checkout runs the payment dialog that matches the checked radio button. That dialog builds a
 * GoodsSale with cartSale and posts it through postCart or submitPayment, which announce the
 * consumption and send the SMS only after a successful posting. The dialog's result holds the
 * PostedSale, the payment kind is saved for the next cart, and a receipt may be printed once the
 * dialog is accepted. The session's goodsSaleOpen flag is true from construction to destruction.
 */
#include "GoodsSaleDialog.h"

#include "CardPaymentDialog.h"
#include "CashPaymentDialog.h"
#include "MixedPaymentDialog.h"
#include "PrintReceipt.h"
#include "SmsNotice.h"

#include "core/catalogue/Goods.h"
#include "core/members/MemberAccount.h"
#include "core/store/Amount.h"
#include "core/transactions/Receipt.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/ReportList.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace norvex {

namespace {

// The search shows at most this many hits.
constexpr int kMaxHits = 50;

// Put back on the Add button after addLine, which shows "添加中..." while it works.
const QString kAddCaption = QStringLiteral("添加(&A)");

// Asked by reject() only when the cart has lines; it is converted with fromUtf8 where it is used.
const char* const kDropCartQuestion = "购物车中还有商品，确定要放弃本次消费吗？";

QPushButton* plainButton(QWidget* parent, const char* name, const QString& caption) {
    QPushButton* b = namedButton(parent, name, caption);
    // Enter belongs to the entry boxes, never to a button that would check out.
    b->setAutoDefault(false);
    return b;
}

// True for a key press of either the main Return key or the keypad Enter; every other event, key
// releases included, gives false. The static_cast is only reached after the type check.
bool isEnterKey(QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Runs a payment dialog on the cart: the sale it posted, or nothing when it was cancelled.
template <class PaymentDialog>
std::optional<PostedSale> runPayment(AppContext& ctx, const Cart& cart, QWidget* parent) {
    // The dialog lives on the stack, so value() is read after exec() returns and before the dialog
    // is destroyed.
    PaymentDialog dialog(ctx, cart, parent);
    dialog.exec();
    return dialog.value();
}

} // namespace

// Reads the session's decimals at each call instead of keeping a copy.
QString yuanText(const AppContext& ctx, const Money& amount) {
    return amountText(amount, ctx.session().decimals);
}

// Copies the cart and payment and stamps the clock's current time, so two calls for the same cart,
// such as a check and then the posting, each carry their own time.
GoodsSale cartSale(AppContext& ctx, const Cart& cart, const SalePayment& payment) {
    GoodsSale sale;
    sale.cart = cart;
    sale.payment = payment;
    sale.now = ctx.clock().now();
    sale.decimals = ctx.session().decimals;
    return sale;
}

// outcome is only assigned inside the guarded lambda. When runGuarded reports failure nothing is
// returned, and the callers then skip their own warning.
std::optional<SaleOutcome> postCart(AppContext& ctx, QWidget* parent, const Cart& cart,
                                    const SalePayment& payment) {
    const GoodsSale sale = cartSale(ctx, cart, payment);
    std::optional<SaleOutcome> outcome;
    if (!runGuarded(ctx, parent,
                    [&] { outcome = postGoodsSale(ctx.store(), ctx.session().actor(), sale); })) {
        return std::nullopt;
    }
    // A refusal is returned unposted and sends neither the notice nor the SMS; only a posted sale
    // reaches both.
    if (*outcome) {
        const PostedSale& posted = outcome->value();
        ctx.notices().announce(
            saleNotice(cart.cardNumber(), posted.amount, posted.balance, ctx.session().decimals));
        // The SMS amount is generalFormat plus 元, while the notice gets the raw amount and the
        // session decimals. The balance text comes ready-made from the posted sale.
        sendConsumptionSms(ctx, *ctx.devices().sms, cart.memberName(), cart.cardNumber(),
                           generalFormat(posted.amount) + QStringLiteral("元"),
                           posted.smsBalanceText);
    }
    return outcome;
}

std::optional<PostedSale> submitPayment(AppContext& ctx, QWidget* dialog, QPushButton* ok,
                                        const Cart& cart, const SalePayment& payment,
                                        SaleRefusal fieldRefusal, QLineEdit* field) {
    // The caption is kept so that every path that does not post can put it back.
    const QString caption = ok->text();
    ok->setText(QStringLiteral("提交中..."));
    ok->setEnabled(false);
    const std::optional<SaleOutcome> outcome = postCart(ctx, dialog, cart, payment);
    // On success the button is left disabled and still shows "提交中...".
    if (outcome && *outcome) {
        return outcome->value();
    }
    ok->setEnabled(true);
    ok->setText(caption);
    // No outcome means the store failed inside postCart's guard, so only the button is restored
    // here; a refusal is also warned about.
    if (outcome) {
        ctx.prompter().warn(dialog, outcome->message());
        // Only the refusal the caller named moves focus to `field`, with its text selected for
        // retyping; any other refusal leaves focus where it was.
        if (outcome->refusal() == fieldRefusal) {
            field->selectAll();
            field->setFocus();
        }
    }
    return std::nullopt;
}

GoodsSaleDialog::GoodsSaleDialog(AppContext& ctx, QWidget* parent)
    : ResultDialog(parent), ctx_(ctx), cardTarget_(ctx, kCardNowhere) {
    setObjectName("FrmSpxf");
    setWindowTitle(QStringLiteral("新增消费"));
    ctx_.session().goodsSaleOpen = true;

    auto* memberBox = new QGroupBox(QStringLiteral("会员信息"), this);
    lblID = namedLabel(memberBox, "lblID");
    lblName = namedLabel(memberBox, "lblName");
    lblLv = namedLabel(memberBox, "lblLv");
    lblYe = namedLabel(memberBox, "lblYe");
    lblLjcs = namedLabel(memberBox, "lblLjcs");
    lblLjje = namedLabel(memberBox, "lblLjje");
    auto* memberGrid = new QGridLayout(memberBox);
    memberGrid->addWidget(lblID, 0, 0);
    memberGrid->addWidget(lblName, 0, 1);
    memberGrid->addWidget(lblLv, 0, 2);
    memberGrid->addWidget(lblYe, 1, 0);
    memberGrid->addWidget(lblLjcs, 1, 1);
    memberGrid->addWidget(lblLjje, 1, 2);

    txtIDName = new QLineEdit(this);
    txtIDName->setObjectName("txtIDName");
    // The event filters installed on txtIDName, lvShowList and txtNum route Enter to search,
    // pickSelected and changeQuantity in eventFilter.
    txtIDName->installEventFilter(this);
    cmdTianjia = plainButton(this, "cmdTianjia", kAddCaption);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("输入商品名称或编号："), this));
    searchRow->addWidget(txtIDName, 1);
    searchRow->addWidget(cmdTianjia);

    // The pick list stays hidden until a search finds more than one goods.
    picShowList = new QGroupBox(this);
    picShowList->setObjectName("picShowList");
    lvShowList = new ReportList(picShowList);
    lvShowList->setObjectName("lvShowList");
    lvShowList->installEventFilter(this);
    QPushButton* cmdSelOK = plainButton(picShowList, "cmdSelOK", QStringLiteral("确定"));
    QPushButton* cmdSelCC = plainButton(picShowList, "cmdSelCC", QStringLiteral("取消"));
    auto* pickLayout = new QVBoxLayout(picShowList);
    pickLayout->addWidget(lvShowList);
    pickLayout->addLayout(buttonRow({cmdSelOK, cmdSelCC}));
    picShowList->hide();

    auto* cartBox = new QGroupBox(QStringLiteral("所选商品"), this);
    lvSp = new ReportList(cartBox);
    lvSp->setObjectName("lvSp");
    txtNum = new QLineEdit(cartBox);
    txtNum->setObjectName("txtNum");
    txtNum->installEventFilter(this);
    QPushButton* cmdEdit = plainButton(cartBox, "cmdEdit", QStringLiteral("修改(&E)"));
    QPushButton* cmdDel = plainButton(cartBox, "cmdDel", QStringLiteral("删除选中项(&D)"));
    lblJe = figureLabel(cartBox, "lblJe");
    auto* editRow = new QHBoxLayout;
    editRow->addWidget(new QLabel(QStringLiteral("修改选中项目的购买数量："), cartBox));
    editRow->addWidget(txtNum);
    editRow->addWidget(cmdEdit);
    editRow->addWidget(cmdDel);
    editRow->addStretch();
    editRow->addWidget(new QLabel(QStringLiteral("商品总计金额："), cartBox));
    editRow->addWidget(lblJe);
    auto* cartLayout = new QVBoxLayout(cartBox);
    cartLayout->addWidget(lvSp);
    cartLayout->addLayout(editRow);

    auto* payBox = new QGroupBox(QStringLiteral("结账"), this);
    optCPay = new QRadioButton(QStringLiteral("储值卡付款"), payBox);
    optCPay->setObjectName("optCPay");
    optXPay = new QRadioButton(QStringLiteral("现金付款"), payBox);
    optXPay->setObjectName("optXPay");
    auto* optCxpay = new QRadioButton(QStringLiteral("两种方式结合付款"), payBox);
    optCxpay->setObjectName("optCxpay");
    auto* payRow = new QHBoxLayout(payBox);
    payRow->addWidget(optCPay);
    payRow->addWidget(optXPay);
    payRow->addWidget(optCxpay);

    QPushButton* cmdOK = plainButton(this, "cmdOK", QStringLiteral("顾客结账(&O)"));
    QPushButton* cmdCC = plainButton(this, "cmdCC", QStringLiteral("取消(&C)"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memberBox);
    layout->addLayout(searchRow);
    layout->addWidget(picShowList);
    layout->addWidget(cartBox, 1);
    layout->addWidget(payBox);
    layout->addLayout(buttonRow({cmdOK, cmdCC}));

    connect(cmdTianjia, &QPushButton::clicked, this, &GoodsSaleDialog::search);
    connect(cmdSelOK, &QPushButton::clicked, this, &GoodsSaleDialog::pickSelected);
    connect(cmdSelCC, &QPushButton::clicked, picShowList, &QWidget::hide);
    connect(lvShowList, &ReportList::rowActivated, this, &GoodsSaleDialog::pickSelected);
    connect(lvSp, &ReportList::rowClicked, this,
            [this](int row) { txtNum->setText(lvSp->table().cell(row, 5)); });
    connect(cmdEdit, &QPushButton::clicked, this, &GoodsSaleDialog::changeQuantity);
    connect(cmdDel, &QPushButton::clicked, this, &GoodsSaleDialog::deleteLine);
    connect(cmdOK, &QPushButton::clicked, this, &GoodsSaleDialog::checkout);
    // The cancel button is the operator's explicit choice: it drops the cart without asking.
    connect(cmdCC, &QPushButton::clicked, this, [this] { QDialog::reject(); });

    QString payment;
    runGuarded(ctx_, this, [&] {
        const Settings settings = ctx_.settings();
        payment = settings.readSetting(QStringLiteral("fs"));
        // If the guarded read fails, printReceipt_ keeps its false initializer.
        printReceipt_ = receiptPrintingOn(settings);
    });
    // The last payment kind chosen; anything that is not 0 or 1 means the combined payment.
    const double lastPayment = leadingNumber(payment);
    (lastPayment == 0 ? optCPay : lastPayment == 1 ? optXPay : optCxpay)->setChecked(true);
    // This first draw lays out the cart's columns; -1 selects no row.
    showLines(-1);
    showTotal();
    resize(780, 560); // room for the cart's columns and the edit row's buttons at 1024x768
}

GoodsSaleDialog::~GoodsSaleDialog() {
    ctx_.session().goodsSaleOpen = false;
}

// The member is looked up under the guard, and closeBusy runs on every path.
bool GoodsSaleDialog::setId(const QString& cardNumber) {
    MemberAccount account;
    const bool loaded =
        runGuarded(ctx_, this, [&] { account = loadMemberAccount(ctx_.store(), cardNumber); });
    ctx_.closeBusy();
    // A failed read and an unknown card both return false and leave the current cart and labels
    // untouched.
    if (!loaded || !account.member) {
        return false;
    }
    const Member& m = *account.member;
    // A new Cart replaces the old one, so lines from an earlier member are dropped and later
    // pricing uses this member's level.
    cart_ = Cart(cardNumber, m.name, m.level);
    lblID->setText(QStringLiteral("会员卡号：") + cardNumber);
    lblName->setText(QStringLiteral("会员姓名：") + m.name);
    lblLv->setText(QStringLiteral("会员级别：") + m.level);
    lblYe->setText(QStringLiteral("卡内余额：") + yuanText(ctx_, m.balance));
    // The consumption count is the number of rows in the member's consumption records; the total
    // is converted from a real to Money for display.
    lblLjcs->setText(QStringLiteral("累计消费次数：") +
                     QString::number(account.consumptions.rowCount()) + QStringLiteral("次"));
    lblLjje->setText(QStringLiteral("累计消费金额：") +
                     yuanText(ctx_, Money::fromReal(account.consumptionTotal)));
    return true;
}

bool GoodsSaleDialog::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes the Enter, so it neither reaches the widget nor triggers a dialog
    // default; every other event goes on to the base filter.
    if (watched == txtIDName && isEnterKey(event)) {
        search();
        return true;
    }
    if (watched == lvShowList && isEnterKey(event)) {
        pickSelected();
        return true;
    }
    if (watched == txtNum && isEnterKey(event)) {
        changeQuantity();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void GoodsSaleDialog::reject() {
    // An empty cart closes at once; with lines, the dialog stays open unless the operator
    // confirms.
    if (!cart_.isEmpty() &&
        !ctx_.prompter().confirm(this, QString::fromUtf8(kDropCartQuestion), false)) {
        return;
    }
    QDialog::reject();
}

int GoodsSaleDialog::decimals() const {
    return ctx_.session().decimals;
}

void GoodsSaleDialog::focusSearchText() {
    txtIDName->selectAll();
    txtIDName->setFocus();
}

// The hit list and picker are cleared first, so a failed search leaves nothing stale to pick.
void GoodsSaleDialog::search() {
    lvShowList->clear();
    hits_.clear();
    // The Add button is disabled while searching so a second click cannot start another search; it
    // is re-enabled at the end on every path.
    cmdTianjia->setEnabled(false);
    restartReader(ctx_);
    QList<Goods> found;
    const bool searched = runGuarded(ctx_, this, [&] {
        found = listGoods(ctx_.store(), GoodsQuery::text(txtIDName->text()), false);
    });
    if (searched) {
        ReportTable table;
        table.headers = {QStringLiteral("商品编号"), QStringLiteral("商品名称"),
                         QStringLiteral("单价"), QStringLiteral("积分")};
        // hits_ and the picker rows are built in the same order and capped together, so a picker
        // row index is also an index into hits_. With 120 matches, only the first 50 appear.
        for (const Goods& g : found.mid(0, kMaxHits)) {
            hits_ << g.code;
            table.rows << QStringList{g.code, g.name, yuanText(ctx_, Money::fromReal(g.salePrice)),
                                      QString::number(g.points)};
        }
        lvShowList->setTable(table);
        // Zero hits gives a warning, one hit goes straight into the cart, and several open the
        // picker with focus on it.
        if (hits_.isEmpty()) {
            ctx_.prompter().warn(this, QString::fromUtf8(kGoodsNotFound));
            focusSearchText();
        } else if (hits_.size() == 1) {
            addLine(hits_.first(), Money::yuan(1));
            focusSearchText();
        } else {
            picShowList->show();
            lvShowList->setFocus();
        }
    }
    cmdTianjia->setEnabled(true);
}

// Reached from the picker's OK button, a row activation and Enter in the list. The picker is
// hidden first, so it closes even when no row is selected.
void GoodsSaleDialog::pickSelected() {
    picShowList->hide();
    const int row = lvShowList->selectedRow();
    // The bounds check covers no selection (-1) and any row beyond hits_.
    if (row >= 0 && row < hits_.size()) {
        addLine(hits_.at(row), Money::yuan(1));
    }
    // The search text is cleared for the next entry, unlike a one-hit search, which keeps the text
    // and selects it.
    txtIDName->clear();
    txtIDName->setFocus();
}

// Works in two guarded steps: checkAdd decides whether the goods may be added, then add puts the
// line in the cart with the session decimals.
void GoodsSaleDialog::addLine(const QString& spid, const Money& quantity) {
    std::optional<Outcome<CartRefusal, Goods>> goods;
    if (!runGuarded(ctx_, this, [&] { goods = cart_.checkAdd(ctx_.store(), spid, quantity); })) {
        return;
    }
    // Only a StockShort refusal is shown; every other refusal returns silently.
    if (!*goods) {
        // A goods gone since the search adds nothing and says nothing.
        if (goods->refusal() == CartRefusal::StockShort) {
            ctx_.prompter().warn(this, goods->message());
        }
        return;
    }
    // The changed caption and the disabled button mark the add in progress; both are restored
    // afterwards, whether or not the add succeeded.
    cmdTianjia->setText(QStringLiteral("添加中..."));
    cmdTianjia->setEnabled(false);
    restartReader(ctx_);
    if (runGuarded(ctx_, this,
                   [&] { cart_.add(ctx_.store(), goods->value(), quantity, decimals()); })) {
        // The new line is last, so it is selected and its quantity is copied to txtNum, ready for
        // editing.
        showLines(cart_.size() - 1);
        txtNum->setText(generalFormat(cart_.lines().last().quantity));
        showTotal();
    }
    cmdTianjia->setEnabled(true);
    cmdTianjia->setText(kAddCaption);
}

// The whole table is rebuilt from the cart each time; a selectRow outside the lines, such as -1,
// leaves nothing selected.
void GoodsSaleDialog::showLines(int selectRow) {
    ReportTable table;
    table.headers = {QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("单价"),
                     QStringLiteral("折扣"),     QStringLiteral("折后单价"), QStringLiteral("数量"),
                     QStringLiteral("商品积分"), QStringLiteral("金额")};
    for (const CartLine& line : cart_.lines()) {
        // This column order puts the quantity at index 5, which the rowClicked handler in the
        // constructor reads back.
        table.rows << QStringList{line.code,
                                  line.name,
                                  yuanText(ctx_, line.price),
                                  generalFormat(line.discount) + QStringLiteral("%"),
                                  yuanText(ctx_, line.discountedPrice),
                                  generalFormat(line.quantity),
                                  QString::number(line.goodsPoints),
                                  yuanText(ctx_, line.amount)};
    }
    lvSp->setTable(table);
    if (selectRow >= 0 && selectRow < cart_.size()) {
        lvSp->selectRow(selectRow);
        lvSp->scrollTo(lvSp->currentIndex());
    }
}

void GoodsSaleDialog::showTotal() {
    lblJe->setText(yuanText(ctx_, cart_.total()));
}

// Needs a selected line; without one, whatever is in the quantity entry is ignored.
void GoodsSaleDialog::changeQuantity() {
    const int row = lvSp->selectedRow();
    if (row < 0 || row >= cart_.size()) {
        return;
    }
    const Money quantity = leadingAmount(txtNum->text());
    std::optional<Outcome<CartRefusal>> changed;
    if (!runGuarded(ctx_, this, [&] {
            changed = cart_.changeQuantity(ctx_.store(), row, quantity, decimals());
        })) {
        return;
    }
    // A refused change is warned about, and the table keeps its previous figures.
    if (!*changed) {
        ctx_.prompter().warn(this, changed->message());
        return;
    }
    showLines(row);
    showTotal();
}

// An empty cart gives a warning; a cart with no selected line returns silently.
void GoodsSaleDialog::deleteLine() {
    if (cart_.isEmpty()) {
        ctx_.prompter().warn(this, QString::fromUtf8(kNoGoodsChosen));
        return;
    }
    const int row = lvSp->selectedRow();
    if (row < 0 || row >= cart_.size()) {
        return;
    }
    cart_.remove(row);
    // The same index now holds the following line, or the last line if the removed one was last.
    // With three lines, removing row 2 leaves two and selects row 1; removing the only line gives
    // min(0, -1) = -1 and selects nothing.
    showLines(std::min(row, cart_.size() - 1));
    showTotal();
}

// The radio buttons are tested card first, then cash. The combined payment is the fallthrough, so
// it is used whenever neither of the other two is checked.
std::optional<PostedSale> GoodsSaleDialog::pay() {
    if (optCPay->isChecked()) {
        return runPayment<CardPaymentDialog>(ctx_, cart_, this);
    }
    if (optXPay->isChecked()) {
        return runPayment<CashPaymentDialog>(ctx_, cart_, this);
    }
    return runPayment<MixedPaymentDialog>(ctx_, cart_, this);
}

void GoodsSaleDialog::checkout() {
    // An empty cart would post a consumption of nothing.
    if (cart_.isEmpty()) {
        ctx_.prompter().warn(this, QString::fromUtf8(kNoGoodsChosen));
        return;
    }
    // The payment kind is remembered as the next cart's preselection.
    const QString paymentKind = optCPay->isChecked()   ? QStringLiteral("0")
                                : optXPay->isChecked() ? QStringLiteral("1")
                                                       : QStringLiteral("2");
    // The result is set even when nothing was paid, so value() is empty after a cancelled payment
    // dialog.
    setResult(pay());
    if (!value()) {
        return; // not paid: the cart stays as it is
    }
    // The sale is stored; a failure to remember the payment kind only costs the preselection.
    runGuarded(ctx_, this,
               [&] { ctx_.settings().writeSetting(QStringLiteral("fs"), paymentKind); });

    // The receipt lists the cart's lines but takes its total, points and balance from the posted
    // sale rather than from the cart.
    GoodsSaleReceipt receipt;
    receipt.memberName = cart_.memberName();
    receipt.cardNumber = cart_.cardNumber();
    receipt.level = cart_.levelName();
    for (const CartLine& line : cart_.lines()) {
        receipt.goods.push_back({line.name, line.quantity.toReal(), line.amount.toReal()});
    }
    receipt.total = value()->amount.toReal();
    receipt.points = value()->points;
    receipt.balance = value()->balance.toReal();
    // The body is built before accept(). Printing then runs under the parent widget, after the
    // dialog has closed, and only if receipt printing was on when the dialog opened.
    const QStringList body = goodsSaleReceiptBody(receipt, ctx_.session().cardMode);
    accept();
    if (printReceipt_) {
        printReceipt(ctx_, *ctx_.devices().receiptPrinter, parentWidget(), body);
    }
}

} // namespace norvex
