/*
 * Drives the recharge rules window through its band list, its level ratio list and its offer mode
 * switch, checking what it shows and what it writes back. Each test builds a Fixture, seeds rules
 * through saveRechargeRules and then opens the window, which reads those rules when it is
 * constructed. The band and ratio dialogs never run modally: Fixture installs the window's
 * showBandDialog and showRatioDialog hooks, which record each dialog's contents and type in queued
 * answers. Edits stay in the two lists until cmdOK stores bands, ratios and the czyhfs mode; cmdCC
 * or a failed store leaves the stored rules unchanged.
 */
#include "Counter.h"
#include "TempStore.h"
#include "TestPrompter.h"
#include "Widgets.h"

#include "core/Clock.h"
#include "core/catalogue/Levels.h"
#include "core/catalogue/RechargeRules.h"
#include "core/store/Settings.h"
#include "ui/AppContext.h"
#include "ui/catalogue/RechargeRulesWindow.h"

#include <QtTest>

using namespace norvex;

namespace {

// What the operator types into a band dialog; an empty `from` with `cancel` cancels.
struct BandEntry {
    // Typed into txt1, txt2 and txtJe in that order. A text that isn't a plain number ends up
    // stored by its leading number, as bandDialogsAddEditAndDelete shows with abc and 5元.
    QString from;
    QString to;
    QString bonus;
    // When set, cmdCC is clicked after typing, whatever the three texts hold. answerBands also
    // builds such an entry once its queue runs out.
    bool cancel = false;
};

// Adds the two dialog hooks on top of test::Counter, whose ctx and prompter the tests use. The
// recorded lists let a test check what a dialog showed before its answer was typed.
struct Fixture : test::Counter {
    QStringList bandDialogs;  // title and fields of each band dialog as it opened
    QStringList ratioDialogs; // level line, ratio box and its selection as it opened

    Database& db() { return ctx.store(); }

    // A ratio refers to its level by name, so any level not yet in the store is added first. A
    // failed addLevel fails the test through QVERIFY, which also returns from seed before anything
    // is saved.
    void seed(const QList<RechargeBand>& bands, const QList<LevelRatio>& ratios,
              RechargeOfferMode mode) {
        RechargeRules rules;
        rules.bands = bands;
        rules.mode = mode;
        for (const LevelRatio& ratio : ratios) {
            if (!findLevel(db(), ratio.level)) {
                Level level;
                level.name = ratio.level;
                QVERIFY(addLevel(db(), test::actor(), level));
            }
            rules.ratios.append(ratio);
        }
        saveRechargeRules(db(), test::actor(), rules);
    }

    // showBusy is called before construction so a test can check that opening the window clears
    // the busy notice, as showsTheStoredRulesAndMode does.
    std::unique_ptr<RechargeRulesWindow> open() {
        ctx.showBusy();
        return std::make_unique<RechargeRulesWindow>(ctx);
    }

    void answerBands(RechargeRulesWindow& screen, QList<BandEntry> entries) {
        // The lambda is mutable so takeFirst consumes its own copy of entries, one entry per
        // dialog. Once the copy is empty, every further dialog is cancelled.
        screen.showBandDialog = [this, entries](QDialog& dialog) mutable {
            const auto box = [&](const char* name) { return test::child<QLineEdit>(dialog, name); };
            // The record is taken before typing, so it holds the title and the values the dialog
            // opened with: empty boxes for an add, the selected band for an edit.
            bandDialogs << dialog.windowTitle() + "|" + box("txt1")->text() + "|" +
                               box("txt2")->text() + "|" + box("txtJe")->text();
            const BandEntry e =
                entries.isEmpty() ? BandEntry{{}, {}, {}, true} : entries.takeFirst();
            box("txt1")->setText(e.from);
            box("txt2")->setText(e.to);
            box("txtJe")->setText(e.bonus);
            test::click(dialog, e.cancel ? "cmdCC" : "cmdOK");
        };
    }

