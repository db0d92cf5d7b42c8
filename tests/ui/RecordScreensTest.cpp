/*
 * Tests the record-listing report screens against a test counter whose clock and database are
 * shared by every screen it opens. seed() writes one record per record table for today and one for
 * yesterday, so default filters, which cover today, list one row and widened dates list two. The
 * table from screens() drives one loop that opens each report with a fresh counter, checks its
 * title and card routing, clicks its search button, compares the row count and one cell, and then
 * rejects the screen to check that the saved card target comes back. The other tests cover the
 * filter combos, card reads that fill the card field, the two transfer card fields that follow
 * focus, the balance screen's warnings, and a cancelled export.
 */
#include "Counter.h"
#include "Widgets.h"

#include "devices/reader/CardReader.h"
#include "ui/CardRouting.h"
#include "ui/reports/BalanceReport.h"
#include "ui/reports/HandoverRecordsReport.h"
#include "ui/reports/LedgerReport.h"
#include "ui/reports/OperationLogReport.h"
#include "ui/reports/RechargeRecordsReport.h"
#include "ui/reports/RedemptionRecordsReport.h"
#include "ui/reports/ReturnRecordsReport.h"
#include "ui/reports/TransferRecordsReport.h"
#include "ui/widgets/ReportList.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace norvex;

