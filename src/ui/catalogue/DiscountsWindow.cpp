/*
 * Shows and edits the per-level discounts of one goods. load reads the goods' name and sale price
 * and lists each stored discount with its rate and the price after it. Adding offers only levels
 * with no discount and not already listed, stores the one entered and appends its row. Deleting
 * removes the current row once the store delete succeeds. Applying to the category sends the
 * listed rates to that category's goods. Each store call runs through runGuarded, so a failure
 * shows a box and leaves the list unchanged.
 */
#include "DiscountsWindow.h"
#include "DiscountDialog.h"

#include "core/catalogue/Discounts.h"
#include "core/catalogue/Goods.h"
#include "core/store/Amount.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace norvex {

namespace {

// The order matches the header labels set in the constructor.
enum Column { kLevel, kRate, kPrice };

QLabel* valueLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Plain text, so a goods name is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

DiscountsWindow::DiscountsWindow(AppContext& ctx, const QString& spid, QWidget* parent)
    : QDialog(parent), ctx_(ctx), theSpID(spid) {
    setObjectName("FrmDiscount");
    setWindowTitle(QStringLiteral("单项打折"));
    auto* frame = new QGroupBox(this);
    lblID = valueLabel(frame, "lblID");
    lblName = valueLabel(frame, "lblName");
    lblSj = valueLabel(frame, "lblSj");
    Lv = new QTreeWidget(frame);
    Lv->setObjectName("Lv");
    Lv->setRootIsDecorated(false);
    Lv->setUniformRowHeights(true);
    Lv->setHeaderLabels(
        {QStringLiteral("会员类别"), QStringLiteral("折扣率"), QStringLiteral("折后单价")});
    Lv->header()->setSectionResizeMode(kLevel, QHeaderView::Stretch);
    auto* note =
        new QLabel(QStringLiteral("说明：指定打折率后，系统将按照此处设定的打折率为指定的会员"
                                  "类别打折，和会员类别的默认打折率不会重合使用。"),
                   frame);
    note->setObjectName("lblNote");
    note->setWordWrap(true);
    cmdAdd = namedButton(this, "cmdAdd", QStringLiteral("添加(&A)"));
    cmdDel = namedButton(this, "cmdDel", QStringLiteral("删除(&D)"));
    cmdAllLb = namedButton(this, "cmdAllLb", QStringLiteral("应用到所有同类别商品"));
    cmdClose = namedButton(this, "cmdClose", QStringLiteral("关闭(&C)"));

    auto* info = new QFormLayout;
    info->addRow(QStringLiteral("商品编号："), lblID);
    info->addRow(QStringLiteral("商品名称："), lblName);
    info->addRow(QStringLiteral("原价："), lblSj);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addLayout(info);
    frameLayout->addWidget(Lv);
    frameLayout->addWidget(note);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdDel);
    buttons->addWidget(cmdAllLb);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    resize(520, 380); // the button row in full under the roomiest skin

    connect(cmdAdd, &QPushButton::clicked, this, &DiscountsWindow::add);
    connect(cmdDel, &QPushButton::clicked, this, &DiscountsWindow::remove);
    connect(cmdAllLb, &QPushButton::clicked, this, &DiscountsWindow::applyToCategory);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    load();
}

void DiscountsWindow::load() {
    runGuarded(ctx_, this, [&] {
        const std::optional<Goods> goods = findGoods(ctx_.store(), theSpID);
        // When no goods is found the labels stay empty and found_ and price_ are left as they
        // were, yet the stored discounts are still listed, priced from price_.
        if (goods) {
            found_ = true;
            lblID->setText(theSpID);
            lblName->setText(goods->name);
            price_ = goods->salePrice;
            lblSj->setText(generalFormat(price_) + QStringLiteral("元"));
        }
        // Clearing happens inside the guarded work, so a failed lookup leaves the old rows.
        Lv->clear();
        for (const GoodsDiscount& d : listGoodsDiscounts(ctx_.store(), theSpID)) {
            appendRow(d.level, d.discount);
        }
    });
    fitColumns(Lv);
    // appendRow leaves the last row current; the first row is selected instead.
    if (Lv->topLevelItemCount() > 0) {
        Lv->setCurrentItem(Lv->topLevelItem(0));
    }
}

