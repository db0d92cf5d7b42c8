/*
 * Lists members whose birthdays fall inside the configured window and member events due today, in
 * two lists that two tab buttons show one at a time. The constructor builds the lists, shows the
 * events tab, loads both lists, and switches to birthdays when there is one. done stores the
 * checkbox as "showtx" before closing. showAtStartup first asks shouldShowReminders, then builds
 * the window and shows it only if wantedAtStartup agrees.
 */
#include "RemindersWindow.h"

#include "core/members/Reminders.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace norvex {

namespace {

QTreeWidget* reminderList(QWidget* parent, const char* name, const QStringList& headers) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHeaderLabels(headers);
    list->header()->setStretchLastSection(true);
    return list;
}

// The active tab's caption stands out in blue; the other keeps the skin's text colour.
void markTab(QPushButton* active, QPushButton* other) {
    active->setStyleSheet(QStringLiteral("color: blue;"));
    other->setStyleSheet(QString());
}

} // namespace

RemindersWindow::RemindersWindow(AppContext& ctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx), cardScope_(ctx, kCardNowhere) {
    setObjectName("FrmRemind");
    setWindowTitle(QStringLiteral("会员提醒"));

    cmdSr = namedButton(this, "cmdSr", QStringLiteral("生日提醒"));
    cmdSj = namedButton(this, "cmdSj", QStringLiteral("事件提醒"));
    lvSr = reminderList(this, "lvSr",
                        {QStringLiteral("会员卡号"), QStringLiteral("会员姓名"),
                         QStringLiteral("性别"), QStringLiteral("会员类别"),
                         QStringLiteral("会员生日")});
    lvSj = reminderList(this, "lvSj",
                        {QStringLiteral("会员卡号"), QStringLiteral("会员姓名"),
                         QStringLiteral("提醒类型"), QStringLiteral("提醒内容")});
    chkShow = new QCheckBox(QStringLiteral("启动软件时提示(&S)"), this);
    chkShow->setObjectName("chkShow");

    auto* tabs = new QHBoxLayout;
    tabs->addWidget(cmdSr);
    tabs->addWidget(cmdSj);
    tabs->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tabs);
    layout->addWidget(lvSr);
    layout->addWidget(lvSj);
    layout->addWidget(chkShow);
    resize(560, 360);

    connect(cmdSr, &QPushButton::clicked, this, &RemindersWindow::showBirthdays);
    connect(cmdSj, &QPushButton::clicked, this, &RemindersWindow::showEvents);

    // Events are the default tab; birthdays take over only when one was loaded. For example, 0
    // birthdays and 2 events leave the events tab showing.
    showEvents();
    load();
    if (lvSr->topLevelItemCount() > 0) {
        showBirthdays();
    }
}

void RemindersWindow::load() {
    runGuarded(ctx_, this, [&] {
        Database& db = ctx_.store();
        const QDate today = ctx_.clock().today();
        // A window below one day disables the birthday tab button.
        const int days = birthdayWindowDays(ctx_.settings());
        cmdSr->setEnabled(days >= 1);
        for (const BirthdayReminder& b : birthdaysDue(db, today, days)) {
            lvSr->addTopLevelItem(
                new QTreeWidgetItem(QStringList{b.id, b.name, b.sex, b.level, b.birthday}));
        }
        for (const DueEvent& e : eventsDue(db, today)) {
            lvSj->addTopLevelItem(
                new QTreeWidgetItem(QStringList{e.cardNumber, e.name, e.kind, e.remark}));
        }
        chkShow->setChecked(ctx_.settings().isYes(QStringLiteral("showtx")));
    });
    // Fitted outside the guard so the columns match whatever rows were loaded.
    fitColumns(lvSr);
    fitColumns(lvSj);
}

void RemindersWindow::showBirthdays() {
    lvSj->hide();
    lvSr->show();
    markTab(cmdSr, cmdSj);
}

void RemindersWindow::showEvents() {
    lvSr->hide();
    lvSj->show();
    markTab(cmdSj, cmdSr);
}

bool RemindersWindow::wantedAtStartup() const {
    // For example, a ticked box with both lists empty gives false, so nothing is shown at
    // start-up.
    return chkShow->isChecked() && (lvSr->topLevelItemCount() > 0 || lvSj->topLevelItemCount() > 0);
}

void RemindersWindow::done(int result) {
    // Written on every close, accepted or rejected; a failed write does not stop the window from
    // closing.
    runGuarded(ctx_, this, [&] { ctx_.settings().writeYes("showtx", chkShow->isChecked()); });
    QDialog::done(result);
}

void RemindersWindow::showAtStartup(AppContext& ctx, QWidget* parent) {
    bool wanted = false;
    // wanted stays false when the check fails, so a store error skips the window.
    runGuarded(ctx, parent,
               [&] { wanted = shouldShowReminders(ctx.store(), ctx.clock().today()); });
    if (!wanted) {
        return;
    }
    RemindersWindow remind(ctx, parent);
    // Rechecks on the loaded window: the ticked box and the actual rows decide.
    if (remind.wantedAtStartup()) {
        remind.exec();
    }
}

} // namespace norvex
