/*
 * Tests the automatic level-upgrade settings dialog, its per-level threshold dialog, and how the
 * level list window opens it. The fixture rewrites the lv table with chosen thresholds, writes and
 * reads the lvup setting, and can replace the dialog's showThresholdDialog hook so threshold
 * dialogs are answered in turn. Threshold edits change only the table cells. The tests check that
 * the store and the setting change only on OK, and that cancel leaves both as they were. Real
 * modal dialogs are answered through test::whenModal.
 */
#include "Counter.h"
#include "Modal.h"
#include "TempStore.h"
#include "TestPrompter.h"
#include "Widgets.h"

#include "core/Clock.h"
#include "core/catalogue/Levels.h"
#include "ui/AppContext.h"
#include "ui/catalogue/LevelsWindow.h"
#include "ui/transactions/LevelUpgradeDialog.h"
#include "ui/transactions/UpgradePointsDialog.h"

#include <QApplication>
#include <QtTest>

#include <algorithm>

using namespace norvex;
using test::child;

namespace {

// What the threshold dialog showed when it opened.
struct Opened {
    QString title;
    QString level;
    // threshold is the entry box text at open, and selected is its selected part. When the two
    // match, the value starts fully selected.
    QString threshold;
    QString selected;
};

// Same harness as in the level screen tests, with opened recording threshold dialogs instead.
struct Fixture : test::Counter {
    QList<Opened> opened;

    Database& db() { return ctx.store(); }

    // Replaces the levels with these thresholds, added in this order.
    void levels(const QList<QPair<QString, int>>& thresholds) {
        // Deletes every level first, including 普通会员, so each test sees only the rows it lists;
        // only name and jf are given.
        db().execute("DELETE FROM lv");
        for (const auto& [name, jf] : thresholds) {
            db().execute("INSERT INTO lv(name, jf) VALUES (?, ?)", {name, jf});
        }
    }
    // The switch is kept as text under lvup, and the dialog ticks its box only for the exact text
    // yes.
    void setSwitch(const QString& value) { ctx.settings().writeSetting("lvup", value); }
    QString storedSwitch() { return ctx.settings().readSetting("lvup"); }
    // Reads thresholds back in listLevels order, which the tests expect to match insertion order.
    QList<QPair<QString, int>> storedThresholds() {
        QList<QPair<QString, int>> result;
        for (const Level& level : listLevels(db())) {
            result.append({level.name, level.points});
        }
        return result;
    }

    // Answers the next threshold dialogs in order; a null entry cancels.
    void answer(LevelUpgradeDialog& screen, QStringList entries) {
        // Consumes a mutable copy of entries as the entry-dialog hook does, but here a null
        // QString cancels. An empty but non-null entry would still be typed and confirmed.
        screen.showThresholdDialog = [this, entries](UpgradePointsDialog& dialog) mutable {
            auto* entryBox = child<QLineEdit>(dialog, "txtJf");
            opened.append({dialog.windowTitle(), child<QLabel>(dialog, "lblLv")->text(),
                           entryBox->text(), entryBox->selectedText()});
            const QString entry = entries.isEmpty() ? QString() : entries.takeFirst();
            if (entry.isNull()) {
                test::click(dialog, "cmdCC");
                return;
            }
            entryBox->setText(entry);
            test::click(dialog, "cmdOK");
        };
    }
};

// Reads only the name and threshold columns.
QList<QStringList> rows(const QTreeWidget* list) {
    QList<QStringList> result;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        result << QStringList{list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1)};
    }
    return result;
}

void select(QTreeWidget* list, const QString& name) {
    const auto found = list->findItems(name, Qt::MatchExactly, 0);
    QCOMPARE(found.size(), 1);
    list->setCurrentItem(found.first());
}

void checkWarning(const test::TestPrompter& prompter, const char* text) {
    QCOMPARE(prompter.shown.size(), 1);
    QCOMPARE(prompter.last().icon, PromptIcon::Warning);
    QCOMPARE(prompter.last().title, QString("提示"));
    QCOMPARE(prompter.last().text, QString::fromUtf8(text));
}

} // namespace

class LevelUpgradeScreensTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheSwitchAndTheThresholds_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("yes") << "yes" << true;
        QTest::newRow("no") << "no" << false;
        // Yes with a capital letter leaves the box unticked.
        QTest::newRow("only exact yes") << "Yes" << false;
    }
    void showsTheSwitchAndTheThresholds() {
        QFETCH(QString, setting);
        QFETCH(bool, ticked);
        Fixture f;
        // Thresholds are added out of order; the list must keep that order rather than sort.
        f.levels({{"金卡", 500}, {"普通会员", 0}, {"银卡", 100}});
        f.setSwitch(setting);
        LevelUpgradeDialog screen(f.ctx);
        QVERIFY(f.prompter.empty());
        QCOMPARE(screen.windowTitle(), QString("会员等级自动升级设置"));
        auto* chk = screen.findChild<QCheckBox*>("chkLvUp");
        auto* list = screen.findChild<QTreeWidget*>("lvTb");
        auto* set = screen.findChild<QPushButton*>("cmdSet");
        QVERIFY(chk && list && set);
        QCOMPARE(chk->text(), QString("启用会员等级自动升级功能(&A)"));
        QCOMPARE(list->headerItem()->text(0), QString("等级名称"));
        QCOMPARE(list->headerItem()->text(1), QString("升级所需积分"));
        // Store order, as the levels were added.
        QCOMPARE(rows(list),
                 (QList<QStringList>{{"金卡", "500"}, {"普通会员", "0"}, {"银卡", "100"}}));
        const QList<QPair<const char*, const char*>> captions = {
            {"cmdSet", "指定升级到选中等级所需积分"},
            {"cmdOK", "确定(&O)"},
            {"cmdCC", "取消(&C)"},
        };
        for (const auto& [name, caption] : captions) {
            auto* button = screen.findChild<QPushButton*>(name);
            QVERIFY2(button, name);
            QCOMPARE(button->text(), QString::fromUtf8(caption));
        }
        QCOMPARE(screen.findChild<QLabel*>("lblNote")->text(),
                 QString("提示：积分为0表示此等级不采用自动升级。"));

        // The list and cmdSet are enabled only while the box is ticked, both at open and after
        // toggling.
        QCOMPARE(chk->isChecked(), ticked);
        QCOMPARE(list->isEnabled(), ticked);
        QCOMPARE(set->isEnabled(), ticked);
        chk->setChecked(!ticked);
        QCOMPARE(list->isEnabled(), !ticked);
        QCOMPARE(set->isEnabled(), !ticked);
    }

    void thresholdsAreEditedInTheListAndStoredByOk() {
        Fixture f;
        f.levels({{"普通会员", 0}, {"银卡", 100}, {"金卡", 500}, {"钻石卡", 900}});
        f.setSwitch("no");
        LevelUpgradeDialog screen(f.ctx);
        auto* table = child<QTreeWidget>(screen, "lvTb");
        screen.show();
        child<QCheckBox>(screen, "chkLvUp")->setChecked(true);
        // Answers in order: 2.5 for 银卡, 3.5 for 金卡, cancel for 钻石卡, abc for 普通会员. Per the expected
        // rows these give 2, 4, an unchanged 900, and 0.
        f.answer(screen, {"2.5", "3.5", QString(), "abc"});

        select(table, "银卡");
        test::click(screen, "cmdSet");
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened[0].title, QString("设置升级所需积分"));
        QCOMPARE(f.opened[0].level, QString("等级名称：银卡"));
        // The dialog opens with the current threshold preset and fully selected.
        QCOMPARE(f.opened[0].threshold, QString("100"));
        QCOMPARE(f.opened[0].selected, QString("100"));

        // A double click on a row does the same.
        QTreeWidgetItem* gold = table->topLevelItem(2);
        const QPoint at = table->visualItemRect(gold).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(f.opened.size(), 2);
        QCOMPARE(f.opened[1].level, QString("等级名称：金卡"));

        // Cancelled: the cell keeps its value.
        select(table, "钻石卡");
        test::click(screen, "cmdSet");
        select(table, "普通会员");
        test::click(screen, "cmdSet");
        QCOMPARE(f.opened.size(), 4);
        QVERIFY(f.prompter.empty());
        QCOMPARE(rows(table),
                 (QList<QStringList>{
                     {"普通会员", "0"}, {"银卡", "2"}, {"金卡", "4"}, {"钻石卡", "900"}}));
        // Nothing is stored before OK.
        QCOMPARE(f.storedThresholds(),
                 (QList<QPair<QString, int>>{
                     {"普通会员", 0}, {"银卡", 100}, {"金卡", 500}, {"钻石卡", 900}}));
        QCOMPARE(f.storedSwitch(), QString("no"));

        // OK writes yes for the ticked box and the table's thresholds, then closes as Accepted.
        // value() reports the same pairs in table order.
        test::click(screen, "cmdOK");
        QVERIFY(f.prompter.empty());
        QCOMPARE(screen.result(), int(QDialog::Accepted));
        QVERIFY(!screen.isVisible());
        QCOMPARE(f.storedSwitch(), QString("yes"));
        const QList<QPair<QString, int>> thresholds{
            {"普通会员", 0}, {"银卡", 2}, {"金卡", 4}, {"钻石卡", 900}};
        QCOMPARE(f.storedThresholds(), thresholds);
        QVERIFY(screen.value());
        QVERIFY(screen.value()->enabled);
        QList<QPair<QString, int>> reported;
        for (const LevelThreshold& level : screen.value()->thresholds) {
            reported.append({level.name, level.points});
        }
        QCOMPARE(reported, thresholds);
    }

    void okStoresTheSwitchOffAndSkipsLevelsDeletedMeanwhile() {
        Fixture f;
        f.levels({{"普通会员", 0}, {"银卡", 100}});
        LevelUpgradeDialog screen(f.ctx);
        auto* table = child<QTreeWidget>(screen, "lvTb");
        screen.show();
        QVERIFY(child<QCheckBox>(screen, "chkLvUp")->isChecked()); // delivered "yes"
        f.answer(screen, {"300"});
        select(table, "银卡");
        test::click(screen, "cmdSet");
        // Another counter removes the level after this list was read.
        f.db().execute("DELETE FROM lv WHERE name = ?", {QString("银卡")});
        // After unticking, OK stores no. The deleted 银卡 is neither written back nor warned about.
        child<QCheckBox>(screen, "chkLvUp")->setChecked(false);
        test::click(screen, "cmdOK");
        QVERIFY(f.prompter.empty());
        QCOMPARE(f.storedSwitch(), QString("no"));
        QCOMPARE(f.storedThresholds(), (QList<QPair<QString, int>>{{"普通会员", 0}}));
    }

    void cancellingStoresNothing() {
        Fixture f;
        f.levels({{"普通会员", 0}, {"银卡", 100}});
        LevelUpgradeDialog screen(f.ctx);
        auto* table = child<QTreeWidget>(screen, "lvTb");
        screen.show();
        f.answer(screen, {"700"});
        select(table, "银卡");
        test::click(screen, "cmdSet");
        QCOMPARE(rows(table)[1], (QStringList{"银卡", "700"}));
        // Cancel drops both the edited cell and the unticked box, and the setting keeps the yes it
        // was delivered with.
        child<QCheckBox>(screen, "chkLvUp")->setChecked(false);
        test::click(screen, "cmdCC");
        QCOMPARE(screen.result(), int(QDialog::Rejected));
        QVERIFY(!screen.value());
        QVERIFY(!screen.isVisible());
        QCOMPARE(f.storedSwitch(), QString("yes"));
        QCOMPARE(f.storedThresholds(),
                 (QList<QPair<QString, int>>{{"普通会员", 0}, {"银卡", 100}}));
    }

    void settingWithoutLevelsIsRefused() {
        Fixture f;
        f.levels({});
        LevelUpgradeDialog screen(f.ctx);
        auto* table = child<QTreeWidget>(screen, "lvTb");
        f.answer(screen, {"5"});
        QCOMPARE(table->topLevelItemCount(), 0);
        test::click(screen, "cmdSet");
        // Refused before any threshold dialog opens.
        checkWarning(f.prompter, "您还没有添加任何会员类别！");
        QVERIFY(f.opened.isEmpty());
        // OK still accepts when there are no levels.
        test::click(screen, "cmdOK");
        QCOMPARE(screen.result(), int(QDialog::Accepted));
    }

    void theThresholdDialogStaysOpenWithoutAnEntry() {
        Fixture f;
        f.levels({{"普通会员", 0}, {"银卡", 100}});
        LevelUpgradeDialog screen(f.ctx);
        auto* table = child<QTreeWidget>(screen, "lvTb");
        screen.show();
        select(table, "银卡");
        bool found = false;
        bool openAfterBlank = false;
        int boxesAfterBlank = 0;
        QString cancelCaption;
        // No answer hook is set, so cmdSet runs the real threshold dialog. This callback receives
        // each modal widget and closes anything that is not the threshold dialog, so the test
        // cannot hang.
        test::whenModal(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<UpgradePointsDialog*>(modal);
                if (!dialog) {
                    modal->close();
                    return;
                }
                found = true;
                cancelCaption = dialog->findChild<QPushButton*>("cmdCC")->text();
                // Whitespace alone counts as no entry: the dialog warns once and stays open
                // without a value.
                dialog->findChild<QLineEdit*>("txtJf")->setText("  ");
                QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
                openAfterBlank = dialog->isVisible() && !dialog->value();
                boxesAfterBlank = f.prompter.shown.size();
                child<QLineEdit>(dialog, "txtJf")->setText("250");
                test::click(*dialog, "cmdOK");
            },
            &screen);
        test::click(screen, "cmdSet");
        QVERIFY(found);
        QVERIFY(openAfterBlank);
        QCOMPARE(boxesAfterBlank, 1);
        checkWarning(f.prompter, "请您输入此等级所需积分！");
        QCOMPARE(cancelCaption, QString("取消(&C)"));
        QCOMPARE(rows(table)[1], (QStringList{"银卡", "250"}));
    }

    void thresholdDialogAnswers() {
        Fixture f;
        // Built directly from a level name and the current threshold text.
        UpgradePointsDialog cancelled(f.ctx, "金卡", "500");
        cancelled.show();
        QCOMPARE(cancelled.findChild<QLabel*>("lblLv")->text(), QString("等级名称：金卡"));
        const auto labels = cancelled.findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
            return label->text() == QString("升级到此等级所需积分：");
        }));
        child<QLineEdit>(cancelled, "txtJf")->setText("9");
        // Cancel gives no value even after 9 was typed.
        test::click(cancelled, "cmdCC");
        QVERIFY(!cancelled.isVisible());
        QVERIFY(!cancelled.value());

        UpgradePointsDialog confirmed(f.ctx, "金卡", "500");
        confirmed.show();
        test::click(confirmed, "cmdOK");
        QVERIFY(!confirmed.isVisible());
        // OK without editing parses the preset text 500.
        QCOMPARE(confirmed.value(), std::optional<qint32>(500));
        QVERIFY(f.prompter.empty());
    }

    void openedFromTheLevelList() {
        Fixture f;
        f.levels({{"普通会员", 0}, {"银卡", 100}});
        LevelsWindow levels(f.ctx);
        // The hook runs the upgrade dialog modally with the level window as parent. The whenModal
        // callback answers it by unticking the switch, so the stored setting goes from the
        // delivered yes to no.
        levels.openUpgradeSettings = [&] {
            LevelUpgradeDialog screen(f.ctx, &levels);
            screen.exec();
        };
        levels.show();
        bool opened = false;
        test::whenModal(
            [&](QWidget* modal) {
                auto* screen = qobject_cast<LevelUpgradeDialog*>(modal);
                if (!screen) {
                    modal->close();
                    return;
                }
                opened = true;
                child<QCheckBox>(screen, "chkLvUp")->setChecked(false);
                test::click(*screen, "cmdOK");
            },
            &levels);
        test::click(levels, "cmdLvUp");
        QVERIFY(opened);
        QCOMPARE(f.storedSwitch(), QString("no"));
    }
};

QTEST_MAIN(LevelUpgradeScreensTest)
#include "LevelUpgradeScreensTest.moc"
