/*
 * Tests the operator handover dialog in its handover and exit modes against a store holding one
 * shift of sales, returns and a recharge. Fixture builds a temporary store and a context with a
 * fixed clock at 18:00, an operator logged in at 08:00 and a recording prompter. Its helpers
 * insert con, thjl and czjl rows, including some that must not count. Each test opens the dialog,
 * reads its labels and lists or drives its buttons, then checks the session flags, the settings,
 * the jbjl rows and any backup file left behind.
 */
#include "TempStore.h"
#include "TestPrompter.h"
#include "Widgets.h"

#include "core/Clock.h"
#include "core/maintenance/Backup.h"
#include "devices/reader/CardReader.h"
#include "ui/AppContext.h"
#include "ui/CardRouting.h"
#include "ui/console/HandoverDialog.h"
#include "ui/widgets/ReportList.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvex;
using test::child;
using test::click;

namespace {

const QByteArray kKey = "ui-test-key";
// The shift's login time: every handover sum starts here, and the fixed clock at 18:00 ends it.
const QDateTime kLogin(QDate(2026, 3, 14), QTime(8, 0, 0));

QDateTime at(int hour, int minute = 0) {
    return QDateTime(QDate(2026, 3, 14), QTime(hour, minute, 0));
}

// A store in a temporary folder, with 小李 logged in since 08:00 and one member C1 to book every row
// against.
struct Fixture {
    QTemporaryDir dir;
    FixedClock clock{at(18)};
    test::TestPrompter prompter;
    // Declared after dir, clock and prompter because members are built in declaration order and
    // the context uses all three.
    AppContext ctx{dir.path(), kKey, clock, prompter};

    Fixture() {
        // The store is seeded with the same key before openStore opens it.
        test::seedStore(dir.path(), kKey, clock.now());
        ctx.openStore();
        ctx.session().currentOperator = "小李";
        ctx.session().loginTime = kLogin;
        db().execute("INSERT INTO mber(id, name, lv) VALUES ('C1', '张三', '普通会员')");
    }
    Database& db() { return ctx.store(); }
    // One sale paid partly in cash and partly from the stored-value card, by operator op.
    void consume(double cash, double storedValue, const QDateTime& when,
                 const QString& op = "小李") {
        db().execute("INSERT INTO con(MberID, xjfk, czkfk, createtime, czy) "
                     "VALUES ('C1', ?, ?, ?, ?)",
                     {cash, storedValue, when, op});
    }
    // One return. toStoredValue true books the refund to the card and false to cash, which the
    // record keeps apart as thfhcz and thfhxj.
    void giveBack(double amount, bool toStoredValue, const QDateTime& when) {
        db().execute("INSERT INTO thjl(conid, MberID, je, thfs, createtime, czy) "
                     "VALUES (1, 'C1', ?, ?, ?, '小李')",
                     {amount, toStoredValue, when});
    }
    // One recharge: received is the cash taken, credited what reaches the card, bonus the offer's
    // text.
    void recharge(double received, double credited, const QString& bonus, const QDateTime& when) {
        db().execute("INSERT INTO czjl(MberID, mbername, ssje, czje, yhsm, createtime, czy) "
                     "VALUES ('C1', '张三', ?, ?, ?, ?, '小李')",
                     {received, credited, bonus, when});
    }
    // The shift of the worked example, plus rows that must not count.
    void shift() {
        consume(10, 25, at(9));
        consume(100, 0, at(7));         // before the login
        consume(40, 0, at(10), "小王"); // another operator
        giveBack(5, true, at(11));
        giveBack(3, false, at(12));
        recharge(100, 110, "满100送10", at(13));
    }
    QString setting(const QString& key) { return ctx.settings().readSetting(key); }
    int handovers() { return db().scalar("SELECT count(*) FROM jbjl").toInt(); }
};

// Reads the summary label named Label2 followed by index, so index 0 is Label20.
QString label(QWidget* dialog, int index) {
    return child<QLabel>(dialog, QStringLiteral("Label2%1").arg(index))->text();
}

} // namespace

class HandoverScreensTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheShiftAndRecordsIt() {
        Fixture f;
        f.shift();
        f.ctx.session().cardTarget = kCardConsoleSearch;
        f.ctx.session().exitConfirmed = true; // left over from nothing: reset on opening
        // The context's reader is a SimulatedCardReader here. It is connected so the test can see
        // a confirmed handover disconnect it.
        auto* reader = static_cast<SimulatedCardReader*>(f.ctx.devices().reader.get());
        reader->connectLink();

