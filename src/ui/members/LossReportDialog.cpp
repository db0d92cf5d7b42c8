/*
 * Reissues a member's card after a loss report. The constructor looks the member up by the old
 * number, shows the number and name, and asks lossReportRefusal whether a reissue is allowed; a
 * refusal disables the button and warns. reissue() requires a non-blank new number and then calls
 * reissueCard with the old number, the typed document number and the new number. On success the
 * dialog stores the old and new numbers as its result and accepts. While the dialog lives,
 * cardScope_ routes card reads into txtNewID.
 */
#include "LossReportDialog.h"

#include "core/members/CardReissue.h"
#include "core/members/Member.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace norvex {

LossReportDialog::LossReportDialog(AppContext& ctx, const QString& cardNumber, QWidget* parent)
    : ResultDialog(parent), ctx_(ctx), oldId_(cardNumber) {
    setObjectName("frmGs");
    setWindowTitle(QStringLiteral("挂失"));

    lblID = new QLabel(QStringLiteral("会员卡号："), this);
    lblID->setObjectName("lblID");
    lblName = new QLabel(QStringLiteral("会员姓名："), this);
    lblName->setObjectName("lblName");
    lblZjlx = new QLabel(QStringLiteral("证件类型："), this);
    lblZjlx->setObjectName("lblZjlx");
    txtZjhm = new QLineEdit(this);
    txtZjhm->setObjectName("txtZjhm");
    txtNewID = new QLineEdit(this);
    txtNewID->setObjectName("txtNewID");
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("挂失(&O)"));
    cmdOK->setDefault(true);
    cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));

    auto* form = new QFormLayout;
    form->addRow(lblID);
    form->addRow(lblName);
    form->addRow(lblZjlx);
    form->addRow(QStringLiteral("证件号码："), txtZjhm);
    form->addRow(QStringLiteral("新卡号："), txtNewID);
    auto* buttons = buttonRow({cmdOK, cmdCC});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &LossReportDialog::reissue);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);
    // The scope is created only after txtNewID exists, because that box is handed to it as the
    // target for card reads.
    cardScope_.emplace(ctx_, kCardLossReport, txtNewID);

    std::optional<Member> member;
    CardReissueRefusal refusal = CardReissueRefusal::None;
    // If the lookup does not complete, the button is disabled and the labels keep their bare
    // captions.
    if (!runGuarded(ctx_, this, [&] {
            member = findMember(ctx_.store(), cardNumber);
            refusal = lossReportRefusal(ctx_.store(), cardNumber);
        })) {
        cmdOK->setEnabled(false);
        return;
    }
    // A member not found leaves the captions as they are; the refusal check alone decides whether
    // the button stays usable.
    if (member) {
        lblID->setText(QStringLiteral("会员卡号：") + member->id);
        lblName->setText(QStringLiteral("会员姓名：") + member->name);
    }
    if (refusal != CardReissueRefusal::None) {
        // The button stays disabled for the life of the screen.
        cmdOK->setEnabled(false);
        ctx_.prompter().warn(this, cardReissueMessage(refusal));
    }
}

void LossReportDialog::reissue() {
    // A blank or whitespace-only new number is caught here, with the same message the core uses,
    // without calling the store.
    if (txtNewID->text().trimmed().isEmpty()) {
        ctx_.prompter().warn(this, cardReissueMessage(CardReissueRefusal::EmptyNewCardNumber));
        txtNewID->setFocus();
        return;
    }
    // Disabled for the duration of the call so a second click cannot start a second reissue; each
    // path below decides whether it comes back.
    cmdOK->setEnabled(false);
    restartReader(ctx_);
    CardReissueOutcome outcome;
    const bool done = runGuarded(ctx_, this, [&] {
        outcome = reissueCard(ctx_.store(), ctx_.session().actor(), oldId_, txtZjhm->text(),
                              txtNewID->text(), ctx_.clock().now());
    });
    // An incomplete run re-enables the button so the operator can try again.
    if (!done) {
        cmdOK->setEnabled(true);
        return;
    }
    if (!outcome) {
        // A member that turned out unusable keeps the button disabled, as on opening.
        cmdOK->setEnabled(outcome.refusal() != CardReissueRefusal::MemberNotUsable &&
                          outcome.refusal() != CardReissueRefusal::NoSuchMember &&
                          outcome.refusal() != CardReissueRefusal::WalkInMember);
        ctx_.prompter().warn(this, outcome.message());
        if (outcome.refusal() == CardReissueRefusal::NewCardNumberTaken ||
            outcome.refusal() == CardReissueRefusal::EmptyNewCardNumber) {
            txtNewID->selectAll();
            txtNewID->setFocus();
        }
        return;
    }
    // The result pairs the old number kept since opening with the new number that reissueCard
    // returned.
    setResult(CardReissueResult{oldId_, outcome.value()});
    ctx_.prompter().warn(this, QStringLiteral("挂失成功！旧卡已作废！"));
    accept();
}

} // namespace norvex
