#include "Modal.h"
#include "TestPrompter.h"

#include "core/Clock.h"
#include "core/catalogue/Levels.h"
#include "ui/AppContext.h"
#include "ui/catalogue/LevelsWindow.h"
#include "ui/transactions/LevelUpgradeDialog.h"
#include "ui/transactions/UpgradePointsDialog.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace norvex;

namespace {

// What the threshold dialog showed when it opened.
struct Opened {
    QString title;
    QString level;
    QString threshold;
    QString selected;
};

struct Fixture {
    QTemporaryDir dir;
    FixedClock clock{QDateTime(QDate(2026, 5, 20), QTime(9, 0, 0))};
    test::TestPrompter prompter;
    std::unique_ptr<AppContext> ctx;
    QList<Opened> opened;

    Fixture() {
        ctx = std::make_unique<AppContext>(dir.path(), "ui-test-key", clock, prompter);
        ctx->openStore();
    }
    Database& db() { return ctx->store(); }

    // Replaces the levels with these thresholds, added in this order.
    void levels(const QList<QPair<QString, int>>& thresholds) {
        db().execute("DELETE FROM lv");
        for (const auto& [name, jf] : thresholds) {
            db().execute("INSERT INTO lv(name, jf) VALUES (?, ?)", {name, jf});
        }
    }
    void setSwitch(const QString& value) { ctx->settings().WriteSetting("lvup", value); }
    QString storedSwitch() { return ctx->settings().ReadSetting("lvup"); }
    QList<QPair<QString, int>> storedThresholds() {
        QList<QPair<QString, int>> result;
        for (const Level& level : listLevels(db())) {
            result.append({level.name, level.jf});
        }
        return result;
    }

