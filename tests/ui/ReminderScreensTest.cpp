/*
 * Drives the member reminder window and the event dialog against a seeded store with the clock
 * fixed at 2026-12-28 10:00. It checks the birthday and event lists, tab switching, the stored
 * showtx and txtian settings, and the rows in sjtx. Each test builds a Fixture whose AppContext
 * holds the store, settings and session that the screens share. Events are inserted straight into
 * sjtx, so the screens only list, add or edit them. Card routing is checked to be parked while a
 * reminder screen exists and restored once it is gone.
 */
#include "Rows.h"
#include "TempStore.h"
#include "TestPrompter.h"
#include "Widgets.h"

#include "core/Clock.h"
#include "core/members/Reminders.h"
#include "ui/AppContext.h"
#include "ui/CardRouting.h"
#include "ui/members/ReminderDialog.h"
#include "ui/members/RemindersWindow.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace norvex;
using test::child;

namespace {

// Only the operator name is set in the session; event saves record it in czy.
struct Fixture {
    QTemporaryDir dir;
    // Three days before the year end, so a seven-day birthday window reaches into January.
    FixedClock clock{QDateTime(QDate(2026, 12, 28), QTime(10, 0, 0))};
    test::TestPrompter prompter;
    AppContext ctx{dir.path(), "ui-test-key", clock, prompter};

    Fixture() {
        test::seedStore(dir.path(), "ui-test-key", clock.now());
        ctx.openStore();
        ctx.session().currentOperator = "小李";
    }
    Database& db() { return ctx.store(); }
    void member(const QString& id, const QString& name, int sex, const QVariant& lv,
                const QVariant& csny) {
        test::addMember(db(), id, {{"name", name}, {"sex", sex}, {"lv", lv}, {"csny", csny}});
    }
    // Inserts an event with operator admin and returns its row id, which the edit tests open the
    // dialog with.
    qint64 event(const QString& member, const QDateTime& when, const QString& lx,
                 const QString& ps) {
        db().execute("INSERT INTO sjtx(mberid, txsj, lx, ps, czy) VALUES (?, ?, ?, ?, 'admin')",
                     {member, when, lx, ps});
        return db().lastInsertId();
    }
    QString setting(const QString& key) { return ctx.settings().readSetting(key); }
    void set(const QString& key, const QString& value) { ctx.settings().writeSetting(key, value); }
};

// Returns the cell texts of one top-level row, or an empty list when there is no such row, because
// the loop condition tests item first.
QStringList rowTexts(QTreeWidget* list, int row) {
    QStringList texts;
    QTreeWidgetItem* item = list->topLevelItem(row);
    for (int c = 0; item && c < list->columnCount(); ++c) {
        texts << item->text(c);
    }
    return texts;
}

QStringList headers(QTreeWidget* list) {
    QStringList texts;
    for (int c = 0; c < list->columnCount(); ++c) {
        texts << list->headerItem()->text(c);
    }
    return texts;
}

} // namespace