namespace {

// Records of today (the counter's clock stands at 2026-05-20 09:00) and of yesterday.
void seed(test::Counter& counter) {
    // Both timestamps come from the counter's clock, so "today" in the seeded rows is the same day
    // the screens use for their default date filters.
    Database& db = counter.ctx.store();
    const QDateTime now = counter.clock.now();
    const QDateTime yesterday = now.addDays(-1);
    db.execute("INSERT INTO lv(name) VALUES ('金卡')");
    db.execute("INSERT INTO mber(id, name, lv, ye, st) VALUES ('M1', '张三', '金卡', 12.5, 0)");
    db.execute("INSERT INTO mber(id, name, lv, ye, st) VALUES ('M2', '李四', '金卡', 3, 2)");
    // Each record is written twice, once now and once a day earlier, which is why a default search
    // finds one row and a search starting yesterday finds two.
    for (const QDateTime& when : {now, yesterday}) {
        db.execute("INSERT INTO czjl(MberID, mbername, mberlb, ssje, czje, yhsm, czy, createtime) "
                   "VALUES ('M1', '张三', '金卡', 100, 110, '送10', 'admin', ?)",
                   {when});
        db.execute("INSERT INTO dhjl(MberID, mbername, mberlb, jf, czy, createtime) "
                   "VALUES ('M1', '张三', '金卡', 20, 'admin', ?)",
                   {when});
        db.execute("INSERT INTO zzjl(zcid, zcname, zclv, zrid, zrname, zrlv, je, czy, createtime) "
                   "VALUES ('M1', '张三', '金卡', 'M2', '李四', '金卡', 5, 'admin', ?)",
                   {when});
        db.execute("INSERT INTO thjl(conid, MberID, mbername, mberlb, je, thfs, czy, createtime) "
                   "VALUES (1, 'M1', '张三', '金卡', 8, 1, 'admin', ?)",
                   {when});
        // The login time is set one hour before the handover time, so the handover screen has
        // distinct values to search by on each column.
        db.execute("INSERT INTO jbjl(czy, logintime, jbtime, yyje, ssxj, thfhxj, thfhcz) "
                   "VALUES ('admin', ?, ?, 10, 20, 0, 0)",
                   {when.addSecs(-3600), when});
        db.execute("INSERT INTO syslog(czy, czlx, cznr, createtime) VALUES ('admin', '登录', "
                   "'登录系统', ?)",
                   {when});
        // This ledger row's balance change of 110 is what the LedgerReport case expects in column
        // 5 of the first row, formatted as "110.00元".
        db.execute("INSERT INTO ledger(createtime, MberID, kind, record_id, czy, balance_change, "
                   "points_change, balance_after, points_after) "
                   "VALUES (?, 'M1', '充值', 1, 'admin', 110, 0, 12.5, 0)",
                   {when});
    }
    // Another operator's handover: the handover list has no operator filter.
    db.execute("INSERT INTO jbjl(czy, logintime, jbtime) VALUES ('小李', ?, ?)",
               {now.addSecs(-7200), now.addSecs(-60)});
}

// One entry of the table-driven screen test. open allocates a new screen that the caller takes
// ownership of, here through a unique_ptr.
struct ScreenCase {
    const char* name;
    std::function<RecordReport*(AppContext&)> open;
    QString title;
    int cardTarget;         // while open, before any field has the focus
    const char* searchName; // the button that lists today's records
    int rows;               // rows listed with the default filters
    int column;             // a column to check in the first row
    QString text;           // its text
};

// Every case except the balance and handover ones expects one row, which is today's seeded record.
// The two handover cases open the same class through different search buttons. Both expect two
// rows, admin's today and 小李's, and 小李's row first: 小李's login (now −2h) and handover (now −60s)
// are both earlier than admin's (now −1h and now).
QList<ScreenCase> screens() {
    return {
        {"FrmCzjl", [](AppContext& c) { return new RechargeRecordsReport(c); },
         QStringLiteral("会员充值记录查询"), kCardRechargeRecords, "cmdSearch", 1, 5,
         QStringLiteral("110.00元")},
        {"FrmJfcx", [](AppContext& c) { return new RedemptionRecordsReport(c); },
         QStringLiteral("积分兑换统计"), kCardPointsQuery, "cmdSearch", 1, 3, QStringLiteral("20")},
        {"FrmZgjl", [](AppContext& c) { return new TransferRecordsReport(c); },
         QStringLiteral("转账记录查询"), kCardNowhere, "cmdSearch", 1, 6, QStringLiteral("5.00元")},
        {"FrmThjl", [](AppContext& c) { return new ReturnRecordsReport(c); },
         QStringLiteral("退货记录查询"), kCardReturnRecords, "cmdSearch", 1, 5,
         QStringLiteral("退款至储值卡")},
        {"FrmYuee", [](AppContext& c) { return new BalanceReport(c); }, QStringLiteral("余额一览"),
         kCardBalanceQuery, "cmdAll", 3, 0, QStringLiteral("000000000000")},
        {"HandoverRecordsReport by handover",
         [](AppContext& c) { return new HandoverRecordsReport(c); }, QStringLiteral("交班历史查询"),
         kCardNowhere, "cmdSearch1", 2, 0, QStringLiteral("小李")},
        {"HandoverRecordsReport by login",
         [](AppContext& c) { return new HandoverRecordsReport(c); }, QStringLiteral("交班历史查询"),
         kCardNowhere, "cmdSearch0", 2, 0, QStringLiteral("小李")},
        {"FrmRizhi", [](AppContext& c) { return new OperationLogReport(c); },
         QStringLiteral("系统日志查询"), kCardNowhere, "cmdSearch", 1, 2,
         QStringLiteral("登录系统")},
        {"LedgerReport", [](AppContext& c) { return new LedgerReport(c); },
         QStringLiteral("余额积分明细"), kCardLedger, "cmdSearch", 1, 5,
         QStringLiteral("110.00元")},
    };
}

// The records listed.
ReportList* reportList(const QWidget& screen) {
    // Looks up the screen's list widget by its object name.
    return test::child<ReportList>(screen, "lvTb");
}

void presentCard(AppContext& ctx, const QString& data) {
    // The cast is unchecked, so this helper depends on the counter's reader being a
    // SimulatedCardReader.
    static_cast<SimulatedCardReader&>(*ctx.devices().reader).presentCard(data);
}

// Sends a synthetic focus event straight to the widget instead of moving real focus. This lets the
// screen's focus handling change the card target without the window being shown.
void focus(QWidget* w, QEvent::Type type) {
    QFocusEvent e(type, Qt::TabFocusReason);
    QApplication::sendEvent(w, &e);
}

} // namespace

