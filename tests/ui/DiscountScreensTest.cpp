/*
 * Qt Test cases for the per-goods discount screen (DiscountsWindow) and its add dialog
 * (DiscountDialog), checked through their widgets, the prompter and the discounts stored for each
 * goods code. Fixture builds on test::Counter, adds two levels and seeds goods whose codes and
 * names contain quote characters, so quoting is exercised throughout. answer replaces the window's
 * showEntryDialog hook with scripted answers and records which levels each dialog offered. stored
 * reads the saved level and rate pairs back for comparison. One case leaves the hook in place and
 * answers the real modal dialog instead.
 */
#include "Counter.h"
#include "Modal.h"
#include "TempStore.h"
#include "TestPrompter.h"
#include "Widgets.h"

#include "core/Clock.h"
#include "core/catalogue/Discounts.h"
#include "core/catalogue/Goods.h"
#include "core/catalogue/Levels.h"
#include "ui/AppContext.h"
#include "ui/catalogue/DiscountDialog.h"
#include "ui/catalogue/DiscountsWindow.h"

#include <QApplication>
#include <QtTest>

using namespace norvex;

namespace {

const QString kVip = "VIP";
// A level name holding both an apostrophe and double quotes, used to catch breakage when names are
// stored or matched.
const QString kQuoted = "O'Brien \"金\"";

struct Fixture : test::Counter {
    QList<QStringList> offered; // levels each add dialog offered

    Fixture() {
        // Two decimals is why 9.99 at 85% is shown as 8.49元 and 50 at 85.5% as 42.75元.
        ctx.session().decimals = 2;
        for (const QString& name : {kVip, kQuoted}) {
            Level level;
            level.name = name;
            QVERIFY(addLevel(db(), test::actor(), level));
        }
    }
    Database& db() { return ctx.store(); }

    void seed(const QString& spid, const QString& lb, double sj) {
        Goods g;
        g.code = spid;
        g.name = spid + " 'n' \"q\"";
        g.category = lb;
        g.salePrice = sj;
        QVERIFY(addGoods(db(), test::actor("seed"), g, clock.now()));
    }

    // Answers the next add dialogs: a level and a rate, or a cancel for an empty level.
    void answer(DiscountsWindow& screen, QList<QPair<QString, QString>> entries) {
        // Entries are captured by value and the lambda is mutable, so each dialog consumes the
        // next entry; once they run out, the default empty pair makes every further dialog cancel.
        screen.showEntryDialog = [this, entries](QDialog& d) mutable {
            auto* level = test::child<QComboBox>(d, "comLb");
            QStringList levels;
            for (int i = 0; i < level->count(); ++i) {
                levels << level->itemText(i);
            }
            // Offered levels are recorded before answering, so cancelled dialogs are counted too.
            offered << levels;
            const auto e = entries.isEmpty() ? QPair<QString, QString>() : entries.takeFirst();
            if (e.first.isEmpty()) {
                test::click(d, "cmdCC");
                return;
            }
            // findText with MatchExactly returns -1 for an unknown level, which leaves the combo
            // empty and makes the dialog refuse the add.
            level->setCurrentIndex(level->findText(e.first, Qt::MatchExactly));
            test::child<QLineEdit>(d, "txtZk")->setText(e.second);
            test::click(d, "cmdAdd");
        };
    }

    QList<QPair<QString, double>> stored(const QString& spid) {
        QList<QPair<QString, double>> rows;
        for (const GoodsDiscount& d : listGoodsDiscounts(db(), spid)) {
            rows.append({d.level, d.discount});
        }
        return rows;
    }
};

// The discounts of the goods shown.
QTreeWidget* discountList(const QWidget& screen) {
    return test::child<QTreeWidget>(screen, "Lv");
}

using test::rows;

void checkMessage(const test::TestPrompter& prompter, PromptIcon icon, const char* title,
                  const QString& text) {
    QVERIFY(!prompter.empty());
    QCOMPARE(prompter.last().kind, test::TestPrompter::Kind::Message);
    QCOMPARE(prompter.last().icon, icon);
    QCOMPARE(prompter.last().title, QString::fromUtf8(title));
    QCOMPARE(prompter.last().text, text);
}

} // namespace

