/*
 * Drives the member-level list window through its add, edit, delete and upgrade buttons, and
 * checks both what it shows and what reaches the store. Each test builds a Fixture, whose
 * inherited context supplies the database, the prompter that records message boxes, and the busy
 * notice. The fixture seeds levels, opens the window, and can replace its entry-dialog hook so add
 * and edit dialogs are answered in turn without blocking. Tests click buttons by object name, read
 * the list back row by row and compare it with the stored levels. Where the real modal dialog must
 * run, a zero-delay timer answers it from inside its event loop.
 */
#include "Counter.h"
#include "Rows.h"
#include "TempStore.h"
#include "TestPrompter.h"
#include "Widgets.h"

#include "core/Clock.h"
#include "core/catalogue/Levels.h"
#include "ui/AppContext.h"
#include "ui/catalogue/LevelDialog.h"
#include "ui/catalogue/LevelsWindow.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

using namespace norvex;

namespace {

// One scripted answer for the entry dialog, held as the raw text for its four fields. A default
// Entry has an empty name and means cancel.
struct Entry {
    QString name;
    QString discount;
    QString openingAmount;
    QString openingPoints;
};

// What the add/edit dialog showed when it opened.
struct Opened {
    QString title;
    Entry fields;
};

// Per-test harness. The context and prompter come from test::Counter, and opened collects one
// record for each entry dialog the window shows, in order.
struct Fixture : test::Counter {
    QList<Opened> opened;

    Database& db() { return ctx.store(); }

    // Adds the level through addLevel rather than raw SQL. The arguments go to opening amount,
    // opening points and discount in that order, and QVERIFY fails the test if the add is refused.
    void seed(const QString& name, double csje, qint32 csjf, double zk) {
        Level level;
        level.name = name;
        level.openingAmount = csje;
        level.openingPoints = csjf;
        level.discount = zk;
        QVERIFY(addLevel(db(), test::actor(), level));
    }

    // Raises the busy notice before the window is built, so listsTheLevelsAsStored can check that
    // opening the window clears it.
    std::unique_ptr<LevelsWindow> open() {
        ctx.showBusy();
        auto screen = std::make_unique<LevelsWindow>(ctx);
        return screen;
    }

    // Answers the next add/edit dialogs in order with these entries; an entry without a name
    // cancels.
    void answer(LevelsWindow& screen, QList<Entry> entries) {
        // The lambda owns a copy of entries and is mutable, so each call takes the next entry off
        // that copy. Once the copy runs out, every later dialog gets a default Entry and is
        // cancelled.
        screen.showEntryDialog = [this, entries](QDialog& dialog) mutable {
            const auto field = [&](const char* name) {
                return test::child<QLineEdit>(dialog, name);
            };
            // Title and fields are recorded before anything is typed, so tests see the values the
            // window filled in, such as 100 for discount on add.
            opened.append({dialog.windowTitle(),
                           {field("txtName")->text(), field("txtZk")->text(),
                            field("txtCsje")->text(), field("txtCsjf")->text()}});
            const Entry e = entries.isEmpty() ? Entry{} : entries.takeFirst();
            if (e.name.isEmpty()) {
                test::click(dialog, "cmdCC");
                return;
            }
            field("txtName")->setText(e.name);
            field("txtZk")->setText(e.discount);
            field("txtCsje")->setText(e.openingAmount);
            field("txtCsjf")->setText(e.openingPoints);
            test::click(dialog, "cmdOK");
        };
    }
};

QTreeWidget* levelList(const LevelsWindow& screen) {
    return test::child<QTreeWidget>(screen, "Lv");
}

using test::rows;

// Needs exactly one row whose first column equals name. On any other count QCOMPARE fails and
// returns early, leaving the current row unchanged.
void select(QTreeWidget* list, const QString& name) {
    const auto found = list->findItems(name, Qt::MatchExactly, 0);
    QCOMPARE(found.size(), 1);
    list->setCurrentItem(found.first());
}

// Reads the level name stored on a member row directly, to check that renaming a level also
// rewrites its members.
QString storedLevelOf(Database& db, const QString& member) {
    return db.scalar("SELECT lv FROM mber WHERE id = ?", {member}).toString();
}

// Counts every message the prompter has seen, so callers that check more than once must clear it
// between checks.
void checkWarning(const test::TestPrompter& prompter, const char* text) {
    QCOMPARE(prompter.shown.size(), 1);
    QCOMPARE(prompter.last().icon, PromptIcon::Warning);
    QCOMPARE(prompter.last().title, QString("提示"));
    QCOMPARE(prompter.last().text, QString::fromUtf8(text));
}

} // namespace

