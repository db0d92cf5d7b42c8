/*
 * Tests receipt printing in two layers. printReceipt runs against a RecordingReceiptPrinter that
 * lists installed printer names and records each job; the tests check the chosen printer, the
 * copies, the composed lines, the outcome and any prompt. QtReceiptPrinter's static helpers are
 * then checked directly: the paper width picked from the text's columns and the printer's width,
 * one PDF page per copy sized to the receipt, and line painting at a thermal printer's resolution.
 * dir, clock and prompter are shared by all test functions, and init clears the prompter before
 * each one.
 */
#include "TestPrompter.h"

#include "core/transactions/Receipt.h"
#include "devices/printer/ReceiptPrinter.h"
#include "ui/AppContext.h"
#include "ui/transactions/PrintReceipt.h"
#include "ui/widgets/QtReceiptPrinter.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvex;

namespace {

// Body lines with quotes, passed unchanged between the receipt's two separators.
const QStringList kBody = {"会员卡号：100200300400", "会员姓名：O'Neil \"小王\"",
                           "消费金额：12.5元", "最新余额：87.5元"};

struct PdfPages {
    int count = 0;
    QList<QSizeF> sizesPt;
};

// Reads the page boxes Qt writes into a PDF (page objects are not compressed).
PdfPages readPdf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Read as Latin-1 so each byte stays one character. A file that cannot be opened gives zero
    // pages.
    const QString text = QString::fromLatin1(file.readAll());
    PdfPages pages;
    // \b keeps /Type /Pages from counting as a page; below, only boxes starting at 0 0 are read.
    pages.count = int(text.count(QRegularExpression("/Type\\s*/Page\\b")));
    QRegularExpression box("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]");
    for (auto it = box.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        pages.sizesPt.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return pages;
}

// 25.4 mm and 72 points make an inch, so 58 mm is about 164.4 pt.
double mmToPt(double mm) {
    return mm / 25.4 * 72;
}

} // namespace

class ReceiptPrintTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Fixed, so the receipt's time line is known in advance; it appears formatted in the expected
    // lines below.
    FixedClock clock{QDateTime(QDate(2026, 5, 20), QTime(18, 4, 9))};
    test::TestPrompter prompter;

    void configure(AppContext& ctx, const QString& printer, int copies) {
        Session& s = ctx.session();
        s.receiptPrinter = printer;
        s.receiptCopies = copies;
        // Titles and footers carry quotes, and footer1 is empty to show that an empty field still
        // keeps its line.
        s.receiptTitle1 = "阿芳's \"美发\"";
        s.receiptTitle2 = "会员消费小票";
        s.receiptFooter1 = "";
        s.receiptFooter2 = "谢谢' OR '1'='1";
    }

