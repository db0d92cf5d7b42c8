/*
 * Collects an operator name and a password typed twice, then on confirm asks addOperator to store
 * them. The dialog closes with the stored name only when the store accepts. A refusal is shown as
 * a warning and keeps the dialog open for another try.
 */
#include "OperatorDialog.h"

#include "core/catalogue/OperatorAccounts.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace norvex {

namespace {

QLineEdit* passwordBox(QWidget* parent, const char* name) {
    QLineEdit* box = entryBox(parent, name);
    box->setEchoMode(QLineEdit::Password);
    return box;
}

} // namespace

OperatorDialog::OperatorDialog(AppContext& ctx, QWidget* parent)
    : EntryDialog(parent, "FrmAddOp", QStringLiteral("增加操作员")), ctx_(ctx) {
    txtName = entryBox(this, "txtName");
    txtPwd1 = passwordBox(this, "txtPwd1");
    txtPwd2 = passwordBox(this, "txtPwd2");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("操作员用户名："), txtName);
    form->addRow(QStringLiteral("操作员密码："), txtPwd1);
    form->addRow(QStringLiteral("确认密码："), txtPwd2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(answerButtons("cmdOK", QStringLiteral("确定(&O)")));
}

void OperatorDialog::confirm() {
    // The box is first rewritten with the name as operatorNameFromEntry gives it back, so the
    // operator sees exactly the name that is stored and returned.
    txtName->setText(operatorNameFromEntry(txtName->text()));
    OperatorOutcome outcome;
    if (!runGuarded(ctx_, this, [&] {
            outcome = addOperator(ctx_.store(), ctx_.session().actor(), txtName->text(),
                                  txtPwd1->text(), txtPwd2->text());
        })) {
        return;
    }
    if (!outcome) {
        ctx_.prompter().warn(this, outcome.message());
        // After a password mismatch the focus stays where it was. Any other refusal selects the
        // name so it can be typed again.
        if (outcome.refusal() != OperatorRefusal::PasswordsDiffer) {
            txtName->selectAll();
            txtName->setFocus();
        }
        return;
    }
    ctx_.prompter().inform(this, QStringLiteral("操作员添加成功！"));
    confirmWith(txtName->text());
}

} // namespace norvex
