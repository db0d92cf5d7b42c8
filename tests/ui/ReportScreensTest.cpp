/*
 * Tests the member consumption and turnover report screens against sales inserted into the
 * counter's store. The tests check that searches list the expected rows, and that card reads go
 * only to the tab currently shown or are ignored. They also check that the session's card target
 * changes while a screen is open and is restored when the screen is destroyed. sale() writes one
 * sale header and one matching line. The ReportList contents are read back through table(), and
 * tab changes are driven through both button clicks and showTab.
 */
#include "Counter.h"
#include "Widgets.h"

#include "devices/reader/CardReader.h"
#include "ui/CardRouting.h"
#include "ui/reports/MemberConsumptionReport.h"
#include "ui/reports/TurnoverReport.h"
#include "ui/widgets/ReportList.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace norvex;

namespace {

using test::child;

// Inserts a con row that holds the cash and stored-value amounts. It then inserts one xiangxi line
// whose price and amount are their sum and whose item id is 'SP' followed by the sale id. For
// example, sale id 7 paid 20 + 30.5 gives item SP7 at 50.5. The returned id lets tests match
// report rows to sales.
qint64 sale(Database& db, const QString& card, double cash, double storedValue,
            const QDateTime& when, const QString& op = "admin") {
    db.execute("INSERT INTO con(MberID, xjfk, czkfk, createtime, czy) VALUES (?, ?, ?, ?, ?)",
               {card, cash, storedValue, when, op});
    const qint64 id = db.lastInsertId();
    db.execute("INSERT INTO xiangxi(conid, spid, spmc, dj, zk, zhdj, sl, je) "
               "VALUES (?, 'SP' || ?, '商品', ?, 100, ?, 1, ?)",
               {id, id, cash + storedValue, cash + storedValue, cash + storedValue});
    return id;
}

// Collects cell c of every row. QStringList::value yields an empty string for a row that is too
// short, instead of failing.
QStringList column(const ReportList* list, int c) {
    QStringList cells;
    for (const QStringList& row : list->table().rows) {
        cells << row.value(c);
    }
    return cells;
}

// visualRect is in viewport coordinates, so the click goes to the viewport at the centre of the
// row's first cell.
void clickRow(ReportList* list, int row) {
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// The cast relies on the counter's reader being a SimulatedCardReader. presentCard feeds the data
// in as if a card had been read.
void readCard(AppContext& ctx, const QString& data) {
    static_cast<SimulatedCardReader&>(*ctx.devices().reader).presentCard(data);
}

} // namespace

class ReportScreensTest : public QObject {
    Q_OBJECT

private slots:
    void consumptionSummaryListsTodaysSalesAndTheLinesOfTheClickedOne() {
        test::Counter counter; // today is 2026-05-20
        AppContext& ctx = counter.ctx;
        Database& db = ctx.store();
        db.execute("INSERT INTO mber(id, name, lv) VALUES ('100000000001', '张三', '普通会员')");
        // Sales at 08:00 and 23:59:59 today must both appear. The one at 23:59:59 yesterday must
        // not, which checks both edges of the default date range.
        const qint64 early =
            sale(db, "100000000001", 20, 30.5, QDateTime(QDate(2026, 5, 20), QTime(8, 0)));
        const qint64 late =
            sale(db, "000000000000", 7, 0, QDateTime(QDate(2026, 5, 20), QTime(23, 59, 59)));
        sale(db, "100000000001", 1, 0, QDateTime(QDate(2026, 5, 19), QTime(23, 59, 59)));
        QLineEdit consoleSearch;
        // Makes the console search field the card target for this scope. The test expects the
        // report screen to take over the target while it exists and to hand it back once it is
        // destroyed.
        CardTargetScope console(ctx, kCardConsoleSearch, &consoleSearch);

        {
            MemberConsumptionReport screen(ctx);
            screen.show();
            QCOMPARE(screen.windowTitle(), QStringLiteral("会员消费统计"));
            QCOMPARE(child<QDateEdit>(screen, "dtStart")->date(), QDate(2026, 5, 20));
            QCOMPARE(child<QComboBox>(screen, "comCzy")->currentText(), QStringLiteral("不限"));
            QCOMPARE(child<QComboBox>(screen, "comCzy2")->itemText(1), QStringLiteral("admin"));
            auto* records = child<ReportList>(screen, "lvXfjl");
            auto* lines = child<ReportList>(screen, "lvXfxx");
            QVERIFY(records->isEmpty()); // nothing until asked
            QCOMPARE(ctx.session().cardTarget, int(kCardConsumptionReport));

            child<QPushButton>(screen, "cmdSearch")->click();
            // The later sale comes first, so the records are expected newest first.
            QCOMPARE(column(records, 0),
                     QStringList({QString::number(late), QString::number(early)}));
            QCOMPARE(records->table().rows[1][3], QStringLiteral("张三"));
            // The early sale was paid 20 in cash and 30.5 in stored value, giving the 50.50元
            // total.
            QCOMPARE(records->table().rows[1][5], QStringLiteral("50.50元"));
            // Right after a search, the lines list shows the lines of the first record, which is
            // the late sale.
            QCOMPARE(column(lines, 0), QStringList({"SP" + QString::number(late)}));
            QVERIFY(child<QPushButton>(screen, "cmdSearch")->isEnabled());
            QVERIFY(child<QLabel>(screen, "picShow1")->isHidden());

            clickRow(records, 1);
            QCOMPARE(column(lines, 0), QStringList({"SP" + QString::number(early)}));
            QCOMPARE(lines->table().rows[0][2], QStringLiteral("50.50元"));

            // A card read into the summary tab fills its card field and searches at once.
            readCard(ctx, "XXXX100000000001");
            QCOMPARE(child<QLineEdit>(screen, "txtID")->text(), QStringLiteral("100000000001"));
            QCOMPARE(column(records, 0), QStringList({QString::number(early)}));
            QVERIFY(consoleSearch.text().isEmpty());
            QVERIFY(counter.prompter.empty());
        }
        QCOMPARE(ctx.session().cardTarget, int(kCardConsoleSearch));
    }