class RecordScreensTest : public QObject {
    Q_OBJECT

private slots:
    // A new Counter and seed for every case keeps each screen's database rows and session card
    // target separate from the others.
    void eachScreenListsTodaysRecordsAndGivesTheReaderBack() {
        for (const ScreenCase& c : screens()) {
            test::Counter counter;
            AppContext& ctx = counter.ctx;
            seed(counter);
            // A known target set before opening lets the test check that the screen stores it in
            // savedCardTarget and installs its own.
            ctx.session().cardTarget = kCardMemberList;
            std::unique_ptr<RecordReport> screen(c.open(ctx));
            QVERIFY2(screen->windowTitle() == c.title, c.name);
            QVERIFY2(ctx.session().cardTarget == c.cardTarget, c.name);
            QCOMPARE(ctx.session().savedCardTarget, int(kCardMemberList));
            // Nothing is listed until a search is run, but the headers must already be in place.
            QVERIFY2(reportList(*screen)->isEmpty(), c.name);
            QVERIFY2(!reportList(*screen)->table().headers.isEmpty(), c.name);

            QPushButton* search = test::child<QPushButton>(*screen, c.searchName);
            // The click runs the search at once. Afterwards the button must be enabled again and
            // picShow hidden.
            search->click();
            QVERIFY2(search->isEnabled(), c.name);
            QVERIFY2(test::child<QLabel>(*screen, "picShow")->isHidden(), c.name);
            QVERIFY2(reportList(*screen)->table().rowCount() == c.rows,
                     qPrintable(QStringLiteral("%1: %2 rows")
                                    .arg(c.name)
                                    .arg(reportList(*screen)->table().rowCount())));
            QVERIFY2(reportList(*screen)->table().cell(0, c.column) == c.text,
                     qPrintable(QStringLiteral("%1: %2").arg(
                         c.name, reportList(*screen)->table().cell(0, c.column))));
            // A successful default search shows no prompt on any screen.
            QVERIFY2(counter.prompter.empty(), c.name);

            // Rejecting the screen must hand the card target back to the value it replaced.
            screen->reject();
            QVERIFY2(ctx.session().cardTarget == kCardMemberList, c.name);
        }
    }

    // The level combo holds "不限" first, then one more item, then the seeded level 金卡, three items
    // in all. The operator combo lists admin after its first entry.
    void filterListsStartWithAnyThenLevelsAndOperators() {
        test::Counter counter;
        seed(counter);
        RechargeRecordsReport screen(counter.ctx);
        QComboBox* levels = test::child<QComboBox>(screen, "comLb");
        QCOMPARE(levels->currentText(), QStringLiteral("不限"));
        QCOMPARE(levels->count(), 3);
        QCOMPARE(levels->itemText(2), QStringLiteral("金卡"));
        QComboBox* ops = test::child<QComboBox>(screen, "comCzy");
        QCOMPARE(ops->itemText(1), QStringLiteral("admin"));

        // Combined filters: a level nobody's records carry lists nothing.
        levels->setCurrentIndex(1);
        // Index 1 is a level no seeded recharge carries, so the level filter combined with the
        // date filter lists nothing.
        test::child<QPushButton>(screen, "cmdSearch")->click();
        QVERIFY(reportList(screen)->isEmpty());
        // With the seeded level selected again and the start date moved back a day, both recharges
        // match: 2 rows.
        levels->setCurrentIndex(2);
        test::child<QDateEdit>(screen, "dtStart")->setDate(counter.clock.today().addDays(-1));
        test::child<QPushButton>(screen, "cmdSearch")->click();
        QCOMPARE(reportList(screen)->table().rowCount(), 2);
    }

