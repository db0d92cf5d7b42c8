#include "LevelDialog.h"

#include "core/catalogue/Levels.h"
#include "ui/AppContext.h"
#include "ui/widgets/Controls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace norvex {

namespace {

QLineEdit* entryBox(QWidget* parent, const char* name, const QString& text = QString()) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(name);
    return box;
}

} // namespace

LevelDialog::LevelDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName("FrmAddMemLv");
    setWindowTitle(QStringLiteral("增加会员类别"));
    Frame1 = new QGroupBox(QStringLiteral("会员类别设置"), this);
    Frame1->setObjectName("Frame1");
    txtName = entryBox(Frame1, "txtName");
    txtZk = entryBox(Frame1, "txtZk");
    txtCsje = entryBox(Frame1, "txtCsje", QStringLiteral("0"));
    txtCsjf = entryBox(Frame1, "txtCsjf", QStringLiteral("0"));
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    cmdOK->setDefault(true);
    cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));

    auto* discount = new QHBoxLayout;
    discount->addWidget(txtZk);
    discount->addWidget(new QLabel(QStringLiteral("%"), Frame1));
    auto* form = new QFormLayout(Frame1);
    form->addRow(QStringLiteral("等级名称："), txtName);
    form->addRow(QStringLiteral("享有折扣："), discount);
    form->addRow(QStringLiteral("初始金额："), txtCsje);
    form->addRow(QStringLiteral("初始积分："), txtCsjf);
    auto* buttons = buttonRow({cmdOK, cmdCC});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &LevelDialog::confirm);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);
}

void LevelDialog::confirm() {
    if (txtName->text().isEmpty()) {
        ctx_.prompter().warn(this, QString::fromUtf8(kLevelNameEmpty));
        return;
    }
    // An empty or zero discount means the level pays full price.
    if (txtZk->text().isEmpty() || txtZk->text() == QLatin1String("0")) {
        txtZk->setText(QStringLiteral("100"));
    }
    IsOK = true;
    accept();
}

} // namespace norvex