        HandoverDialog dialog(f.ctx);
        dialog.show();
        // While the dialog is open, cards go nowhere. The earlier target waits in savedCardTarget
        // until confirmation puts it back.
        QCOMPARE(f.ctx.session().cardTarget, int(kCardNowhere));
        QCOMPARE(f.ctx.session().savedCardTarget, int(kCardConsoleSearch));
        QVERIFY(!f.ctx.session().exitConfirmed);
        QCOMPARE(dialog.windowTitle(), QString("操作员交班"));
        QCOMPARE(child<QPushButton>(dialog, "cmdOK")->text(), QString("确认交班(&E)"));
        QCOMPARE(dialog.mode(), HandoverDialog::Mode::Handover);

        // Sums for 小李 from 08:00 to 18:00. The 09:00 sale gives cash 10 and card 25, returns are 5
        // + 3 = 8, and business is 10 + 25 = 35 with returns not taken off; recharge cash is 100.
        // The 07:00 sale and 小王's sale stay out.
        const QStringList expected{"统计时间：2026-03-14 08:00:00 至 2026-03-14 18:00:00",
                                   "交班统计",
                                   "操作员：小李",
                                   "现金消费：10元",
                                   "储值卡消费：25元",
                                   "退货金额：8元",
                                   "营业金额：35元",
                                   "充值实收现金：100元"};
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(label(&dialog, i), expected[i]);
        }
        auto* lvXf = child<ReportList>(dialog, "lvXf");
        QCOMPARE(lvXf->table().rowCount(), 1);
        // The first cell is left out. The rest shows the one counted sale with its 10 + 25 = 35.
        QCOMPARE(lvXf->table().rows[0].mid(1),
                 QStringList({"C1", "张三", "35元", "2026-03-14 09:00:00"}));
        auto* lvCz = child<ReportList>(dialog, "lvCz");
        QCOMPARE(lvCz->table().rows, QList<QStringList>({{"C1", "张三", "100元", "110元",
                                                          "满100送10", "2026-03-14 13:00:00"}}));

        // The tabs show one panel each.
        QVERIFY(child<QWidget>(dialog, "picOp0")->isVisible());
        click(dialog, "cmdOp2");
        QVERIFY(child<QWidget>(dialog, "picOp2")->isVisible());
        QVERIFY(!child<QWidget>(dialog, "picOp0")->isVisible());
        QVERIFY(!child<QWidget>(dialog, "picOp1")->isVisible());

        // The record box starts ticked and the backup box unticked.
        QVERIFY(child<QCheckBox>(dialog, "chkJilu")->isChecked());
        QVERIFY(!child<QCheckBox>(dialog, "chkBk")->isChecked());
        click(dialog, "cmdOK");
        // A confirmed handover asks and tells nothing.
        QVERIFY(f.prompter.empty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.confirmed());
        QVERIFY(f.ctx.session().exitConfirmed);
        QCOMPARE(f.ctx.session().cardTarget, int(kCardConsoleSearch));
        QVERIFY(!reader->connected);
        // The unticked backup box is remembered as no.
        QCOMPARE(f.setting("exitbk"), QString("no"));

        Statement row = f.db().query("SELECT * FROM jbjl");
        QVERIFY(row.next());
        QCOMPARE(row.text("czy"), QString("小李"));
        QCOMPARE(row.text("logintime"), QString("2026-03-14 08:00:00"));
        QCOMPARE(row.text("jbtime"), QString("2026-03-14 18:00:00"));
        QCOMPARE(row.real("yyje"), 35.0);
        QCOMPARE(row.real("ssxj"), 100.0);
        QCOMPARE(row.real("czje"), 110.0);
        // The 3 refunded in cash and the 5 refunded to the card are stored separately.
        QCOMPARE(row.real("thfhxj"), 3.0);
        QCOMPARE(row.real("thfhcz"), 5.0);
        QVERIFY(!row.next());
    }

    void widerWindowChangesTheLabelsNotTheRecord() {
        Fixture f;
        f.shift();
        HandoverDialog dialog(f.ctx);
        // Starting at 06:00 brings in the 07:00 sale: cash 10 + 100 = 110, business 135, and two
        // rows in the list.
        child<QTimeEdit>(dialog, "TimeStart")->setTime(QTime(6, 0));
        click(dialog, "cmdSearch");
        QCOMPARE(label(&dialog, 0),
                 QString("统计时间：2026-03-14 06:00:00 至 2026-03-14 18:00:00"));
        QCOMPARE(label(&dialog, 6), QString("营业金额：135元"));
        QCOMPARE(label(&dialog, 3), QString("现金消费：110元"));
        QCOMPARE(child<ReportList>(dialog, "lvXf")->table().rowCount(), 2);

        // The record ends where the pickers end, not when it is confirmed.
        child<QTimeEdit>(dialog, "TimeEnd")->setTime(QTime(17, 30));
        // The clock moves past the end picker, so the test can tell which of the two sets jbtime.
        f.clock.set(at(19));
        click(dialog, "cmdOK");
        Statement row = f.db().query("SELECT yyje, ssxj, thfhcz, jbtime FROM jbjl");
        QVERIFY(row.next());
        // Still 35, not the 135 the labels showed: the recorded sums do not take the widened
        // start, while the end follows TimeEnd.
        QCOMPARE(row.real("yyje"), 35.0);
        QCOMPARE(row.real("ssxj"), 100.0);
        QCOMPARE(row.real("thfhcz"), 5.0);
        QCOMPARE(row.text("jbtime"), QString("2026-03-14 17:30:00"));
    }

    void anEmptyShiftShowsZerosAndStillRecords() {
        Fixture f;
        HandoverDialog dialog(f.ctx);
        // Labels 3 to 7 are the five amounts, each 0元 with no sales.
        for (int i = 3; i <= 7; ++i) {
            QVERIFY2(label(&dialog, i).endsWith("：0元"), qPrintable(label(&dialog, i)));
        }
        QVERIFY(child<ReportList>(dialog, "lvXf")->isEmpty());
        QVERIFY(child<ReportList>(dialog, "lvCz")->isEmpty());
        click(dialog, "cmdOK");
        QCOMPARE(f.handovers(), 1);
        // A handover row is written even when every amount is zero.
        QCOMPARE(f.db().scalar("SELECT yyje + ssxj + czje + thfhxj + thfhcz FROM jbjl").toDouble(),
                 0.0);
    }

    void exitModeCancelledChangesNothing() {
        Fixture f;
        f.shift();
        f.ctx.session().cardTarget = kCardMemberList;
        // exitbk set to yes makes the backup box start ticked.
        f.ctx.settings().writeSetting("exitbk", "yes");
        HandoverDialog dialog(f.ctx, HandoverDialog::Mode::Exit);
        dialog.show();
        QCOMPARE(dialog.mode(), HandoverDialog::Mode::Exit);
        QCOMPARE(dialog.windowTitle(), QString("退出系统"));
        QCOMPARE(label(&dialog, 1), QString("退出统计"));
        QCOMPARE(child<QPushButton>(dialog, "cmdOK")->text(), QString("确认退出(&X)"));
        QVERIFY(child<QCheckBox>(dialog, "chkBk")->isChecked());

        // Cancelling leaves the session, card target, records and settings as they were, and shows
        // no prompt.
        click(dialog, "cmdCC");
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.confirmed());
        QVERIFY(!f.ctx.session().exitConfirmed);
        QCOMPARE(f.ctx.session().cardTarget, int(kCardMemberList));
        QCOMPARE(f.handovers(), 0);
        QCOMPARE(f.setting("exitbk"), QString("yes"));
        QVERIFY(f.prompter.empty());
    }

    void backupFolderIsChosenAndUsedAtExit() {
        Fixture f;
        f.shift();
        QTemporaryDir backups;
        const QString folder = backups.path() + "/交班备份"; // created by the backup
        {
            HandoverDialog dialog(f.ctx, HandoverDialog::Mode::Exit);
            // The prompter answers the next folder chooser with this path, which does not exist
            // yet.
            f.prompter.texts.enqueue(folder);
            click(dialog, "cmdSelBkPath");
            QCOMPARE(f.prompter.last().kind, test::TestPrompter::Kind::Folder);
            QCOMPARE(f.prompter.last().text, QString("请选择备份数据存放的文件夹："));
            // The chosen folder is stored with a trailing slash.
            QCOMPARE(f.setting("bkpath"), folder + "/");

            click(dialog, "cmdSelBkPath"); // cancelled: the folder stays
            QCOMPARE(f.setting("bkpath"), folder + "/");

            child<QCheckBox>(dialog, "chkBk")->setChecked(true);
            click(dialog, "cmdOK");
            QCOMPARE(f.prompter.shown.size(), 2); // the two folder choosers only
            QVERIFY(f.ctx.session().exitConfirmed);
        }
        QCOMPARE(f.setting("exitbk"), QString("yes"));
        // The backup is a store file named nvdbbak.qdb in the chosen folder, openable with the
        // same key.
        const QString file = folder + "/nvdbbak.qdb";
        QVERIFY(QFile::exists(file));
        QCOMPARE(checkStoreFile(file, kKey), QString());
        std::unique_ptr<Database> copy = Database::open(file, kKey);
        QCOMPARE(copy->scalar("SELECT count(*) FROM jbjl").toInt(), 1); // written before the copy
        // All three con rows are in the copy, including those outside the counted window.
        QCOMPARE(copy->scalar("SELECT count(*) FROM con").toInt(), 3);
        copy.reset();

        // The next opening ticks the box again; unticked, it is remembered as "no".
        HandoverDialog next(f.ctx);
        QVERIFY(child<QCheckBox>(next, "chkBk")->isChecked());
        child<QCheckBox>(next, "chkBk")->setChecked(false);
        child<QCheckBox>(next, "chkJilu")->setChecked(false);
        // With the record box unticked, no second handover row is written, and exitbk goes back to
        // no.
        click(next, "cmdOK");
        QCOMPARE(f.setting("exitbk"), QString("no"));
        QCOMPARE(f.handovers(), 1);
    }

    void backupWithoutFolderOrFailingStillLeaves_data() {
        QTest::addColumn<QString>("bkpath");
        QTest::addColumn<bool>("reported");
        QTest::newRow("no folder set") << QString() << false;
        // %1 becomes the scratch folder, so the path runs through an ordinary file and its folders
        // cannot be made.
        QTest::newRow("folder cannot be made") << QString("%1/plain.txt/sub/") << true;
    }
    void backupWithoutFolderOrFailingStillLeaves() {
        QFETCH(QString, bkpath);
        QFETCH(bool, reported);
        Fixture f;
        QTemporaryDir scratch;
        QFile plain(scratch.path() + "/plain.txt");
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        f.ctx.settings().writeSetting("bkpath",
                                      bkpath.contains("%1") ? bkpath.arg(scratch.path()) : bkpath);
        HandoverDialog dialog(f.ctx, HandoverDialog::Mode::Exit);
        child<QCheckBox>(dialog, "chkBk")->setChecked(true);
        click(dialog, "cmdOK");
        // With no folder set, the backup is skipped without a prompt. A folder that cannot be made
        // gives exactly one warning.
        QCOMPARE(f.prompter.shown.size(), reported ? 1 : 0);
        if (reported) {
            QCOMPARE(f.prompter.last().icon, PromptIcon::Warning);
            QCOMPARE(f.prompter.last().title, QString("错误"));
            QVERIFY(f.prompter.last().text.startsWith("数据备份失败："));
        }
        // Either way the exit goes ahead, the handover is recorded and the ticked box is
        // remembered.
        QVERIFY(dialog.confirmed());
        QVERIFY(f.ctx.session().exitConfirmed);
        QCOMPARE(f.setting("exitbk"), QString("yes"));
        QCOMPARE(f.handovers(), 1);
        // Nothing was created in the scratch folder besides the file put there by the test.
        QCOMPARE(QDir(scratch.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{"plain.txt"});
    }

    void theProgramCanBeLeftWithoutAStore() {
        Fixture f;
        f.ctx.closeStore(); // as after a restore whose store could not be reopened
        HandoverDialog dialog(f.ctx, HandoverDialog::Mode::Exit);
        child<QCheckBox>(dialog, "chkBk")->setChecked(true);
        // With no store open, confirming an exit with the backup ticked still succeeds.
        click(dialog, "cmdOK");
        QVERIFY(dialog.confirmed());
        QVERIFY(f.ctx.session().exitConfirmed);
    }

    void printsTheSummaryAndTheLists() {
        Fixture f;
        f.shift();
        HandoverDialog dialog(f.ctx);
        QStringList printed;
        // printHtml is replaced so the produced HTML is collected here instead of printed.
        dialog.printHtml = [&](const QString& html) { printed << html; };
        click(dialog, "cmdPrint");
        QCOMPARE(printed.size(), 1);
        // One HTML page carries the summary lines and the text of both lists, down to the
        // recharge's offer and time.
        for (const char* text :
             {"交班统计", "操作员：小李", "现金消费：10元", "营业金额：35元", "充值实收现金：100元",
              "流水编号", "35元", "张三", "满100送10", "2026-03-14 13:00:00"}) {
            QVERIFY2(printed[0].contains(QString::fromUtf8(text)), text);
        }
    }
};

QTEST_MAIN(HandoverScreensTest)
#include "HandoverScreensTest.moc"
