#include "OperatorDialog.h"

#include "core/catalogue/OperatorAccounts.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace norvex {

namespace {

QLineEdit* entryBox(QWidget* parent, const char* name, bool password) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    if (password) {
        box->setEchoMode(QLineEdit::Password);
    }
    return box;
}

} // namespace

OperatorDialog::OperatorDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName("FrmAddOp");
    setWindowTitle(QStringLiteral("增加操作员"));
    txtName = entryBox(this, "txtName", false);
    txtPwd1 = entryBox(this, "txtPwd1", true);
    txtPwd2 = entryBox(this, "txtPwd2", true);
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    cmdOK->setDefault(true);
    cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("操作员用户名："), txtName);
    form->addRow(QStringLiteral("操作员密码："), txtPwd1);
    form->addRow(QStringLiteral("确认密码："), txtPwd2);
    auto* buttons = buttonRow({cmdOK, cmdCC});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &OperatorDialog::confirm);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);
}

void OperatorDialog::confirm() {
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
        if (outcome.refusal() != OperatorRefusal::PasswordsDiffer) {
            txtName->selectAll();
            txtName->setFocus();
        }
        return;
    }
    ctx_.prompter().inform(this, QStringLiteral("操作员添加成功！"));
    accept();
}

} // namespace norvex
