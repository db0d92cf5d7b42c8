/*
 * Drives the report screens against a test counter's database. Each test seeds sales, returns,
 * members and recharges, then presses the search, export and print buttons and checks what the
 * lists, charts, workbooks and printed pages show. The helpers in the anonymous namespace turn a
 * ReportTable column, a chart's bar sets and its line into plain lists of numbers, so each chart
 * can be compared figure by figure with the list it was drawn from. Workbooks are checked by
 * listing their zip entries through a Python script and reading cells with test::workbookCells.
 * Printouts are checked through the RecordingReportPrinter's previewed pages or the raw PDF text
 * that QtReportPrinter::savePdf writes. Each test builds its own Counter, so no state carries from
 * one test to the next.
 */
#include "Counter.h"
#include "Rows.h"
#include "Widgets.h"
#include "Workbook.h"

#include "core/store/Money.h"
#include "devices/printer/ReportPrinter.h"
#include "ui/reports/BalanceReport.h"
#include "ui/reports/GoodsStatisticsReport.h"
#include "ui/reports/QtReportPrinter.h"
#include "ui/reports/RechargeRecordsReport.h"
#include "ui/reports/ReportChart.h"
#include "ui/reports/TurnoverReport.h"
#include "ui/widgets/ReportList.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHorizontalBarSeries>
#include <QJsonArray>
#include <QLineSeries>
#include <QPageLayout>
#include <QPageSize>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStackedBarSeries>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QtTest>

#include <memory>

using namespace norvex;

