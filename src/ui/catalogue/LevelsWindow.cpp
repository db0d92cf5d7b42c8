/*
 * Lists the member levels from the store in a four-column tree, and lets the operator add, edit
 * and delete them. Add and edit both go through storeEntry. It shows LevelDialog, refuses a name
 * already listed, then runs the store call under runGuarded, and the row changes only when the
 * store accepts it. Each row keeps its numbers as item data beside the formatted text, and edit
 * rebuilds the level from that data. The upgrade button is enabled on each show only if
 * openUpgradeSettings has been set.
 */
#include "LevelsWindow.h"

#include "core/catalogue/Levels.h"
#include "core/store/Amount.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace norvex {

namespace {

enum Column { kName, kCsje, kCsjf, kZk };

} // namespace

LevelsWindow::LevelsWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName("FrmMemLv");
    setWindowTitle(QStringLiteral("会员类别设置"));
    Lv = new QTreeWidget(this);
    Lv->setObjectName("Lv");
    Lv->setRootIsDecorated(false);
    Lv->setUniformRowHeights(true);
    Lv->setHeaderLabels({QStringLiteral("等级名称"), QStringLiteral("初始金额（元）"),
                         QStringLiteral("初始积分"), QStringLiteral("享有折扣")});
    // Only the name column stretches; the number columns keep the widths that fitColumns gives
    // them.
    Lv->header()->setStretchLastSection(false);
    Lv->header()->setSectionResizeMode(kName, QHeaderView::Stretch);
    cmdAdd = namedButton(this, "cmdAdd", QStringLiteral("增加"));
    cmdEdit = namedButton(this, "cmdEdit", QStringLiteral("修改"));
    cmdDel = namedButton(this, "cmdDel", QStringLiteral("删除"));
    cmdLvUp = namedButton(this, "cmdLvUp", QStringLiteral("升级设置..."));
    cmdLvUp->setEnabled(false);
    cmdClose = namedButton(this, "cmdClose", QStringLiteral("关闭(&C)"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdEdit);
    buttons->addWidget(cmdDel);
    buttons->addWidget(cmdLvUp);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Lv);
    layout->addLayout(buttons);
    resize(520, 360);

    connect(cmdAdd, &QPushButton::clicked, this, &LevelsWindow::add);
    connect(cmdEdit, &QPushButton::clicked, this, &LevelsWindow::edit);
    connect(Lv, &QTreeWidget::itemDoubleClicked, this, &LevelsWindow::edit);
    connect(cmdDel, &QPushButton::clicked, this, &LevelsWindow::remove);
    connect(cmdLvUp, &QPushButton::clicked, this, &LevelsWindow::upgradeSettings);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);

    load();
    ctx_.closeBusy();
}

void LevelsWindow::showEvent(QShowEvent* event) {
    // The upgrade screen is handed in after construction, so its button is settled on showing.
    cmdLvUp->setEnabled(bool(openUpgradeSettings));
    QDialog::showEvent(event);
}

void LevelsWindow::load() {
    // If listing fails, runGuarded takes the failure and the window still opens, with no rows.
    runGuarded(ctx_, this, [&] {
        for (const Level& level : listLevels(ctx_.store())) {
            setRow(new QTreeWidgetItem(Lv), level);
        }
    });
    fitColumns(Lv);
    // The first level is made current so that edit and delete have a target without a click.
    if (Lv->topLevelItemCount() > 0) {
        Lv->setCurrentItem(Lv->topLevelItem(0));
    }
}

void LevelsWindow::setRow(QTreeWidgetItem* item, const Level& level) {
    item->setText(kName, level.name);
    item->setText(kCsje, generalFormat(level.openingAmount));
    item->setText(kCsjf, QString::number(level.openingPoints));
    item->setText(kZk, generalFormat(level.discount) + QStringLiteral("%"));
    // The numbers stay with their cells, so a level opens for editing as it was shown.
    item->setData(kCsje, Qt::UserRole, level.openingAmount);
    item->setData(kCsjf, Qt::UserRole, level.openingPoints);
    item->setData(kZk, Qt::UserRole, level.discount);
}

// Names are compared as exact text. `except` skips the row being edited, so a level may keep its
// own name.
bool LevelsWindow::nameInList(const QString& name, const QTreeWidgetItem* except) const {
    for (int i = 0; i < Lv->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = Lv->topLevelItem(i);
        if (item != except && item->text(kName) == name) {
            return true;
        }
    }
    return false;
}

void LevelsWindow::add() {
    const std::optional<Level> level =
        storeEntry(Level{}, LevelDialog::Purpose::Add, nullptr, [&](const Level& l) {
            return addLevel(ctx_.store(), ctx_.session().actor(), l);
        });
    if (level) {
        auto* item = new QTreeWidgetItem(Lv);
        setRow(item, *level);
        Lv->setCurrentItem(item);
    }
}

void LevelsWindow::edit() {
    QTreeWidgetItem* item = Lv->currentItem();
    if (Lv->topLevelItemCount() == 0 || !item) {
        return;
    }
    // The level is rebuilt from the cell data rather than the display text, so a discount shown as
    // "95%" opens in the dialog as 95.
    Level shown;
    shown.name = item->text(kName);
    shown.openingAmount = item->data(kCsje, Qt::UserRole).toDouble();
    shown.openingPoints = item->data(kCsjf, Qt::UserRole).toInt();
    shown.discount = item->data(kZk, Qt::UserRole).toDouble();
    const std::optional<Level> level =
        storeEntry(shown, LevelDialog::Purpose::Edit, item, [&](const Level& l) {
            // shown.name is the name from before editing, so the store is told which level to
            // change even when the dialog renamed it.
            return updateLevel(ctx_.store(), ctx_.session().actor(), shown.name, l);
        });
    if (level) {
        setRow(item, *level);
    }
}

std::optional<Level>
LevelsWindow::storeEntry(const Level& shown, LevelDialog::Purpose purpose,
                         const QTreeWidgetItem* except,
                         const std::function<LevelOutcome(const Level&)>& store) {
    const std::optional<Level> level =
        askEntry<LevelDialog>(showEntryDialog, ctx_, shown, purpose, this);
    if (!level) {
        return std::nullopt;
    }
    // The duplicate check runs against the visible rows before any store call is made.
    if (nameInList(level->name, except)) {
        ctx_.prompter().warn(this, QString::fromUtf8(kLevelNameTaken));
        return std::nullopt;
    }
    LevelOutcome outcome;
    // A failure inside the store call is handled by runGuarded, and the row is left as it was.
    if (!runGuarded(ctx_, this, [&] { outcome = store(*level); })) {
        return std::nullopt;
    }
    if (!outcome) {
        ctx_.prompter().warn(this, outcome.message());
        return std::nullopt;
    }
    return level;
}

void LevelsWindow::remove() {
    QTreeWidgetItem* item = Lv->currentItem();
    // Deletion goes by the name in the row. The row is removed only after the store reports
    // success, so a refused or failed delete keeps it.
    if (Lv->topLevelItemCount() == 0 || !item) {
        return;
    }
    LevelOutcome outcome;
    if (!runGuarded(ctx_, this, [&] {
            outcome = deleteLevel(ctx_.store(), ctx_.session().actor(), item->text(kName));
        })) {
        return;
    }
    if (!outcome) {
        ctx_.prompter().warn(this, outcome.message());
        return;
    }
    delete item;
}

void LevelsWindow::upgradeSettings() {
    // Does nothing when no upgrade screen was handed in; showEvent also keeps the button disabled
    // in that case.
    if (openUpgradeSettings) {
        openUpgradeSettings();
    }
}

} // namespace norvex
