/*
 * Runs the goods settings screen: a category list on the left and a goods list on the right that
 * is refilled from the store for each query. fill() records the last query, so ticking "显示禁用商品"
 * repeats it with the new setting. The add, edit, delete, enable and discount actions act on the
 * store first and change the shown rows only after the store call succeeds. Export reads the rows
 * back from the list, and the entry, discount and import dialogs are shown through handed-in
 * functions so that a caller can answer them.
 */
#include "GoodsWindow.h"
#include "DiscountsWindow.h"
#include "GoodsItemDialog.h"

#include "core/store/Amount.h"
#include "ui/AppContext.h"
#include "ui/CardRouting.h"
#include "ui/Guard.h"
#include "ui/import/ImportWindow.h"
#include "ui/widgets/Controls.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace norvex {

namespace {

// Column order matches the header labels set in the constructor; kColumns is the count, 9, which
// goodsTable() uses to walk every column.
enum Column { kCode, kName, kCategory, kUnit, kJj, kSj, kJf, kState, kStock, kColumns };

// The object name lets a menu action be found by name, in the same way as the buttons.
QAction* menuAction(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

} // namespace

GoodsWindow::GoodsWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName("FrmGoods");
    setWindowTitle(QStringLiteral("商品设置"));

    auto* categories = new QGroupBox(QStringLiteral("商品类别"), this);
    Lb = new QListWidget(categories);
    Lb->setObjectName("Lb");
    cmdAddLb = namedButton(categories, "cmdAddLb", QStringLiteral("添加"));
    cmdDelLb = namedButton(categories, "cmdDelLb", QStringLiteral("删除"));
    auto* categoryButtons = new QHBoxLayout;
    categoryButtons->addWidget(cmdAddLb);
    categoryButtons->addWidget(cmdDelLb);
    auto* categoryLayout = new QVBoxLayout(categories);
    categoryLayout->addWidget(Lb);
    categoryLayout->addLayout(categoryButtons);