class DiscountScreensTest : public QObject {
    Q_OBJECT
private slots:
    void opensOnTheGoodsAndItsDiscountedPrices() {
        Fixture f;
        f.seed("A'1", "饮料", 50);
        f.seed("B", "饮料", 9.99);
        QVERIFY(addGoodsDiscount(f.db(), test::actor(), "A'1", {kVip, 80}));
        QVERIFY(addGoodsDiscount(f.db(), test::actor(), "A'1", {kQuoted, 120}));
        QVERIFY(addGoodsDiscount(f.db(), test::actor(), "B", {kVip, 85}));

        DiscountsWindow screen(f.ctx, "A'1");
        QCOMPARE(screen.windowTitle(), QString("单项打折"));
        QVERIFY(screen.goodsFound());
        QCOMPARE(screen.findChild<QLabel*>("lblID")->text(), QString("A'1"));
        QCOMPARE(screen.findChild<QLabel*>("lblName")->text(), QString("A'1 'n' \"q\""));
        QCOMPARE(screen.findChild<QLabel*>("lblSj")->text(), QString("50元"));
        auto* list = screen.findChild<QTreeWidget*>("Lv");
        QCOMPARE(list->headerItem()->text(0), QString("会员类别"));
        QCOMPARE(list->headerItem()->text(1), QString("折扣率"));
        QCOMPARE(list->headerItem()->text(2), QString("折后单价"));
        // Each row shows the level, the rate and the discounted price: 50 at 80% gives 40元, and 50
        // at 120% gives 60元, so rates above 100 raise the price.
        QCOMPARE(rows(list),
                 (QList<QStringList>{{kVip, "80%", "40元"}, {kQuoted, "120%", "60元"}}));
        const QList<QPair<const char*, const char*>> captions = {
            {"cmdAdd", "添加(&A)"},
            {"cmdDel", "删除(&D)"},
            {"cmdAllLb", "应用到所有同类别商品"},
            {"cmdClose", "关闭(&C)"}};
        for (const auto& [name, caption] : captions) {
            auto* button = screen.findChild<QPushButton*>(name);
            QVERIFY2(button, name);
            QCOMPARE(button->text(), QString::fromUtf8(caption));
        }

        DiscountsWindow cheap(f.ctx, "B");
        QVERIFY(cheap.goodsFound());
        // Only B's own discount is listed; A's rows do not leak into it.
        QCOMPARE(rows(discountList(cheap)), (QList<QStringList>{{kVip, "85%", "8.49元"}}));

        DiscountsWindow missing(f.ctx, "nope");
        // An unknown code is reported through goodsFound without any prompt.
        QVERIFY(!missing.goodsFound());
        QVERIFY(f.prompter.empty());
    }

