/*
 * Drives the goods settings window and its entry dialog through the widgets a user would touch,
 * checking what each action stores in the database, writes to the syslog table and shows in the
 * category list, goods tree and count label. Each test builds a Fixture with a fixed clock and
 * operator, seeds categories and goods directly through the catalogue functions, then opens the
 * window. Dialogs are answered through the window's replaceable hooks (showEntryDialog,
 * showDiscountDialog, exportList) or through test::whenModal. Prompts go through the fixture's
 * prompter, whose answers must be queued before the click that asks. Expected rows compare every
 * column's text, so the kCola, kJuice and kChips rows must match what seed stores, as the list
 * formats it.
 */
#include "Counter.h"
#include "Modal.h"
#include "TempStore.h"
#include "TestPrompter.h"
#include "Widgets.h"

#include "core/Clock.h"
#include "core/catalogue/Discounts.h"
#include "core/catalogue/Goods.h"
#include "ui/AppContext.h"
#include "ui/catalogue/GoodsItemDialog.h"
#include "ui/catalogue/GoodsWindow.h"

#include <QApplication>
#include <QtTest>

using namespace norvex;

namespace {

// The operator name holds both a single and a double quote, so every log assertion also checks
// that quoting survives storage; lastLog returns it as its first field.
const QString kOperator = "王'五\"";

// What the operator types into the goods dialog; an entry without a code cancels.
struct Entry {
    // Every field is text, because each one is typed into a line edit or combo box; numbers are
    // given as strings such as "12.50".
    QString id, name, category, unit, purchasePrice, salePrice, points, stock;
};

// What the goods dialog showed when it opened.
struct Opened {
    // Window title of the dialog, e.g. "添加商品" when adding or "修改商品信息" when editing.
    QString title;
    // Whether the txtID box could be typed into: true in the add dialog, false in the edit dialog.
    bool idEnabled;
    // Field values read before anything was typed, so tests can check what the dialog offered.
    Entry fields;
};

// Uses the clock, ctx and prompter it inherits from test::Counter; opened collects every entry
// dialog answered through answer() and is never cleared by it.
struct Fixture : test::Counter {
    QList<Opened> opened;

    Fixture() {
        // A frozen clock makes every log row's createtime "2026-05-20 09:15:30", which the log
        // assertions compare literally.
        clock.set(QDateTime(QDate(2026, 5, 20), QTime(9, 15, 30)));
        ctx.session().currentOperator = kOperator;
        // Two decimals, matching the two-place prices ("1.50", "3.00") in the expected list rows.
        ctx.session().decimals = 2;
    }
    Database& db() { return ctx.store(); }

    // Every seeded goods gets the same unit, prices, points and stock, so the expected rows differ
    // only in code, name, category and status. Each call adds exactly one syslog row, which the
    // log counts in later tests rely on.
    void seed(const QString& spid, const QString& name, const QString& lb, bool enabled = true) {
        Goods g;
        g.code = spid;
        g.name = name;
        g.category = lb;
        g.unit = "瓶";
        g.purchasePrice = 1.5;
        g.salePrice = 3;
        g.points = 0;
        g.stock = 24;
        // A failed QVERIFY inside this helper returns only from seed, so the failure is recorded
        // while the calling test keeps running.
        QVERIFY(addGoods(db(), test::actor("seed"), g, clock.now()));
        if (!enabled) {
            // The goods is first stored enabled and then switched off, giving the "无效" status seen
            // in kJuice.
            QVERIFY(setGoodsEnabled(db(), test::actor(), spid, false));
        }
    }
    void seedCategory(const QString& name) {
        QVERIFY(addCategory(db(), test::actor("seed"), name, clock.now()));
    }

    // Raises the busy notice before construction so the first test can check that building the
    // window clears it again.
    std::unique_ptr<GoodsWindow> open() {
        ctx.showBusy();
        return std::make_unique<GoodsWindow>(ctx);
    }