class ReminderScreensTest : public QObject {
    Q_OBJECT
private slots:
    // With txtian 7 and today 2026-12-28, birthdays on 12-28 through 01-03 are listed, seven days
    // counting today. That leaves out 01-04 and yesterday's 12-27. Only events due today appear,
    // whether or not their card has a member.
    void listsBirthdaysOverTheYearEndAndTodaysEvents() {
        Fixture f;
        f.set("txtian", "7");
        f.member("C1228", "张三", 1, "金卡", "1980-12-28 00:00:00");
        f.member("C0103", "李四", 2, QVariant(), "1992-01-03 00:00:00");
        f.member("C0104", "王五", 0, "普通会员", "1992-01-04 00:00:00");
        f.member("C1227", "赵六", 0, "普通会员", "1992-12-27 00:00:00");
        f.event("C0104", QDateTime(QDate(2026, 12, 28), QTime(21, 0)), "欠款未付", "欠30元");
        // An event whose card has no member row is still listed, with an empty name.
        f.event("GONE", QDateTime(QDate(2026, 12, 28), QTime(8, 0)), "领取丢失物品", "手机");
        // Due tomorrow, so it is not listed.
        f.event("C0104", QDateTime(QDate(2026, 12, 29), QTime(8, 0)), "欠款未付", "明天的");

        RemindersWindow remind(f.ctx);
        QCOMPARE(remind.windowTitle(), QString("会员提醒"));
        auto* lvSr = child<QTreeWidget>(&remind, "lvSr");
        auto* lvSj = child<QTreeWidget>(&remind, "lvSj");
        auto* cmdSr = child<QPushButton>(&remind, "cmdSr");
        auto* cmdSj = child<QPushButton>(&remind, "cmdSj");
        QCOMPARE(cmdSr->text(), QString("生日提醒"));
        QCOMPARE(cmdSj->text(), QString("事件提醒"));
        QCOMPARE(headers(lvSr),
                 (QStringList{"会员卡号", "会员姓名", "性别", "会员类别", "会员生日"}));
        QCOMPARE(headers(lvSj), (QStringList{"会员卡号", "会员姓名", "提醒类型", "提醒内容"}));

        QCOMPARE(lvSr->topLevelItemCount(), 2);
        // Birthday rows run in calendar order from today; sex 1 and 2 show as 男 and 女, and a null
        // level shows as an empty cell.
        QCOMPARE(rowTexts(lvSr, 0), (QStringList{"C1228", "张三", "男", "金卡", "12月28日"}));
        QCOMPARE(rowTexts(lvSr, 1), (QStringList{"C0103", "李四", "女", "", "01月03日"}));
        QCOMPARE(lvSj->topLevelItemCount(), 2);
        QCOMPARE(rowTexts(lvSj, 0), (QStringList{"C0104", "王五", "欠款未付", "欠30元"}));
        QCOMPARE(rowTexts(lvSj, 1), (QStringList{"GONE", "", "领取丢失物品", "手机"}));

        // Birthdays first when there are any; the tab buttons switch the lists.
        QVERIFY(!lvSr->isHidden());
        QVERIFY(lvSj->isHidden());
        // The active tab is told apart by a blue style on its button.
        QVERIFY(cmdSr->styleSheet().contains("blue"));
        QVERIFY(!cmdSj->styleSheet().contains("blue"));
        QTest::mouseClick(cmdSj, Qt::LeftButton);
        QVERIFY(lvSr->isHidden());
        QVERIFY(!lvSj->isHidden());
        QVERIFY(cmdSj->styleSheet().contains("blue"));
        QVERIFY(!cmdSr->styleSheet().contains("blue"));
        QTest::mouseClick(cmdSr, Qt::LeftButton);
        QVERIFY(!lvSr->isHidden());
        QVERIFY(lvSj->isHidden());
        QVERIFY(f.prompter.empty());
    }

    // txtian 0 turns birthdays off: the list is empty, its button is disabled and the events tab
    // is shown first. The window still reports wanting to be shown at startup, with an event due
    // today.
    void birthdayReminderOffShowsTheEventsTab() {
        Fixture f;
        f.set("txtian", "0");
        f.member("C1", "张三", 1, "金卡", "1980-12-28 00:00:00");
        f.event("C1", QDateTime(QDate(2026, 12, 28), QTime(9, 0)), "积分兑换提醒", "兑换毛巾");
        RemindersWindow remind(f.ctx);
        auto* birthdays = child<QTreeWidget>(remind, "lvSr");
        auto* events = child<QTreeWidget>(remind, "lvSj");
        QCOMPARE(birthdays->topLevelItemCount(), 0);
        QVERIFY(!child<QPushButton>(remind, "cmdSr")->isEnabled());
        QVERIFY(birthdays->isHidden());
        QVERIFY(!events->isHidden());
        QCOMPARE(rowTexts(events, 0), (QStringList{"C1", "张三", "积分兑换提醒", "兑换毛巾"}));
        QVERIFY(remind.wantedAtStartup());
    }

    // Closing by reject or by the window's close button stores the chkShow state in showtx as yes
    // or no. While the window exists, card reads are routed nowhere.
    void closingStoresTheStartupChoiceAndCardsAreDroppedMeanwhile() {
        Fixture f;
        QLineEdit console;
        CardTargetScope consoleScope(f.ctx, kCardConsoleSearch, &console);
        f.set("showtx", "yes");
        {
            RemindersWindow remind(f.ctx);
            auto* chkShow = child<QCheckBox>(&remind, "chkShow");
            QCOMPARE(chkShow->text(), QString("启动软件时提示(&S)"));
            QVERIFY(chkShow->isChecked());
            QCOMPARE(f.ctx.session().cardTarget, int(kCardNowhere));
            chkShow->setChecked(false);
            remind.reject();
            QCOMPARE(f.setting("showtx"), QString("no"));
        }
        // The console target is back once the window has been destroyed.
        QCOMPARE(f.ctx.session().cardTarget, int(kCardConsoleSearch));
        {
            RemindersWindow remind(f.ctx);
            QVERIFY(!child<QCheckBox>(remind, "chkShow")->isChecked());
            child<QCheckBox>(remind, "chkShow")->setChecked(true);
            remind.show();
            remind.close(); // the window's own close button
            QVERIFY(remind.isHidden());
            QCOMPARE(f.setting("showtx"), QString("yes"));
        }
    }