namespace {

using test::child;

// Shop name that the printout test writes into the counter's settings and expects back in every
// page heading.
const QString kShop = QStringLiteral("幸福路店");

using test::consume;
using test::giveBack;

// Records a sale of a single unit as two rows: a con row, then an xiangxi detail row keyed by the
// con row's lastInsertId. The detail must therefore be inserted right after its header, with no
// other insert between them.
void sell(Database& db, const QDateTime& when, const QString& code, const QString& name,
          double amount) {
    db.execute("INSERT INTO con(MberID, boolsp, createtime, czy) VALUES ('C1', 1, ?, 'admin')",
               {when});
    db.execute("INSERT INTO xiangxi(conid, spid, spmc, sl, je) VALUES (?, ?, ?, 1, ?)",
               {db.lastInsertId(), code, name, amount});
}

// The figure a list cell shows, unit and all ("12.50元" reads 12.5).
double figure(const QString& cell) {
    return Money::parse(cell).toReal();
}

// Gives one number per row from the column named header. A header that is not in the table gives c
// = -1, and row.value(-1) then returns an empty QString for every row.
QList<double> columnFigures(const ReportTable& t, const QString& header) {
    const int c = int(t.headers.indexOf(header));
    QList<double> out;
    for (const QStringList& row : t.rows) {
        out << figure(row.value(c));
    }
    return out;
}

// Copies a bar set's values in order, so they can be compared with a list from columnFigures.
QList<double> setValues(const QBarSet* set) {
    QList<double> out;
    for (int i = 0; i < set->count(); ++i) {
        out << set->at(i);
    }
    return out;
}

// Finds a bar set by its label. qFatal aborts the whole test run when no set carries that label,
// so a missing series fails loudly instead of handing back null.
QBarSet* barSet(QAbstractBarSeries* series, const QString& label) {
    for (QBarSet* set : series->barSets()) {
        if (set->label() == label) {
            return set;
        }
    }
    qFatal("no bar set %s", qPrintable(label));
}

// Returns the last series of the chart that casts to Series, or nullptr when there is none.
// Callers check the result with QVERIFY before using it.
template <class Series> Series* onlySeries(const ReportChart* chart) {
    Series* found = nullptr;
    for (QAbstractSeries* s : chart->chart()->series()) {
        if (auto* typed = qobject_cast<Series*>(s)) {
            found = typed;
        }
    }
    return found;
}

// The turnover chart against its list: bars of cash and stored value, a line of returns, one
// category per period.
void expectChartHoldsTheList(const ReportChart* chart, const ReportList* list) {
    const ReportTable& t = list->table();
    auto* bars = onlySeries<QStackedBarSeries>(chart);
    auto* line = onlySeries<QLineSeries>(chart);
    QVERIFY(bars && line);
    QCOMPARE(setValues(barSet(bars, QStringLiteral("现金"))), columnFigures(t, "现金"));
    QCOMPARE(setValues(barSet(bars, QStringLiteral("储值卡"))), columnFigures(t, "储值卡"));
    QList<double> returns;
    // Each point of the returns line must sit at x equal to its index, the slot of that period's
    // category, so the line lines up with the bars.
    for (int i = 0; i < line->count(); ++i) {
        QCOMPARE(line->at(i).x(), double(i));
        returns << line->at(i).y();
    }
    QCOMPARE(returns, columnFigures(t, "退货金额"));
    // The category axis is taken as the first axis attached to the bar series, with one category
    // per table row.
    auto* axis = qobject_cast<QBarCategoryAxis*>(bars->attachedAxes().value(0));
    QVERIFY(axis);
    QCOMPARE(axis->count(), t.rowCount());
}

// The value axis of a chart never shows the same label twice.
void expectDistinctValueLabels(const ReportChart* chart) {
    QValueAxis* axis = nullptr;
    for (QAbstractAxis* a : chart->chart()->axes()) {
        // Keeps the first QValueAxis found; any later value axis is ignored.
        axis = axis ? axis : qobject_cast<QValueAxis*>(a);
    }
    QVERIFY(axis);
    QStringList labels;
    // Rebuilds the labels the way the axis prints them: tickCount evenly spaced values from min to
    // max, each formatted with labelFormat. The division needs tickCount of at least 2. For
    // example, min 0, max 20 and 5 ticks give a step of 5 and the values 0, 5, 10, 15, 20.
    const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
    for (int i = 0; i < axis->tickCount(); ++i) {
        labels << QString::asprintf(axis->labelFormat().toLatin1().constData(),
                                    axis->min() + i * step);
    }
    // Two ticks that format alike shrink the set below the list. For example, 0.1 and 0.12 both
    // read "0.1" under a one-decimal format.
    QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
}

// The names of the zip entries of a file (a workbook) that match `pattern`.
QStringList zipEntries(const QString& path, const QString& pattern) {
    // The script prints the archive's entry names as JSON, and the code reads them back from the
    // "names" array of the returned object.
    static const char* const script = R"py(
import json, sys, zipfile
print(json.dumps({"names": zipfile.ZipFile(sys.argv[1]).namelist()}))
)py";
    QStringList names;
    // The pattern is not anchored, so callers add ^ and $ themselves where they need them.
    const QRegularExpression re(pattern);
    for (const QJsonValue& v : test::readWithPython(script, path).value("names").toArray()) {
        if (re.match(v.toString()).hasMatch()) {
            names << v.toString();
        }
    }
    return names;
}

RecordingReportPrinter& recorder(AppContext& ctx) {
    // The cast has no runtime check, so the context's report printer must be a
    // RecordingReportPrinter before previewed can be read.
    return static_cast<RecordingReportPrinter&>(*ctx.devices().reportPrinter);
}

// A turnover fixture: two days of business and a return in the counter's month, one in March.
void seedTurnover(Database& db) {
    // The first day's two sales add up to 10.10 on one side and 5.20 on the other, 15.30 in all,
    // with a 3.00 return. The next day adds 2.50 just before midnight. March adds 7 and 1, which
    // fall outside the day range but inside the month range.
    consume(db, 10, 5, QDateTime(QDate(2026, 5, 18), QTime(10, 0)));
    consume(db, 0.1, 0.2, QDateTime(QDate(2026, 5, 18), QTime(11, 0)));
    giveBack(db, 3, QDateTime(QDate(2026, 5, 18), QTime(12, 0)));
    consume(db, 2.5, 0, QDateTime(QDate(2026, 5, 19), QTime(23, 59, 59)));
    consume(db, 7, 1, QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
}

} // namespace

