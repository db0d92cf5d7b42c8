#include "CardPasswordDialog.h"

#include "ui/widgets/Controls.h"

#include <QFormLayout>
#include <QVBoxLayout>

namespace norvex {

CardPasswordDialog::CardPasswordDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmPaychar");
    setWindowTitle(QStringLiteral("输入密码"));
    txtPwd = new QLineEdit(this);
    txtPwd->setObjectName("txtPwd");
    txtPwd->setEchoMode(QLineEdit::Password);
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    cmdOK->setDefault(true);
    cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("会员密码："), txtPwd);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({cmdOK, cmdCC}));

    connect(cmdOK, &QPushButton::clicked, this, [this] {
        IsOK = true;
        accept();
    });
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace norvex
