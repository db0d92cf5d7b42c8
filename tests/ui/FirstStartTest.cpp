/*
 * Starts the program on a data folder that has no store, and checks the first-start choice between
 * an empty store and a demo store, followed by an admin login. FirstStart builds the context from
 * a temporary folder, a fixed clock and a test prompter, with the login window on top. startUp()
 * must run before logIn(), because without an answer to the choice no store exists. A second test
 * opens the same folder twice to check that the question is asked once and the demo data is not
 * built again.
 */
#include "Modal.h"
#include "TestPrompter.h"
#include "Widgets.h"

#include "core/Clock.h"
#include "core/members/Reminders.h"
#include "core/store/Schema.h"
#include "ui/AppContext.h"
#include "ui/console/LoginWindow.h"
#include "ui/reports/TurnoverReport.h"
#include "ui/widgets/ReportList.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvex;

namespace {

using Kind = test::TestPrompter::Kind;

const QByteArray kKey = "first-start-key";

// A data folder without a store, started as the program starts.
struct FirstStart {
    QTemporaryDir dir;
    FixedClock clock{QDateTime(QDate(2026, 6, 17), QTime(15, 40, 0))};
    test::TestPrompter prompter;
    // Members are built in declaration order, so the folder, clock and prompter exist before the
    // context that takes them, and the context exists before the login window.
    AppContext ctx{dir.path(), kKey, clock, prompter};
    LoginWindow login{ctx};

    // Deletes the console window a login opened; deleting null does nothing, so rows that never
    // log in are covered too.
    ~FirstStart() { delete login.console(); }
    QString store() const { return dir.path() + "/" + kStoreFileName; }
    qint64 members() {
        return ctx.store()
            .scalar("SELECT count(*) FROM mber WHERE id <> ?", {kWalkInCardNumber})
            .toLongLong();
    }
    void logIn() {
        login.show();
        login.comCzy->setEditText("admin");
        login.txtPwd->setText(kAdminDefaultPassword);
        QTest::mouseClick(login.cmdLogin, Qt::LeftButton);
    }
};

} // namespace

class FirstStartTest : public QObject {
    Q_OBJECT
private slots:
    void theFirstStartAsksForAnEmptyOrADemoStore_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<int>("members");
        QTest::addColumn<QString>("shop");
        // The choice is an index into the answers checked below: 0 is 空白数据, 1 is 演示数据, and -1
        // means the dialog was closed unanswered.
        QTest::newRow("演示数据") << 1 << true << 200 << "演示便利店";
        QTest::newRow("空白数据") << 0 << true << 0 << "我的店铺";
        QTest::newRow("closed without an answer") << -1 << false << 0 << "";
    }
    void theFirstStartAsksForAnEmptyOrADemoStore() {
        QFETCH(int, choice);
        QFETCH(bool, starts);
        QFETCH(int, members);
        QFETCH(QString, shop);
        FirstStart f;
        f.prompter.choices.enqueue(choice);
        QCOMPARE(f.login.startUp(), starts);

        QCOMPARE(f.prompter.shown.size(), 1);
        const auto& asked = f.prompter.last();
        QCOMPARE(asked.kind, Kind::Choice);
        QCOMPARE(asked.icon, PromptIcon::Question);
        QCOMPARE(asked.title, QString("首次启动"));
        // The question names the data folder in native separators.
        QVERIFY(asked.text.contains(QDir::toNativeSeparators(f.dir.path())));
        QCOMPARE(asked.answers, QStringList({"空白数据", "演示数据"}));
        QVERIFY(!f.ctx.busyNotice());
        if (!starts) {
            QVERIFY(!QFile::exists(f.store()));
            QVERIFY(!f.ctx.hasStore());
            return;
        }
        QCOMPARE(f.members(), qint64(members));
        f.prompter.clear();
        // The demo's members have birthdays: the reminders may open after the login.
        QString reminders;
        // The handler is registered only when reminders are due, and before logIn, which is what
        // opens them.
        if (shouldShowReminders(f.ctx.store(), f.clock.today())) {
            test::whenModal([&](QWidget* modal) {
                reminders = modal->objectName();
                modal->close();
            });
        }
        f.logIn();
        QVERIFY(f.login.console());
        if (shouldShowReminders(f.ctx.store(), f.clock.today())) {
            QCOMPARE(reminders, QString("FrmRemind"));
        }
        QCOMPARE(f.login.console()->windowTitle(),
                 QStringLiteral("Norvex会员管理系统 - [%1]").arg(shop));
        // Only the notice about the delivered key may follow, and this store has its own key.
        QVERIFY(f.prompter.empty());
        if (members == 0) {
            return;
        }
        // The owner's first look: this month's turnover already has figures.
        TurnoverReport report(f.ctx);
        report.show();
        test::click(report, "dcButton2");
        // Setting both month boxes to 6 makes the search span that single month, the one the fixed
        // clock falls in.
        for (const char* month : {"comM1", "comM2"}) {
            test::child<QComboBox>(report, month)->setCurrentText("6");
        }
        test::click(report, "cmdSearch2");
        const ReportTable& months = test::child<ReportList>(report, "lvTb2")->table();
        QCOMPARE(months.rowCount(), 1);
        QCOMPARE(months.cell(0, 0), QString("2026-06"));
        // Money::parse reads the formatted amount, and the failure message prints the raw cell.
        QVERIFY2(Money::parse(months.cell(0, 1)) > Money(), qPrintable(months.cell(0, 1)));
    }

    void laterStartsAskNothingAndKeepTheDemo() {
        QTemporaryDir dir;
        FixedClock clock(QDateTime(QDate(2026, 6, 17), QTime(15, 40, 0)));
        QList<qint64> seen;
        for (int start = 0; start < 2; ++start) {
            test::TestPrompter prompter;
            // The demo choice is queued on both starts, but only the first start asks for it.
            prompter.choices.enqueue(1);
            AppContext ctx(dir.path(), kKey, clock, prompter);
            LoginWindow login(ctx);
            QVERIFY(login.startUp());
            QCOMPARE(prompter.shown.size(), start == 0 ? 1 : 0);
            seen << ctx.store().scalar("SELECT count(*) FROM con").toLongLong();
            // An hour passes between starts, so the second start runs later on the same store.
            clock.advance(3600);
        }
        QVERIFY(seen[0] > 0);
        // An unchanged consumption count shows the second start neither rebuilt nor added demo
        // data.
        QCOMPARE(seen[1], seen[0]);
    }
};

QTEST_MAIN(FirstStartTest)
#include "FirstStartTest.moc"
