/*
 * Drives the goods sales statistics screen against a store seeded with two categories, two goods
 * and four sales, then checks each search against sums worked out by hand. The screen lives in an
 * inner scope. Inside it, the test changes the date, category and code filters before each click
 * on the search button, then exports the list. When the scope ends the screen is destroyed, and
 * the card routing it cleared while open must be back.
 */
#include "Counter.h"
#include "Widgets.h"

#include "devices/printer/ReportPrinter.h"
#include "ui/reports/GoodsStatisticsReport.h"
#include "ui/widgets/ReportList.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace norvex;

namespace {

using test::child;

// Records one sale as a con header row followed by a xiangxi detail row. The detail is tied to its
// header through lastInsertId, so both inserts must stay in this order on the same Database.
void sell(Database& db, const QDateTime& when, const QString& code, const QString& name,
          double quantity, double amount) {
    db.execute("INSERT INTO con(MberID, boolsp, createtime, czy) VALUES ('C1', 1, ?, 'admin')",
               {when});
    db.execute("INSERT INTO xiangxi(conid, spid, spmc, sl, je) VALUES (?, ?, ?, ?, ?)",
               {db.lastInsertId(), code, name, quantity, amount});
}

// Gathers column c of every row, giving an empty string for a row too short to have it, so a whole
// column can be compared at once.
QStringList column(const ReportTable& t, int c) {
    QStringList out;
    for (const QStringList& row : t.rows) {
        out << row.value(c);
    }
    return out;
}

} // namespace

class GoodsStatisticsScreenTest : public QObject {
    Q_OBJECT

private slots:
    void opensOnTodayAndFillsTheListFromTheFilters() {
        test::Counter counter;
        AppContext& ctx = counter.ctx;
        Database& db = ctx.store();
        db.execute("INSERT INTO splb(name) VALUES (?), (?)",
                   {QStringLiteral("饮料"), QStringLiteral("零食")});
        db.execute("INSERT INTO sp(spid, name, lb, dw, jj) VALUES ('A1', 'Cola', ?, ?, 6)",
                   {QStringLiteral("饮料"), QStringLiteral("瓶")});
        db.execute("INSERT INTO sp(spid, name, lb, jj) VALUES ('B2', 'Chips', ?, 1)",
                   {QStringLiteral("零食")});
        const QDate today = counter.clock.now().date();
        sell(db, QDateTime(today, QTime(9, 0)), "A1", "Cola", 2, 20);
        sell(db, QDateTime(today, QTime(10, 0)), "B2", "Chips", 1, 3);
        // The sale at 23:59:59 still counts as today. Yesterday's sale stays out until the start
        // date is moved back.
        sell(db, QDateTime(today, QTime(23, 59, 59)), "A1", "Cola", 1, 10);
        sell(db, QDateTime(today.addDays(-1), QTime(12, 0)), "B2", "Chips", 5, 15);

        // Set beforehand so the test can see the screen clear the card target while open and
        // restore it once destroyed.
        ctx.session().cardTarget = kCardConsoleSearch;
        {
            GoodsStatisticsReport screen(ctx);
            QCOMPARE(screen.windowTitle(), QStringLiteral("商品消费统计"));
            QCOMPARE(ctx.session().cardTarget, int(kCardNowhere));
            QCOMPARE(child<QDateEdit>(screen, "dtStart")->date(), today);
            QCOMPARE(child<QDateEdit>(screen, "dtEnd")->date(), today);
            auto* categories = child<QComboBox>(screen, "comLb");
            QCOMPARE(categories->currentText(), QStringLiteral("不限"));
            // The category box holds 不限 first, then one entry per splb row: 3 here.
            QCOMPARE(categories->count(), 3);
            QCOMPARE(categories->itemText(1), QStringLiteral("饮料"));
            auto* list = child<ReportList>(screen, "lvTb");
            QVERIFY(list->isEmpty());
            QCOMPARE(list->table().headers.value(8), QStringLiteral("利润率"));
            QVERIFY(child<QLabel>(screen, "picShow")->isHidden());

            auto* search = child<QPushButton>(screen, "cmdSearch");
            QCOMPARE(search->text(), QStringLiteral("查询(&S)"));
            search->click();
            // Today only: Cola sells 2 + 1 = 3 for 20 + 10 = 30.00. At a cost of 3 × 6 = 18, that
            // leaves 12.00 profit and a 12 / 30 = 40% margin.
            QCOMPARE(list->table().rows.size(), 2);
            QCOMPARE(list->table().rows[0],
                     QStringList({"A1", QStringLiteral("饮料"), "Cola", QStringLiteral("瓶"),
                                  "6.00", "3", "30.00", "12.00", "40%  "}));
            // Chips sells 1 for 3.00 at cost 1, leaving 2.00. The margin 2 / 3 shows as 66.66%,
            // cut at two places rather than rounded.
            QCOMPARE(list->table().rows[1].mid(5), QStringList({"1", "3.00", "2.00", "66.66%  "}));
            QVERIFY(search->isEnabled());
            QVERIFY(child<QLabel>(screen, "picShow")->isHidden());

            child<QDateEdit>(screen, "dtStart")->setDate(today.addDays(-1));
            categories->setCurrentText(QStringLiteral("零食"));
            search->click();
            QCOMPARE(column(list->table(), 0), QStringList{"B2"});
            // From yesterday on, Chips adds up to 1 + 5 = 6, and only the 零食 category is listed.
            QCOMPARE(list->table().rows[0].value(5), QStringLiteral("6"));

            // Spaces around the code are ignored, and A1 is listed even though 零食 is still the
            // chosen category.
            child<QLineEdit>(screen, "txtSpID")->setText(" A1 ");
            search->click();
            QCOMPARE(column(list->table(), 0), QStringList{"A1"});

            // Both export buttons hand the list on under the report's title.
            child<QPushButton>(screen, "cmdPrint")->click();
            const auto& printed =
                static_cast<RecordingReportPrinter&>(*ctx.devices().reportPrinter).printed;
            QCOMPARE(printed.size(), 1);
            QCOMPARE(printed[0].title, QStringLiteral("商品消费统计报表"));
            QCOMPARE(printed[0].rows, list->table().rows);
            child<QPushButton>(screen, "cmdExcel")->click();
            QCOMPARE(counter.prompter.last().title, QStringLiteral("导出为Excel文档"));
        }
        // Only once the screen is destroyed is the earlier card target back.
        QCOMPARE(ctx.session().cardTarget, int(kCardConsoleSearch));
    }
};

QTEST_MAIN(GoodsStatisticsScreenTest)
#include "GoodsStatisticsScreenTest.moc"
