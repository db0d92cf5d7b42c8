/*
 * Runs one member-to-member transfer. The constructor loads and shows the paying member by card,
 * find looks up the receiving member from the search box, and confirm posts the transfer and, on
 * success, sets the result, announces a notice and accepts. Each store call runs under runGuarded,
 * with its button disabled for the call's duration. Enter in the search box is turned into find by
 * eventFilter, Enter elsewhere reaches the default OK button, and a card read through cardScope_
 * also runs find.
 */
#include "TransferDialog.h"

#include "core/store/Amount.h"
#include "core/transactions/Transfer.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace norvex {

namespace {

// Fills one of the two three-label groups; the balance is formatted by generalFormat and followed
// by 元.
void showMember(const Member& m, QLabel* id, QLabel* name, QLabel* ye) {
    id->setText(QStringLiteral("卡号：") + m.id);
    name->setText(QStringLiteral("姓名：") + m.name);
    ye->setText(QStringLiteral("余额：") + generalFormat(m.balance) + QStringLiteral("元"));
}

} // namespace

TransferDialog::TransferDialog(AppContext& ctx, const QString& payerCard, QWidget* parent)
    : ResultDialog(parent), ctx_(ctx), payerCard_(payerCard) {
    setObjectName("frmZz");
    setWindowTitle(QStringLiteral("转账"));

    lblZcID = namedLabel(this, "lblZcID", QStringLiteral("卡号："));
    lblZcName = namedLabel(this, "lblZcName", QStringLiteral("姓名："));
    lblZcYe = namedLabel(this, "lblZcYe", QStringLiteral("余额："));
    txtIDName = named<QLineEdit>(this, "txtIDName");
    cmdFind = namedButton(this, "cmdFind", QStringLiteral("查找(&F)"));
    // Enter anywhere but in the search box confirms the transfer, never a second search.
    cmdFind->setAutoDefault(false);
    lblZrID = namedLabel(this, "lblZrID", QStringLiteral("卡号："));
    lblZrName = namedLabel(this, "lblZrName", QStringLiteral("姓名："));
    lblZrYe = namedLabel(this, "lblZrYe", QStringLiteral("余额："));
    txtJe = named<QLineEdit>(this, "txtJe");
    txtPs = named<QLineEdit>(this, "txtPs");
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    // OK is the default button, so Enter outside the search box runs confirm.
    cmdOK->setDefault(true);
    cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));

    auto* payer = new QGroupBox(QStringLiteral("转出会员"), this);
    auto* payerLayout = new QVBoxLayout(payer);
    payerLayout->addWidget(lblZcID);
    payerLayout->addWidget(lblZcName);
    payerLayout->addWidget(lblZcYe);

    auto* receiver = new QGroupBox(QStringLiteral("转入会员"), this);
    auto* receiverLayout = new QVBoxLayout(receiver);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("请输入卡号或姓名："), receiver));
    search->addWidget(txtIDName);
    search->addWidget(cmdFind);
    receiverLayout->addLayout(search);
    receiverLayout->addWidget(lblZrID);
    receiverLayout->addWidget(lblZrName);
    receiverLayout->addWidget(lblZrYe);

    auto* form = new QFormLayout;
    auto* amount = new QHBoxLayout;
    amount->addWidget(txtJe);
    amount->addWidget(new QLabel(QStringLiteral("元"), this));
    form->addRow(QStringLiteral("转账金额："), amount);
    form->addRow(QStringLiteral("备注："), txtPs);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(payer);
    layout->addWidget(receiver);
    layout->addLayout(form);
    layout->addLayout(buttonRow({cmdOK, cmdCC}));

    connect(cmdFind, &QPushButton::clicked, this, &TransferDialog::find);
    // This filter is what keeps Enter in txtIDName from also reaching the default OK button.
    txtIDName->installEventFilter(this);
    connect(cmdOK, &QPushButton::clicked, this, &TransferDialog::confirm);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);
    // Emplaced only here because the scope needs txtIDName to exist; a card read for transfers
    // then fills that box and calls find.
    cardScope_.emplace(ctx_, kCardTransfer, txtIDName, [this] { find(); });

    std::optional<Member> paying;
    // hasPayer_ stays false both when the lookup fails and when it finds no member; in either case
    // run returns without showing the dialog.
    if (runGuarded(ctx_, this, [&] { paying = findMember(ctx_.store(), payerCard_); }) && paying) {
        showMember(*paying, lblZcID, lblZcName, lblZcYe);
        hasPayer_ = true;
    }
}