    // Answers the next goods dialogs in order with these entries.
    void answer(GoodsWindow& screen, QList<Entry> entries) {
        // Replaces the window's dialog hook. The closure is mutable so each dialog takes the next
        // entry from its own copy of the list. A later answer() call starts a new queue.
        screen.showEntryDialog = [this, entries](QDialog& d) mutable {
            const auto box = [&](const char* name) { return test::child<QLineEdit>(d, name); };
            auto* category = test::child<QComboBox>(d, "comLb");
            auto* unit = test::child<QComboBox>(d, "comDw");
            // Snapshot taken before typing, so it shows the values the dialog opened with.
            opened.append({d.windowTitle(),
                           box("txtID")->isEnabled(),
                           {box("txtID")->text(), box("txtName")->text(), category->currentText(),
                            unit->currentText(), box("txtJj")->text(), box("txtSj")->text(),
                            box("txtJf")->text(), box("txtKc")->text()}});
            // Once the list is used up, an empty Entry is taken, so any further dialog is
            // cancelled rather than left open.
            const Entry e = entries.isEmpty() ? Entry{} : entries.takeFirst();
            if (e.id.isEmpty()) {
                test::click(d, "cmdCC");
                return;
            }
            // In the edit dialog the code box is disabled, so the typed id is skipped; it only
            // needs to be non-empty there so the entry is not treated as a cancel.
            if (box("txtID")->isEnabled()) {
                box("txtID")->setText(e.id);
            }
            box("txtName")->setText(e.name);
            // findText returns -1 for a category the combo does not hold, and setting index -1
            // leaves no category chosen.
            category->setCurrentIndex(category->findText(e.category, Qt::MatchExactly));
            // Unlike the category, the unit is set by text rather than looked up by index.
            unit->setCurrentText(e.unit);
            box("txtJj")->setText(e.purchasePrice);
            box("txtSj")->setText(e.salePrice);
            box("txtJf")->setText(e.points);
            box("txtKc")->setText(e.stock);
            test::click(d, "cmdOK");
        };
    }

    // Counts every syslog row, including the ones written while seeding.
    int logCount() { return db().scalar("SELECT count(*) FROM syslog").toInt(); }
    QStringList lastLog() {
        // Ordering by rowid descending picks the most recently inserted row. The four columns come
        // back in the order the tests compare them: operator, action title, message, time.
        Statement s = db().query("SELECT * FROM syslog ORDER BY rowid DESC LIMIT 1");
        if (!s.next()) {
            // An empty log gives an empty list, which no expected log row can equal.
            return {};
        }
        return {s.text("czy"), s.text("czlx"), s.text("cznr"), s.text("createtime")};
    }
};

// The categories, "全部类别" first.
QListWidget* categoryList(const QWidget& screen) {
    return test::child<QListWidget>(screen, "Lb");
}

// The goods of the chosen category or search.
QTreeWidget* goodsList(const QWidget& screen) {
    return test::child<QTreeWidget>(screen, "lvSp");
}

using test::rows;

// Item texts in row order, so comparisons also check the order of the categories.
QStringList entries(const QListWidget* list) {
    QStringList result;
    for (int i = 0; i < list->count(); ++i) {
        result << list->item(i)->text();
    }
    return result;
}

// A real mouse click on the item's centre, so the window reacts as it would to a user. Tests use a
// click on "全部类别" to make the window refill the goods list. The item must match exactly once, and
// it is scrolled into view first so its rectangle lies inside the viewport.
void clickEntry(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.first()).center());
    // Confirms that the click really made the item current.
    QCOMPARE(list->currentItem(), found.first());
}

// Only makes the row current, without any click, matching the code exactly in column 0.
void selectGoods(QTreeWidget* list, const QString& code) {
    const auto found = list->findItems(code, Qt::MatchExactly, 0);
    QCOMPARE(found.size(), 1);
    list->setCurrentItem(found.first());
}

// Looks only at the last prompt shown, so callers clear the prompter when earlier prompts would
// get in the way.
void checkWarning(const test::TestPrompter& prompter, const char* text) {
    QVERIFY(!prompter.empty());
    QCOMPARE(prompter.last().kind, test::TestPrompter::Kind::Message);
    QCOMPARE(prompter.last().icon, PromptIcon::Warning);
    QCOMPARE(prompter.last().title, QString("提示"));
    QCOMPARE(prompter.last().text, QString::fromUtf8(text));
}

// Column order follows the list headers. "有效" marks an enabled goods and "无效" a disabled one. The
// prices are seed's 1.5 and 3 shown with two decimals.
const QStringList kCola = {"1001", "可乐", "饮料", "瓶", "1.50", "3.00", "0", "有效", "24"};
// A name with both quote kinds, so listing, searching and export are checked with quoted text.
const QStringList kJuice = {"1002", "O'Neil \"果汁\"", "饮料", "瓶", "1.50", "3.00", "0", "无效",
                            "24"};
const QStringList kChips = {"2001", "薯片", "零食", "瓶", "1.50", "3.00", "0", "有效", "24"};

} // namespace

