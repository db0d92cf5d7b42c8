/*
 * Tests the report preview that exportReport and QtReportPrinter::preview open as a modal dialog.
 * Each test first registers a callback with test::whenModal, which receives the preview widget and
 * drives its actions by object name. It then makes the blocking call and checks the returned
 * result, the output file and what the prompter recorded. A FilePrinter stands in for the
 * counter's printer, so printing becomes a PDF file on disk. The prompter's texts and yesNo queues
 * supply the answers to file choosers and questions, in the order the actions ask for them.
 */
#include "Counter.h"
#include "Faults.h"
#include "Modal.h"

#include "ui/reports/ExportList.h"
#include "ui/reports/QtReportPrinter.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvex;
using Kind = test::TestPrompter::Kind;

namespace {

// The Qt preview on a counter whose "printer" puts what it prints into a PDF file, so a test sees
// whether anything was printed; or on a counter with no printer at all.
class FilePrinter : public QtReportPrinter {
public:
    FilePrinter(Prompter& prompter, QString output, bool installed)
        : QtReportPrinter(prompter), output_(std::move(output)), installed_(installed) {}

protected:
    // With installed_ false this returns null, which the tests use to model a counter that has no
    // printer. Otherwise it returns a high-resolution PDF printer aimed at output_, so a printed
    // report lands in a file whose existence and page count the tests can check. An empty output_
    // is only ever passed together with installed false.
    std::unique_ptr<QPrinter> installedPrinter() const override {
        if (!installed_) {
            return nullptr;
        }
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(output_);
        return printer;
    }

private:
    QString output_;
    bool installed_;
};

// Builds a three-column member table whose rows are numbered from 1. For example, rowsOf(3) gives
// rows "1", "2" and "3", each with the balance "12.5". The tests use 150 rows wherever a report
// has to run over more than one page.
ReportTable rowsOf(int count) {
    ReportTable t;
    t.headers = {QStringLiteral("卡号"), QStringLiteral("姓名"), QStringLiteral("余额（元）")};
    for (int i = 1; i <= count; ++i) {
        t.rows.append({QString::number(i), QStringLiteral("会员%1").arg(i), "12.5"});
    }
    return t;
}

// Returns empty bytes when the file cannot be opened, so a missing file fails startsWith("%PDF")
// and pdfPages gives 0.
QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pages of a PDF file as Qt writes it (its page objects are not compressed).
int pdfPages(const QString& path) {
    // The \b after "Page" keeps "/Type /Pages", the page tree node, from being counted, because
    // "s" is a word character. The expression is static, so it is compiled only once.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page\\b"));
    return int(QString::fromLatin1(contentOf(path)).count(page));
}

// Looks the action up by its object name; if it is missing, the test fails with that name as the
// message.
void trigger(QWidget* preview, const char* action) {
    QAction* a = preview->findChild<QAction*>(action);
    QVERIFY2(a, action);
    a->trigger();
}

} // namespace

