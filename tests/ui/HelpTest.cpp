#include "Counter.h"
#include "devices/opener/DocumentOpener.h"
#include "ui/console/ConsoleWindow.h"
#include "ui/console/HelpWindow.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

using namespace norvex;

namespace {

struct Links {
    QStringList hrefs;   // in page order
    QSet<QString> names; // anchors a link can land on
};

// The links and anchors as the help window's own document holds them, not as the file spells
// them: an anchor written in a form the browser ignores does not count.
Links linksOf(const QTextDocument& document) {
    Links links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isAnchor()) {
                continue;
            }
            for (const QString& name : format.anchorNames()) {
                links.names.insert(name);
            }
            if (!format.anchorHref().isEmpty() && !links.hrefs.contains(format.anchorHref())) {
                links.hrefs.append(format.anchorHref());
            }
        }
    }
    return links;
}

// A button's caption as a reader looks for it in the help: without its access key.
QString readable(QString caption) {
    caption.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    caption.remove(QLatin1Char('&'));
    return caption.trimmed();
}

} // namespace

class HelpTest : public QObject {
    Q_OBJECT
private slots:
    void everyLinkLandsOnAnAnchorOfTheHelp() {
        RecordingDocumentOpener opener;
        HelpWindow help(&opener);
        help.show();
        auto* txtHelp = help.findChild<QTextBrowser*>("txtHelp");
        QVERIFY(txtHelp);
        const Links links = linksOf(*txtHelp->document());
        QVERIFY2(links.hrefs.size() > 40, "the contents link every section");

        QSet<QString> linked;
        for (const QString& href : links.hrefs) {
            const QUrl target = HelpWindow::kPage.resolved(QUrl(href));
            QVERIFY2(target.adjusted(QUrl::RemoveFragment) == HelpWindow::kPage,
                     qPrintable(href + " leaves the help page"));
            QVERIFY2(links.names.contains(target.fragment()),
                     qPrintable(href + " has no anchor to land on"));
            linked.insert(target.fragment());

            emit txtHelp->anchorClicked(QUrl(href));
            QCOMPARE(txtHelp->source(), target);
        }
        QVERIFY(opener.opened.isEmpty()); // nothing went to a browser

        // Every section can be reached from somewhere, so none is left out of the contents.
        for (const QString& name : links.names) {
            QVERIFY2(linked.contains(name), qPrintable(name + " is linked from nowhere"));
        }
    }

    void aLinkScrollsToItsSection() {
        RecordingDocumentOpener opener;
        HelpWindow help(&opener);
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        auto* txtHelp = help.findChild<QTextBrowser*>("txtHelp");
        QScrollBar* bar = txtHelp->verticalScrollBar();
        QVERIFY(bar->maximum() > 10 * bar->pageStep()); // a long page, so scrolling shows
        QVERIFY(bar->value() < bar->pageStep());
        emit txtHelp->anchorClicked(QUrl("#check")); // the last section
        QTRY_VERIFY(bar->value() > bar->maximum() - bar->pageStep());
        emit txtHelp->anchorClicked(QUrl("#top"));
        QTRY_VERIFY(bar->value() < bar->pageStep());
    }

    void everyButtonOfTheConsoleIsExplained() {
        test::Counter counter;
        ConsoleWindow console(counter.ctx);
        RecordingDocumentOpener opener;
        HelpWindow help(&opener);
        const QString text = help.findChild<QTextBrowser*>("txtHelp")->toPlainText();

        QStringList captions;
        for (const QPushButton* b : console.findChildren<QPushButton*>()) {
            captions << readable(b->text());
        }
        for (const QToolButton* b : console.findChildren<QToolButton*>()) {
            captions << readable(b->text());
        }
        // "系统初始化" only asks and changes nothing: there is nothing to explain.
        captions.removeAll(QStringLiteral("系统初始化"));
        captions.removeAll(QString());
        QVERIFY(captions.size() > 50);
        for (const QString& caption : captions) {
            QVERIFY2(text.contains(caption), qPrintable(caption + " is not in the help"));
        }
    }
};

QTEST_MAIN(HelpTest)
#include "HelpTest.moc"