class GoodsScreensTest : public QObject {
    Q_OBJECT
private slots:
    void opensWithTheCategoriesAndEveryGoods() {
        Fixture f;
        f.seedCategory("饮料");
        f.seedCategory("Tom's \"零食\"");
        f.seed("1001", "可乐", "饮料");
        auto screen = f.open();
        // open() raised the busy notice, so this proves the window's construction cleared it.
        QVERIFY(!f.ctx.busyNotice());
        QVERIFY(f.prompter.empty());
        QCOMPARE(screen->windowTitle(), QString("商品设置"));
        QCOMPARE(entries(screen->findChild<QListWidget*>("Lb")),
                 (QStringList{"全部类别", "饮料", "Tom's \"零食\""}));
        auto* list = screen->findChild<QTreeWidget*>("lvSp");
        QVERIFY(list);
        QCOMPARE(rows(list), (QList<QStringList>{kCola}));
        QCOMPARE(test::child<QLabel>(*screen, "lblAll")->text(), QString("总计：1"));
        // The window opens with "全部类别" as the current row.
        QCOMPARE(categoryList(*screen)->currentRow(), 0);
        QStringList headers;
        for (int c = 0; c < list->columnCount(); ++c) {
            headers << list->headerItem()->text(c);
        }
        QCOMPARE(headers, (QStringList{"商品编号", "商品名称", "商品类别", "商品单位", "进价（元）",
                                       "售价（元）", "商品积分", "状态", "库存量"}));
        const QList<QPair<const char*, const char*>> captions = {
            {"cmdAddLb", "添加"},
            {"cmdDelLb", "删除"},
            {"cmdFind", "查询(&F)"},
            {"cmdAddgoods", "添加商品(&A)"},
            {"cmdEditgoods", "修改商品(&E)"},
            {"cmdDelgoods", "删除商品(&D)"},
            {"cmdDiscount", "设置折扣(&S)"},
            {"cmdExcel", "导出为E&xcel"},
            {"cmdClose", "关闭(&C)"},
        };
        // QVERIFY2 reports the object name of any button it cannot find.
        for (const auto& [name, caption] : captions) {
            auto* button = screen->findChild<QPushButton*>(name);
            QVERIFY2(button, name);
            QCOMPARE(button->text(), QString::fromUtf8(caption));
        }
        QCOMPARE(screen->findChild<QCheckBox*>("chkXsjy")->text(), QString("显示禁用商品"));
        QVERIFY(screen->findChild<QLineEdit*>("txtIDName"));
        // Before show() the loading label still carries its text; the next test checks that it is
        // hidden once the window is shown.
        QCOMPARE(screen->findChild<QLabel*>("picShow")->text(), QString("正在载入商品信息..."));
        const QList<QPair<const char*, const char*>> menu = {{"mnuEdit", "修改(&E)"},
                                                             {"mnuDel", "删除(&D)"},
                                                             {"mnuDis", "禁用(&I)"},
                                                             {"mnuEna", "启用(&A)"}};
        for (const auto& [name, caption] : menu) {
            auto* action = screen->findChild<QAction*>(name);
            QVERIFY2(action, name);
            QCOMPARE(action->text(), QString::fromUtf8(caption));
        }
    }