class ReportChartsTest : public QObject {
    Q_OBJECT

private slots:
    void turnoverChartsHoldTheFiguresOfTheirListsAndTheListsEndInTotals() {
        test::Counter counter;
        seedTurnover(counter.ctx.store());
        TurnoverReport screen(counter.ctx);
        screen.show();
        auto* days = child<ReportList>(screen, "lvTb1");
        auto* dayChart = child<ReportChart>(screen, "chartTb1");
        QVERIFY(dayChart->chart()->series().isEmpty()); // nothing until counted
        // The picture also stays null until a search has drawn something.
        QVERIFY(dayChart->picture().isNull());

        // Only the start is set; the end keeps the date the screen opens with, which the expected
        // rows show as the last day.
        child<QDateEdit>(screen, "dtStart")->setDate(QDate(2026, 5, 17));
        child<QPushButton>(screen, "cmdSearch1")->click();
        // Days with no business still get a row of zeros. In the second row, 15.30 = 10.10 + 5.20,
        // with the 3.00 return in the last column. The totals add up each column, for example
        // 17.80 = 15.30 + 2.50 and 12.60 = 10.10 + 2.50.
        const QList<QStringList> expectedDays = {
            {"2026-05-17", "0.00元", "0.00元", "0.00元", "0.00元"},
            {"2026-05-18", "15.30元", "5.20元", "10.10元", "3.00元"},
            {"2026-05-19", "2.50元", "0.00元", "2.50元", "0.00元"},
            {"2026-05-20", "0.00元", "0.00元", "0.00元", "0.00元"},
        };
        QCOMPARE(days->table().rows, expectedDays);
        QCOMPARE(days->table().totals,
                 QStringList({"合计", "17.80元", "5.20元", "12.60元", "3.00元"}));
        expectChartHoldsTheList(dayChart, days);
        expectDistinctValueLabels(dayChart);

        // The totals row is shown last, in bold, and cannot be picked as a row of the list.
        QAbstractItemModel* model = days->model();
        // Four day rows plus the totals row make five model rows, so index 4 is the totals row.
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(model->index(4, 0).data().toString(), QStringLiteral("合计"));
        QCOMPARE(model->index(4, 1).data().toString(), QStringLiteral("17.80元"));
        QVERIFY(model->index(4, 1).data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(!(model->flags(model->index(4, 0)) & Qt::ItemIsSelectable));
        // Selecting the totals row leaves nothing selected, so selectedRow reports -1.
        days->selectRow(4);
        QCOMPARE(days->selectedRow(), -1);

        // A quiet day: an axis of nothing but zeros still reads as distinct figures.
        const QDate shownEnd = child<QDateEdit>(screen, "dtEnd")->date();
        child<QDateEdit>(screen, "dtStart")->setDate(QDate(2026, 5, 20));
        child<QDateEdit>(screen, "dtEnd")->setDate(QDate(2026, 5, 20));
        child<QPushButton>(screen, "cmdSearch1")->click();
        // With start and end on the same day the list has a single row, and every figure the axis
        // spans is zero.
        QCOMPARE(days->table().rowCount(), 1);
        expectDistinctValueLabels(dayChart);
        child<QDateEdit>(screen, "dtEnd")->setDate(shownEnd);

        child<QPushButton>(screen, "dcButton2")->click();
        child<QComboBox>(screen, "comM2")->setCurrentText("5");
        child<QPushButton>(screen, "cmdSearch2")->click();
        auto* months = child<ReportList>(screen, "lvTb2");
        QCOMPARE(months->table().rowCount(), 5);
        // The month totals add March's 7 + 1 = 8 to the day totals: 25.80 = 17.80 + 8, 6.20 = 5.20
        // + 1 and 19.60 = 12.60 + 7.
        QCOMPARE(months->table().totals,
                 QStringList({"合计", "25.80元", "6.20元", "19.60元", "3.00元"}));
        expectChartHoldsTheList(child<ReportChart>(screen, "chartTb2"), months);

        // A range with no periods empties the chart with the list.
        child<QComboBox>(screen, "comM1")->setCurrentText("6");
        // Month 6 as the start and month 5 as the end leave no period between them.
        child<QPushButton>(screen, "cmdSearch2")->click();
        QVERIFY(months->isEmpty());
        QVERIFY(months->table().totals.isEmpty());
        QVERIFY(child<ReportChart>(screen, "chartTb2")->chart()->series().isEmpty());
        // None of the searches above raised a prompt.
        QVERIFY(counter.prompter.empty());
    }

    void goodsChartShowsTheTenBestSellersLargestOnTop() {
        test::Counter counter;
        Database& db = counter.ctx.store();
        // All the sales fall on the clock's day at nine, inside the range the screen searches when
        // it opens.
        const QDateTime today(counter.clock.today(), QTime(9, 0));
        // Twelve goods; G05 is sold twice and so climbs from 5 to 5 + 9.5.
        for (int i = 1; i <= 12; ++i) {
            // Codes are zero-padded to two digits, G01 to G12, and good i sells for i.
            const QString code = QStringLiteral("G%1").arg(i, 2, 10, QLatin1Char('0'));
            sell(db, today, code, QStringLiteral("商品") + code, i);
        }
        sell(db, today, "G05", QStringLiteral("商品G05"), 9.5);

        GoodsStatisticsReport screen(counter.ctx);
        screen.show();
        child<QPushButton>(screen, "cmdSearch")->click();
        auto* list = child<ReportList>(screen, "lvTb");
        QCOMPARE(list->table().rowCount(), 12);
        // The quantity 13 is twelve sales plus G05's second one. The amount 87.50 is 1 + … + 12 =
        // 78, plus 9.5.
        QCOMPARE(list->table().totals.mid(5, 3),
                 QStringList({"13", "87.50", "87.50"})); // no purchase prices: all profit
        QCOMPARE(list->table().rows[0].value(6), QStringLiteral("1.00"));

        auto* bars = onlySeries<QHorizontalBarSeries>(child<ReportChart>(screen, "chartTb"));
        QVERIFY(bars);
        QCOMPARE(bars->count(), 1);
        // Drawn bottom up: the last bar is the best seller.
        QList<double> amounts = columnFigures(list->table(), "售出金额（元）");
        // Sorted, the amounts run 1, 2, 3, 4, 6, …, 12, 14.5. Dropping the two smallest leaves the
        // ten that are drawn, from G03 at 3 up to G05 at 14.5. That is why the first category is
        // G03 and the last is G05.
        std::sort(amounts.begin(), amounts.end());
        QCOMPARE(setValues(bars->barSets().first()), amounts.mid(2));
        auto* names = qobject_cast<QBarCategoryAxis*>(bars->attachedAxes().value(0));
        QVERIFY(names);
        QCOMPARE(names->categories().last(), QStringLiteral("商品G05"));
        QCOMPARE(names->categories().first(), QStringLiteral("商品G03"));
    }

    void theWorkbookHoldsTotalsAndTheChartAsAPicture() {
        test::Counter counter;
        seedTurnover(counter.ctx.store());
        // QTemporaryDir removes the exported files when the test ends.
        QTemporaryDir out;
        TurnoverReport screen(counter.ctx);
        screen.show();
        child<QDateEdit>(screen, "dtStart")->setDate(QDate(2026, 5, 17));
        child<QPushButton>(screen, "cmdSearch1")->click();

        const QString file = out.filePath("days.xlsx");
        // The queued text answers the prompter when the export asks for a file name, so no dialog
        // opens.
        counter.prompter.texts.enqueue(file);
        child<QPushButton>(screen, "cmdExcel1")->click();
        QVERIFY(QFile::exists(file));
        // Exactly one PNG under xl/media: the chart embedded as a picture.
        QCOMPARE(zipEntries(file, "^xl/media/.*\\.png$").size(), 1);
        const QJsonObject cells = test::workbookCells(file);
        // Headers in row 3, four days from row 4, the totals in row 8.
        QCOMPARE(cells.value("A8").toArray().first().toString(), QStringLiteral("合计"));
        QCOMPARE(cells.value("B8").toArray().first().toString(), QStringLiteral("17.80元"));

        // Without figures there is no picture.
        child<QDateEdit>(screen, "dtStart")->setDate(QDate(2026, 5, 21));
        // A start after the end date leaves no rows. The export still writes the file, but with no
        // media entry.
        child<QPushButton>(screen, "cmdSearch1")->click();
        const QString empty = out.filePath("none.xlsx");
        counter.prompter.texts.enqueue(empty);
        child<QPushButton>(screen, "cmdExcel1")->click();
        QVERIFY(QFile::exists(empty));
        QVERIFY(zipEntries(empty, "^xl/media/").isEmpty());
    }

    // Every printout carries the shop, the days covered, the print time and the totals; the
    // charted reports add their chart.
    void printoutsCarryTheHeadingTotalsAndChart() {
        // The settings give fdmc the value kShop, which each page heading must carry back as
        // shopName.
        test::Counter counter("111111111111", {{"fdmc", kShop}});
        seedTurnover(counter.ctx.store());
        // A fixed clock makes printedAt exact to the second.
        counter.clock.set(QDateTime(QDate(2026, 5, 20), QTime(18, 30, 15)));
        AppContext& ctx = counter.ctx;
        ctx.store().execute("INSERT INTO mber(id, name, ye) VALUES ('M1', '张三', 12.5), "
                            "('M2', '李四', 0.25)");

        {
            TurnoverReport screen(ctx);
            child<QDateEdit>(screen, "dtStart")->setDate(QDate(2026, 5, 17));
            child<QPushButton>(screen, "cmdSearch1")->click();
            child<QPushButton>(screen, "cmdPrint1")->click();
            // previewed collects the pages sent to preview, so last() is the one just printed.
            const ReportPage page = recorder(ctx).previewed.last();
            QCOMPARE(page.title, QStringLiteral("日营业额统计报表"));
            QCOMPARE(page.shopName, kShop);
            QCOMPARE(page.period, QStringLiteral("2026-05-17 至 2026-05-20"));
            QCOMPARE(page.printedAt, QDateTime(QDate(2026, 5, 20), QTime(18, 30, 15)));
            QCOMPARE(page.totals, child<ReportList>(screen, "lvTb1")->table().totals);
            QVERIFY(!page.chart.isNull());
            QVERIFY(page.chart.width() > page.chart.height());

            child<QPushButton>(screen, "dcButton2")->click();
            child<QComboBox>(screen, "comM1")->setCurrentText("3");
            child<QComboBox>(screen, "comM2")->setCurrentText("5");
            child<QPushButton>(screen, "cmdSearch2")->click();
            child<QPushButton>(screen, "cmdPrint2")->click();
            // Month printouts give the period as the first and last month.
            QCOMPARE(recorder(ctx).previewed.last().period, QStringLiteral("2026-03 至 2026-05"));
            QVERIFY(!recorder(ctx).previewed.last().chart.isNull());
        }
        {
            BalanceReport screen(ctx);
            child<QPushButton>(screen, "cmdAll")->click();
            child<QPushButton>(screen, "cmdPrint")->click();
            const ReportPage page = recorder(ctx).previewed.last();
            QCOMPARE(page.shopName, kShop);
            QVERIFY(page.period.isEmpty()); // balances are as of now, not of a range
            // 12.75 is the two balances, 12.5 + 0.25; the middle column's total is empty.
            QCOMPARE(page.totals, QStringList({"合计", "", "12.75元"}));
            QVERIFY(page.chart.isNull());
        }
        {
            // Both recharges are stamped with the clock's now. The search, left as the screen
            // opens, finds them, and the period is that single day.
            ctx.store().execute(
                "INSERT INTO czjl(MberID, mbername, ssje, czje, czy, createtime) "
                "VALUES ('M1', '张三', 100, 110, 'admin', ?), ('M2', '李四', 0.5, 0.5, 'admin', ?)",
                {counter.clock.now(), counter.clock.now()});
            RechargeRecordsReport screen(ctx);
            child<QPushButton>(screen, "cmdSearch")->click();
            child<QPushButton>(screen, "cmdPrint")->click();
            const ReportPage page = recorder(ctx).previewed.last();
            QCOMPARE(page.period, QStringLiteral("2026-05-20"));
            // 100.50 = 100 + 0.5 and 110.50 = 110 + 0.5, in the fifth and sixth total columns.
            QCOMPARE(page.totals.mid(4, 2), QStringList({"100.50元", "110.50元"}));
            QCOMPARE(page.rows.size(), 2);
        }
        QVERIFY(counter.prompter.empty());
    }

    // The chart follows the table; when the page has no room left it gets a page of its own.
    void theChartIsPaintedAfterTheTable() {
        test::Counter counter;
        QTemporaryDir out;
        // A five-row page with totals and a heading, printed on A4 portrait with no margins.
        ReportPage page{"T", {"日期", "营业额"}, {}};
        for (int i = 0; i < 5; ++i) {
            page.rows.append({QString::number(i), "1.00元"});
        }
        page.totals = {"合计", "5.00元"};
        page.shopName = kShop;
        page.period = "2026-05-01 至 2026-05-20";
        page.printedAt = counter.clock.now();
        const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());

        const auto pdf = [&](const QString& name, const ReportPage& p) {
            const QString path = out.filePath(name);
            // QVERIFY returns from the function it sits in, so it runs inside a void lambda and
            // the outer lambda can still return the PDF text. On a failure the test is marked
            // failed but the file is still read.
            [&] { QVERIFY(QtReportPrinter::savePdf(path, p, layout).isEmpty()); }();
            QFile f(path);
            // Latin-1 keeps each byte as one character, so the regexes can count raw PDF objects.
            // An unreadable file gives an empty string.
            return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
        };
        // The \b keeps /Pages, the page tree, out of the count.
        static const QRegularExpression pageObject(QStringLiteral("/Type\\s*/Page\\b"));
        static const QRegularExpression image(QStringLiteral("/Subtype\\s*/Image"));

        const QString plain = pdf("plain.pdf", page);
        // Any non-null image will do here.
        QImage chart(960, 480, QImage::Format_RGB32);
        chart.fill(Qt::blue);
        page.chart = chart;
        const QString charted = pdf("charted.pdf", page);
        QVERIFY(!plain.contains(image));
        QVERIFY(charted.contains(image));
        // Both five-row printouts fit on one page, the chart included.
        QCOMPARE(plain.count(pageObject), 1);
        QCOMPARE(charted.count(pageObject), 1);

        // As many rows as one page holds leave no room: the chart takes the next page.
        page.chart = QImage();
        // Rows are added until a second page appears, and then the last one is removed. This
        // leaves exactly as many rows as one page holds.
        while (pdf("full.pdf", page).count(pageObject) == 1) {
            page.rows.append({QString::number(page.rows.size()), "1.00元"});
        }
        page.rows.removeLast();
        QCOMPARE(pdf("full.pdf", page).count(pageObject), 1);
        page.chart = chart;
        // Adding the chart to a full page pushes it onto a second page.
        QCOMPARE(pdf("full-charted.pdf", page).count(pageObject), 2);
    }
};

QTEST_MAIN(ReportChartsTest)
#include "ReportChartsTest.moc"
