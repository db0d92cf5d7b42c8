#include "GoodsItemDialog.h"

#include "core/catalogue/Goods.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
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

QHBoxLayout* withUnit(QWidget* box, const QString& unit, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->addWidget(box);
    row->addWidget(new QLabel(unit, parent));
    return row;
}

} // namespace

GoodsItemDialog::GoodsItemDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName("FrmAddGoods");
    setWindowTitle(QStringLiteral("添加商品"));
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName("Frame1");
    txtID = entryBox(Frame1, "txtID");
    txtName = entryBox(Frame1, "txtName");
    comLb = new QComboBox(Frame1);
    comLb->setObjectName("comLb");
    comDw = new QComboBox(Frame1);
    comDw->setObjectName("comDw");
    comDw->setEditable(true);
    comDw->addItems({QStringLiteral("件"), QStringLiteral("个"), QStringLiteral("瓶"),
                     QStringLiteral("包"), QStringLiteral("袋")});
    comDw->setCurrentIndex(-1);
    txtJj = entryBox(Frame1, "txtJj");
    txtSj = entryBox(Frame1, "txtSj");
    txtJf = entryBox(Frame1, "txtJf", QStringLiteral("0"));
    txtKc = entryBox(Frame1, "txtKc", QStringLiteral("0"));
    auto* note =
        new QLabel(QStringLiteral("\"商品积分\"：默认为0，表示不是特殊商品；其它为特殊商品，"
                                  "表示消费时不在另外计算积分。"),
                   Frame1);
    note->setObjectName("lblJfNote");
    note->setWordWrap(true);
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    cmdOK->setDefault(true);
    cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));

    runGuarded(ctx_, this, [&] { comLb->addItems(listCategories(ctx_.store())); });
    // No category until the operator (or the caller) chooses one.
    comLb->setCurrentIndex(-1);

    auto* form = new QFormLayout(Frame1);
    form->addRow(QStringLiteral("商品编号："), txtID);
    form->addRow(QStringLiteral("商品名称："), txtName);
    form->addRow(QStringLiteral("商品类别："), comLb);
    form->addRow(QStringLiteral("商品单位："), comDw);
    form->addRow(QStringLiteral("商品进价："), withUnit(txtJj, QStringLiteral("元"), Frame1));
    form->addRow(QStringLiteral("商品售价："), withUnit(txtSj, QStringLiteral("元"), Frame1));
    form->addRow(QStringLiteral("商品积分："), txtJf);
    form->addRow(QStringLiteral("库存量："), txtKc);
    form->addRow(note);
    auto* buttons = buttonRow({cmdOK, cmdCC});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &GoodsItemDialog::confirm);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);
}

void GoodsItemDialog::confirm() {
    // Only the points and the stock lose their surrounding blanks; the code is kept as typed.
    txtJf->setText(txtJf->text().trimmed());
    txtKc->setText(txtKc->text().trimmed());
    for (const QLineEdit* required : {txtID, txtName, txtJj, txtSj, txtKc}) {
        if (required->text().isEmpty()) {
            ctx_.prompter().warn(this, QString::fromUtf8(kGoodsIncomplete));
            return;
        }
    }
    IsOK = true;
    accept();
}

} // namespace norvex