    void listsByCategoryAndSearchAndShowsDisabledOnRequest() {
        Fixture f;
        f.seedCategory("饮料");
        f.seedCategory("零食");
        f.seed("1001", "可乐", "饮料");
        f.seed("1002", "O'Neil \"果汁\"", "饮料", false);
        f.seed("2001", "薯片", "零食");
        auto screen = f.open();
        screen->show();
        auto* list = goodsList(*screen);
        auto* count = screen->findChild<QLabel*>("lblAll");

        // The screen opens on every usable goods, and the switch repeats that query.
        QCOMPARE(rows(list), (QList<QStringList>{kCola, kChips}));
        QCOMPARE(count->text(), QString("总计：2"));
        QCOMPARE(categoryList(*screen)->currentRow(), 0);
        QVERIFY(test::child<QLabel>(*screen, "picShow")->isHidden());
        // The switch also lists 1002, which was seeded disabled, in its seeded place between the
        // other two.
        test::click(*screen, "chkXsjy");
        QVERIFY(test::child<QCheckBox>(*screen, "chkXsjy")->isChecked());
        QCOMPARE(rows(list), (QList<QStringList>{kCola, kJuice, kChips}));
        QCOMPARE(count->text(), QString("总计：3"));
        // Switched back off, so the category clicks below start without disabled goods.
        test::click(*screen, "chkXsjy");

        clickEntry(categoryList(*screen), "全部类别");
        QCOMPARE(rows(list), (QList<QStringList>{kCola, kChips}));
        QCOMPARE(count->text(), QString("总计：2"));
        QVERIFY(test::child<QLabel>(*screen, "picShow")->isHidden());
        QVERIFY(categoryList(*screen)->isEnabled());

        clickEntry(categoryList(*screen), "饮料");
        QCOMPARE(rows(list), (QList<QStringList>{kCola}));
        QCOMPARE(count->text(), QString("总计：1"));

        // The switch repeats the category query, now with the disabled goods in red.
        test::click(*screen, "chkXsjy");
        QCOMPARE(rows(list), (QList<QStringList>{kCola, kJuice}));
        QCOMPARE(count->text(), QString("总计：2"));
        // Only the disabled row is drawn in red, checked on column 0.
        QCOMPARE(list->topLevelItem(1)->foreground(0).color(), QColor(Qt::red));
        QVERIFY(list->topLevelItem(0)->foreground(0).color() != QColor(Qt::red));

        // The search runs with the switch still on, so the disabled juice can match, quotes
        // included.
        test::child<QLineEdit>(*screen, "txtIDName")->setText("O'Neil \"");
        test::click(*screen, "cmdFind");
        QCOMPARE(rows(list), (QList<QStringList>{kJuice}));
        QCOMPARE(count->text(), QString("总计：1"));

        // "100" matches codes 1001 and 1002 but not 2001.
        test::child<QLineEdit>(*screen, "txtIDName")->setText("100");
        test::click(*screen, "cmdFind");
        QCOMPARE(rows(list), (QList<QStringList>{kCola, kJuice}));
        // Turning the switch off repeats the last search, not the category query, so only 1001
        // remains.
        test::click(*screen, "chkXsjy");
        QCOMPARE(rows(list), (QList<QStringList>{kCola}));
        QCOMPARE(count->text(), QString("总计：1"));
        QVERIFY(f.prompter.empty());
    }

    void addingGoodsStoresLogsAndAppendsIt() {
        Fixture f;
        f.seedCategory("饮料");
        f.seedCategory("Joe's \"茶\"");
        auto screen = f.open();
        screen->show();
        // Choosing 饮料 first is what lets the add dialog open with that category offered.
        clickEntry(categoryList(*screen), "饮料");
        // Every text field carries quotes. Points are left empty and stock is typed as "abc"; both
        // are stored as 0 below. Sale price "20" is shown as "20.00".
        const Entry typed{"T'1\"", "Earl's \"Grey\"", "Joe's \"茶\"", "盒'\"", "12.50", "20", "",
                          "abc"};
        f.answer(*screen, {typed});
        test::click(*screen, "cmdAddgoods");

        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened[0].title, QString("添加商品"));
        QVERIFY(f.opened[0].idEnabled);
        // The chosen category is offered; the counters start at 0.
        QCOMPARE(f.opened[0].fields.category, QString("饮料"));
        QCOMPARE(f.opened[0].fields.points, QString("0"));
        QCOMPARE(f.opened[0].fields.stock, QString("0"));
        QVERIFY(f.prompter.empty());