class ReportPreviewTest : public QObject {
    Q_OBJECT

private slots:
    // The how values 0, 1 and 2 choose the 关闭 action, the Escape key and QWidget::close()
    // respectively. The test expects all three to behave the same.
    void closingThePreviewPrintsNothing_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("关闭 button") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("window close box") << 2;
    }
    void closingThePreviewPrintsNothing() {
        QFETCH(int, how);
        test::Counter counter;
        QTemporaryDir out;
        const QString paper = out.filePath("paper.pdf");
        counter.ctx.devices().reportPrinter =
            std::make_unique<FilePrinter>(counter.prompter, paper, true);

        QString title;
        // Both flags start at the value the checks reject, so the test also fails if the callback
        // never runs.
        bool printEnabled = false;
        bool printedWhileOpen = true;
        test::whenModal([&](QWidget* preview) {
            title = preview->windowTitle();
            printEnabled = preview->findChild<QAction*>("cmdPrint")->isEnabled();
            printedWhileOpen = QFile::exists(paper);
            if (how == 0) {
                trigger(preview, "cmdClose");
            } else if (how == 1) {
                QTest::keyClick(preview, Qt::Key_Escape);
            } else {
                preview->close();
            }
        });
        // The callback above runs during this call. Closing the preview without printing must make
        // exportReport return false.
        QVERIFY(!exportReport(counter.ctx, nullptr, rowsOf(3), QStringLiteral("会员信息"), true));

        QCOMPARE(title, QStringLiteral("会员信息"));
        QVERIFY(printEnabled);
        QVERIFY(!printedWhileOpen); // the preview itself never reaches the printer
        QVERIFY(!QFile::exists(paper));
        QVERIFY(counter.prompter.empty()); // a cancel is no error
    }

    // Triggering the print action is what makes exportReport return true and writes the report
    // through the installed printer.
    void thePrintActionPrintsTheReportOnce() {
        test::Counter counter;
        QTemporaryDir out;
        const QString paper = out.filePath("paper.pdf");
        counter.ctx.devices().reportPrinter =
            std::make_unique<FilePrinter>(counter.prompter, paper, true);

        test::whenModal([](QWidget* preview) { trigger(preview, "cmdPrint"); });
        QVERIFY(exportReport(counter.ctx, nullptr, rowsOf(150), QStringLiteral("会员信息"), true));

        QVERIFY(contentOf(paper).startsWith("%PDF"));
        QVERIFY2(pdfPages(paper) >= 2, "150 rows run over more than one page");
        QVERIFY(counter.prompter.empty());
    }

    // QTemporaryDir never creates the "gone" subdirectory, so the PDF printer cannot write its
    // file. The test expects exactly one critical prompt and a false result.
    void aPrinterThatFailsIsTold() {
        test::Counter counter;
        QTemporaryDir out;
        counter.ctx.devices().reportPrinter =
            std::make_unique<FilePrinter>(counter.prompter, out.filePath("gone/paper.pdf"), true);

        test::whenModal([](QWidget* preview) { trigger(preview, "cmdPrint"); });
        QVERIFY(!exportReport(counter.ctx, nullptr, rowsOf(3), "T", true));
        QCOMPARE(counter.prompter.shown.size(), 1);
        QCOMPARE(counter.prompter.last().icon, PromptIcon::Critical);
        QCOMPARE(counter.prompter.last().text, QStringLiteral("报表打印失败，请检查打印机！"));
    }

    // With no printer installed, the print action must be disabled and only the PDF action can
    // produce output.
    void withoutAPrinterThePreviewOpensAndSavesAPdf() {
        test::Counter counter;
        QTemporaryDir out;
        counter.ctx.devices().reportPrinter =
            std::make_unique<FilePrinter>(counter.prompter, QString(), false);
        const QString file = out.filePath("会员信息.pdf");

        bool printEnabled = true;
        QString pdfCaption;
        QString noteAfterSaving;
        test::whenModal([&](QWidget* preview) {
            printEnabled = preview->findChild<QAction*>("cmdPrint")->isEnabled();
            pdfCaption = preview->findChild<QAction*>("cmdPdf")->text();
            // The chooser's answer is taken from counter.prompter.texts, so it has to be queued
            // before each trigger.
            counter.prompter.texts.enqueue(QString()); // the first chooser is cancelled
            trigger(preview, "cmdPdf");
            counter.prompter.texts.enqueue(out.filePath("会员信息")); // typed without extension
            trigger(preview, "cmdPdf");
            noteAfterSaving = preview->findChild<QLabel*>("lblNote")->text();
            trigger(preview, "cmdClose");
        });
        QVERIFY(!exportReport(counter.ctx, nullptr, rowsOf(150), QStringLiteral("会员信息"), true));

        QVERIFY(!printEnabled);
        QCOMPARE(pdfCaption, QStringLiteral("保存为PDF"));
        QCOMPARE(counter.prompter.shown.size(), 2); // the two choosers and no error
        for (const auto& shown : counter.prompter.shown) {
            QCOMPARE(shown.kind, Kind::SaveFile);
            QCOMPARE(shown.title, QStringLiteral("保存为PDF"));
        }
        // The typed name had no extension, so the file is only found here if ".pdf" was appended
        // to it.
        QVERIFY(contentOf(file).startsWith("%PDF"));
        QVERIFY(pdfPages(file) >= 2);
        // The test expects the saved report to be readable and writable by its owner only.
        QCOMPARE(test::fileMode(file), 0600);
        QVERIFY(noteAfterSaving.contains(file));
        // Only the PDF: no part file left beside it.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("会员信息.pdf")});
    }

    // The same preview runs twice against an existing r.pdf. First the overwrite question is
    // answered no, and the old content must stay. Then it is answered yes, and the file must
    // become a PDF.
    void aPdfReplacesAnOlderFileOnlyAfterYes() {
        test::Counter counter;
        QTemporaryDir out;
        const QString file = out.filePath("r.pdf");
        {
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old report");
        }
        QtReportPrinter printer(counter.prompter);
        const ReportPage page{"T", {"A"}, {{"1"}}};
        for (bool yes : {false, true}) {
            test::whenModal([&](QWidget* preview) {
                counter.prompter.texts.enqueue(out.filePath("r"));
                counter.prompter.yesNo.enqueue(yes);
                trigger(preview, "cmdPdf");
                trigger(preview, "cmdClose");
            });
            // Saving a PDF is not printing, so the preview reports NotPrinted even when the file
            // was written.
            QCOMPARE(printer.preview(nullptr, page), PrintResult::NotPrinted);
            QCOMPARE(counter.prompter.last().kind, Kind::Question);
            QCOMPARE(counter.prompter.last().text, QStringLiteral("此报表已经存在，是否覆盖？"));
            QCOMPARE(contentOf(file).startsWith("%PDF"), yes);
        }
    }
};

QTEST_MAIN(ReportPreviewTest)
#include "ReportPreviewTest.moc"