    void consumptionDetailTakesCardReadsOnItsOwnTab() {
        test::Counter counter;
        AppContext& ctx = counter.ctx;
        Database& db = ctx.store();
        sale(db, "123456789012", 5, 0, QDateTime(QDate(2026, 5, 18), QTime(10, 0)));
        sale(db, "000000000000", 3, 0, QDateTime(QDate(2026, 5, 20), QTime(11, 0)));
        MemberConsumptionReport screen(ctx);
        screen.show();
        child<QPushButton>(screen, "cmdTab1")->click();
        QVERIFY(child<QWidget>(screen, "Pic1")->isHidden());
        QVERIFY(!child<QWidget>(screen, "Pic2")->isHidden());
        QCOMPARE(ctx.session().cardTarget, int(kCardConsumptionReport2));
        // Moves the start date back so that the sale on 2026-05-18 falls inside the searched
        // range.
        child<QDateEdit>(screen, "dtStart2")->setDate(QDate(2026, 5, 1));
        auto* detail = child<ReportList>(screen, "lvXfmx");

        auto* card = child<QLineEdit>(screen, "txtID2");
        // The card field is trimmed before searching. The test expects "000" to find only the sale
        // recorded under card 000000000000.
        card->setText("  000 ");
        QTest::keyClick(card, Qt::Key_Return);
        QCOMPARE(card->text(), QStringLiteral("000"));
        QCOMPARE(column(detail, 3), QStringList({"000000000000"}));
        QVERIFY(screen.isVisible()); // Return searched, it did not close the screen

        readCard(ctx, "123456789012");
        QCOMPARE(card->text(), QStringLiteral("123456789012"));
        QCOMPARE(column(detail, 3), QStringList({"123456789012"}));
        // The read went to the detail tab only; the summary tab's card field stays empty.
        QVERIFY(child<QLineEdit>(screen, "txtID")->text().isEmpty());

        child<QPushButton>(screen, "cmdTab0")->click();
        QCOMPARE(ctx.session().cardTarget, int(kCardConsumptionReport));
    }

