/*
 * Builds the member recharge screen, loads the member's recharge terms once at construction and
 * keeps the credit field in step with the cash typed. Each cash change asks rechargeOffer for a
 * credit and an offer text. A ticked chkSd keeps the text in lblShow but still lets the credit be
 * overwritten. confirm posts the recharge, then updates the result and balance, optionally prints
 * and sends an SMS, and accepts. The session flag rechargeOpen spans the dialog's whole lifetime.
 */
#include "RechargeDialog.h"

#include "core/store/Amount.h"
#include "core/transactions/Receipt.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/transactions/PrintReceipt.h"
#include "ui/transactions/SmsNotice.h"
#include "ui/widgets/Controls.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace norvex {

namespace {

// An entry with its unit after it.
QHBoxLayout* withUnit(QWidget* field, const QString& unit) {
    auto* row = new QHBoxLayout;
    row->addWidget(field);
    row->addWidget(new QLabel(unit));
    return row;
}

QString balanceLabel(const Money& ye) {
    return QStringLiteral("卡内余额：") + generalFormat(ye) + QStringLiteral("元");
}

} // namespace

RechargeDialog::RechargeDialog(AppContext& ctx, const QString& cardNumber, QWidget* parent)
    : ResultDialog(parent), ctx_(ctx), cardScope_(ctx, kCardNowhere) {
    setObjectName("FrmChongzhi");
    setWindowTitle(QStringLiteral("会员充值"));
    // Set here and cleared only in the destructor, so the flag also covers a construction that
    // finds no member and is never shown.
    ctx_.session().rechargeOpen = true;

    lblID = namedLabel(this, "lblID", QStringLiteral("会员卡号："));
    lblName = namedLabel(this, "lblName", QStringLiteral("会员姓名："));
    lblYe = namedLabel(this, "lblYe", QStringLiteral("卡内余额："));
    txtSsje = named<QLineEdit>(this, "txtSsje");
    txtCzje = named<QLineEdit>(this, "txtCzje");
    // The credit follows the cash until chkSd is ticked; manualToggled flips this.
    txtCzje->setReadOnly(true);
    chkSd = new QCheckBox(QStringLiteral("手动修改"), this);
    chkSd->setObjectName("chkSd");
    lblShow = namedLabel(this, "lblShow", QString());
    lblShow->setWordWrap(true);
    txtPs = named<QLineEdit>(this, "txtPs");
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    cmdOK->setDefault(true);
    cmdClose = namedButton(this, "cmdClose", QStringLiteral("取消(&C)"));

    auto* member = new QGroupBox(QStringLiteral("会员信息"), this);
    auto* memberLayout = new QVBoxLayout(member);
    memberLayout->addWidget(lblID);
    memberLayout->addWidget(lblName);
    memberLayout->addWidget(lblYe);

    auto* entry = new QGroupBox(QStringLiteral("充值信息"), this);
    auto* form = new QFormLayout(entry);
    form->addRow(QStringLiteral("实收金额："), withUnit(txtSsje, QStringLiteral("元")));
    auto* creditRow = withUnit(txtCzje, QStringLiteral("元"));
    creditRow->addWidget(chkSd);
    form->addRow(QStringLiteral("充值金额："), creditRow);
    form->addRow(QStringLiteral("优惠说明："), lblShow);
    form->addRow(QStringLiteral("备注信息："), txtPs);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(member);
    layout->addWidget(entry);
    layout->addLayout(buttonRow({cmdOK, cmdClose}));

    connect(txtSsje, &QLineEdit::textChanged, this, &RechargeDialog::cashChanged);
    connect(chkSd, &QCheckBox::toggled, this, &RechargeDialog::manualToggled);
    connect(cmdOK, &QPushButton::clicked, this, &RechargeDialog::confirm);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);

    // When the guarded load fails or finds no member, cardNumber_ stays empty and the labels keep
    // their bare captions; hasMember() and run() test exactly this.
    if (runGuarded(ctx_, this, [&] { terms_ = loadRechargeTerms(ctx_.store(), cardNumber); }) &&
        terms_.member) {
        cardNumber_ = cardNumber;
        showMember();
    }
}

RechargeDialog::~RechargeDialog() {
    ctx_.session().rechargeOpen = false;
}

std::optional<RechargeResult> RechargeDialog::run(AppContext& ctx, const QString& cardNumber,
                                                  QWidget* parent) {
    RechargeDialog screen(ctx, cardNumber, parent);
    // Without a member the screen is never shown and the caller gets nothing, as for a cancel.
    if (!screen.hasMember()) {
        return std::nullopt;
    }
    screen.exec();
    return screen.value();
}