class LevelScreensTest : public QObject {
    Q_OBJECT
private slots:
    void listsTheLevelsAsStored() {
        Fixture f;
        f.seed("金卡", 100.5, 20, 95);
        // Raw SQL skips addLevel. The double 0.1 + 0.2 is stored as 0.30000000000000004 yet must
        // be shown as 0.3, and 88.8 as 88.8%.
        f.db().execute("INSERT INTO lv(name, csje, csjf, zk) VALUES (?, ?, ?, ?)",
                       {QString("银卡"), 0.1 + 0.2, 3, 88.8});
        auto screen = f.open();
        // Opening must clear the busy notice raised in open() and show no message.
        QVERIFY(!f.ctx.busyNotice());
        QVERIFY(f.prompter.empty());
        QCOMPARE(screen->windowTitle(), QString("会员类别设置"));
        auto* list = screen->findChild<QTreeWidget*>("Lv");
        QVERIFY(list);
        QCOMPARE(list->headerItem()->text(0), QString("等级名称"));
        QCOMPARE(list->headerItem()->text(1), QString("初始金额（元）"));
        QCOMPARE(list->headerItem()->text(2), QString("初始积分"));
        QCOMPARE(list->headerItem()->text(3), QString("享有折扣"));
        // Per these rows, 普通会员 with 0, 0 and 100% is present without being seeded and comes first;
        // the seeded rows follow in insertion order.
        QCOMPARE(rows(list), (QList<QStringList>{{"普通会员", "0", "0", "100%"},
                                                 {"金卡", "100.5", "20", "95%"},
                                                 {"银卡", "0.3", "3", "88.8%"}}));
        const QList<QPair<const char*, const char*>> captions = {
            {"cmdAdd", "增加"},         {"cmdEdit", "修改"},      {"cmdDel", "删除"},
            {"cmdLvUp", "升级设置..."}, {"cmdClose", "关闭(&C)"},
        };
        for (const auto& [name, caption] : captions) {
            auto* button = screen->findChild<QPushButton*>(name);
            QVERIFY2(button, name);
            QCOMPARE(button->text(), QString::fromUtf8(caption));
        }
    }

    void upgradeSettingsOpenOnlyWhenProvided() {
        Fixture f;
        {
            // This first window gets no openUpgradeSettings hook and is destroyed at the end of
            // the block, before the second one is built.
            auto screen = f.open();
            screen->show();
            QVERIFY(!screen->findChild<QPushButton*>("cmdLvUp")->isEnabled());
        }
        auto screen = f.open();
        int opened = 0;
        // The hook is assigned after construction but before show, and the button must then be
        // enabled.
        screen->openUpgradeSettings = [&] { ++opened; };
        screen->show();
        auto* cmdLvUp = screen->findChild<QPushButton*>("cmdLvUp");
        QVERIFY(cmdLvUp->isEnabled());
        QTest::mouseClick(cmdLvUp, Qt::LeftButton);
        QCOMPARE(opened, 1);
    }

