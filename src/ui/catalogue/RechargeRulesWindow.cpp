/*
 * Edits the recharge rules in two lists: amount bands with a bonus, and a bonus ratio per member
 * level. A radio choice picks between the two modes. All edits stay in the lists until 确定; then
 * rulesInLists rebuilds the whole rule set from the rows and saveRechargeRules stores it, while
 * cancel drops the edits. Band dialogs return a band that is written straight into its row, and
 * the ratio dialog returns a ratio whose percent replaces the row's text. A failed load disables
 * storing.
 */
#include "RechargeRulesWindow.h"
#include "AddRechargeRuleDialog.h"
#include "EditRechargeRuleDialog.h"

#include "core/catalogue/RechargeRules.h"
#include "core/store/Amount.h"
#include "ui/AppContext.h"
#include "ui/CardRouting.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace norvex {

namespace {

// Column indexes for the band list and the ratio list, in header order.
enum BandColumn { kFrom, kTo, kBonus };
enum RatioColumn { kLevel, kRatio };

QTreeWidget* list(QWidget* parent, const char* name, const QStringList& headers) {
    auto* l = new QTreeWidget(parent);
    l->setObjectName(name);
    l->setRootIsDecorated(false);
    l->setUniformRowHeights(true);
    l->setHeaderLabels(headers);
    return l;
}

// Each cell keeps its amount as well as its text, so a band opens for editing as it was shown.
void setBandRow(QTreeWidgetItem* item, const RechargeBand& band) {
    const QList<QPair<int, double>> cells = {
        {kFrom, band.fromAmount}, {kTo, band.toAmount}, {kBonus, band.bonus}};
    for (const auto& [column, amount] : cells) {
        item->setText(column, generalFormat(amount));
        item->setData(column, Qt::UserRole, amount);
    }
}

RechargeBand bandShown(const QTreeWidgetItem* item) {
    return {item->data(kFrom, Qt::UserRole).toDouble(), item->data(kTo, Qt::UserRole).toDouble(),
            item->data(kBonus, Qt::UserRole).toDouble()};
}

// For example, 15 becomes "15%".
QString ratioText(int czbl) {
    return QString::number(czbl) + QStringLiteral("%");
}

// Bands that are stored are parsed from the shown texts, while bandShown reads the exact amounts
// kept in the item data for the edit dialog.
RechargeBand bandInRow(const QTreeWidgetItem* item) {
    return bandFromEntry(item->text(kFrom), item->text(kTo), item->text(kBonus));
}

// The ratio cell is read without its "%".
LevelRatio ratioInRow(const QTreeWidgetItem* item) {
    // For example, "15%" is passed to ratioFromEntry as "15". Every ratio cell is written through
    // ratioText, so its last character is always that sign.
    return {item->text(kLevel), ratioFromEntry(item->text(kRatio).chopped(1))};
}

} // namespace

RechargeRulesWindow::RechargeRulesWindow(AppContext& ctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx) {
    setObjectName("FrmCzgz");
    setWindowTitle(QStringLiteral("充值规则设置"));

    Opt1 = new QRadioButton(QStringLiteral("按充值金额"), this);
    Opt1->setObjectName("Opt1");
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName("Frame1");
    Lv1 = list(Frame1, "Lv1",
               {QStringLiteral("金额区间上（元）"), QStringLiteral("金额区间下（元）"),
                QStringLiteral("赠送金额（元）")});
    cmdAdd1 = namedButton(Frame1, "cmdAdd1", QStringLiteral("增加"));
    cmdEdit1 = namedButton(Frame1, "cmdEdit1", QStringLiteral("修改"));
    cmdDel1 = namedButton(Frame1, "cmdDel1", QStringLiteral("删除"));

    Opt2 = new QRadioButton(QStringLiteral("按充值比例"), this);
    Opt2->setObjectName("Opt2");
    Frame2 = new QGroupBox(this);
    Frame2->setObjectName("Frame2");
    Lv2 = list(Frame2, "Lv2", {QStringLiteral("会员类别"), QStringLiteral("赠送比例")});
    Lv2->header()->setSectionResizeMode(kLevel, QHeaderView::Stretch);
    cmdEdit2 = namedButton(Frame2, "cmdEdit2", QStringLiteral("修改"));

    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    // cmdOK is the default button, so Enter stores the rules.
    cmdOK->setDefault(true);
    cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));

    auto* bandButtons = new QVBoxLayout;
    bandButtons->addWidget(cmdAdd1);
    bandButtons->addWidget(cmdEdit1);
    bandButtons->addWidget(cmdDel1);
    bandButtons->addStretch();
    auto* bands = new QHBoxLayout(Frame1);
    bands->addWidget(Lv1);
    bands->addLayout(bandButtons);
    auto* ratioButtons = new QVBoxLayout;
    ratioButtons->addWidget(cmdEdit2);
    ratioButtons->addStretch();
    auto* ratios = new QHBoxLayout(Frame2);
    ratios->addWidget(Lv2);
    ratios->addLayout(ratioButtons);
    auto* buttons = buttonRow({cmdOK, cmdCC});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Opt1);
    layout->addWidget(Frame1);
    layout->addWidget(Opt2);
    layout->addWidget(Frame2);
    layout->addLayout(buttons);
    resize(520, 520);

    connect(Opt1, &QRadioButton::toggled, this, &RechargeRulesWindow::modeChosen);
    connect(Opt2, &QRadioButton::toggled, this, &RechargeRulesWindow::modeChosen);
    connect(cmdAdd1, &QPushButton::clicked, this, &RechargeRulesWindow::addBand);
    connect(cmdEdit1, &QPushButton::clicked, this, &RechargeRulesWindow::editBand);
    connect(Lv1, &QTreeWidget::itemDoubleClicked, this, &RechargeRulesWindow::editBand);
    connect(cmdDel1, &QPushButton::clicked, this, &RechargeRulesWindow::deleteBand);
    connect(cmdEdit2, &QPushButton::clicked, this, &RechargeRulesWindow::editRatio);
    connect(Lv2, &QTreeWidget::itemDoubleClicked, this, &RechargeRulesWindow::editRatio);
    connect(cmdOK, &QPushButton::clicked, this, &RechargeRulesWindow::store);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);

    load();
    ctx_.closeBusy();
}