void DiscountsWindow::appendRow(const QString& level, double zkl) {
    auto* item = new QTreeWidgetItem(Lv);
    item->setText(kLevel, level);
    item->setText(kRate, generalFormat(zkl) + QStringLiteral("%"));
    // The price after the discount comes from discountedPrice, rounded to the session's decimals.
    item->setText(kPrice, generalFormat(discountedPrice(price_, zkl, ctx_.session().decimals)) +
                              QStringLiteral("元"));
    Lv->setCurrentItem(item);
}

void DiscountsWindow::add() {
    QStringList levels;
    if (!runGuarded(ctx_, this, [&] { levels = levelsWithoutDiscount(ctx_.store(), theSpID); })) {
        return;
    }
    // The list is what the operator sees: a level shown there is not offered again.
    QStringList offered;
    for (const QString& level : levels) {
        // Exact match on the level column only.
        if (Lv->findItems(level, Qt::MatchExactly, kLevel).isEmpty()) {
            offered << level;
        }
    }
    if (offered.isEmpty()) {
        ctx_.prompter().warn(this, QString::fromUtf8(kNoLevelLeft));
        return;
    }
    const std::optional<GoodsDiscount> discount =
        askEntry<DiscountDialog>(showEntryDialog, ctx_, offered, this);
    // An empty result means the operator cancelled the entry.
    if (!discount) {
        return;
    }
    DiscountOutcome outcome;
    if (!runGuarded(ctx_, this, [&] {
            outcome = addGoodsDiscount(ctx_.store(), ctx_.session().actor(), theSpID, *discount);
        })) {
        return;
    }
    // A refused outcome is shown and no row is appended, so the list still matches the store.
    if (!outcome) {
        ctx_.prompter().warn(this, outcome.message());
        return;
    }
    appendRow(discount->level, discount->discount);
}

void DiscountsWindow::remove() {
    QTreeWidgetItem* item = Lv->currentItem();
    // With no current row there is nothing to delete.
    if (Lv->topLevelItemCount() == 0 || !item) {
        return;
    }
    if (!ctx_.prompter().confirm(this, QStringLiteral("您确实要删除选定的项目吗？"))) {
        return;
    }
    if (runGuarded(ctx_, this, [&] {
            // The row's level text is the key of the stored discount.
            deleteGoodsDiscount(ctx_.store(), ctx_.session().actor(), theSpID, item->text(kLevel));
        })) {
        // The row is removed only after the store delete succeeded.
        delete item;
    }
}

void DiscountsWindow::applyToCategory() {
    QString category;
    if (!runGuarded(ctx_, this, [&] { category = goodsCategory(ctx_.store(), theSpID); })) {
        return;
    }
    // A goods without a category cannot be applied to a category.
    if (category.isEmpty()) {
        ctx_.prompter().warn(this, QString::fromUtf8(kGoodsWithoutCategory));
        return;
    }
    if (!ctx_.prompter().confirm(this, QStringLiteral("您确实要把当前商品的打折设置应用到[") +
                                           category + QStringLiteral("]类下所有商品上吗？"))) {
        return;
    }
    // The rates as the list shows them: the number before the "%".
    QList<GoodsDiscount> discounts;
    for (int i = 0; i < Lv->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = Lv->topLevelItem(i);
        // For example "85%" loses its last character to give "85", then 85; an empty cell chops
        // nothing, because chopped(1) needs at least one character.
        discounts.append({item->text(kLevel), leadingNumber(item->text(kRate).chopped(
                                                  item->text(kRate).isEmpty() ? 0 : 1))});
    }
    DiscountOutcome outcome;
    if (!runGuarded(ctx_, this, [&] {
            outcome =
                applyDiscountsToCategory(ctx_.store(), ctx_.session().actor(), theSpID, discounts);
        })) {
        return;
    }
    if (!outcome) {
        ctx_.prompter().warn(this, outcome.message());
        return;
    }
    // The outcome's value is the number of goods the rates were applied to.
    ctx_.prompter().message(this, PromptIcon::Information, QStringLiteral("设置成功"),
                            QStringLiteral("共有") + QString::number(outcome.value()) +
                                QStringLiteral("件商品应用了此打折设置！"));
}

} // namespace norvex