std::optional<TransferResult> TransferDialog::run(AppContext& ctx, const QString& payerCard,
                                                  QWidget* parent) {
    // Built on the stack, so the dialog is destroyed when run returns and only the returned result
    // outlives it.
    TransferDialog screen(ctx, payerCard, parent);
    if (!screen.hasPayer()) {
        return std::nullopt;
    }
    // exec's return code is not used; the answer is value(), which confirm sets only after a
    // posted transfer.
    screen.exec();
    return screen.value();
}

bool TransferDialog::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the search box searches, and is swallowed so it does not confirm as well.
    if (watched == txtIDName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            find();
            return true;
        }
    }
    // Every other event, and every other watched object, gets the base class handling.
    return QDialog::eventFilter(watched, event);
}

void TransferDialog::find() {
    // Disabled for the lookup so a click cannot start a second search meanwhile; it is re-enabled
    // whether the lookup succeeded or not.
    cmdFind->setEnabled(false);
    std::optional<Member> found;
    const bool done = runGuarded(
        ctx_, this, [&] { found = findTransferReceiver(ctx_.store(), txtIDName->text()); });
    cmdFind->setEnabled(true);
    if (!done) {
        return;
    }
    // On a miss the earlier receiver stays on screen and in receiverCard_, and the search text is
    // selected so it can be typed over.
    if (!found) {
        ctx_.prompter().warn(this, QString::fromUtf8(kTransferMemberNotFound));
        txtIDName->selectAll();
        txtIDName->setFocus();
        return;
    }
    showMember(*found, lblZrID, lblZrName, lblZrYe);
    // Only a found member replaces receiverCard_, which is the card confirm posts to.
    receiverCard_ = found->id;
}

void TransferDialog::confirm() {
    Transfer t;
    t.payerCard = payerCard_;
    t.receiverCard = receiverCard_;
    // leadingAmount takes the amount from the start of the text; sign and range are judged by
    // postTransfer, whose refusals are handled below.
    t.amount = leadingAmount(txtJe->text());
    t.remark = txtPs->text();
    t.now = ctx_.clock().now();

    cmdOK->setEnabled(false);
    restartReader(ctx_);
    TransferOutcome outcome;
    const bool done = runGuarded(
        ctx_, this, [&] { outcome = postTransfer(ctx_.store(), ctx_.session().actor(), t); });
    cmdOK->setEnabled(true);
    if (!done) {
        return;
    }
    // A refusal shows its message and keeps the dialog open; only the two amount refusals put the
    // caret back in the amount box.
    if (!outcome) {
        ctx_.prompter().warn(this, outcome.message());
        if (outcome.refusal() == TransferRefusal::AmountNotPositive ||
            outcome.refusal() == TransferRefusal::AmountOutOfRange) {
            txtJe->selectAll();
            txtJe->setFocus();
        }
        return;
    }
    // The result carries the amount from the outcome rather than t.amount, so the caller gets what
    // postTransfer reports.
    setResult(TransferResult{t.payerCard, t.receiverCard, outcome->amount});
    // The notice formats the amount with the session's number of decimals.
    ctx_.notices().announce(transferNotice(outcome->amount, ctx_.session().decimals));
    ctx_.prompter().inform(this, QStringLiteral("转账成功！"));
    accept();
}

} // namespace norvex
