/*
 * Shows a small modal prompt with a masked password field and OK and Cancel buttons. ask runs it
 * with exec and reads the typed text back through the field's object name.
 */
#include "CardPasswordDialog.h"

#include "ui/widgets/Controls.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace norvex {

CardPasswordDialog::CardPasswordDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmPaychar");
    setWindowTitle(QStringLiteral("输入密码"));
    auto* txtPwd = new QLineEdit(this);
    txtPwd->setObjectName("txtPwd");
    txtPwd->setEchoMode(QLineEdit::Password);
    QPushButton* cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    // As the default button, OK is pressed by Enter in the password field.
    cmdOK->setDefault(true);
    QPushButton* cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("会员密码："), txtPwd);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({cmdOK, cmdCC}));

    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<QString> CardPasswordDialog::ask(QWidget* parent) {
    CardPasswordDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // The field is found by the object name set in the constructor; renaming txtPwd there breaks
    // this lookup.
    return dialog.findChild<QLineEdit*>("txtPwd")->text();
}

} // namespace norvex