    // Answers the next threshold dialogs in order; a null entry cancels.
    void answer(LevelUpgradeDialog& screen, QStringList entries) {
        screen.showThresholdDialog = [this, entries](UpgradePointsDialog& dialog) mutable {
            opened.append({dialog.windowTitle(), dialog.lblLv->text(), dialog.txtJf->text(),
                           dialog.txtJf->selectedText()});
            const QString entry = entries.isEmpty() ? QString() : entries.takeFirst();
            if (entry.isNull()) {
                QTest::mouseClick(dialog.cmdCC, Qt::LeftButton);
                return;
            }
            dialog.txtJf->setText(entry);
            QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        };
    }
};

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
        QTest::newRow("only exact yes") << "Yes" << false;
    }
    void showsTheSwitchAndTheThresholds() {
        QFETCH(QString, setting);
        QFETCH(bool, ticked);
        Fixture f;
        f.levels({{"金卡", 500}, {"普通会员", 0}, {"银卡", 100}});
        f.setSwitch(setting);
        LevelUpgradeDialog screen(*f.ctx);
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
        LevelUpgradeDialog screen(*f.ctx);
        screen.show();
        screen.chkLvUp->setChecked(true);
        f.answer(screen, {"2.5", "3.5", QString(), "abc"});

        select(screen.lvTb, "银卡");
        QTest::mouseClick(screen.cmdSet, Qt::LeftButton);
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened[0].title, QString("设置升级所需积分"));
        QCOMPARE(f.opened[0].level, QString("等级名称：银卡"));
        QCOMPARE(f.opened[0].threshold, QString("100"));
        QCOMPARE(f.opened[0].selected, QString("100"));

        // A double click on a row does the same.
        QTreeWidgetItem* gold = screen.lvTb->topLevelItem(2);
        const QPoint at = screen.lvTb->visualItemRect(gold).center();
        QTest::mouseClick(screen.lvTb->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(screen.lvTb->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(f.opened.size(), 2);
        QCOMPARE(f.opened[1].level, QString("等级名称：金卡"));

        // Cancelled: the cell keeps its value.
        select(screen.lvTb, "钻石卡");
        QTest::mouseClick(screen.cmdSet, Qt::LeftButton);
        select(screen.lvTb, "普通会员");
        QTest::mouseClick(screen.cmdSet, Qt::LeftButton);
        QCOMPARE(f.opened.size(), 4);
        QVERIFY(f.prompter.empty());
        QCOMPARE(rows(screen.lvTb),
                 (QList<QStringList>{
                     {"普通会员", "0"}, {"银卡", "2"}, {"金卡", "4"}, {"钻石卡", "900"}}));
        // Nothing is stored before OK.
        QCOMPARE(f.storedThresholds(),
                 (QList<QPair<QString, int>>{
                     {"普通会员", 0}, {"银卡", 100}, {"金卡", 500}, {"钻石卡", 900}}));
        QCOMPARE(f.storedSwitch(), QString("no"));

        QTest::mouseClick(screen.cmdOK, Qt::LeftButton);
        QVERIFY(f.prompter.empty());
        QCOMPARE(screen.result(), int(QDialog::Accepted));
        QVERIFY(!screen.isVisible());
        QCOMPARE(f.storedSwitch(), QString("yes"));
        QCOMPARE(f.storedThresholds(),
                 (QList<QPair<QString, int>>{
                     {"普通会员", 0}, {"银卡", 2}, {"金卡", 4}, {"钻石卡", 900}}));
    }

    void okStoresTheSwitchOffAndSkipsLevelsDeletedMeanwhile() {
        Fixture f;
        f.levels({{"普通会员", 0}, {"银卡", 100}});
        LevelUpgradeDialog screen(*f.ctx);
        screen.show();
        QVERIFY(screen.chkLvUp->isChecked()); // delivered "yes"
        f.answer(screen, {"300"});
        select(screen.lvTb, "银卡");
        QTest::mouseClick(screen.cmdSet, Qt::LeftButton);
        // Another counter removes the level after this list was read.
        f.db().execute("DELETE FROM lv WHERE name = ?", {QString("银卡")});
        screen.chkLvUp->setChecked(false);
        QTest::mouseClick(screen.cmdOK, Qt::LeftButton);
        QVERIFY(f.prompter.empty());
        QCOMPARE(f.storedSwitch(), QString("no"));
        QCOMPARE(f.storedThresholds(), (QList<QPair<QString, int>>{{"普通会员", 0}}));
    }

    void cancellingStoresNothing() {
        Fixture f;
        f.levels({{"普通会员", 0}, {"银卡", 100}});
        LevelUpgradeDialog screen(*f.ctx);
        screen.show();
        f.answer(screen, {"700"});
        select(screen.lvTb, "银卡");
        QTest::mouseClick(screen.cmdSet, Qt::LeftButton);
        QCOMPARE(rows(screen.lvTb)[1], (QStringList{"银卡", "700"}));
        screen.chkLvUp->setChecked(false);
        QTest::mouseClick(screen.cmdCC, Qt::LeftButton);
        QCOMPARE(screen.result(), int(QDialog::Rejected));
        QVERIFY(!screen.isVisible());
        QCOMPARE(f.storedSwitch(), QString("yes"));
        QCOMPARE(f.storedThresholds(),
                 (QList<QPair<QString, int>>{{"普通会员", 0}, {"银卡", 100}}));
    }

    void settingWithoutLevelsIsRefused() {
        Fixture f;
        f.levels({});
        LevelUpgradeDialog screen(*f.ctx);
        f.answer(screen, {"5"});
        QCOMPARE(screen.lvTb->topLevelItemCount(), 0);
        QTest::mouseClick(screen.cmdSet, Qt::LeftButton);
        checkWarning(f.prompter, "您还没有添加任何会员类别！");
        QVERIFY(f.opened.isEmpty());
        QTest::mouseClick(screen.cmdOK, Qt::LeftButton);
        QCOMPARE(screen.result(), int(QDialog::Accepted));
    }

    void theThresholdDialogStaysOpenWithoutAnEntry() {
        Fixture f;
        f.levels({{"普通会员", 0}, {"银卡", 100}});
        LevelUpgradeDialog screen(*f.ctx);
        screen.show();
        select(screen.lvTb, "银卡");
        bool found = false;
        bool openAfterBlank = false;
        int boxesAfterBlank = 0;
        QString cancelCaption;
        test::whenModal(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<UpgradePointsDialog*>(modal);
                if (!dialog) {
                    modal->close();
                    return;
                }
                found = true;
                cancelCaption = dialog->findChild<QPushButton*>("cmdCC")->text();
                dialog->findChild<QLineEdit*>("txtJf")->setText("  ");
                QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
                openAfterBlank = dialog->isVisible() && !dialog->IsOK;
                boxesAfterBlank = f.prompter.shown.size();
                dialog->txtJf->setText("250");
                QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
            },
            &screen);
        QTest::mouseClick(screen.cmdSet, Qt::LeftButton);
        QVERIFY(found);
        QVERIFY(openAfterBlank);
        QCOMPARE(boxesAfterBlank, 1);
        checkWarning(f.prompter, "请您输入此等级所需积分！");
        QCOMPARE(cancelCaption, QString("取消(&C)"));
        QCOMPARE(rows(screen.lvTb)[1], (QStringList{"银卡", "250"}));
    }

    void thresholdDialogAnswers() {
        Fixture f;
        UpgradePointsDialog cancelled(*f.ctx, "金卡", "500");
        cancelled.show();
        QCOMPARE(cancelled.findChild<QLabel*>("lblLv")->text(), QString("等级名称：金卡"));
        const auto labels = cancelled.findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
            return label->text() == QString("升级到此等级所需积分：");
        }));
        cancelled.txtJf->setText("9");
        QTest::mouseClick(cancelled.cmdCC, Qt::LeftButton);
        QVERIFY(!cancelled.isVisible());
        QVERIFY(!cancelled.IsOK);

        UpgradePointsDialog confirmed(*f.ctx, "金卡", "500");
        confirmed.show();
        QTest::mouseClick(confirmed.cmdOK, Qt::LeftButton);
        QVERIFY(!confirmed.isVisible());
        QVERIFY(confirmed.IsOK);
        QVERIFY(f.prompter.empty());
    }

    void openedFromTheLevelList() {
        Fixture f;
        f.levels({{"普通会员", 0}, {"银卡", 100}});
        LevelsWindow levels(*f.ctx);
        levels.openUpgradeSettings = [&] {
            LevelUpgradeDialog screen(*f.ctx, &levels);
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
                screen->chkLvUp->setChecked(false);
                QTest::mouseClick(screen->cmdOK, Qt::LeftButton);
            },
            &levels);
        QTest::mouseClick(levels.findChild<QPushButton*>("cmdLvUp"), Qt::LeftButton);
        QVERIFY(opened);
        QCOMPARE(f.storedSwitch(), QString("no"));
    }
};

QTEST_MAIN(LevelUpgradeScreensTest)
#include "LevelUpgradeScreensTest.moc"