        const std::optional<Goods> stored = findGoods(f.db(), typed.id);
        QVERIFY(stored);
        QCOMPARE(stored->name, typed.name);
        QCOMPARE(stored->category, typed.category);
        QCOMPARE(stored->unit, typed.unit);
        QCOMPARE(stored->purchasePrice, 12.5);
        QCOMPARE(stored->salePrice, 20.0);
        QCOMPARE(stored->points, 0);
        QCOMPARE(stored->stock, 0.0);
        QVERIFY(stored->enabled);
        // The log message names the goods and its code in brackets, with the quotes kept as typed.
        QCOMPARE(f.lastLog(), (QStringList{kOperator, "添加商品",
                                           "添加商品[Earl's \"Grey\"]，商品编号为[T'1\"]。",
                                           "2026-05-20 09:15:30"}));
        // Appended whatever the filter, showing what was stored.
        QCOMPARE(rows(goodsList(*screen)),
                 (QList<QStringList>{{"T'1\"", "Earl's \"Grey\"", "Joe's \"茶\"", "盒'\"", "12.50",
                                      "20.00", "0", "有效", "0"}}));
        QCOMPARE(test::child<QLabel>(*screen, "lblAll")->text(), QString("总计：1"));
    }

    void addingGoodsRefusesIncompleteEntriesAndTakenCodes() {
        Fixture f;
        // Seeded with an empty category, so the dialog's category choice plays no part in this
        // test.
        f.seed("1001", "可乐", "");
        auto screen = f.open();
        // Each required field left empty in turn keeps the dialog open.
        screen->showEntryDialog = [&](QDialog& d) {
            const auto& dialog = dynamic_cast<const GoodsItemDialog&>(d);
            const auto box = [&](const char* name) { return test::child<QLineEdit>(d, name); };
            // The five fields that must be filled; txtJf is not among them.
            QLineEdit* required[] = {box("txtID"), box("txtName"), box("txtJj"), box("txtSj"),
                                     box("txtKc")};
            for (QLineEdit* empty : required) {
                for (QLineEdit* field : required) {
                    // The field under test is emptied, and the rest are set to "1". For txtKc, two
                    // spaces are used instead of an empty string, showing that whitespace alone
                    // counts as empty.
                    field->setText(field == empty ? (field == box("txtKc") ? "  " : "") : "1");
                }
                // Cleared before each click so checkWarning sees this click's warning only.
                f.prompter.clear();
                test::click(d, "cmdOK");
                checkWarning(f.prompter, "请将信息填写完整！");
                // No value means the dialog refused the entry and stayed open.
                QVERIFY(!dialog.value());
            }
            // 1001 is already stored. The dialog itself accepts it, and it is the window that
            // refuses it after the hook returns.
            box("txtID")->setText("1001");
            box("txtJf")->setText(" 2.5 ");
            box("txtKc")->setText(" 3 ");
            f.prompter.clear();
            test::click(d, "cmdOK");
            // The dialog trims the boxes in place when OK is clicked.
            QCOMPARE(box("txtJf")->text(), QString("2.5"));
            QCOMPARE(box("txtKc")->text(), QString("3"));
            // The entry as typed, numbers read from the trimmed fields.
            QVERIFY(dialog.value());
            QCOMPARE(dialog.value()->code, QString("1001"));
            // Points are read as a whole number: " 2.5 " is trimmed to "2.5" and stored as 2.
            QCOMPARE(dialog.value()->points, 2);
            QCOMPARE(dialog.value()->stock, 3.0);
        };
        test::click(*screen, "cmdAddgoods");
        checkWarning(f.prompter, "商品编号不能重复！");
        // Exactly one prompt, because the hook cleared the prompter before its last OK.
        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.db().scalar("SELECT count(*) FROM sp").toInt(), 1);
        QCOMPARE(findGoods(f.db(), "1001")->name, QString("可乐"));
        // The single log row is the one written by seed; the refused add wrote none.
        QCOMPARE(f.logCount(), 1);
        // The goods listed on opening, no other.
        QCOMPARE(goodsList(*screen)->topLevelItemCount(), 1);
    }

    void editingChangesTheStoredGoodsOnlyWhenConfirmed() {
        Fixture f;
        f.seedCategory("饮料");
        f.seedCategory("零食");
        f.seed("1001", "可乐", "饮料");
        auto screen = f.open();
        screen->show();
        // Clicking "全部类别" refills the list after show(), with 1001 as its only row.
        clickEntry(categoryList(*screen), "全部类别");
        const int logged = f.logCount();

        // Cancelled: nothing stored, nothing logged.
        f.answer(*screen, {Entry{}});
        test::click(*screen, "cmdEditgoods");
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened[0].title, QString("修改商品信息"));
        QVERIFY(!f.opened[0].idEnabled);
        QCOMPARE(f.opened[0].fields.id, QString("1001"));
        QCOMPARE(f.opened[0].fields.name, QString("可乐"));
        QCOMPARE(f.opened[0].fields.category, QString("饮料"));
        QCOMPARE(f.opened[0].fields.unit, QString("瓶"));
        // The dialog shows the stored numbers unformatted ("1.5", "3"), unlike the list's
        // two-place "1.50" and "3.00".
        QCOMPARE(f.opened[0].fields.purchasePrice, QString("1.5"));
        QCOMPARE(f.opened[0].fields.salePrice, QString("3"));
        QCOMPARE(f.opened[0].fields.points, QString("0"));
        QCOMPARE(f.opened[0].fields.stock, QString("24"));
        QCOMPARE(findGoods(f.db(), "1001")->name, QString("可乐"));
        QCOMPARE(f.logCount(), logged);

        // The id "1001" is not typed into the disabled code box; it only keeps this entry from
        // being a cancel.
        f.answer(*screen, {Entry{"1001", "Pepsi's \"无糖\"", "零食", "罐", "2", "4.5", "1", "7"}});
        // The context-menu action leads to the same edit dialog as the button.
        screen->findChild<QAction*>("mnuEdit")->trigger();
        const Goods stored = *findGoods(f.db(), "1001");
        QCOMPARE(stored.name, QString("Pepsi's \"无糖\""));
        QCOMPARE(stored.category, QString("零食"));
        QCOMPARE(stored.unit, QString("罐"));
        QCOMPARE(stored.salePrice, 4.5);
        QCOMPARE(stored.points, 1);
        QCOMPARE(stored.stock, 7.0);
        QCOMPARE(f.lastLog(),
                 (QStringList{kOperator, "修改商品信息", "修改了商品编号为[1001]的商品信息。",
                              "2026-05-20 09:15:30"}));
        // The row shows the change at the next filling.
        QCOMPARE(goodsList(*screen)->topLevelItem(0)->text(1), QString("可乐"));
        clickEntry(categoryList(*screen), "全部类别");
        QCOMPARE(goodsList(*screen)->topLevelItem(0)->text(1), QString("Pepsi's \"无糖\""));

        // Deleted meanwhile: refused before any dialog.
        f.db().execute("DELETE FROM sp");
        f.opened.clear();
        test::click(*screen, "cmdEditgoods");
        checkWarning(f.prompter, "此商品不存在！");
        QVERIFY(f.opened.isEmpty());
    }

    // No showEntryDialog hook is set here, so the window runs the real GoodsItemDialog modally and
    // test::whenModal fills it in.
    void aDoubleClickOpensTheRealEditDialog() {
        Fixture f;
        f.seed("1001", "可乐", "");
        auto screen = f.open();
        screen->show();
        clickEntry(categoryList(*screen), "全部类别");
        QString title;
        test::whenModal([&](QWidget* d) {
            title = d->windowTitle();
            auto* dialog = qobject_cast<GoodsItemDialog*>(d);
            QVERIFY(dialog);
            test::child<QLineEdit>(dialog, "txtName")->setText("雪碧");
            test::click(*dialog, "cmdOK");
        });
        QTreeWidgetItem* item = goodsList(*screen)->topLevelItem(0);
        const QPoint at = goodsList(*screen)->visualItemRect(item).center();
        // A single click first makes the row current, then the double click opens the dialog for
        // it.
        QTest::mouseClick(goodsList(*screen)->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(goodsList(*screen)->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(title, QString("修改商品信息"));
        QCOMPARE(findGoods(f.db(), "1001")->name, QString("雪碧"));
    }

    void deletingGoodsAsksFirstAndTakesTheDiscountsAlong() {
        Fixture f;
        f.seed("1001", "Joe's \"可乐\"", "");
        f.seed("1002", "雪碧", "");
        // Each goods gets one discount row, so the delete can be checked to remove only its own.
        QVERIFY(addGoodsDiscount(f.db(), test::actor(), "1001", {"普通会员", 80}));
        QVERIFY(addGoodsDiscount(f.db(), test::actor(), "1002", {"普通会员", 90}));
        auto screen = f.open();
        screen->show();
        clickEntry(categoryList(*screen), "全部类别");
        selectGoods(goodsList(*screen), "1001");
        const int logged = f.logCount();

        // With no queued yes, the prompter answers no.
        test::click(*screen, "cmdDelgoods"); // answered no
        QCOMPARE(f.prompter.last().kind, test::TestPrompter::Kind::Question);
        QCOMPARE(f.prompter.last().title, QString("确认"));
        // The question names the goods as code|name inside brackets.
        QCOMPARE(f.prompter.last().text, QString("您确实要删除商品[1001|Joe's \"可乐\"]吗？"));
        QVERIFY(findGoods(f.db(), "1001"));
        QCOMPARE(goodsList(*screen)->topLevelItemCount(), 2);
        QCOMPARE(f.logCount(), logged);

        // The yes must be queued before the action is triggered, because the question is asked
        // during the trigger.
        f.prompter.yesNo.enqueue(true);
        screen->findChild<QAction*>("mnuDel")->trigger();
        QVERIFY(!findGoods(f.db(), "1001"));
        // The deleted goods' discount rows are gone, while 1002's discount row is left untouched.
        QCOMPARE(f.db().scalar("SELECT count(*) FROM spdz WHERE spid = '1001'").toInt(), 0);
        QCOMPARE(f.db().scalar("SELECT count(*) FROM spdz WHERE spid = '1002'").toInt(), 1);
        QCOMPARE(f.lastLog(),
                 (QStringList{kOperator, "删除商品",
                              "删除商品，商品编号为[1001]，商品名称为[Joe's \"可乐\"]。",
                              "2026-05-20 09:15:30"}));
        // The row disappears from the list at once, without a refill, and the count label follows.
        QCOMPARE(rows(goodsList(*screen)).size(), 1);
        QCOMPARE(goodsList(*screen)->topLevelItem(0)->text(0), QString("1002"));
        QCOMPARE(test::child<QLabel>(*screen, "lblAll")->text(), QString("总计：1"));
    }

    void categoriesAreAddedAndDeletedWithTheirRefusals() {
        Fixture f;
        f.seedCategory("饮料");
        f.seed("1001", "可乐", "饮料");
        auto screen = f.open();
        screen->show();

        // Refused or empty names store nothing.
        struct Case {
            QString typed;
            const char* warning;
        } cases[] = {{"全部类别", "不能使用这个名字！"},
                     {" 饮料 ", "您输入的类别已经存在！"},
                     {"   ", nullptr}};
        for (const Case& c : cases) {
            f.prompter.clear();
            // The typed name is queued before the click, because the input prompt is asked during
            // it.
            f.prompter.texts.enqueue(c.typed);
            test::click(*screen, "cmdAddLb");
            // The first prompt in every case is the name input, whatever follows it.
            QCOMPARE(f.prompter.shown.first().kind, test::TestPrompter::Kind::Input);
            QCOMPARE(f.prompter.shown.first().title, QString("新增商品类别"));
            QCOMPARE(f.prompter.shown.first().text, QString("请输入新类别的名称："));
            if (c.warning) {
                checkWarning(f.prompter, c.warning);
            } else {
                QCOMPARE(f.prompter.shown.size(), 1);
            }
        }
        f.prompter.clear();
        // With no text queued, the input is cancelled and nothing follows it.
        test::click(*screen, "cmdAddLb"); // cancelled
        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(listCategories(f.db()), QStringList{"饮料"});
        // Two rows, the seeded category and the seeded goods; none of the refused adds wrote to
        // the log.
        QCOMPARE(f.logCount(), 2);

        // The surrounding spaces are trimmed before the name is stored, listed and logged.
        f.prompter.texts.enqueue("  Tom's \"零食\" ");
        test::click(*screen, "cmdAddLb");
        QCOMPARE(entries(categoryList(*screen)),
                 (QStringList{"全部类别", "饮料", "Tom's \"零食\""}));
        QCOMPARE(listCategories(f.db()), (QStringList{"饮料", "Tom's \"零食\""}));
        QCOMPARE(f.lastLog(), (QStringList{kOperator, "添加商品类别",
                                           "添加商品类别，类别名称为[Tom's \"零食\"]。",
                                           "2026-05-20 09:15:30"}));

        // "全部类别" is no category: nothing asked, nothing deleted.
        f.prompter.clear();
        // Row 0 is "全部类别"; deleting it asks nothing and changes nothing.
        categoryList(*screen)->setCurrentRow(0);
        test::click(*screen, "cmdDelLb");
        QVERIFY(f.prompter.empty());

        // Row 1 is 饮料, which still holds 1001, so it is refused with a single warning.
        categoryList(*screen)->setCurrentRow(1);
        test::click(*screen, "cmdDelLb");
        checkWarning(f.prompter, "此类别下已经有商品，请先删除此类别下的所有商品才能删除此类别！");
        QCOMPARE(f.prompter.shown.size(), 1);

        f.prompter.clear();
        categoryList(*screen)->setCurrentRow(2);
        // With no yes queued, the question is answered no and the list keeps its three rows.
        test::click(*screen, "cmdDelLb"); // answered no
        QCOMPARE(f.prompter.last().kind, test::TestPrompter::Kind::Question);
        QCOMPARE(f.prompter.last().title, QString("确认"));
        QCOMPARE(f.prompter.last().text, QString("您确实要删除[Tom's \"零食\"]吗？"));
        QCOMPARE(categoryList(*screen)->count(), 3);
        f.prompter.yesNo.enqueue(true);
        test::click(*screen, "cmdDelLb");
        QCOMPARE(entries(categoryList(*screen)), (QStringList{"全部类别", "饮料"}));
        QCOMPARE(listCategories(f.db()), QStringList{"饮料"});
        QCOMPARE(f.lastLog(), (QStringList{kOperator, "删除商品类别",
                                           "删除商品类别，类别名称为[Tom's \"零食\"]。",
                                           "2026-05-20 09:15:30"}));
    }

    // mnuDis and mnuEna work on the current row, here 1001, which the category click made the only
    // row.
    void disablingAndEnablingChangeOnlyTheStore() {
        Fixture f;
        f.seed("1001", "可乐", "");
        auto screen = f.open();
        screen->show();
        clickEntry(categoryList(*screen), "全部类别");
        const int logged = f.logCount();
        screen->findChild<QAction*>("mnuDis")->trigger();
        QVERIFY(!findGoods(f.db(), "1001")->enabled);
        // The store changed, but the row keeps "有效" until the list is filled again.
        QCOMPARE(goodsList(*screen)->topLevelItem(0)->text(7), QString("有效"));
        clickEntry(categoryList(*screen), "全部类别");
        // The refill drops 1001, because disabled goods are hidden while the switch is off.
        QCOMPARE(goodsList(*screen)->topLevelItemCount(), 0);
        test::click(*screen, "chkXsjy");
        // With the switch on, the row returns showing "无效", and mnuEna then acts on it.
        QCOMPARE(goodsList(*screen)->topLevelItem(0)->text(7), QString("无效"));
        screen->findChild<QAction*>("mnuEna")->trigger();
        QVERIFY(findGoods(f.db(), "1001")->enabled);
        // Neither disabling nor enabling wrote a log row.
        QCOMPARE(f.logCount(), logged);
        QVERIFY(f.prompter.empty());
    }

    void discountsOpenForAStoredSelectedGoods() {
        Fixture f;
        f.seed("1001", "可乐", "");
        auto screen = f.open();
        screen->show();
        QStringList shownFor;
        // The hook only records the code the discount dialog shows, and never closes it.
        screen->showDiscountDialog = [&](QDialog& d) {
            shownFor << test::child<QLabel>(d, "lblID")->text();
        };

        // A search that matches nothing leaves no row to pick, so the discount button warns.
        test::child<QLineEdit>(*screen, "txtIDName")->setText("NOBODY");
        test::click(*screen, "cmdFind");
        test::click(*screen, "cmdDiscount");
        checkWarning(f.prompter, "请选择要设置折扣的商品！");

        clickEntry(categoryList(*screen), "全部类别");
        f.prompter.clear();
        // After the refill, the discount dialog opens for 1001.
        test::click(*screen, "cmdDiscount");
        QCOMPARE(shownFor, QStringList{"1001"});
        QVERIFY(f.prompter.empty());

        // With the goods deleted behind the window, the dialog is refused and the hook is not
        // called again.
        f.db().execute("DELETE FROM sp");
        test::click(*screen, "cmdDiscount");
        checkWarning(f.prompter, "此商品不存在！");
        QCOMPARE(shownFor.size(), 1);
    }

    void exportHandsOverTheListAsShown() {
        Fixture f;
        f.seed("1001", "可乐", "饮料");
        f.seed("1002", "O'Neil \"果汁\"", "饮料", false);
        {
            auto screen = f.open();
            screen->show();
            QVERIFY(!test::child<QPushButton>(*screen, "cmdExcel")->isEnabled());
        }
        auto screen = f.open();
        QList<ReportTable> exported;
        screen->exportList = [&](const ReportTable& t) { exported << t; };
        screen->show();
        QVERIFY(test::child<QPushButton>(*screen, "cmdExcel")->isEnabled());

        test::child<QLineEdit>(*screen, "txtIDName")->setText("NOBODY");
        test::click(*screen, "cmdFind");
        test::click(*screen, "cmdExcel");
        checkWarning(f.prompter, "商品列表为空，无法导出！");
        QVERIFY(exported.isEmpty());

        // Checked in code before the category click, so the refill includes the disabled juice.
        test::child<QCheckBox>(*screen, "chkXsjy")->setChecked(true);
        clickEntry(categoryList(*screen), "全部类别");
        test::click(*screen, "cmdExcel");
        QCOMPARE(exported.size(), 1);
        QCOMPARE(exported[0].headers.size(), 9);
        QCOMPARE(exported[0].headers.first(), QString("商品编号"));
        QCOMPARE(exported[0].headers.last(), QString("库存量"));
        // The exported rows are the list's own texts, including status and two-place prices.
        QCOMPARE(exported[0].rows, (QList<QStringList>{kCola, kJuice}));
    }
};

// QTEST_MAIN builds the application object and runs each private slot as a test. The .moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(GoodsScreensTest)
#include "GoodsScreensTest.moc"