void RechargeRulesWindow::load() {
    RechargeRules rules;
    // If loading fails, rules stays default-constructed and the lists open empty.
    const bool loaded = runGuarded(ctx_, this, [&] { rules = loadRechargeRules(ctx_.store()); });
    for (const RechargeBand& band : rules.bands) {
        setBandRow(new QTreeWidgetItem(Lv1), band);
    }
    for (const LevelRatio& ratio : rules.ratios) {
        // Ratio rows keep only their text. editRatio and rulesInLists both parse it back.
        new QTreeWidgetItem(Lv2, {ratio.level, ratioText(ratio.bonusRatio)});
    }
    for (QTreeWidget* l : {Lv1, Lv2}) {
        fitColumns(l);
        if (l->topLevelItemCount() > 0) {
            l->setCurrentItem(l->topLevelItem(0));
        }
    }
    (rules.mode == RechargeOfferMode::ByAmount ? Opt1 : Opt2)->setChecked(true);
    // This is also called directly, so the frames match the loaded mode even when setChecked emits
    // no toggled signal.
    modeChosen();
    // Storing lists that failed to load would wipe the stored bands.
    cmdOK->setEnabled(loaded);
}

void RechargeRulesWindow::modeChosen() {
    // Only the chosen mode's frame can be edited. The other keeps its rows, and rulesInLists still
    // stores them.
    Frame1->setEnabled(Opt1->isChecked());
    Frame2->setEnabled(Opt2->isChecked());
}

void RechargeRulesWindow::addBand() {
    const std::optional<RechargeBand> band =
        askEntry<AddRechargeRuleDialog>(showBandDialog, std::nullopt, this);
    if (!band) {
        return;
    }
    auto* item = new QTreeWidgetItem(Lv1);
    setBandRow(item, *band);
    Lv1->setCurrentItem(item);
}

void RechargeRulesWindow::editBand() {
    QTreeWidgetItem* item = Lv1->currentItem();
    if (Lv1->topLevelItemCount() == 0 || !item) {
        return;
    }
    // The edited band overwrites both the texts and the kept amounts of the same row.
    if (const auto band = askEntry<AddRechargeRuleDialog>(showBandDialog, bandShown(item), this)) {
        setBandRow(item, *band);
    }
}

void RechargeRulesWindow::deleteBand() {
    QTreeWidgetItem* item = Lv1->currentItem();
    if (Lv1->topLevelItemCount() == 0 || !item) {
        return;
    }
    // Deleting only removes the row; nothing is stored until 确定.
    if (ctx_.prompter().question(this, PromptIcon::Question, QStringLiteral("提示"),
                                 QStringLiteral("您确定要删除选定项吗？"), true)) {
        delete item;
    }
}

void RechargeRulesWindow::editRatio() {
    QTreeWidgetItem* item = Lv2->currentItem();
    if (Lv2->topLevelItemCount() == 0 || !item) {
        return;
    }
    // Only the ratio text changes; the level name in the row stays as loaded.
    if (const auto ratio =
            askEntry<EditRechargeRuleDialog>(showRatioDialog, ratioInRow(item), this)) {
        // The cell shows the whole percent the level will hold.
        item->setText(kRatio, ratioText(ratio->bonusRatio));
    }
}

RechargeRules RechargeRulesWindow::rulesInLists() const {
    RechargeRules rules;
    // Rows are read from top to bottom, so the bands are stored in the order shown.
    for (int i = 0; i < Lv1->topLevelItemCount(); ++i) {
        rules.bands.append(bandInRow(Lv1->topLevelItem(i)));
    }
    for (int i = 0; i < Lv2->topLevelItemCount(); ++i) {
        rules.ratios.append(ratioInRow(Lv2->topLevelItem(i)));
    }
    rules.mode = Opt1->isChecked() ? RechargeOfferMode::ByAmount : RechargeOfferMode::ByRatio;
    return rules;
}

void RechargeRulesWindow::store() {
    cmdOK->setText(QStringLiteral("提交中..."));
    cmdOK->setEnabled(false);
    // restartReader is called before the rules are saved, whether or not the save then succeeds.
    restartReader(ctx_);
    const RechargeRules rules = rulesInLists();
    // On success the dialog is accepted and closes. The saved rules are not read back into the
    // lists.
    if (runGuarded(ctx_, this,
                   [&] { saveRechargeRules(ctx_.store(), ctx_.session().actor(), rules); })) {
        accept();
        return;
    }
    // Nothing was stored: the operator may try again or cancel.
    cmdOK->setText(QStringLiteral("确定(&O)"));
    cmdOK->setEnabled(true);
}

} // namespace norvex