private slots:
    void init() { prompter.clear(); }

    void printsTheFramedReceiptOnTheChosenPrinter_data() {
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("jobs");
        // Two copies are one job with copies set to 2, not two jobs; no copies gives NoCopies and
        // no job.
        QTest::newRow("one copy") << 1 << int(ReceiptOutcome::Printed) << 1;
        QTest::newRow("two copies") << 2 << int(ReceiptOutcome::Printed) << 1;
        QTest::newRow("no copies") << 0 << int(ReceiptOutcome::NoCopies) << 0;
    }
    void printsTheFramedReceiptOnTheChosenPrinter() {
        QFETCH(int, copies);
        QFETCH(int, outcome);
        QFETCH(int, jobs);
        // A context on the shared folder with key "k"; printReceipt reads the session fields that
        // configure sets.
        AppContext ctx(dir.path(), "k", clock, prompter);
        configure(ctx, "POS-58 柜台", copies);
        RecordingReceiptPrinter printer({"Office A4", "POS-58 柜台", "POS-80"});

        QCOMPARE(int(printReceipt(ctx, printer, nullptr, kBody)), outcome);
        QVERIFY(prompter.empty());
        QCOMPARE(printer.jobs.size(), jobs);
        // pages() equals copies in every row, zero included.
        QCOMPARE(printer.pages(), copies);
        if (jobs == 0) {
            return;
        }
        const RecordingReceiptPrinter::Job& job = printer.jobs.first();
        QCOMPARE(job.printer, QString("POS-58 柜台"));
        QCOMPARE(job.copies, copies);
        // Layout: the two titles, a 28-dash separator, the body, another separator, the clock's
        // time, both footers with the empty one kept, and three empty lines to end.
        const QStringList expected = {"阿芳's \"美发\"",
                                      "会员消费小票",
                                      QString(28, '-'),
                                      "会员卡号：100200300400",
                                      "会员姓名：O'Neil \"小王\"",
                                      "消费金额：12.5元",
                                      "最新余额：87.5元",
                                      QString(28, '-'),
                                      "2026-05-20 18:04:09",
                                      "",
                                      "谢谢' OR '1'='1",
                                      "",
                                      "",
                                      ""};
        QCOMPARE(job.lines, expected);
    }

    void refusesWithoutAnInstalledPrinterOfThatExactName_data() {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        const QString notSet = "您还没有设置小票打印机，请先在系统设置中设置小票打印机！";
        const QString missing = "系统设置选择的打印机不存在，无法打印小票！";
        // An empty name gives NoPrinterSet. A name that does not match an installed one exactly,
        // by case, by a trailing blank or by not being installed, gives PrinterMissing.
        QTest::newRow("none chosen") << "" << int(ReceiptOutcome::NoPrinterSet) << notSet;
        QTest::newRow("other case") << "pos-58" << int(ReceiptOutcome::PrinterMissing) << missing;
        QTest::newRow("removed") << "POS-80" << int(ReceiptOutcome::PrinterMissing) << missing;
        QTest::newRow("trailing blank")
            << "POS-58 " << int(ReceiptOutcome::PrinterMissing) << missing;
    }
    void refusesWithoutAnInstalledPrinterOfThatExactName() {
        QFETCH(QString, configured);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        AppContext ctx(dir.path(), "k", clock, prompter);
        configure(ctx, configured, 2);
        RecordingReceiptPrinter printer({"Office A4", "POS-58"});

        QCOMPARE(int(printReceipt(ctx, printer, nullptr, kBody)), outcome);
        QVERIFY(printer.jobs.isEmpty());
        // Each refusal is exactly one warning message box and no job.
        QCOMPARE(prompter.shown.size(), 1);
        QCOMPARE(prompter.last().kind, test::TestPrompter::Kind::Message);
        QCOMPARE(prompter.last().icon, PromptIcon::Warning);
        QCOMPARE(prompter.last().title, QString("提示"));
        QCOMPARE(prompter.last().text, message);
    }

    void aFailingPrinterIsNotShownToTheOperator() {
        AppContext ctx(dir.path(), "k", clock, prompter);
        configure(ctx, "POS-58", 1);
        RecordingReceiptPrinter printer({"POS-58"});
        // The printer takes the job but reports failure: the outcome is PrinterFailed, the job is
        // still recorded, and nothing is shown to the operator.
        printer.fails = true;

        QCOMPARE(printReceipt(ctx, printer, nullptr, kBody), ReceiptOutcome::PrinterFailed);
        QCOMPARE(printer.jobs.size(), 1);
        QVERIFY(prompter.empty());
    }

    void choosesThePaperWidth_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<double>("printerWidth");
        QTest::addColumn<double>("paper");
        // Each of these characters counts two columns, so sixteen make 32.
        const QString cjk16 = QString(16, QChar(0x4E2D)); // 32 columns
        // ASCII counts one column and CJK two; 32 columns fit 58 mm and 33 need 80. A printer
        // width of 0 or an A4 210 mm leaves the text to decide. An 80 or 72 mm printer gives 80,
        // and a 58 mm printer keeps 58 even for a 40-column line.
        QTest::newRow("separator fits 58") << QStringList{QString(28, '-')} << 0.0 << 58.0;
        QTest::newRow("32 ascii fit 58") << QStringList{QString(32, 'x')} << 0.0 << 58.0;
        QTest::newRow("33 ascii need 80") << QStringList{"a", QString(33, 'x')} << 0.0 << 80.0;
        QTest::newRow("16 chinese fit 58") << QStringList{cjk16} << 0.0 << 58.0;
        // The fullwidth colon also counts two, making 34 columns.
        QTest::newRow("fullwidth colon is wide") << QStringList{cjk16 + "："} << 0.0 << 80.0;
        QTest::newRow("A4 printer: text decides") << QStringList{"短"} << 210.0 << 58.0;
        QTest::newRow("80 mm roll printer") << QStringList{"短"} << 80.0 << 80.0;
        QTest::newRow("72 mm printable roll") << QStringList{"短"} << 72.0 << 80.0;
        QTest::newRow("58 mm roll, long line") << QStringList{QString(40, 'x')} << 58.0 << 58.0;
    }
    void choosesThePaperWidth() {
        QFETCH(QStringList, lines);
        QFETCH(double, printerWidth);
        QFETCH(double, paper);
        QCOMPARE(QtReceiptPrinter::paperWidthMm(lines, printerWidth), paper);
    }

    void printsOnePageOfReceiptWidthPerCopy_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("copies");
        QTest::addColumn<double>("paper");
        // A real composed receipt using the fixed clock. The second row appends one long line, so
        // the width becomes 80.
        const QStringList receipt =
            composeReceipt({"阿芳美发", "", "", "欢迎再来"}, kBody, clock.now());
        QTest::newRow("58 mm, two copies") << receipt << 2 << 58.0;
        QTest::newRow("80 mm, one copy")
            << (QStringList(receipt) << "超长的商品名称超长的商品名称超长的商品名称*1   金额：9元")
            << 1 << 80.0;
    }
    void printsOnePageOfReceiptWidthPerCopy() {
        QFETCH(QStringList, lines);
        QFETCH(int, copies);
        QFETCH(double, paper);
        // Called with the lines only; the width must agree with the row's expected paper.
        QCOMPARE(QtReceiptPrinter::paperWidthMm(lines), paper);
        const QString path = dir.filePath("receipt.pdf");
        // Removes the previous row's PDF, so readPdf only sees this run's output.
        QFile::remove(path);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);

        // printOn is expected to give one page per copy, as wide as the paper and as tall as the
        // lines need.
        QVERIFY(QtReceiptPrinter::printOn(printer, lines, copies, paper));
        const PdfPages pages = readPdf(path);
        // The page count and the box count must both equal copies, and each box must be within 1.5
        // pt of the paper width.
        QCOMPARE(pages.count, copies);
        QCOMPARE(pages.sizesPt.size(), copies);
        for (const QSizeF& size : pages.sizesPt) {
            QVERIFY2(qAbs(size.width() - mmToPt(paper)) < 1.5,
                     qPrintable(QString::number(size.width())));
            // As long as the lines need and no longer: well short of a sheet.
            QVERIFY2(size.height() > mmToPt(lines.size() * 2.5),
                     qPrintable(QString::number(size.height())));
            // Between 2.5 and 7 mm per line; for example, 10 lines must give a height between 25
            // and 70 mm.
            QVERIFY2(size.height() < mmToPt(lines.size() * 7),
                     qPrintable(QString::number(size.height())));
        }
    }

    void thirtyTwoColumnsFitOnFiftyEightMillimetrePaper() {
        // A thermal receipt printer's 203 dpi; 48 mm of text on 58 mm paper.
        QImage page(int(58 / 25.4 * 203), 400, QImage::Format_RGB32);
        // 203 / 0.0254 dots per metre makes the image report 203 dpi to whatever paints on it.
        page.setDotsPerMeterX(int(203 / 0.0254));
        page.setDotsPerMeterY(int(203 / 0.0254));
        page.fill(Qt::white);
        // 48 mm at 203 dpi is about 383.6 pixels; the page itself is int(58 / 25.4 * 203) = 463
        // pixels wide.
        const double width = 48 / 25.4 * 203;
        // With a null painter paintLines only measures, returning the height the lines would take;
        // here that is one line's height.
        const double oneLine = QtReceiptPrinter::paintLines(nullptr, page, {"x"}, width);
        QVERIFY(oneLine > 0);
        const QString cjk16 = QString(16, QChar(0x4E2D));
        // 32 ASCII columns and 16 CJK characters each fit on one 48 mm line.
        QCOMPARE(QtReceiptPrinter::paintLines(nullptr, page, {QString(32, '0')}, width), oneLine);
        QCOMPARE(QtReceiptPrinter::paintLines(nullptr, page, {cjk16}, width), oneLine);
        // One more column wraps instead of running off the paper.
        QVERIFY(QtReceiptPrinter::paintLines(nullptr, page, {QString(36, '0')}, width) >
                1.5 * oneLine);

        QPainter painter(&page);
        // Three lines, the middle one empty, use exactly three line heights, so an empty line
        // still takes its full height.
        const double used =
            QtReceiptPrinter::paintLines(&painter, page, {"会员姓名：张三", "", cjk16}, width);
        painter.end();
        QCOMPARE(used, 3 * oneLine);
        int inkInText = 0;
        int inkOutside = 0;
        // Any pixel darker than mid-grey counts as ink. All ink must lie within the text width and
        // the used height, and more than 100 ink pixels show that the text was really painted.
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                if (qGray(page.pixel(x, y)) < 128) {
                    (x < width + 1 && y < used ? inkInText : inkOutside)++;
                }
            }
        }
        QVERIFY(inkInText > 100);
        QCOMPARE(inkOutside, 0);
    }
};

QTEST_MAIN(ReceiptPrintTest)
#include "ReceiptPrintTest.moc"
