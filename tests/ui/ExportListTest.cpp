/*
 * Checks exportReport, which writes a ReportTable to a spreadsheet file in one of two modes. With
 * printMode false it asks for a save path through the test prompter's queued texts. It then writes
 * the title into C1, the headers into row 3 and the rows from row 4, and hands the file to the
 * document opener. With printMode true it writes print.xlsx into the data folder and passes the
 * table to the report printer without any dialog. Each file is read back by a separate Python
 * reader, so the checks cover what another program sees. The tests also cover the rights check,
 * the overwrite question and several failure paths.
 */
#include "Counter.h"
#include "Faults.h"
#include "Workbook.h"

#include "devices/opener/DocumentOpener.h"
#include "devices/printer/ReportPrinter.h"
#include "ui/reports/ExportList.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvex;
using Kind = test::TestPrompter::Kind;

namespace {

// Every filled cell of the first sheet by its address, and the title cell's font, as a reader of
// spreadsheet files other than our writer sees them.
const char* const kReadBack = R"py(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
cells = {c.coordinate: c.value for row in ws.iter_rows() for c in row if c.value is not None}
f = ws['C1'].font
print(json.dumps({'cells': cells, 'font': [f.name, bool(f.b), f.sz],
                  'align': ws['C1'].alignment.horizontal}, ensure_ascii=False))
)py";

// Returns the JSON object the script prints: "cells" maps each filled address to its value, "font"
// holds C1's name, bold flag and size, and "align" holds its horizontal alignment.
QJsonObject readBack(const QString& path) {
    return test::readWithPython(kReadBack, path);
}

QVariantMap cellsOf(const QString& path) {
    return readBack(path).value("cells").toObject().toVariantMap();
}

QByteArray contentOf(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives empty bytes, which never equal the old content checked
    // after a refused overwrite.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// The rows differ in length, so C5 must be absent from the read-back cells rather than hold an
// empty string, and the apostrophe inside "A'1" must come back exactly as written.
ReportTable sample() {
    ReportTable t;
    t.headers = {QStringLiteral("会员卡号"), QStringLiteral("消费金额"), QStringLiteral("备注")};
    t.rows = {{"A'1", QStringLiteral("50.5元"), QStringLiteral("生日")},
              {"B2", QStringLiteral("12元")}}; // the remark was never filled
    return t;
}

// An opener that reports failure, used to check that an export counts as failed when the saved
// file cannot be shown, while the file itself is kept.
class FailingOpener : public DocumentOpener {
public:
    bool open(const QUrl&) override { return false; }
};

RecordingReportPrinter& printerOf(AppContext& ctx) {
    // Unchecked downcast: valid only while the context still holds a RecordingReportPrinter.
    return static_cast<RecordingReportPrinter&>(*ctx.devices().reportPrinter);
}

RecordingDocumentOpener& openerOf(AppContext& ctx) {
    // Also unchecked, so it must not be called once a test has swapped in another opener such as
    // FailingOpener.
    return static_cast<RecordingDocumentOpener&>(*ctx.devices().opener);
}

} // namespace

class ExportListTest : public QObject {
    Q_OBJECT

private slots:
    void exportWritesTheTitleHeadersAndRowsAndOpensTheFile() {
        test::Counter counter;
        QTemporaryDir out;
        // The queued text is the path the save dialog answers with; "report" has no extension, so
        // the file lands as report.xlsx.
        counter.prompter.texts.enqueue(out.filePath("report"));

        QVERIFY(
            exportReport(counter.ctx, nullptr, sample(), QStringLiteral("消费记录报表"), false));

        const QString file = out.filePath("report.xlsx");
        const QJsonObject book = readBack(file);
        const QVariantMap expected{
            {"C1", QStringLiteral("消费记录报表")},
            {"A3", QStringLiteral("会员卡号")},
            {"B3", QStringLiteral("消费金额")},
            {"C3", QStringLiteral("备注")},
            {"A4", "A'1"},
            {"B4", QStringLiteral("50.5元")},
            {"C4", QStringLiteral("生日")},
            {"A5", "B2"},
            {"B5", QStringLiteral("12元")},
        };
        QCOMPARE(book.value("cells").toObject().toVariantMap(), expected);
        // The title cell must be in 宋体, bold, at size 20, and centred, as the next check requires.
        QCOMPARE(book.value("font").toArray().toVariantList(),
                 QVariantList({QStringLiteral("宋体"), true, 20}));
        QCOMPARE(book.value("align").toString(), QStringLiteral("center"));
        QCOMPARE(test::fileMode(file), 0600); // members' data: for the owner only

        // Exactly one prompt, the save dialog: a successful export shows no closing message, and
        // the file is opened instead.
        QCOMPARE(counter.prompter.shown.size(), 1);
        QCOMPARE(counter.prompter.last().kind, Kind::SaveFile);
        QCOMPARE(counter.prompter.last().title, QStringLiteral("导出为Excel文档"));
        QCOMPARE(openerOf(counter.ctx).opened, QList<QUrl>{QUrl::fromLocalFile(file)});
        QVERIFY(printerOf(counter.ctx).printed.isEmpty());
    }