    // Rows combine the stored showtx value with whether an event falls today, and give whether the
    // startup window is expected to open.
    void startupShowsTheWindowOnlyWithSomethingToRemind_data() {
        QTest::addColumn<QString>("showtx");
        QTest::addColumn<bool>("eventToday");
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing to remind") << "yes" << false << false;
        QTest::newRow("an event, showtx off") << "no" << true << false;
        QTest::newRow("an event") << "yes" << true << true;
    }
    void startupShowsTheWindowOnlyWithSomethingToRemind() {
        QFETCH(QString, showtx);
        QFETCH(bool, eventToday);
        QFETCH(bool, shown);
        Fixture f;
        f.set("showtx", showtx);
        f.member("C1", "张三", 1, "金卡", "1980-06-01 00:00:00");
        // eventToday places the event on 12-28, which is today, or on 12-27; the member's birthday
        // is far from today's date.
        f.event("C1", QDateTime(QDate(2026, 12, eventToday ? 28 : 27), QTime(9, 0)), "欠款未付",
                "欠款");
        {
            RemindersWindow loaded(f.ctx); // what the console loads: nothing listed, box as stored
            QCOMPARE(loaded.wantedAtStartup(), shown);
        }

        bool opened = false;
        // If showAtStartup opens the window modally, this callback checks its one event, unticks
        // chkShow and rejects, so the choice is stored as no.
        QTimer::singleShot(0, [&] {
            auto* remind = qobject_cast<RemindersWindow*>(QApplication::activeModalWidget());
            if (remind) {
                opened = true;
                QCOMPARE(child<QTreeWidget>(remind, "lvSj")->topLevelItemCount(), 1);
                child<QCheckBox>(remind, "chkShow")->setChecked(false);
                remind->reject();
            }
        });
        RemindersWindow::showAtStartup(f.ctx);
        QCOMPARE(opened, shown);
        // Unseen, the choice keeps its value; seen and unticked, it is stored as "no".
        QCOMPARE(f.setting("showtx"), shown ? QString("no") : showtx);
        QVERIFY(f.prompter.empty());
    }

    void addsAnEventAfterRefusingAnEmptyDescription() {
        Fixture f;
        f.member("C1", "张三", 1, "金卡", QVariant());
        QLineEdit console;
        CardTargetScope consoleScope(f.ctx, kCardConsoleSearch, &console);
        // A new event for card C1; card routing is parked while the dialog exists.
        ReminderDialog dialog(f.ctx, ReminderDialog::NewEvent{"C1"});
        QCOMPARE(f.ctx.session().cardTarget, int(kCardNowhere));
        QCOMPARE(dialog.windowTitle(), QString("增加事件"));
        auto* dtTime = child<QDateTimeEdit>(&dialog, "dtTime");
        auto* comLx = child<QComboBox>(&dialog, "comLx");
        auto* txtPs = child<QLineEdit>(&dialog, "txtPs");
        auto* cmdOK = child<QPushButton>(&dialog, "cmdOK");
        QCOMPARE(cmdOK->text(), QString("确定(&O)"));
        QCOMPARE(child<QPushButton>(&dialog, "cmdCC")->text(), QString("取消(&C)"));
        // The time starts at the clock's current value.
        QCOMPARE(dtTime->dateTime(), f.clock.now());
        QCOMPARE(comLx->count(), 3);
        QCOMPARE(comLx->itemText(0), QString("领取丢失物品"));
        QCOMPARE(comLx->itemText(1), QString("欠款未付"));
        QCOMPARE(comLx->itemText(2), QString("积分兑换提醒"));
        QVERIFY(!dialog.value());

        // An empty description is refused with one warning, no value, a rejected result and no
        // row.
        QTest::mouseClick(cmdOK, Qt::LeftButton);
        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.prompter.last().icon, PromptIcon::Warning);
        QCOMPARE(f.prompter.last().title, QString("提示"));
        QCOMPARE(f.prompter.last().text, QString("说明不能为空！"));
        QVERIFY(!dialog.value());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(f.db().scalar("SELECT count(*) FROM sjtx").toInt(), 0);