void RechargeDialog::showMember() {
    lblID->setText(QStringLiteral("会员卡号：") + terms_.member->id);
    lblName->setText(QStringLiteral("会员姓名：") + terms_.member->name);
    lblYe->setText(balanceLabel(terms_.member->balance));
    // The ratio offer text shows up front only for a member with a level name whose offer mode is
    // ByRatio, and never over the manual text.
    if (!terms_.levelName.isEmpty() && terms_.mode == RechargeOfferMode::ByRatio &&
        !chkSd->isChecked()) {
        lblShow->setText(ratioOfferText(terms_.levelName, terms_.ratio));
    }
}

void RechargeDialog::cashChanged() {
    // Cash of zero or less resets the credit to 0 and clears the offer text without asking the
    // store.
    const Money paid = leadingAmount(txtSsje->text());
    if (paid <= Money()) {
        txtCzje->setText(QStringLiteral("0"));
        lblShow->clear();
        return;
    }
    RechargeOffer offer;
    // If the offer lookup fails, both the credit and the text keep their previous values.
    if (!runGuarded(ctx_, this, [&] {
            offer = rechargeOffer(ctx_.store(), terms_, paid, ctx_.session().decimals);
        })) {
        return;
    }
    if (!chkSd->isChecked()) {
        lblShow->setText(offer.text);
    }
    // A new cash entry replaces a credit typed by hand.
    txtCzje->setText(generalFormat(offer.credit));
}

void RechargeDialog::manualToggled(bool on) {
    // Unticking locks the field again but keeps the hand-typed credit and the manual text until
    // the next cash change.
    txtCzje->setReadOnly(!on);
    if (on) {
        lblShow->setText(kRechargeManualOffer);
    }
}

void RechargeDialog::confirm() {
    Recharge r;
    r.cardNumber = cardNumber_;
    r.paid = leadingAmount(txtSsje->text());
    // The credit is read back from the field, so a hand-typed value is posted as is, and the offer
    // text posted is whatever lblShow shows.
    r.credit = leadingAmount(txtCzje->text());
    r.offerText = lblShow->text();
    r.remark = txtPs->text();
    r.now = ctx_.clock().now();

    // Disabled while posting; each failure path below enables it again, and success closes the
    // dialog.
    cmdOK->setEnabled(false);
    restartReader(ctx_);
    RechargeOutcome outcome;
    bool printing = false;
    bool sms = false;
    if (!runGuarded(ctx_, this, [&] {
            // The switches are read first: a failure after the posting would hide it.
            Settings settings = ctx_.settings();
            printing = receiptPrintingOn(settings);
            sms = settings.isYes(QStringLiteral("czsendm"));
            outcome = postRecharge(ctx_.store(), ctx_.session().actor(), r);
        })) {
        cmdOK->setEnabled(true);
        return;
    }
    // A refused posting is warned with its own message and the form stays open for another try.
    if (!outcome) {
        cmdOK->setEnabled(true);
        ctx_.prompter().warn(this, outcome.message());
        return;
    }

    // The result and the balance label are set before printing and SMS, neither of which can undo
    // the posting. printReceipt's outcome is not used.
    setResult(RechargeResult{cardNumber_, outcome->credit, outcome->balance});
    ctx_.notices().announce(
        rechargeNotice(outcome->credit, outcome->balance, ctx_.session().decimals));
    lblYe->setText(balanceLabel(outcome->balance));
    if (printing) {
        RechargeReceipt receipt;
        receipt.memberName = outcome->memberName;
        receipt.cardNumber = cardNumber_;
        receipt.paid = r.paid.toReal();
        receipt.credited = outcome->credit.toReal();
        receipt.balance = outcome->balance.toReal();
        printReceipt(ctx_, *ctx_.devices().receiptPrinter, this,
                     rechargeReceiptBody(receipt, ctx_.session().cardMode));
    }
    if (sms) {
        // sendRechargeSms checks czsendm and the logged-in account again itself and drops store
        // errors.
        sendRechargeSms(ctx_, *ctx_.devices().sms, outcome->memberName, cardNumber_,
                        generalFormat(outcome->credit), outcome->balance.toReal());
    }
    ctx_.prompter().inform(this, QStringLiteral("充值成功，此会员最新余额为") +
                                     generalFormat(outcome->balance) + QStringLiteral("元！"));
    accept();
}

} // namespace norvex