    void emptyAndOneColumnListsWriteOnlyWhatTheyHold_data() {
        QTest::addColumn<ReportTable>("table");
        QTest::addColumn<QVariantMap>("cells");
        ReportTable empty;
        empty.headers = {"H1", "H2"};
        // Headers without rows are not written at all, so only the title reaches the sheet.
        QTest::newRow("no rows: title only") << empty << QVariantMap{{"C1", "T"}};
        ReportTable single;
        single.headers = {QStringLiteral("卡号")};
        // The first row has a cell beyond the single header, and it must be dropped, so no B4
        // appears and the title still sits in C1.
        single.rows = {{"1", "stray"}, {"2"}};
        QTest::newRow("one column: column A only")
            << single
            << QVariantMap{{"C1", "T"}, {"A3", QStringLiteral("卡号")}, {"A4", "1"}, {"A5", "2"}};
    }
    void emptyAndOneColumnListsWriteOnlyWhatTheyHold() {
        QFETCH(ReportTable, table);
        QFETCH(QVariantMap, cells);
        test::Counter counter;
        QTemporaryDir out;
        counter.prompter.texts.enqueue(out.filePath("r.xlsx"));
        QVERIFY(exportReport(counter.ctx, nullptr, table, "T", false));
        // The whole cell map is compared, so any cell written beyond the table's shape fails the
        // row.
        QCOMPARE(cellsOf(out.filePath("r.xlsx")), cells);
    }

