/*
 * Builds the goods entry dialog used both to add a goods and to edit a stored one. Both
 * constructors run build(), which makes the fields and fills the category list from the store; the
 * editing constructor then copies the stored goods into the fields and locks the code. confirm()
 * trims two fields, insists on the required ones and hands the typed text to goodsFromEntry() to
 * become the answer.
 */
#include "GoodsItemDialog.h"

#include "core/store/Amount.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace norvex {

namespace {

// Puts an entry box and its unit label side by side so that a form row can hold both.
QHBoxLayout* withUnit(QWidget* box, const QString& unit, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->addWidget(box);
    row->addWidget(new QLabel(unit, parent));
    return row;
}

} // namespace

GoodsItemDialog::GoodsItemDialog(AppContext& ctx, const QString& category, QWidget* parent)
    : EntryDialog(parent, "FrmAddGoods", QStringLiteral("添加商品")), ctx_(ctx) {
    build();
    // findText() gives -1 for a category that is not listed, including an empty one, and index -1
    // leaves the box with no category chosen.
    comLb->setCurrentIndex(comLb->findText(category, Qt::MatchExactly));
}

GoodsItemDialog::GoodsItemDialog(AppContext& ctx, const Goods& stored, QWidget* parent)
    : EntryDialog(parent, "FrmAddGoods", QStringLiteral("修改商品信息")), ctx_(ctx) {
    build();
    txtID->setText(stored.code);
    // Disabled so the operator sees the code but cannot change it while editing.
    txtID->setEnabled(false);
    txtName->setText(stored.name);
    comLb->setCurrentIndex(comLb->findText(stored.category, Qt::MatchExactly));
    // The unit box is editable, so a stored unit outside the five listed ones still shows as
    // typed.
    comDw->setCurrentText(stored.unit);
    txtJj->setText(generalFormat(stored.purchasePrice));
    txtSj->setText(generalFormat(stored.salePrice));
    txtJf->setText(QString::number(stored.points));
    txtKc->setText(generalFormat(stored.stock));
}

void GoodsItemDialog::build() {
    auto* frame = new QGroupBox(this);
    frame->setObjectName("Frame1");
    txtID = entryBox(frame, "txtID");
    txtName = entryBox(frame, "txtName");
    comLb = new QComboBox(frame);
    comLb->setObjectName("comLb");
    comDw = new QComboBox(frame);
    comDw->setObjectName("comDw");
    comDw->setEditable(true);
    comDw->addItems({QStringLiteral("件"), QStringLiteral("个"), QStringLiteral("瓶"),
                     QStringLiteral("包"), QStringLiteral("袋")});
    // No unit is chosen at first; the operator picks one or types their own.
    comDw->setCurrentIndex(-1);
    txtJj = entryBox(frame, "txtJj");
    txtSj = entryBox(frame, "txtSj");
    txtJf = entryBox(frame, "txtJf", QStringLiteral("0"));
    txtKc = entryBox(frame, "txtKc", QStringLiteral("0"));
    auto* note =
        new QLabel(QStringLiteral("\"商品积分\"：默认为0，表示不是特殊商品；其它为特殊商品，"
                                  "表示消费时不在另外计算积分。"),
                   frame);
    note->setObjectName("lblJfNote");
    note->setWordWrap(true);

    // When runGuarded reports a failure the list simply stays empty, and the dialog still opens.
    runGuarded(ctx_, this, [&] { comLb->addItems(listCategories(ctx_.store())); });
    // No category until the operator (or the caller) chooses one.
    comLb->setCurrentIndex(-1);

    auto* form = new QFormLayout(frame);
    form->addRow(QStringLiteral("商品编号："), txtID);
    form->addRow(QStringLiteral("商品名称："), txtName);
    form->addRow(QStringLiteral("商品类别："), comLb);
    form->addRow(QStringLiteral("商品单位："), comDw);
    form->addRow(QStringLiteral("商品进价："), withUnit(txtJj, QStringLiteral("元"), frame));
    form->addRow(QStringLiteral("商品售价："), withUnit(txtSj, QStringLiteral("元"), frame));
    form->addRow(QStringLiteral("商品积分："), txtJf);
    form->addRow(QStringLiteral("库存量："), txtKc);
    form->addRow(note);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(answerButtons("cmdOK", QStringLiteral("确定(&O)")));
}

void GoodsItemDialog::confirm() {
    // Only the points and the stock lose their surrounding blanks; the code is kept as typed.
    txtJf->setText(txtJf->text().trimmed());
    txtKc->setText(txtKc->text().trimmed());
    // The category and the unit are not checked here, so either may come back empty; the points
    // field may also be empty. For example, a stock of "   " is trimmed to "" just above and stops
    // the dialog with the warning.
    for (const QLineEdit* required : {txtID, txtName, txtJj, txtSj, txtKc}) {
        if (required->text().isEmpty()) {
            ctx_.prompter().warn(this, QString::fromUtf8(kGoodsIncomplete));
            return;
        }
    }
    // Every value goes over as text, so turning the prices, points and stock into numbers is left
    // to goodsFromEntry().
    confirmWith(goodsFromEntry(txtID->text(), txtName->text(), comLb->currentText(),
                               comDw->currentText(), txtJj->text(), txtSj->text(), txtJf->text(),
                               txtKc->text()));
}

} // namespace norvex