    auto* goods = new QGroupBox(QStringLiteral("商品信息"), this);
    txtIDName = new QLineEdit(goods);
    txtIDName->setObjectName("txtIDName");
    cmdFind = namedButton(goods, "cmdFind", QStringLiteral("查询(&F)"));
    chkXsjy = new QCheckBox(QStringLiteral("显示禁用商品"), goods);
    chkXsjy->setObjectName("chkXsjy");
    lvSp = new QTreeWidget(goods);
    lvSp->setObjectName("lvSp");
    lvSp->setRootIsDecorated(false);
    lvSp->setUniformRowHeights(true);
    lvSp->setHeaderLabels(
        {QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("商品类别"),
         QStringLiteral("商品单位"), QStringLiteral("进价（元）"), QStringLiteral("售价（元）"),
         QStringLiteral("商品积分"), QStringLiteral("状态"), QStringLiteral("库存量")});
    lvSp->setContextMenuPolicy(Qt::CustomContextMenu);
    lblAll = new QLabel(QStringLiteral("总计：0"), goods);
    lblAll->setObjectName("lblAll");
    auto* redNote = new QLabel(QStringLiteral("红色为禁用商品"), goods);
    redNote->setStyleSheet(QStringLiteral("color: red;"));
    picShow = new QLabel(QStringLiteral("正在载入商品信息..."), goods);
    picShow->setObjectName("picShow");
    picShow->setAlignment(Qt::AlignCenter);
    picShow->hide();
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("输入商品编号或名称："), goods));
    search->addWidget(txtIDName, 1);
    search->addWidget(cmdFind);
    search->addWidget(chkXsjy);
    auto* footer = new QHBoxLayout;
    footer->addWidget(lblAll);
    footer->addStretch();
    footer->addWidget(redNote);
    auto* goodsLayout = new QVBoxLayout(goods);
    goodsLayout->addLayout(search);
    goodsLayout->addWidget(lvSp, 1);
    goodsLayout->addWidget(picShow);
    goodsLayout->addLayout(footer);

    cmdAddgoods = namedButton(this, "cmdAddgoods", QStringLiteral("添加商品(&A)"));
    cmdEditgoods = namedButton(this, "cmdEditgoods", QStringLiteral("修改商品(&E)"));
    cmdDelgoods = namedButton(this, "cmdDelgoods", QStringLiteral("删除商品(&D)"));
    cmdDiscount = namedButton(this, "cmdDiscount", QStringLiteral("设置折扣(&S)"));
    cmdExcel = namedButton(this, "cmdExcel", QStringLiteral("导出为E&xcel"));
    // Kept disabled here because the export function is not yet known; showEvent() settles it.
    cmdExcel->setEnabled(false);
    btnImport = namedButton(this, "btnImport", QStringLiteral("导入(&I)"));
    // Settled once when the screen is built; importGoods() checks the right again when clicked.
    btnImport->setEnabled(ctx_.session().hasPermission(int(Right::Settings)));
    cmdClose = namedButton(this, "cmdClose", QStringLiteral("关闭(&C)"));

    mnuRight = new QMenu(this);
    mnuRight->setObjectName("mnuRight");
    mnuEdit = menuAction(mnuRight, "mnuEdit", QStringLiteral("修改(&E)"));
    mnuDel = menuAction(mnuRight, "mnuDel", QStringLiteral("删除(&D)"));
    mnuRight->addSeparator();
    mnuDis = menuAction(mnuRight, "mnuDis", QStringLiteral("禁用(&I)"));
    mnuEna = menuAction(mnuRight, "mnuEna", QStringLiteral("启用(&A)"));

    auto* top = new QHBoxLayout;
    top->addWidget(categories, 1);
    top->addWidget(goods, 4);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b :
         {cmdAddgoods, cmdEditgoods, cmdDelgoods, cmdDiscount, cmdExcel, btnImport}) {
        buttons->addWidget(b);
    }
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(900, 520);

    connect(Lb, &QListWidget::itemClicked, this, &GoodsWindow::categoryClicked);
    connect(cmdAddLb, &QPushButton::clicked, this, &GoodsWindow::addCategory);
    connect(cmdDelLb, &QPushButton::clicked, this, &GoodsWindow::deleteCategory);
    connect(cmdFind, &QPushButton::clicked, this, &GoodsWindow::find);
    connect(chkXsjy, &QCheckBox::clicked, this, &GoodsWindow::disabledSwitched);
    connect(cmdAddgoods, &QPushButton::clicked, this, &GoodsWindow::addGoods);
    connect(cmdEditgoods, &QPushButton::clicked, this, &GoodsWindow::editGoods);
    connect(lvSp, &QTreeWidget::itemDoubleClicked, this, &GoodsWindow::editGoods);
    connect(mnuEdit, &QAction::triggered, this, &GoodsWindow::editGoods);
    connect(cmdDelgoods, &QPushButton::clicked, this, &GoodsWindow::deleteGoods);
    connect(mnuDel, &QAction::triggered, this, &GoodsWindow::deleteGoods);
    // Enable and disable share one method and differ only in the flag passed.
    connect(mnuDis, &QAction::triggered, this, [this] { setGoodsState(false); });
    connect(mnuEna, &QAction::triggered, this, [this] { setGoodsState(true); });
    connect(cmdDiscount, &QPushButton::clicked, this, &GoodsWindow::discounts);
    connect(cmdExcel, &QPushButton::clicked, this, &GoodsWindow::exportGoods);
    connect(btnImport, &QPushButton::clicked, this, &GoodsWindow::importGoods);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvSp, &QWidget::customContextMenuRequested, this, &GoodsWindow::showMenu);

    // Categories come first so that "全部类别" is selected when the full goods list is shown.
    fillCategories();
    fill(GoodsQuery::all());
    // Called after the goods have loaded, so whatever busy state the caller opened lasts until the
    // screen is ready.
    ctx_.closeBusy();
}