    void addingOffersOnlyFreeLevelsAndStoresTheRate() {
        Fixture f;
        f.seed("A", "饮料", 50);
        DiscountsWindow screen(f.ctx, "A");
        QVERIFY(screen.goodsFound());
        // The third entry is empty, so that dialog is cancelled and adds nothing.
        f.answer(screen,
                 {{kVip, "0"}, {kQuoted, "85.5"}, {QString(), QString()}, {"普通会员", "80"}});

        test::click(screen, "cmdAdd");
        // Each dialog offers only the levels that have no row yet: "普通会员" is offered in every
        // dialog besides the two fixture levels, and VIP drops out after the first add.
        QCOMPARE(f.offered.last(), (QStringList{"普通会员", kVip, kQuoted}));
        test::click(screen, "cmdAdd");
        QCOMPARE(f.offered.last(), (QStringList{"普通会员", kQuoted}));
        test::click(screen, "cmdAdd"); // cancelled
        test::click(screen, "cmdAdd");
        QCOMPARE(f.offered.last(), QStringList{"普通会员"});
        QVERIFY(f.prompter.empty());

        // A rate of 0 means full price.
        QCOMPARE(rows(discountList(screen)), (QList<QStringList>{{kVip, "100%", "50元"},
                                                                 {kQuoted, "85.5%", "42.75元"},
                                                                 {"普通会员", "80%", "40元"}}));
        // Rows are stored in the order they were added, and the 0 rate is stored as 100.
        QCOMPARE(f.stored("A"),
                 (QList<QPair<QString, double>>{{kVip, 100}, {kQuoted, 85.5}, {"普通会员", 80}}));

        // Every level has its row: nothing left to offer, no dialog.
        test::click(screen, "cmdAdd");
        checkMessage(f.prompter, PromptIcon::Warning, "提示", "没有会员类别项可添加！");
        // The count of four dialogs, including the cancelled one, shows the fifth click opened
        // none.
        QCOMPARE(f.offered.size(), 4);
    }

    void theAddDialogStaysOpenUntilComplete() {
        Fixture f;
        DiscountDialog dialog(f.ctx, {kVip});
        QCOMPARE(dialog.windowTitle(), QString("添加打折"));
        auto* level = test::child<QComboBox>(dialog, "comLb");
        auto* rate = test::child<QLineEdit>(dialog, "txtZk");
        struct Case {
            int level;
            QString rate;
        } cases[] = {{-1, "80"}, {0, ""}, {-1, ""}};
        for (const Case& c : cases) {
            f.prompter.clear();
            level->setCurrentIndex(c.level);
            rate->setText(c.rate);
            test::click(dialog, "cmdAdd");
            checkMessage(f.prompter, PromptIcon::Warning, "提示", "请将信息填写完整！");
            QVERIFY(!dialog.value());
        }
        level->setCurrentIndex(0);
        rate->setText("80");
        test::click(dialog, "cmdAdd");
        QVERIFY(dialog.value());
        QCOMPARE(dialog.value()->level, kVip);
        QCOMPARE(dialog.value()->discount, 80.0);
        // Cancelling after a successful add clears value, so only the last close decides the
        // result.
        test::click(dialog, "cmdCC");
        QVERIFY(!dialog.value());
    }

    void deletingAsksFirst() {
        Fixture f;
        f.seed("A", "饮料", 50);
        QVERIFY(addGoodsDiscount(f.db(), test::actor(), "A", {kVip, 80}));
        QVERIFY(addGoodsDiscount(f.db(), test::actor(), "A", {kQuoted, 90}));
        DiscountsWindow screen(f.ctx, "A");
        QVERIFY(screen.goodsFound());
        // Row 1 is kQuoted's, so deleting it should leave only VIP.
        discountList(screen)->setCurrentItem(discountList(screen)->topLevelItem(1));

        test::click(screen, "cmdDel"); // answered no
        QCOMPARE(f.prompter.last().kind, test::TestPrompter::Kind::Question);
        QCOMPARE(f.prompter.last().title, QString("确认"));
        QCOMPARE(f.prompter.last().text, QString("您确实要删除选定的项目吗？"));
        QCOMPARE(discountList(screen)->topLevelItemCount(), 2);
        QCOMPARE(f.stored("A").size(), 2);

        // Queues a yes for the next question; without it the question is answered no.
        f.prompter.yesNo.enqueue(true);
        test::click(screen, "cmdDel");
        QCOMPARE(rows(discountList(screen)), (QList<QStringList>{{kVip, "80%", "40元"}}));
        QCOMPARE(f.stored("A"), (QList<QPair<QString, double>>{{kVip, 80}}));
    }