    void turnoverCountsEveryDayAndMonthAndIgnoresCardReads() {
        test::Counter counter;
        AppContext& ctx = counter.ctx;
        Database& db = ctx.store();
        // One day with 10 in cash, 5 in stored value and a thjl row of 3. The test expects its day
        // row to read 15.00, 5.00, 10.00 and 3.00.
        sale(db, "100000000001", 10, 5, QDateTime(QDate(2026, 5, 18), QTime(10, 0)));
        db.execute(
            "INSERT INTO thjl(conid, MberID, je, createtime) VALUES (1, '100000000001', 3, ?)",
            {QDateTime(QDate(2026, 5, 18), QTime(12, 0))});
        // A sale at the very end of March checks that it counts in 2026-03 and not in April.
        sale(db, "100000000001", 2.5, 0, QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)));
        QLineEdit consoleSearch;
        CardTargetScope console(ctx, kCardConsoleSearch, &consoleSearch);
        {
            TurnoverReport screen(ctx);
            screen.show();
            QCOMPARE(screen.windowTitle(), QStringLiteral("营业情况统计"));
            // The turnover screen sets the target to kCardNowhere, so the read below must reach
            // neither this screen nor the console field.
            QCOMPARE(ctx.session().cardTarget, int(kCardNowhere));
            readCard(ctx, "100000000001");
            QVERIFY(consoleSearch.text().isEmpty());

            child<QDateEdit>(screen, "dtStart")->setDate(QDate(2026, 5, 17));
            child<QPushButton>(screen, "cmdSearch1")->click();
            auto* days = child<ReportList>(screen, "lvTb1");
            // Every day from the start date through today (2026-05-20) gets a row, including days
            // without sales, which show 0.00元.
            const QList<QStringList> expectedDays = {
                {"2026-05-17", "0.00元", "0.00元", "0.00元", "0.00元"},
                {"2026-05-18", "15.00元", "5.00元", "10.00元", "3.00元"},
                {"2026-05-19", "0.00元", "0.00元", "0.00元", "0.00元"},
                {"2026-05-20", "0.00元", "0.00元", "0.00元", "0.00元"},
            };
            QCOMPARE(days->table().rows, expectedDays);
            QCOMPARE(days->table().headers.first(), QStringLiteral("日期"));
            QVERIFY(child<QPushButton>(screen, "cmdSearch1")->isEnabled());

            child<QPushButton>(screen, "dcButton2")->click();
            QVERIFY(child<QWidget>(screen, "Pic2")->isHidden());
            auto* months = child<ReportList>(screen, "lvTb2");
            QCOMPARE(child<QComboBox>(screen, "comY1")->currentText(), QStringLiteral("2026"));
            QCOMPARE(child<QComboBox>(screen, "comY1")->itemText(0), QStringLiteral("1980"));
            QCOMPARE(child<QComboBox>(screen, "comY2")->count(), 320);
            child<QPushButton>(screen, "cmdSearch2")->click();
            // With the default months only January 2026 is listed.
            QCOMPARE(column(months, 0), QStringList({"2026-01"})); // the defaults
            child<QComboBox>(screen, "comM2")->setCurrentText("5");
            child<QPushButton>(screen, "cmdSearch2")->click();
            QCOMPARE(column(months, 0),
                     QStringList({"2026-01", "2026-02", "2026-03", "2026-04", "2026-05"}));
            QCOMPARE(column(months, 1),
                     QStringList({"0.00元", "0.00元", "2.50元", "0.00元", "15.00元"}));
            // A start month of 6 after an end month of 5 must give an empty list and no prompt.
            child<QComboBox>(screen, "comM1")->setCurrentText("6");
            child<QPushButton>(screen, "cmdSearch2")->click();
            QVERIFY(months->isEmpty());
            QVERIFY(counter.prompter.empty());
        }
        QCOMPARE(ctx.session().cardTarget, int(kCardConsoleSearch));
    }

    // Each row walks one report through its tabs by clicks, then by code, and back.
    void tabButtonIsCheckedExactlyWhileItsTabIsShown_data() {
        QTest::addColumn<QString>("screenName");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("pages");
        // For the turnover screen, dcButton1 goes with Pic2 and dcButton2 with Pic1, so the pages
        // are listed in that order.
        QTest::newRow("会员消费统计")
            << "FrmMemXf" << QStringList{"cmdTab0", "cmdTab1"} << QStringList{"Pic1", "Pic2"};
        QTest::newRow("营业情况统计")
            << "FrmYyqk" << QStringList{"dcButton1", "dcButton2"} << QStringList{"Pic2", "Pic1"};
    }

    void tabButtonIsCheckedExactlyWhileItsTabIsShown() {
        QFETCH(QString, screenName);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, pages);
        test::Counter counter;
        // The QDialog pointer owns the screen. The showTab lambdas hold raw pointers, which stay
        // valid because screen outlives them to the end of the test.
        std::unique_ptr<QDialog> screen;
        std::function<void(int)> showTab;
        if (screenName == "FrmMemXf") {
            auto* memXf = new MemberConsumptionReport(counter.ctx);
            showTab = [memXf](int i) { memXf->showTab(i); };
            screen.reset(memXf);
        } else {
            auto* yyqk = new TurnoverReport(counter.ctx);
            showTab = [yyqk](int i) { yyqk->showTab(i); };
            screen.reset(yyqk);
        }
        screen->show();
        // For every tab, checks that its button is checkable, that it is checked only for the
        // shown index, and that only that tab's page is visible. The how text names the step in a
        // failure message.
        const auto expectShown = [&](int shown, const char* how) {
            for (int i = 0; i < buttons.size(); ++i) {
                auto* button = screen->findChild<QPushButton*>(buttons[i]);
                QVERIFY2(button && button->isCheckable(), qPrintable(buttons[i]));
                QVERIFY2(button->isChecked() == (i == shown),
                         qPrintable(QStringLiteral("%1 after %2").arg(buttons[i], how)));
                QCOMPARE(screen->findChild<QWidget*>(pages[i])->isVisible(), i == shown);
            }
        };
        expectShown(0, "opening");
        child<QPushButton>(*screen, qPrintable(buttons[1]))->click();
        expectShown(1, "clicking the second");
        // Clicking the checked button again must leave it checked rather than toggle it off.
        child<QPushButton>(*screen, qPrintable(buttons[1]))->click();
        expectShown(1, "clicking the shown one again");
        child<QPushButton>(*screen, qPrintable(buttons[0]))->click();
        expectShown(0, "clicking the first");
        showTab(1);
        expectShown(1, "showing the second by code");
        showTab(0);
        expectShown(0, "showing the first by code");
    }
};

QTEST_MAIN(ReportScreensTest)
#include "ReportScreensTest.moc"
