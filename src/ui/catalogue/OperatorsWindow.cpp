/*
 * Shows the operator names on the left and, for the one selected, a checklist of kPermissionCount
 * permissions built from its stored permission string. Selecting a name sets SelectedOperator and
 * loads its permissions. Each later tick change is written back at once, and a failed write
 * reloads what is stored. filling_ and the signal blockers keep ticks set by the window itself
 * from being written. The built-in operator's list is disabled, and that operator cannot be
 * deleted.
 */
#include "OperatorsWindow.h"
#include "OperatorDialog.h"

#include "core/catalogue/OperatorAccounts.h"
#include "core/store/Operators.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <optional>

namespace norvex {

OperatorsWindow::OperatorsWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName("FrmOp");
    setWindowTitle(QStringLiteral("操作员设置"));
    listName = new QListWidget(this);
    listName->setObjectName("listName");
    listPer = new QListWidget(this);
    listPer->setObjectName("listPer");
    picShow = new QLabel(QStringLiteral("正在载入权限..."), this);
    picShow->setObjectName("picShow");
    picShow->setAlignment(Qt::AlignCenter);
    picShow->setAutoFillBackground(true);
    lblAdmin =
        new QLabel(QStringLiteral("操作员admin为系统自带操作员，不能被删除和修改权限！"), this);
    lblAdmin->setObjectName("lblAdmin");
    lblAdmin->setWordWrap(true);
    lblAdmin->hide();
    cmdAdd = namedButton(this, "cmdAdd", QStringLiteral("增加操作员"));
    cmdDel = namedButton(this, "cmdDel", QStringLiteral("删除管理员"));
    cmdClose = namedButton(this, "cmdClose", QStringLiteral("关闭"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("操作员用户名："), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("管理员权限："), this), 0, 1);
    grid->addWidget(listName, 1, 0);
    grid->addWidget(listPer, 1, 1);
    // The notice covers the permission list until an operator's permissions are shown.
    grid->addWidget(picShow, 1, 1);
    picShow->raise();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdDel);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(lblAdmin);
    layout->addLayout(buttons);
    resize(460, 420);

    connect(listName, &QListWidget::currentRowChanged, this, &OperatorsWindow::selectOperator);
    connect(listPer, &QListWidget::itemChanged, this, &OperatorsWindow::permissionClicked);
    connect(cmdAdd, &QPushButton::clicked, this, &OperatorsWindow::add);
    connect(cmdDel, &QPushButton::clicked, this, &OperatorsWindow::remove);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);

    fillNames();
    ctx_.closeBusy();
}

void OperatorsWindow::fillNames() {
    // Signals are blocked so that refilling the names does not fire selectOperator. With no
    // current row afterwards, no operator is selected until one is clicked.
    const QSignalBlocker quiet(listName);
    listName->clear();
    runGuarded(ctx_, this, [&] { listName->addItems(ctx_.operators().names()); });
    listName->setCurrentRow(-1);
}

void OperatorsWindow::clearPermissions() {
    const QSignalBlocker quiet(listPer);
    listPer->clear();
    // No operator's ticks are shown, so a tick must not land on the one shown before.
    SelectedOperator.clear();
    lblAdmin->hide();
    // picShow covers the emptied list again until a name is chosen.
    picShow->show();
}

void OperatorsWindow::showPermissions(const QString& permissions) {
    // filling_ guards the refill instead of a signal blocker. Each setCheckState below emits
    // itemChanged, which permissionClicked must ignore.
    filling_ = true;
    const QList<bool> ticks = permissionTicks(permissions);
    listPer->clear();
    // The loop reads kPermissionCount entries from both ticks and permissionCaptions(), so both
    // must yield at least that many.
    for (int i = 0; i < kPermissionCount; ++i) {
        auto* entry = new QListWidgetItem(permissionCaptions().at(i), listPer);
        entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        entry->setCheckState(ticks.at(i) ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
}

void OperatorsWindow::selectOperator() {
    QListWidgetItem* line = listName->currentItem();
    if (!line) {
        return;
    }
    // The list is reset from an all-'0' string before reading, so if the read fails the previous
    // operator's ticks are not left beside the new name.
    showPermissions(QString(kPermissionCount, QLatin1Char('0')));
    SelectedOperator = line->text();
    std::optional<QString> stored;
    runGuarded(ctx_, this, [&] { stored = operatorPermissions(ctx_.store(), SelectedOperator); });
    if (stored) {
        showPermissions(*stored);
    }
    // The built-in operator's ticks are shown but cannot be changed, and lblAdmin says why.
    const bool builtIn = SelectedOperator == QLatin1String(kBuiltInOperator);
    listPer->setEnabled(!builtIn);
    lblAdmin->setVisible(builtIn);
    // picShow is hidden even when the read failed, leaving the reset list visible.
    picShow->hide();
    listName->setEnabled(true);
    listName->setFocus();
}

void OperatorsWindow::permissionClicked() {
    // Nothing is stored while the window fills the list itself, or when no operator is selected,
    // as right after clearPermissions.
    if (filling_ || SelectedOperator.isEmpty()) {
        return;
    }
    QList<bool> ticks;
    // Every box is read, not just the one clicked, and the whole permission string is sent.
    for (int i = 0; i < listPer->count(); ++i) {
        ticks.append(listPer->item(i)->checkState() == Qt::Checked);
    }
    OperatorOutcome outcome;
    const bool stored = runGuarded(ctx_, this, [&] {
        outcome = setOperatorPermissions(ctx_.store(), ctx_.session().actor(), SelectedOperator,
                                         permissionsFromTicks(ticks));
    });
    // Both a failure caught by runGuarded and a refusal from the store lead here.
    if (!stored || !outcome) {
        // The ticks show what is stored, not what failed to be.
        std::optional<QString> current;
        runGuarded(ctx_, this,
                   [&] { current = operatorPermissions(ctx_.store(), SelectedOperator); });
        showPermissions(current.value_or(QString(kPermissionCount, QLatin1Char('0'))));
    }
}

void OperatorsWindow::add() {
    // The names are read again whatever the answer: another counter may have added one.
    askEntry<OperatorDialog>(showAddDialog, ctx_, this);
    // The permission panel is cleared because refilling the names leaves no operator selected.
    clearPermissions();
    fillNames();
}

void OperatorsWindow::remove() {
    QListWidgetItem* line = listName->currentItem();
    if (!line) {
        return;
    }
    const QString name = line->text();
    // This is checked before the confirmation, so the built-in operator is never offered for
    // deletion.
    if (name == QLatin1String(kBuiltInOperator)) {
        ctx_.prompter().warn(this, QString::fromUtf8(kBuiltInNotDeletable));
        return;
    }
    if (!ctx_.prompter().confirm(
            this, QStringLiteral("您确实要删除操作员[") + name + QStringLiteral("]吗？"), false)) {
        return;
    }
    OperatorOutcome outcome;
    if (!runGuarded(ctx_, this, [&] {
            outcome = deleteOperator(ctx_.store(), ctx_.session().actor(), name);
        })) {
        return;
    }
    if (!outcome) {
        ctx_.prompter().warn(this, outcome.message());
        return;
    }
    // After a deletion the names are read again and no operator is selected.
    clearPermissions();
    fillNames();
    ctx_.prompter().inform(this, QStringLiteral("删除成功！"));
}

} // namespace norvex