    void applyingCopiesTheListToTheWholeCategory() {
        Fixture f;
        const QString category = "Joe's \"饮料\"";
        for (int i = 1; i <= 12; ++i) {
            // Twelve goods share a category whose name contains both quote kinds.
            f.seed(QString("G%1").arg(i), category, 10);
        }
        f.seed("Other", "零食", 10);
        QVERIFY(addGoodsDiscount(f.db(), test::actor(), "G1", {kVip, 80}));
        QVERIFY(addGoodsDiscount(f.db(), test::actor(), "G1", {kQuoted, 85.5}));
        QVERIFY(addGoodsDiscount(f.db(), test::actor(), "G5", {"普通会员", 95}));
        QVERIFY(addGoodsDiscount(f.db(), test::actor(), "Other", {kVip, 50}));
        DiscountsWindow screen(f.ctx, "G1");
        QVERIFY(screen.goodsFound());

        test::click(screen, "cmdAllLb"); // answered no
        QCOMPARE(f.prompter.last().kind, test::TestPrompter::Kind::Question);
        QCOMPARE(f.prompter.last().title, QString("确认"));
        // The confirmation quotes the category name exactly as stored, quotes included.
        QCOMPARE(f.prompter.last().text,
                 QString("您确实要把当前商品的打折设置应用到[Joe's \"饮料\"]类下所有商品上吗？"));
        QCOMPARE(f.stored("G5"), (QList<QPair<QString, double>>{{"普通会员", 95}}));

        f.prompter.yesNo.enqueue(true);
        test::click(screen, "cmdAllLb");
        checkMessage(f.prompter, PromptIcon::Information, "设置成功",
                     "共有12件商品应用了此打折设置！");
        const QList<QPair<QString, double>> expected = {{kVip, 80}, {kQuoted, 85.5}};
        for (int i = 1; i <= 12; ++i) {
            // Each goods in the category ends with exactly G1's list, so G5's earlier 普通会员 row is
            // replaced, not merged.
            QCOMPARE(f.stored(QString("G%1").arg(i)), expected);
        }
        // Goods in another category keep their own discounts.
        QCOMPARE(f.stored("Other"), (QList<QPair<QString, double>>{{kVip, 50}}));
    }

    void applyingIsRefusedForGoodsWithoutCategory() {
        Fixture f;
        f.seed("A", "", 10);
        f.seed("B", "", 10);
        QVERIFY(addGoodsDiscount(f.db(), test::actor(), "A", {kVip, 80}));
        DiscountsWindow screen(f.ctx, "A");
        QVERIFY(screen.goodsFound());
        test::click(screen, "cmdAllLb");
        checkMessage(f.prompter, PromptIcon::Warning, "提示", "此商品没有类别！");
        // Only the warning is shown; no confirmation question is asked first.
        QCOMPARE(f.prompter.shown.size(), 1);
        QVERIFY(f.stored("B").isEmpty());
    }

    void theRealAddDialogAnswersModally() {
        Fixture f;
        f.seed("A", "饮料", 50);
        DiscountsWindow screen(f.ctx, "A");
        QVERIFY(screen.goodsFound());
        screen.show();
        // The click below opens the dialog modally and does not return until it closes, so the
        // answer must be set up first.
        test::whenModal([&](QWidget* d) {
            auto* dialog = qobject_cast<DiscountDialog*>(d);
            QVERIFY(dialog);
            auto* level = test::child<QComboBox>(dialog, "comLb");
            level->setCurrentIndex(level->findText(kVip));
            test::child<QLineEdit>(dialog, "txtZk")->setText("80");
            test::click(*dialog, "cmdAdd");
        });
        test::click(screen, "cmdAdd");
        QCOMPARE(f.stored("A"), (QList<QPair<QString, double>>{{kVip, 80}}));
        // The list refreshes after the modal add, showing the new rate's price of 40元.
        QCOMPARE(rows(discountList(screen)), (QList<QStringList>{{kVip, "80%", "40元"}}));
    }
};

QTEST_MAIN(DiscountScreensTest)
#include "DiscountScreensTest.moc"