    void extensionIsAppendedUnlessPresentInAnyCase_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        // "xlsx" is matched case-insensitively as the final suffix; any other suffix, including
        // the older xls or a version-like ".2", gets .xlsx appended.
        QTest::newRow("bare name") << "report"
                                   << "report.xlsx";
        QTest::newRow("capitals stay") << "REPORT.XLSX"
                                       << "REPORT.XLSX";
        QTest::newRow("mixed case stays") << "r.XlSx"
                                          << "r.XlSx";
        QTest::newRow("old format gets the new one behind") << "r.xls"
                                                            << "r.xls.xlsx";
        QTest::newRow("dot inside the name") << "v1.2"
                                             << "v1.2.xlsx";
    }
    void extensionIsAppendedUnlessPresentInAnyCase() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        test::Counter counter;
        QTemporaryDir out;
        counter.prompter.texts.enqueue(out.filePath(chosen));
        QVERIFY(exportReport(counter.ctx, nullptr, sample(), "T", false));
        // Listing hidden files too makes sure no temporary or lock file is left beside the written
        // one.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{written});
        QCOMPARE(cellsOf(out.filePath(written)).value("C1").toString(), QStringLiteral("T"));
    }

    void cancelledDialogWritesAndAsksNothing() {
        test::Counter counter;
        // No text is queued, so the save dialog comes back without a path, and the call returns
        // false after that single prompt.
        QVERIFY(!exportReport(counter.ctx, nullptr, sample(), "T", false));
        QCOMPARE(counter.prompter.shown.size(), 1);
        QCOMPARE(counter.prompter.last().kind, Kind::SaveFile);
        QVERIFY(openerOf(counter.ctx).opened.isEmpty());
    }

    void existingFileIsReplacedOnlyAfterYes() {
        test::Counter counter;
        QTemporaryDir out;
        const QString file = out.filePath("r.xlsx");
        writeText(file, "old report");

        counter.prompter.texts.enqueue(file);
        // No yes/no answer is queued, so the overwrite question counts as no: the call returns
        // false and the old bytes stay.
        QVERIFY(!exportReport(counter.ctx, nullptr, sample(), "T", false));
        QCOMPARE(contentOf(file), QByteArray("old report"));
        const auto& asked = counter.prompter.last();
        QCOMPARE(asked.kind, Kind::Question);
        QCOMPARE(asked.title, QStringLiteral("提示 "));
        QCOMPARE(asked.text, QStringLiteral("此报表已经存在，是否覆盖？"));
        QVERIFY(openerOf(counter.ctx).opened.isEmpty());

        counter.prompter.texts.enqueue(file);
        // With yes queued, the same path is overwritten in place: A4 comes from the new sample and
        // no second file appears.
        counter.prompter.yesNo.enqueue(true);
        QVERIFY(exportReport(counter.ctx, nullptr, sample(), "T", false));
        QCOMPARE(cellsOf(file).value("A4").toString(), QStringLiteral("A'1"));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"r.xlsx"});
    }

    void withoutRightEightNothingIsWritten() {
        // The eighth character of the rights string is 0, which is the right the test name refers
        // to.
        test::Counter counter("111111101111");
        QTemporaryDir out;
        counter.prompter.texts.enqueue(out.filePath("r.xlsx"));
        // Both modes are refused the same way, with one warning each and no save dialog before it.
        for (bool printMode : {false, true}) {
            // Clearing first makes shown.size() count only this call's prompts.
            counter.prompter.clear();
            QVERIFY(!exportReport(counter.ctx, nullptr, sample(), "T", printMode));
            QCOMPARE(counter.prompter.shown.size(), 1);
            QCOMPARE(counter.prompter.last().kind, Kind::Message);
            QCOMPARE(counter.prompter.last().icon, PromptIcon::Warning);
            QCOMPARE(counter.prompter.last().title, QStringLiteral("提示"));
            QCOMPARE(counter.prompter.last().text, QStringLiteral("您没有权限执行此操作！"));
        }
        QVERIFY(QDir(out.path()).isEmpty());
        // The print work copy must not exist either, so the refusal comes before any file is
        // written in print mode.
        QVERIFY(!QFile::exists(QDir(counter.ctx.dataFolder()).filePath("print.xlsx")));
        QVERIFY(printerOf(counter.ctx).printed.isEmpty());
    }

    void printModeWritesTheWorkCopyAndPrintsTheSameReport() {
        test::Counter counter;
        const QString workCopy = QDir(counter.ctx.dataFolder()).filePath("print.xlsx");
        const ReportTable table = sample();
        QVERIFY(exportReport(counter.ctx, nullptr, table, QStringLiteral("会员余额报表"), true));
        // The second print replaces the work copy without asking.
        ReportTable second = table;
        // The second table lacks the row that filled A5.
        second.rows.removeLast();
        QVERIFY(exportReport(counter.ctx, nullptr, second, QStringLiteral("会员余额报表"), true));

        // Print mode shows no dialog even though print.xlsx already exists from the first call.
        QVERIFY(counter.prompter.empty());
        const auto& printed = printerOf(counter.ctx).printed;
        QCOMPARE(printed.size(), 2);
        QCOMPARE(printed[0].title, QStringLiteral("会员余额报表"));
        QCOMPARE(printed[0].headers, table.headers);
        QCOMPARE(printed[0].rows, table.rows);
        QCOMPARE(printed[1].rows, second.rows);
        const QVariantMap cells = cellsOf(workCopy);
        QCOMPARE(cells.value("A4").toString(), QStringLiteral("A'1"));
        // A missing A5 shows the work copy was rewritten whole, not laid over the first print.
        QVERIFY(!cells.contains("A5"));
        QCOMPARE(test::fileMode(workCopy), 0600);
        QVERIFY(openerOf(counter.ctx).opened.isEmpty());
    }

    void failuresAreToldAndReportedAsFailures() {
        test::Counter counter;
        QTemporaryDir out;

        // A folder that does not exist cannot take the file.
        counter.prompter.texts.enqueue(out.filePath("missing/r"));
        // Writing into a subfolder that does not exist fails, so a Critical box appears and the
        // opener is never asked.
        QVERIFY(!exportReport(counter.ctx, nullptr, sample(), "T", false));
        QCOMPARE(counter.prompter.last().icon, PromptIcon::Critical);
        QCOMPARE(counter.prompter.last().title, QStringLiteral("错误提示"));
        QVERIFY(counter.prompter.last().text.startsWith(QStringLiteral("报表文件无法保存：")));
        QVERIFY(openerOf(counter.ctx).opened.isEmpty());

        // No program to show the file: it stays saved, and the operator learns where.
        counter.ctx.devices().opener = std::make_unique<FailingOpener>();
        // From here the context holds FailingOpener.
        counter.prompter.texts.enqueue(out.filePath("r"));
        // The write succeeds but opening fails, so the export still returns false, and the warning
        // carries the saved path.
        QVERIFY(!exportReport(counter.ctx, nullptr, sample(), "T", false));
        QVERIFY(QFile::exists(out.filePath("r.xlsx")));
        QCOMPARE(counter.prompter.last().icon, PromptIcon::Warning);
        QVERIFY(counter.prompter.last().text.contains(out.filePath("r.xlsx")));

        // A preview closed without printing is no failure: nothing printed, nothing told.
        auto& printer = printerOf(counter.ctx);
        printer.answer = PrintResult::NotPrinted;
        // Clearing the prompter makes the emptiness check cover this call alone; previewed counts
        // the preview even though printed stays empty.
        counter.prompter.clear();
        QVERIFY(!exportReport(counter.ctx, nullptr, sample(), "T", true));
        QCOMPARE(printer.previewed.size(), 1);
        QVERIFY(printer.printed.isEmpty());
        QVERIFY(counter.prompter.empty());

        // Unlike NotPrinted, a Failed print produces a Critical box naming the printer.
        printer.answer = PrintResult::Failed;
        QVERIFY(!exportReport(counter.ctx, nullptr, sample(), "T", true));
        QCOMPARE(counter.prompter.last().icon, PromptIcon::Critical);
        QCOMPARE(counter.prompter.last().text, QStringLiteral("报表打印失败，请检查打印机！"));
    }
};

QTEST_MAIN(ExportListTest)
#include "ExportListTest.moc"