    // Each screen keeps the last 12 characters of the card data. A 16-character read becomes
    // "XXXXXXXXXXM1", which matches no member, so nothing is listed.
    void aCardReadFillsTheCardFieldAndSearches() {
        struct Case {
            const char* name;
            std::function<RecordReport*(AppContext&)> open;
            int rows;
        };
        const Case cases[] = {
            {"FrmCzjl", [](AppContext& c) { return new RechargeRecordsReport(c); }, 1},
            {"FrmJfcx", [](AppContext& c) { return new RedemptionRecordsReport(c); }, 1},
            {"FrmThjl", [](AppContext& c) { return new ReturnRecordsReport(c); }, 1},
            {"FrmYuee", [](AppContext& c) { return new BalanceReport(c); }, 1},
            {"LedgerReport", [](AppContext& c) { return new LedgerReport(c); }, 1},
        };
        for (const Case& c : cases) {
            test::Counter counter;
            seed(counter);
            std::unique_ptr<RecordReport> screen(c.open(counter.ctx));
            presentCard(counter.ctx, "XXXXXXXXXXXXXXM1"); // the last 12 characters are the card
            QVERIFY2(test::child<QLineEdit>(*screen, "txtID")->text() == "XXXXXXXXXXM1", c.name);
            QVERIFY2(reportList(*screen)->isEmpty(), c.name);
            // Only the balance screen warns about the unknown card. Every other screen stays
            // silent.
            QVERIFY2(counter.prompter.empty() == (std::string(c.name) != "FrmYuee"), c.name);

            // Data shorter than 12 characters is kept whole. "M1" fills the field and searches at
            // once, listing M1's one record from today.
            presentCard(counter.ctx, "M1");
            QVERIFY2(test::child<QLineEdit>(*screen, "txtID")->text() == "M1", c.name);
            QVERIFY2(reportList(*screen)->table().rowCount() == c.rows, c.name);
            QVERIFY2(reportList(*screen)->table().rows[0].contains("M1"), c.name);
        }
    }

    // On the transfer screen, card reads are routed only to whichever of the two card fields has
    // focus.
    void transferCardsGoOnlyToTheFocusedField() {
        test::Counter counter;
        AppContext& ctx = counter.ctx;
        seed(counter);
        // This is the outside target that the screen saves and must restore.
        ctx.session().cardTarget = kCardConsoleSearch;
        {
            TransferRecordsReport screen(ctx);
            // While no field has focus the target is kCardNowhere, so this read fills neither
            // field.
            presentCard(ctx, "M1");
            QVERIFY(test::child<QLineEdit>(screen, "txtZcID")->text().isEmpty());
            QVERIFY(test::child<QLineEdit>(screen, "txtZrID")->text().isEmpty());

            // FocusIn on the receiving field switches the target to kCardTransferIn.
            focus(test::child<QLineEdit>(screen, "txtZrID"), QEvent::FocusIn);
            QCOMPARE(ctx.session().cardTarget, int(kCardTransferIn));
            presentCard(ctx, "M1");
            QCOMPARE(test::child<QLineEdit>(screen, "txtZrID")->text(), QStringLiteral("M1"));
            QVERIFY(test::child<QLineEdit>(screen, "txtZcID")->text().isEmpty());
            QVERIFY(reportList(screen)->isEmpty()); // a read only fills the field
            test::child<QPushButton>(screen, "cmdSearch")->click();
            // Every seeded transfer goes from M1 to M2, so filtering by M1 as receiver lists
            // nothing.
            QVERIFY(reportList(screen)->isEmpty()); // M1 never received a transfer
            focus(test::child<QLineEdit>(screen, "txtZrID"), QEvent::FocusOut);
            // FocusOut drops the target back to nowhere.
            QCOMPARE(ctx.session().cardTarget, int(kCardNowhere));

            // The padding is trimmed when the search runs, as the check below shows.
            test::child<QLineEdit>(screen, "txtZrID")->setText(" M2 ");
            focus(test::child<QLineEdit>(screen, "txtZcID"), QEvent::FocusIn);
            QCOMPARE(ctx.session().cardTarget, int(kCardTransferOut));
            presentCard(ctx, "M1");
            QCOMPARE(test::child<QLineEdit>(screen, "txtZcID")->text(), QStringLiteral("M1"));
            test::child<QPushButton>(screen, "cmdSearch")->click();
            QCOMPARE(test::child<QLineEdit>(screen, "txtZrID")->text(), QStringLiteral("M2"));
            // M1 as sender and M2 as receiver matches only today's seeded transfer.
            QCOMPARE(reportList(screen)->table().rowCount(), 1);
            // Closed while a card field still has the focus.
            screen.reject();
            // Closing while the sending field still has focus restores the saved console target,
            // not the field's own target.
            QCOMPARE(ctx.session().cardTarget, int(kCardConsoleSearch));
        }
        // Destroying the screen after the reject must not move the target again, and the saved
        // target keeps the console value.
        QCOMPARE(ctx.session().cardTarget, int(kCardConsoleSearch));
        QCOMPARE(ctx.session().savedCardTarget, int(kCardConsoleSearch));
    }