    // Each answer is typed into the ratio box; a null text cancels.
    void answerRatios(RechargeRulesWindow& screen, QStringList answers) {
        // Works like answerBands. The record also holds the selected part of txtBl, which shows
        // whether the old ratio opened fully selected.
        screen.showRatioDialog = [this, answers](QDialog& dialog) mutable {
            auto* ratio = test::child<QLineEdit>(dialog, "txtBl");
            ratioDialogs << dialog.windowTitle() + "|" +
                                test::child<QLabel>(dialog, "lblLv")->text() + "|" + ratio->text() +
                                "|" + ratio->selectedText();
            // A missing answer and an explicit null QString both cancel. An empty but non-null
            // QString would still be typed and confirmed.
            const QString typed = answers.isEmpty() ? QString() : answers.takeFirst();
            if (typed.isNull()) {
                test::click(dialog, "cmdCC");
                return;
            }
            ratio->setText(typed);
            test::click(dialog, "cmdOK");
        };
    }
};

// The amount bands.
QTreeWidget* bandList(const QWidget& screen) {
    return test::child<QTreeWidget>(screen, "Lv1");
}

// The level ratios.
QTreeWidget* ratioList(const QWidget& screen) {
    return test::child<QTreeWidget>(screen, "Lv2");
}

using test::rows;

// Reads the bands back through loadRechargeRules, so comparisons follow the store and not the
// window's lists.
QList<RechargeBand> storedBands(Database& db) {
    return loadRechargeRules(db).bands;
}

// The mode as stored; the tests expect 0 after amount mode and 1 after ratio mode.
QString storedMode(Database& db) {
    return Settings(db).readSetting("czyhfs");
}

} // namespace

class RechargeRuleScreensTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheStoredRulesAndMode() {
        Fixture f;
        f.seed({{100, 500, 50}, {300, 800, 80.5}}, {{"金卡", 10}}, RechargeOfferMode::ByAmount);
        auto screen = f.open();
        QVERIFY(!f.ctx.busyNotice());
        QVERIFY(f.prompter.empty());
        QCOMPARE(screen->windowTitle(), QString("充值规则设置"));
        auto* lv1 = screen->findChild<QTreeWidget*>("Lv1");
        auto* lv2 = screen->findChild<QTreeWidget*>("Lv2");
        QVERIFY(lv1 && lv2);
        QCOMPARE(lv1->headerItem()->text(0), QString("金额区间上（元）"));
        QCOMPARE(lv1->headerItem()->text(1), QString("金额区间下（元）"));
        QCOMPARE(lv1->headerItem()->text(2), QString("赠送金额（元）"));
        QCOMPARE(lv2->headerItem()->text(0), QString("会员类别"));
        QCOMPARE(lv2->headerItem()->text(1), QString("赠送比例"));
        // Bands appear in stored order with numbers in their shortest form: 80.5 keeps its
        // fraction and 50 shows no decimals.
        QCOMPARE(rows(lv1), (QList<QStringList>{{"100", "500", "50"}, {"300", "800", "80.5"}}));
        // The ratio list also holds a level the fixture already had, shown at 0% ahead of the
        // seeded level.
        QCOMPARE(rows(lv2), (QList<QStringList>{{"普通会员", "0%"}, {"金卡", "10%"}}));

        const QList<QPair<const char*, const char*>> captions = {
            {"Opt1", "按充值金额"}, {"Opt2", "按充值比例"}, {"cmdAdd1", "增加"},
            {"cmdEdit1", "修改"},   {"cmdDel1", "删除"},    {"cmdEdit2", "修改"},
            {"cmdOK", "确定(&O)"},  {"cmdCC", "取消(&C)"},
        };
        for (const auto& [name, caption] : captions) {
            auto* control = screen->findChild<QAbstractButton*>(name);
            QVERIFY2(control, name);
            QCOMPARE(control->text(), QString::fromUtf8(caption));
        }