void GoodsWindow::showEvent(QShowEvent* event) {
    // The export is handed in after construction, so its button is settled on showing.
    cmdExcel->setEnabled(bool(exportList));
    QDialog::showEvent(event);
}

void GoodsWindow::fillCategories() {
    Lb->clear();
    Lb->addItem(QString::fromUtf8(kAllCategories));
    runGuarded(ctx_, this, [&] { Lb->addItems(listCategories(ctx_.store())); });
    // Opens on every goods, as if "全部类别" had been clicked.
    Lb->setCurrentRow(0);
}

// Shows the loading label and disables the category list for the whole load, so a category click
// cannot start a second fill while this one runs.
void GoodsWindow::fill(const GoodsQuery& query) {
    lvSp->clear();
    picShow->show();
    Lb->setEnabled(false);
    restartReader(ctx_);
    // Recorded before loading, so disabledSwitched() can repeat this query even when loading
    // failed.
    lastQuery_ = query;
    runGuarded(ctx_, this, [&] {
        // The checkbox decides whether disabled goods are included, so the same query gives a
        // longer list when it is ticked.
        for (const Goods& g : listGoods(ctx_.store(), query, chkXsjy->isChecked())) {
            setRow(new QTreeWidgetItem(lvSp), g);
        }
    });
    fitColumns(lvSp);
    if (lvSp->topLevelItemCount() > 0) {
        // Selecting the first row gives edit, delete and discounts a goods to act on without a
        // click.
        lvSp->setCurrentItem(lvSp->topLevelItem(0));
    }
    countRows();
    picShow->hide();
    Lb->setEnabled(true);
}