        const QDateTime due(QDate(2027, 1, 5), QTime(14, 30, 0));
        dtTime->setDateTime(due);
        comLx->setCurrentIndex(1);
        txtPs->setText("欠款80元");
        QTest::mouseClick(cmdOK, Qt::LeftButton);
        QVERIFY(dialog.value());
        QCOMPARE(dialog.value()->remindAt, due);
        QCOMPARE(dialog.value()->kind, QString("欠款未付"));
        QCOMPARE(dialog.value()->remark, QString("欠款80元"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        Statement row = f.db().query("SELECT * FROM sjtx");
        QVERIFY(row.next());
        QCOMPARE(row.text("mberid"), QString("C1"));
        // txsj reads back as text in the yyyy-MM-dd hh:mm:ss form.
        QCOMPARE(row.text("txsj"), QString("2027-01-05 14:30:00"));
        QCOMPARE(row.text("lx"), QString("欠款未付"));
        QCOMPARE(row.text("ps"), QString("欠款80元"));
        // The operator comes from the session, not from the dialog.
        QCOMPARE(row.text("czy"), QString("小李"));
        QVERIFY(!row.next());
        // The successful save added no prompt to the earlier one.
        QCOMPARE(f.prompter.shown.size(), 1);
    }

    // Saving an edit rewrites the kind and remark of that row only, and sets its operator to the
    // session's. The time and card stay as they were, and the card's other event is untouched.
    void editsTheChosenEvent() {
        Fixture f;
        const QDateTime was(QDate(2026, 12, 30), QTime(9, 15, 0));
        const qint64 other = f.event("C1", was, "欠款未付", "欠款");
        const qint64 id = f.event("C1", was, "积分兑换提醒", "兑换毛巾");
        ReminderDialog dialog(f.ctx, ReminderDialog::ExistingEvent{id});
        QCOMPARE(dialog.windowTitle(), QString("修改事件"));
        QCOMPARE(child<QDateTimeEdit>(dialog, "dtTime")->dateTime(), was);
        QCOMPARE(child<QComboBox>(dialog, "comLx")->currentText(), QString("积分兑换提醒"));
        QCOMPARE(child<QLineEdit>(dialog, "txtPs")->text(), QString("兑换毛巾"));

        child<QComboBox>(dialog, "comLx")->setCurrentIndex(0);
        child<QLineEdit>(dialog, "txtPs")->setText("取回钥匙");
        test::click(dialog, "cmdOK");
        QVERIFY(dialog.value());
        std::optional<MemberEvent> row = findEvent(f.db(), id);
        QVERIFY(row);
        QCOMPARE(row->cardNumber, QString("C1"));
        QCOMPARE(row->kind, QString("领取丢失物品"));
        QCOMPARE(row->remark, QString("取回钥匙"));
        QCOMPARE(row->operatorName, QString("小李"));
        QCOMPARE(row->remindAt, was);
        QCOMPARE(findEvent(f.db(), other)->remark, QString("欠款"));
        QCOMPARE(f.db().scalar("SELECT count(*) FROM sjtx").toInt(), 2);
        QVERIFY(f.prompter.empty());
    }

    // A kind outside the three offered is shown as the current text and kept on save. Cancelling
    // leaves the stored remark unchanged.
    void editKeepsAKindNoLongerOfferedAndCancelChangesNothing() {
        Fixture f;
        const qint64 id = f.event("C1", QDateTime(QDate(2026, 12, 30), QTime(9, 0)), "旧类型", "x");
        {
            ReminderDialog dialog(f.ctx, ReminderDialog::ExistingEvent{id});
            QCOMPARE(child<QComboBox>(dialog, "comLx")->currentText(), QString("旧类型"));
            child<QLineEdit>(dialog, "txtPs")->setText("改了");
            test::click(dialog, "cmdCC");
            QVERIFY(!dialog.value());
            QCOMPARE(findEvent(f.db(), id)->remark, QString("x"));
        }
        ReminderDialog dialog(f.ctx, ReminderDialog::ExistingEvent{id});
        child<QLineEdit>(dialog, "txtPs")->setText("y");
        test::click(dialog, "cmdOK");
        QVERIFY(dialog.value());
        QCOMPARE(findEvent(f.db(), id)->kind, QString("旧类型"));
    }

    // The row is deleted after the dialog has loaded it, so cmdOK refuses with a warning, gives no
    // value and creates no new row.
    void editOfAnEventDeletedMeanwhileIsRefused() {
        Fixture f;
        const qint64 id =
            f.event("C1", QDateTime(QDate(2026, 12, 30), QTime(9, 0)), "欠款未付", "x");
        ReminderDialog dialog(f.ctx, ReminderDialog::ExistingEvent{id});
        QVERIFY(deleteMemberEvent(f.db(), id));
        test::click(dialog, "cmdOK");
        QVERIFY(!dialog.value());
        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.prompter.last().icon, PromptIcon::Warning);
        QCOMPARE(f.prompter.last().text, QString("没有指定事件记录！"));
        QCOMPARE(f.db().scalar("SELECT count(*) FROM sjtx").toInt(), 0);
    }
};

QTEST_MAIN(ReminderScreensTest)
#include "ReminderScreensTest.moc"