        // ByAmount opens with Opt1 checked and only Frame1 enabled; each click on the other option
        // swaps which group box is enabled.
        auto* opt1 = screen->findChild<QRadioButton*>("Opt1");
        auto* opt2 = screen->findChild<QRadioButton*>("Opt2");
        auto* frame1 = screen->findChild<QGroupBox*>("Frame1");
        auto* frame2 = screen->findChild<QGroupBox*>("Frame2");
        QVERIFY(opt1->isChecked() && !opt2->isChecked());
        QVERIFY(frame1->isEnabled() && !frame2->isEnabled());
        opt2->click();
        QVERIFY(!frame1->isEnabled() && frame2->isEnabled());
        opt1->click();
        QVERIFY(frame1->isEnabled() && !frame2->isEnabled());
    }

    // Each value is written straight into sysinfo, bypassing saveRechargeRules. The values 1, 2,
    // empty and null all open with Opt2 checked, and confirming writes 1 back, while a stored 0
    // opens as amount mode in the other tests.
    void anyModeOtherThanZeroOpensAsRatioAndStoresOne() {
        const QList<QVariant> stored = {QVariant(QString("1")), QVariant(QString("2")),
                                        QVariant(QString("")), QVariant()};
        for (const QVariant& value : stored) {
            Fixture f;
            f.db().execute("UPDATE sysinfo SET keyvalue = ? WHERE infokey = 'czyhfs'", {value});
            auto screen = f.open();
            QVERIFY(test::child<QRadioButton>(*screen, "Opt2")->isChecked());
            QVERIFY(!test::child<QGroupBox>(*screen, "Frame1")->isEnabled() &&
                    test::child<QGroupBox>(*screen, "Frame2")->isEnabled());
            test::child<QPushButton>(*screen, "cmdOK")->click();
            QCOMPARE(screen->result(), int(QDialog::Accepted));
            QCOMPARE(storedMode(f.db()), QString("1"));
        }
    }

    // Makes every kind of edit and then cancels. The window's lists change, but the store keeps
    // its bands, the 5% ratio and mode 0.
    void editsChangeOnlyTheListsUntilConfirmed() {
        Fixture f;
        f.seed({{100, 500, 50}, {600, 900, 70}}, {{"金卡", 5}}, RechargeOfferMode::ByAmount);
        const QList<RechargeBand> before = storedBands(f.db());
        {
            auto screen = f.open();
            // Answers are used in order: the first goes to the add and the second to the edit of
            // row 0. The ratio answer 25 goes to the single ratio dialog.
            f.answerBands(*screen, {{"1", "2", "3"}, {"10", "20", "30"}});
            f.answerRatios(*screen, {"25"});
            test::child<QPushButton>(*screen, "cmdAdd1")->click();
            bandList(*screen)->setCurrentItem(bandList(*screen)->topLevelItem(0));
            test::child<QPushButton>(*screen, "cmdEdit1")->click();
            // The rows are now 10-20-30, 600-900-70 and the added 1-2-3. Row 2 is the added band,
            // and it is removed once the queued yes answers the question.
            bandList(*screen)->setCurrentItem(bandList(*screen)->topLevelItem(2));
            f.prompter.yesNo.enqueue(true);
            test::child<QPushButton>(*screen, "cmdDel1")->click();
            test::child<QRadioButton>(*screen, "Opt2")->click();
            test::child<QPushButton>(*screen, "cmdEdit2")->click();
            QCOMPARE(f.ratioDialogs.size(), 1);
            QCOMPARE(rows(bandList(*screen)),
                     (QList<QStringList>{{"10", "20", "30"}, {"600", "900", "70"}}));
            test::child<QPushButton>(*screen, "cmdCC")->click();
            QCOMPARE(screen->result(), int(QDialog::Rejected));
        }
        QCOMPARE(storedBands(f.db()), before);
        QCOMPARE(findLevel(f.db(), "金卡")->bonusRatio, 5);
        QCOMPARE(storedMode(f.db()), QString("0"));
    }

    void bandDialogsAddEditAndDelete() {
        Fixture f;
        f.seed({{100, 500, 50}}, {}, RechargeOfferMode::ByAmount);
        auto screen = f.open();
        // Overlapping, reversed and non-numeric entries are all kept as typed.
        f.answerBands(*screen, {{"300", "800", "80"},
                                {"500", "100", "10"},
                                {"abc", "", "5元"},
                                {{}, {}, {}, true},
                                {"150", "450.5", "45"}});
        // The three adds append after the seeded band in order. abc and the empty box become 0 and
        // 5元 becomes 5, so the fourth row is 0, 0, 5.
        test::child<QPushButton>(*screen, "cmdAdd1")->click();
        test::child<QPushButton>(*screen, "cmdAdd1")->click();
        test::child<QPushButton>(*screen, "cmdAdd1")->click();
        test::child<QPushButton>(*screen, "cmdAdd1")->click(); // cancelled: nothing added
        // An add dialog opens with all three boxes empty.
        QCOMPARE(f.bandDialogs.first(), QString("增加充值规则|||"));
        QCOMPARE(rows(bandList(*screen)), (QList<QStringList>{{"100", "500", "50"},
                                                              {"300", "800", "80"},
                                                              {"500", "100", "10"},
                                                              {"0", "0", "5"}}));

        // A double click on a band edits it like the edit button.
        QTreeWidgetItem* first = bandList(*screen)->topLevelItem(0);
        bandList(*screen)->setCurrentItem(first);
        // Emitting the signal stands in for a real double click; the fifth queued answer then
        // replaces row 0.
        emit bandList(*screen)->itemDoubleClicked(first, 0);
        QCOMPARE(f.bandDialogs.last(), QString("修改充值规则|100|500|50"));
        QCOMPARE(rows(bandList(*screen)).first(), (QStringList{"150", "450.5", "45"}));

        // Deleting asks first; "no" keeps the band.
        bandList(*screen)->setCurrentItem(bandList(*screen)->topLevelItem(3));
        // No yes is queued at this point, and the row count below shows the band stays.
        test::child<QPushButton>(*screen, "cmdDel1")->click();
        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.prompter.last().kind, test::TestPrompter::Kind::Question);
        QCOMPARE(f.prompter.last().title, QString("提示"));
        QCOMPARE(f.prompter.last().text, QString("您确定要删除选定项吗？"));
        QCOMPARE(bandList(*screen)->topLevelItemCount(), 4);
        f.prompter.yesNo.enqueue(true);
        test::child<QPushButton>(*screen, "cmdDel1")->click();
        QCOMPARE(bandList(*screen)->topLevelItemCount(), 3);

        // Confirming stores the three remaining bands in list order, and the mode stays 0.
        test::child<QPushButton>(*screen, "cmdOK")->click();
        QCOMPARE(screen->result(), int(QDialog::Accepted));
        QCOMPARE(storedBands(f.db()),
                 (QList<RechargeBand>{{150, 450.5, 45}, {300, 800, 80}, {500, 100, 10}}));
        QCOMPARE(storedMode(f.db()), QString("0"));
    }

    // The test relies on both lists being empty: every level is deleted here and no bands are
    // seeded.
    void emptyListsAskNothing() {
        Fixture f;
        f.db().execute("DELETE FROM lv");
        auto screen = f.open();
        // Opt1 enables Frame1 so the clicks below reach enabled buttons. A click on a disabled
        // button does nothing, and the test would then prove nothing.
        test::child<QRadioButton>(*screen, "Opt1")->click();
        f.answerBands(*screen, {});
        f.answerRatios(*screen, {});
        test::child<QPushButton>(*screen, "cmdEdit1")->click();
        test::child<QPushButton>(*screen, "cmdDel1")->click();
        test::child<QRadioButton>(*screen, "Opt2")->click();
        test::child<QPushButton>(*screen, "cmdEdit2")->click();
        QVERIFY(f.bandDialogs.isEmpty());
        QVERIFY(f.ratioDialogs.isEmpty());
        QVERIFY(f.prompter.empty());
    }

    // Checks the ratio dialog's contents and how typed text becomes a whole percent, including a
    // level name that contains quote characters.
    void ratioDialogShowsTheLevelAndStoresWholePercents() {
        Fixture f;
        f.seed({}, {{"O'Neil \"金\"", 10}, {"银卡", 3}}, RechargeOfferMode::ByRatio);
        auto screen = f.open();
        // abc goes to the first edit, the null answer to the double click, and 12.5 to the second
        // edit.
        f.answerRatios(*screen, {"abc", QString(), "12.5"});

        ratioList(*screen)->setCurrentItem(ratioList(*screen)->topLevelItem(1));
        test::child<QPushButton>(*screen, "cmdEdit2")->click();
        // The level label shows the name with its quotes intact, and txtBl opens with the current
        // ratio fully selected.
        QCOMPARE(f.ratioDialogs.last(), QString("修改充值规则|会员等级：O'Neil \"金\"|10|10"));
        // abc is stored as 0%.
        QCOMPARE(ratioList(*screen)->topLevelItem(1)->text(1), QString("0%"));

        QTreeWidgetItem* silver = ratioList(*screen)->topLevelItem(2);
        ratioList(*screen)->setCurrentItem(silver);
        emit ratioList(*screen)->itemDoubleClicked(silver, 0); // cancelled
        QCOMPARE(f.ratioDialogs.last(), QString("修改充值规则|会员等级：银卡|3|3"));
        QCOMPARE(silver->text(1), QString("3%"));
        test::child<QPushButton>(*screen, "cmdEdit2")->click();
        // 12.5 loses its fraction and becomes 12%.
        QCOMPARE(silver->text(1), QString("12%"));

        test::child<QPushButton>(*screen, "cmdOK")->click();
        // After confirming, the quoted name still finds its level, the untouched level stays at 0,
        // and the mode becomes 1.
        QCOMPARE(findLevel(f.db(), "O'Neil \"金\"")->bonusRatio, 0);
        QCOMPARE(findLevel(f.db(), "银卡")->bonusRatio, 12);
        QCOMPARE(findLevel(f.db(), "普通会员")->bonusRatio, 0);
        QCOMPARE(storedMode(f.db()), QString("1"));
    }

    // Reversed and duplicated bands come back unchanged and in order, and confirming asks no
    // questions.
    void confirmingUnchangedRewritesTheSameRules() {
        Fixture f;
        f.seed({{500, 100, 1}, {100, 500, 50}, {100, 500, 50}}, {{"金卡", 7}},
               RechargeOfferMode::ByAmount);
        auto screen = f.open();
        test::child<QPushButton>(*screen, "cmdOK")->click();
        QCOMPARE(storedBands(f.db()),
                 (QList<RechargeBand>{{500, 100, 1}, {100, 500, 50}, {100, 500, 50}}));
        QCOMPARE(findLevel(f.db(), "金卡")->bonusRatio, 7);
        QCOMPARE(storedMode(f.db()), QString("0"));
        QVERIFY(f.prompter.empty());
    }

    void aFailedStoreKeepsTheOldRulesAndTheScreen() {
        Fixture f;
        f.seed({{100, 500, 50}, {600, 900, 70}}, {{"金卡", 5}}, RechargeOfferMode::ByAmount);
        auto screen = f.open();
        f.answerBands(*screen, {{"1", "2", "3"}});
        test::child<QPushButton>(*screen, "cmdAdd1")->click();
        test::child<QRadioButton>(*screen, "Opt2")->click();
        // The temporary trigger lets the first insert into czgz through and aborts the next one,
        // so the save fails partway through writing the bands.
        f.db().executeScript(
            "CREATE TEMP TRIGGER fail_second_band BEFORE INSERT ON czgz "
            "WHEN (SELECT count(*) FROM czgz) >= 1 BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        // The window is shown so the test can check that it stays open after the failed store.
        screen->show();
        test::child<QPushButton>(*screen, "cmdOK")->click();
        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.prompter.last().icon, PromptIcon::Critical);
        QCOMPARE(f.prompter.last().title, QString("错误提示"));
        // The operator reads our own text; the engine's words go to the log.
        QVERIFY(!f.prompter.last().text.isEmpty());
        QVERIFY(!f.prompter.last().text.contains("disk full"));
        QVERIFY(screen->isVisible());
        // The OK button keeps its caption and stays enabled, so the operator can confirm again.
        QCOMPARE(test::child<QPushButton>(*screen, "cmdOK")->text(), QString("确定(&O)"));
        QVERIFY(test::child<QPushButton>(*screen, "cmdOK")->isEnabled());
        // Neither the first band nor the mode change remains in the store, so the failed save is
        // undone as a whole.
        QCOMPARE(storedBands(f.db()), (QList<RechargeBand>{{100, 500, 50}, {600, 900, 70}}));
        QCOMPARE(storedMode(f.db()), QString("0"));

        // With the trigger gone, the same lists store on the second try and the window closes,
        // with the added band stored last and the mode at 1.
        f.db().executeScript("DROP TRIGGER fail_second_band");
        test::child<QPushButton>(*screen, "cmdOK")->click();
        QVERIFY(!screen->isVisible());
        QCOMPARE(storedBands(f.db()),
                 (QList<RechargeBand>{{100, 500, 50}, {600, 900, 70}, {1, 2, 3}}));
        QCOMPARE(storedMode(f.db()), QString("1"));
    }

    // Renaming czgz makes loading the bands fail when the window opens. The window reports the
    // failure and disables cmdOK, so lists that never loaded can't be stored. The rename is undone
    // before the check that the bands survived.
    void listsThatFailedToLoadCannotBeStored() {
        Fixture f;
        f.seed({{100, 500, 50}}, {}, RechargeOfferMode::ByAmount);
        f.db().executeScript("ALTER TABLE czgz RENAME TO czgz_away");
        auto screen = f.open();
        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.prompter.last().title, QString("错误提示"));
        QVERIFY(!test::child<QPushButton>(*screen, "cmdOK")->isEnabled());
        f.db().executeScript("ALTER TABLE czgz_away RENAME TO czgz");
        QCOMPARE(storedBands(f.db()), (QList<RechargeBand>{{100, 500, 50}}));
    }
};

QTEST_MAIN(RechargeRuleScreensTest)
#include "RechargeRuleScreensTest.moc"