    void balanceSearchWarnsOfAMissingOrUnknownCard() {
        test::Counter counter;
        seed(counter);
        BalanceReport screen(counter.ctx);
        // A field of blanks counts as missing. The screen warns and clears the field.
        test::child<QLineEdit>(screen, "txtID")->setText("   ");
        test::child<QPushButton>(screen, "cmdSearch")->click();
        QCOMPARE(counter.prompter.shown.size(), 1);
        QCOMPARE(counter.prompter.last().title, QStringLiteral("提示"));
        QCOMPARE(counter.prompter.last().text, QStringLiteral("请输入会员卡号！"));
        QCOMPARE(counter.prompter.last().icon, PromptIcon::Warning);
        QVERIFY(test::child<QLineEdit>(screen, "txtID")->text().isEmpty());

        test::child<QPushButton>(screen, "cmdAll")->click();
        // cmdAll ignores the card field and lists three balance rows.
        QCOMPARE(reportList(screen)->table().rowCount(), 3);
        test::child<QLineEdit>(screen, "txtID")->setText("NOBODY");
        // An unknown card brings a second warning, empties the list and selects the typed text so
        // it can be typed over.
        test::child<QPushButton>(screen, "cmdSearch")->click();
        QCOMPARE(counter.prompter.shown.size(), 2);
        QCOMPARE(counter.prompter.last().text, QStringLiteral("您输入的卡号不存在！"));
        QVERIFY(reportList(screen)->isEmpty());
        QCOMPARE(test::child<QLineEdit>(screen, "txtID")->selectedText(), QStringLiteral("NOBODY"));

        // M2 is seeded with st = 2.
        test::child<QLineEdit>(screen, "txtID")->setText(" M2 "); // reported lost, still listed
        // The padded card is trimmed, M2 is found without a prompt, and its balance of 3 is shown
        // as "3.00元".
        test::child<QPushButton>(screen, "cmdSearch")->click();
        QCOMPARE(counter.prompter.shown.size(), 2);
        QCOMPARE(reportList(screen)->table().rows,
                 QList<QStringList>({{"M2", QStringLiteral("李四"), QStringLiteral("3.00元")}}));
    }

    // Takes a snapshot of the counter directory's files before exporting, so the test can show
    // that a cancelled save leaves it unchanged.
    void exportCancelledWritesNothingAndTheLogIsNotExported() {
        test::Counter counter;
        seed(counter);
        const QStringList before = QDir(counter.dir.path()).entryList(QDir::Files);
        RechargeRecordsReport screen(counter.ctx);
        test::child<QPushButton>(screen, "cmdSearch")->click();
        QVERIFY(!reportList(screen)->isEmpty());
        test::child<QPushButton>(screen, "cmdExcel")
            ->click(); // no file chosen: the prompter cancels the save dialog
        QCOMPARE(QDir(counter.dir.path()).entryList(QDir::Files), before);
        // The only prompts shown are save-file dialogs, with no warnings.
        for (const auto& shown : counter.prompter.shown) {
            QVERIFY(shown.kind == test::TestPrompter::Kind::SaveFile);
        }
        QCOMPARE(reportList(screen)->table().rowCount(),
                 1); // the list is untouched

        // The log screen has no export or print buttons. The handover screen has an export button
        // but no close button.
        OperationLogReport log(counter.ctx);
        QVERIFY(!log.findChild<QPushButton*>("cmdExcel"));
        QVERIFY(!log.findChild<QPushButton*>("cmdPrint"));
        HandoverRecordsReport handovers(counter.ctx);
        QVERIFY(handovers.findChild<QPushButton*>("cmdExcel"));
        QVERIFY(!handovers.findChild<QPushButton*>("cmdClose"));
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because a Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(RecordScreensTest)
#include "RecordScreensTest.moc"
