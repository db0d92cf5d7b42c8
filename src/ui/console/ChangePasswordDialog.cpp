/*
 * Lets the signed-in operator change their own password. The operator name comes from the session
 * and cannot be edited. change checks that the two new entries match, asks the operator store to
 * make the change under runGuarded, and then closes the dialog whatever the outcome, except when
 * the entries differ.
 */
#include "ChangePasswordDialog.h"

#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace norvex {

namespace {

QLineEdit* passwordBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    // Typed characters are masked in all three password boxes.
    box->setEchoMode(QLineEdit::Password);
    return box;
}

} // namespace

ChangePasswordDialog::ChangePasswordDialog(AppContext& ctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx) {
    setObjectName("FrmChangeChar");
    setWindowTitle(QStringLiteral("修改密码"));
    // The operator name is taken from the session once and is read-only, so the change always
    // targets the signed-in operator.
    txtCzy = new QLineEdit(ctx_.session().currentOperator, this);
    txtCzy->setObjectName("txtCzy");
    txtCzy->setReadOnly(true);
    txtOldPwd = passwordBox(this, "txtOldPwd");
    txtNewPwd1 = passwordBox(this, "txtNewPwd1");
    txtNewPwd2 = passwordBox(this, "txtNewPwd2");
    cmdCh = namedButton(this, "cmdCh", QStringLiteral("修改(&P)"));
    cmdCh->setDefault(true);
    cmdClose = namedButton(this, "cmdClose", QStringLiteral("关闭(&C)"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("当前操作员："), txtCzy);
    form->addRow(QStringLiteral("输入旧密码："), txtOldPwd);
    form->addRow(QStringLiteral("输入新密码："), txtNewPwd1);
    form->addRow(QStringLiteral("确认新密码："), txtNewPwd2);
    auto* buttons = buttonRow({cmdCh, cmdClose});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(cmdCh, &QPushButton::clicked, this, &ChangePasswordDialog::change);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // Ends the busy state started by whatever opened this dialog.
    ctx_.closeBusy();
}

void ChangePasswordDialog::change() {
    // A mismatch is caught before the operator store is touched, and the dialog stays open for
    // another try.
    if (txtNewPwd1->text() != txtNewPwd2->text()) {
        ctx_.prompter().warn(this, QStringLiteral("新密码两次输入的不一致！"));
        return;
    }
    // If the guarded call fails, result keeps this starting value and done is false, so no message
    // shows and the dialog is rejected.
    PasswordChange result = PasswordChange::NoSuchOperator;
    const bool done = runGuarded(ctx_, this, [&] {
        result =
            ctx_.operators().changePassword(txtCzy->text(), txtOldPwd->text(), txtNewPwd1->text());
    });
    if (done && result == PasswordChange::Changed) {
        ctx_.prompter().inform(this, QStringLiteral("密码修改成功！"));
        accept();
        return;
    }
    // Only a wrong old password gets its own warning; every outcome other than Changed ends in
    // reject.
    if (done && result == PasswordChange::WrongOldPassword) {
        ctx_.prompter().warn(this, QStringLiteral("您输入的旧密码错误！"));
    }
    reject();
}

} // namespace norvex