void GoodsWindow::setRow(QTreeWidgetItem* item, const Goods& goods) {
    item->setText(kCode, goods.code);
    item->setText(kName, goods.name);
    item->setText(kCategory, goods.category);
    item->setText(kUnit, goods.unit);
    // Prices in the shop's decimals, like every amount at the counter.
    const int decimals = ctx_.session().decimals;
    // For example, with two decimals a sale price of 3.5 shows as the text Money gives for 3.50 at
    // two places, and the export then carries that same text.
    item->setText(kJj, Money::fromReal(goods.purchasePrice).toString(decimals));
    item->setText(kSj, Money::fromReal(goods.salePrice).toString(decimals));
    item->setText(kJf, QString::number(goods.points));
    item->setText(kState, goods.enabled ? QStringLiteral("有效") : QStringLiteral("无效"));
    if (!goods.enabled) {
        // Only the code cell turns red; the state column also reads "无效" for these rows.
        item->setForeground(kCode, Qt::red);
    }
    item->setText(kStock, generalFormat(goods.stock));
    for (int figure : {kJj, kSj, kJf, kStock}) {
        item->setTextAlignment(figure, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void GoodsWindow::countRows() {
    lblAll->setText(QStringLiteral("总计：") + QString::number(lvSp->topLevelItemCount()));
}

// Null when the list is empty; otherwise the current item, which can itself be null when nothing
// is current.
QTreeWidgetItem* GoodsWindow::selectedGoods() const {
    if (lvSp->topLevelItemCount() == 0) {
        return nullptr;
    }
    return lvSp->currentItem();
}

void GoodsWindow::categoryClicked(QListWidgetItem* item) {
    if (!item) {
        return;
    }
    // Row 0 is the "全部类别" entry added by fillCategories(), so it means no category filter.
    if (Lb->row(item) == 0) {
        fill(GoodsQuery::all());
    } else {
        fill(GoodsQuery::category(item->text()));
    }
}

void GoodsWindow::find() {
    fill(GoodsQuery::text(txtIDName->text()));
}

// Nothing is shown again until a query has been run at least once.
void GoodsWindow::disabledSwitched() {
    if (lastQuery_) {
        fill(*lastQuery_);
    }
}

void GoodsWindow::addCategory() {
    bool ok = false;
    const QString name = ctx_.prompter()
                             .input(this, QStringLiteral("新增商品类别"),
                                    QStringLiteral("请输入新类别的名称："), QString(), &ok)
                             .trimmed();
    // A cancelled prompt and a name of only blanks both trim to empty, and in either case no
    // category is added.
    if (name.isEmpty()) {
        return;
    }
    CatalogueOutcome outcome;
    if (!runGuarded(ctx_, this, [&] {
            outcome =
                norvex::addCategory(ctx_.store(), ctx_.session().actor(), name, ctx_.clock().now());
        })) {
        return;
    }
    // A failed outcome carries its own message, and the list is left unchanged.
    if (!outcome) {
        ctx_.prompter().warn(this, outcome.message());
        return;
    }
    // Appended at the end rather than refilled, so the list keeps its selection.
    Lb->addItem(name);
}

void GoodsWindow::deleteCategory() {
    QListWidgetItem* item = Lb->currentItem();
    // Neither an empty selection nor the "全部类别" row can be deleted.
    if (!item || Lb->row(item) == 0) {
        return;
    }
    const QString name = item->text();
    bool hasGoods = false;
    if (!runGuarded(ctx_, this, [&] { hasGoods = categoryHasGoods(ctx_.store(), name); })) {
        return;
    }
    // The goods check comes before the confirmation, so a category that still has goods is refused
    // without asking.
    if (hasGoods) {
        ctx_.prompter().warn(this, QString::fromUtf8(kCategoryHasGoods));
        return;
    }
    if (!ctx_.prompter().confirm(this, QStringLiteral("您确实要删除[") + name +
                                           QStringLiteral("]吗？"))) {
        return;
    }
    CatalogueOutcome outcome;
    if (!runGuarded(ctx_, this, [&] {
            outcome = norvex::deleteCategory(ctx_.store(), ctx_.session().actor(), name,
                                             ctx_.clock().now());
        })) {
        return;
    }
    if (!outcome) {
        ctx_.prompter().warn(this, outcome.message());
        return;
    }
    // Deleting the item removes it from the list widget as well.
    delete item;
}

void GoodsWindow::addGoods() {
    QString category;
    // With "全部类别" or nothing chosen the category stays empty, and the dialog then opens with no
    // category.
    if (QListWidgetItem* chosen = Lb->currentItem(); chosen && Lb->row(chosen) > 0) {
        category = chosen->text();
    }
    // askEntry() gives nothing when the operator cancels, and then nothing is stored.
    const std::optional<Goods> entered =
        askEntry<GoodsItemDialog>(showEntryDialog, ctx_, category, this);
    if (!entered) {
        return;
    }
    CatalogueOutcome outcome;
    if (!runGuarded(ctx_, this, [&] {
            outcome = norvex::addGoods(ctx_.store(), ctx_.session().actor(), *entered,
                                       ctx_.clock().now());
        })) {
        return;
    }
    if (!outcome) {
        ctx_.prompter().warn(this, outcome.message());
        return;
    }
    // Shown whatever the current filter, with the values as stored.
    auto* item = new QTreeWidgetItem(lvSp);
    setRow(item, *entered);
    lvSp->setCurrentItem(item);
    countRows();
}

void GoodsWindow::editGoods() {
    QTreeWidgetItem* item = selectedGoods();
    if (!item) {
        return;
    }
    std::optional<Goods> stored;
    // Read again from the store by the row's code, so the dialog opens on the stored values rather
    // than on the row's display text.
    if (!runGuarded(ctx_, this, [&] { stored = findGoods(ctx_.store(), item->text(kCode)); })) {
        return;
    }
    if (!stored) {
        ctx_.prompter().warn(this, QString::fromUtf8(kGoodsMissing));
        return;
    }
    std::optional<Goods> changed = askEntry<GoodsItemDialog>(showEntryDialog, ctx_, *stored, this);
    if (!changed) {
        return;
    }
    // The code is the stored one whatever the field held.
    changed->code = stored->code;
    CatalogueOutcome outcome;
    if (!runGuarded(ctx_, this, [&] {
            outcome =
                updateGoods(ctx_.store(), ctx_.session().actor(), *changed, ctx_.clock().now());
        })) {
        return;
    }
    if (!outcome) {
        ctx_.prompter().warn(this, outcome.message());
    }
}

void GoodsWindow::deleteGoods() {
    QTreeWidgetItem* item = selectedGoods();
    // Nothing happens when no goods is current.
    if (!item) {
        return;
    }
    const QString code = item->text(kCode);
    if (!ctx_.prompter().confirm(this,
                                 QStringLiteral("您确实要删除商品[") + code + QStringLiteral("|") +
                                     item->text(kName) + QStringLiteral("]吗？"),
                                 false)) {
        return;
    }
    if (!runGuarded(ctx_, this, [&] {
            // Only the store call's failure stops the removal; the row goes once this call returns
            // normally.
            norvex::deleteGoods(ctx_.store(), ctx_.session().actor(), code, ctx_.clock().now());
        })) {
        return;
    }
    delete item;
    // The total below the list is recounted after the row is gone.
    countRows();
}

void GoodsWindow::setGoodsState(bool enabled) {
    QTreeWidgetItem* item = selectedGoods();
    if (!item) {
        return;
    }
    // The enabled flag is written to the store for the current row's code.
    runGuarded(ctx_, this, [&] {
        setGoodsEnabled(ctx_.store(), ctx_.session().actor(), item->text(kCode), enabled);
    });
}

void GoodsWindow::discounts() {
    QTreeWidgetItem* item = selectedGoods();
    if (!item) {
        ctx_.prompter().warn(this, QStringLiteral("请选择要设置折扣的商品！"));
        return;
    }
    // Built before it is shown so that goodsFound() can be checked; a goods missing from the store
    // gets the warning and no dialog.
    DiscountsWindow dialog(ctx_, item->text(kCode), this);
    if (!dialog.goodsFound()) {
        ctx_.prompter().warn(this, QString::fromUtf8(kGoodsMissing));
        return;
    }
    showDiscountDialog(dialog);
}

ReportTable GoodsWindow::goodsTable() const {
    ReportTable table;
    // Headers are read from the tree, so the exported table has the same column titles as the
    // screen.
    for (int c = 0; c < kColumns; ++c) {
        table.headers << lvSp->headerItem()->text(c);
    }
    for (int i = 0; i < lvSp->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < kColumns; ++c) {
            // Cells are copied as displayed text, so the export holds the formatted prices and the
            // "有效" or "无效" state rather than the stored values.
            cells << lvSp->topLevelItem(i)->text(c);
        }
        table.rows << cells;
    }
    return table;
}

void GoodsWindow::exportGoods() {
    // An empty list is refused with a warning before the export function is called.
    if (lvSp->topLevelItemCount() == 0) {
        ctx_.prompter().warn(this, QStringLiteral("商品列表为空，无法导出！"));
        return;
    }
    if (exportList) {
        exportList(goodsTable());
    }
}

void GoodsWindow::importGoods() {
    // The right is checked again here even though the button's state was already set from it when
    // the screen was built.
    if (!ctx_.session().hasPermission(int(Right::Settings))) {
        ctx_.denyMessage(this);
        return;
    }
    ImportWindow window(ctx_, ImportKind::Goods, this);
    showImportWindow(window);
    // Nothing is reloaded when the import added nothing.
    if (window.importedCount() > 0) {
        // The import may have added categories as well as goods.
        fillCategories();
        fill(GoodsQuery::all());
    }
}

void GoodsWindow::showMenu(const QPoint& pos) {
    // No menu appears over an empty list, so its actions only run when there are rows.
    if (lvSp->topLevelItemCount() > 0) {
        mnuRight->popup(lvSp->viewport()->mapToGlobal(pos));
    }
}

} // namespace norvex