    // Each row gives raw discount, opening amount and opening points text, then the cells expected
    // after the add in amount, points, discount order. Empty or zero discount becomes 100%,
    // non-numeric text becomes 0, and a leading number is kept from text such as 95折 or " 20元".
    // Points 2.5 and 3.5 become 2 and 4, round-half-to-even.
    void addStoresTheEntryAsRead_data() {
        QTest::addColumn<QString>("zk");
        QTest::addColumn<QString>("csje");
        QTest::addColumn<QString>("csjf");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("empty discount") << ""
                                        << "50.5"
                                        << "2.5" << QStringList{"50.5", "2", "100%"};
        QTest::newRow("zero discount") << "0"
                                       << "0"
                                       << "3.5" << QStringList{"0", "4", "100%"};
        QTest::newRow("letters") << "abc"
                                 << "x"
                                 << "y" << QStringList{"0", "0", "0%"};
        QTest::newRow("leading numbers") << "95折"
                                         << " 20元"
                                         << "12分" << QStringList{"20", "12", "95%"};
    }
    void addStoresTheEntryAsRead() {
        QFETCH(QString, zk);
        QFETCH(QString, csje);
        QFETCH(QString, csjf);
        QFETCH(QStringList, cells);
        Fixture f;
        auto screen = f.open();
        // Entry order is name, discount, amount, points, so zk fills txtZk, csje fills txtCsje and
        // csjf fills txtCsjf.
        f.answer(*screen, {{"银卡", zk, csje, csjf}});
        test::click(*screen, "cmdAdd");

        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened[0].title, QString("增加会员类别"));
        // An add dialog opens with an empty name, discount 100, and zero opening amount and
        // points.
        QCOMPARE(f.opened[0].fields.name, QString());
        QCOMPARE(f.opened[0].fields.discount, QString("100"));
        QCOMPARE(f.opened[0].fields.openingAmount, QString("0"));
        QCOMPARE(f.opened[0].fields.openingPoints, QString("0"));
        QVERIFY(f.prompter.empty());
        const auto list = rows(screen->findChild<QTreeWidget*>("Lv"));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[1], QStringList{"银卡"} + cells);
        // The stored level must format back to the same cells, so the list matches the store
        // rather than the typed text. The bonus ratio is expected to stay 0.
        const auto stored = findLevel(f.db(), "银卡");
        QVERIFY(stored);
        QCOMPARE(generalFormat(stored->openingAmount), cells[0]);
        QCOMPARE(QString::number(stored->openingPoints), cells[1]);
        QCOMPARE(generalFormat(stored->discount) + "%", cells[2]);
        QCOMPARE(stored->bonusRatio, 0);
    }

    void theModalDialogStaysOpenWithoutAName() {
        Fixture f;
        auto screen = f.open();
        screen->show();
        bool found = false;
        bool openAfterEmptyName = false;
        int boxesAfterEmptyName = 0;
        // No showEntryDialog hook is set, so cmdAdd runs the real dialog modally and this
        // zero-delay timer fires inside that modal loop. Any other modal widget is closed so the
        // test cannot hang.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<LevelDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                if (QWidget* other = QApplication::activeModalWidget()) {
                    other->close();
                }
                return;
            }
            found = true;
            test::child<QLineEdit>(dialog, "txtZk")->setText("0");
            test::click(*dialog, "cmdOK");
            // After OK with an empty name, the dialog must still be visible and hold no value,
            // with exactly one warning shown so far.
            openAfterEmptyName = dialog->isVisible() && !dialog->value();
            boxesAfterEmptyName = f.prompter.shown.size();
            test::child<QLineEdit>(dialog, "txtName")->setText("金卡");
            test::click(*dialog, "cmdOK");
        });
        test::click(*screen, "cmdAdd");
        QVERIFY(found);
        QVERIFY(openAfterEmptyName);
        QCOMPARE(boxesAfterEmptyName, 1);
        checkWarning(f.prompter, "等级名称不能为空！");
        // The discount typed as 0 is stored as 100%, as in the add data.
        QCOMPARE(rows(levelList(*screen)).last(), (QStringList{"金卡", "0", "0", "100%"}));
        QVERIFY(findLevel(f.db(), "金卡"));
    }

    void cancellingStoresNothing() {
        Fixture f;
        f.seed("金卡", 10, 1, 95);
        auto screen = f.open();
        // Two default entries cancel both the add and the edit dialog; both still count as opened.
        f.answer(*screen, {{}, {}});
        test::click(*screen, "cmdAdd");
        select(levelList(*screen), "金卡");
        test::click(*screen, "cmdEdit");
        QCOMPARE(f.opened.size(), 2);
        QVERIFY(f.prompter.empty());
        QCOMPARE(rows(levelList(*screen)),
                 (QList<QStringList>{{"普通会员", "0", "0", "100%"}, {"金卡", "10", "1", "95%"}}));
        QCOMPARE(listLevels(f.db()).size(), 2);
    }

    void duplicateNamesAreRefusedOnAddAndEdit() {
        Fixture f;
        f.seed("金卡", 10, 1, 95);
        f.seed("VIP", 0, 0, 90);
        auto screen = f.open();
        // Another counter adds a level after this list was read.
        f.seed("钻石卡", 0, 0, 80);
        // Read after the extra seed, so before lacks 钻石卡: the window does not refresh by itself.
        // Each refused attempt must leave these rows unchanged.
        const auto before = rows(levelList(*screen));

        struct Attempt {
            const char* button;
            const char* selected;
            const char* name;
        };
        // Refusal covers the level already on screen, the name added after the list was read, and
        // both cases again on edit. The duplicate check therefore cannot rest on the rows on
        // screen alone.
        const Attempt attempts[] = {
            {"cmdAdd", "", "普通会员"},
            {"cmdAdd", "", "钻石卡"},
            {"cmdEdit", "金卡", "VIP"},
            {"cmdEdit", "金卡", "钻石卡"},
        };
        for (const Attempt& a : attempts) {
            // Cleared each pass because checkWarning expects exactly one message.
            f.prompter.clear();
            if (*a.selected) {
                select(levelList(*screen), a.selected);
            }
            f.answer(*screen, {{a.name, "50", "9", "9"}});
            test::click(*screen, a.button);
            checkWarning(f.prompter, "等级名称不能重复！");
            QCOMPARE(rows(levelList(*screen)), before);
        }
        // The discount of 50 in the refused entries never reached the store.
        QCOMPARE(findLevel(f.db(), "金卡")->discount, 95.0);
        QCOMPARE(findLevel(f.db(), "VIP")->discount, 90.0);
        // Four levels remain: 普通会员, 金卡, VIP and 钻石卡.
        QCOMPARE(listLevels(f.db()).size(), 4);

        // Names are compared exactly: "vip" is a level of its own.
        f.prompter.clear();
        f.answer(*screen, {{"vip", "85", "0", "0"}});
        test::click(*screen, "cmdAdd");
        QVERIFY(f.prompter.empty());
        QCOMPARE(rows(levelList(*screen)).last(), (QStringList{"vip", "0", "0", "85%"}));
    }

    void editKeepsOrRenamesTheLevelAndItsMembers() {
        Fixture f;
        f.seed("金卡", 10, 1, 95);
        test::addMember(f.db(), QString("100000000001"),
                        {{"name", QString("张三")}, {"lv", QString("金卡")}});
        auto screen = f.open();
        screen->show();
        // The first answer keeps the name with an empty discount, stored as 100%, and points 2.5,
        // shown as 2. The second renames the level to 钻石卡 with discount 88.
        f.answer(*screen, {{"金卡", "", "12.5", "2.5"}, {"钻石卡", "88", "12.5", "2"}});

        // The same name passes its own row; a double click edits like cmdEdit.
        QTreeWidgetItem* item = levelList(*screen)->topLevelItem(1);
        const QPoint at = levelList(*screen)->visualItemRect(item).center();
        // The single click makes the row current before the double click opens it.
        QTest::mouseClick(levelList(*screen)->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(levelList(*screen)->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened[0].title, QString("修改会员类别"));
        QCOMPARE(f.opened[0].fields.name, QString("金卡"));
        QCOMPARE(f.opened[0].fields.discount, QString("95"));
        QCOMPARE(f.opened[0].fields.openingAmount, QString("10"));
        QCOMPARE(f.opened[0].fields.openingPoints, QString("1"));
        QVERIFY(f.prompter.empty());
        QCOMPARE(rows(levelList(*screen))[1], (QStringList{"金卡", "12.5", "2", "100%"}));

        test::click(*screen, "cmdEdit");
        QVERIFY(f.prompter.empty());
        // The edit dialog reads the stored level, so it now shows the 100 saved by the first edit.
        QCOMPARE(f.opened[1].fields.discount, QString("100"));
        QCOMPARE(rows(levelList(*screen))[1], (QStringList{"钻石卡", "12.5", "2", "88%"}));
        QVERIFY(!findLevel(f.db(), "金卡"));
        QCOMPARE(findLevel(f.db(), "钻石卡")->discount, 88.0);
        // Renaming carries the member's level over to the new name.
        QCOMPARE(storedLevelOf(f.db(), "100000000001"), QString("钻石卡"));
    }

    void deleteIsRefusedWhileMembersHoldTheLevel() {
        Fixture f;
        f.seed("金卡", 0, 0, 95);
        f.seed("银卡", 0, 0, 98);
        test::addMember(f.db(), QString("100000000001"),
                        {{"name", QString("张三")}, {"lv", QString("金卡")}});
        // 银卡 is referenced only by this spdz row, which does not block its deletion.
        f.db().execute("INSERT INTO spdz(spid, lv, zkl) VALUES (?, ?, ?)",
                       {QString("SP01"), QString("银卡"), 80});
        auto screen = f.open();

        select(levelList(*screen), "金卡");
        test::click(*screen, "cmdDel");
        checkWarning(f.prompter, "已经有会员应用此等级，此等级不能被删除！");
        QCOMPARE(levelList(*screen)->topLevelItemCount(), 3);
        QVERIFY(findLevel(f.db(), "金卡"));

        f.prompter.clear();
        select(levelList(*screen), "银卡");
        test::click(*screen, "cmdDel");
        QVERIFY(f.prompter.empty()); // no question asked
        QCOMPARE(rows(levelList(*screen)),
                 (QList<QStringList>{{"普通会员", "0", "0", "100%"}, {"金卡", "0", "0", "95%"}}));
        QVERIFY(!findLevel(f.db(), "银卡"));
        // The spdz row naming 银卡 is left in place after the level is deleted.
        QCOMPARE(f.db().scalar("SELECT count(*) FROM spdz WHERE lv = ?", {QString("银卡")}).toInt(),
                 1);
    }

    void editAndDeleteDoNothingOnAnEmptyList() {
        Fixture f;
        // Emptying lv removes even 普通会员, so there is no row to edit or delete. Both buttons must
        // then open nothing and warn nothing.
        f.db().execute("DELETE FROM lv");
        auto screen = f.open();
        f.answer(*screen, {{"金卡", "", "0", "0"}});
        test::click(*screen, "cmdEdit");
        test::click(*screen, "cmdDel");
        QVERIFY(f.opened.isEmpty());
        QVERIFY(f.prompter.empty());
        QCOMPARE(levelList(*screen)->topLevelItemCount(), 0);
    }
};

QTEST_MAIN(LevelScreensTest)
#include "LevelScreensTest.moc"
