/*
 * Drives the console's consumption area through a real ConsoleWindow over a test store, checking
 * member lookup, the figures and lists shown for a member, and how its action buttons refuse or
 * confirm. The Console fixture builds on test::Counter, seeds three members, opens the window and
 * keeps its consumption area, then finds child widgets by object name so each test can type, click
 * and read labels as a user would. Each test builds its own fixture, so no store or prompt state
 * passes from one test to the next. Prompts are read back from the fixture's prompter, and yes/no
 * answers must be queued on it before the click that asks.
 */
#include "Counter.h"
#include "Rows.h"

#include "devices/reader/CardReader.h"
#include "ui/AppContext.h"
#include "ui/console/ConsoleWindow.h"
#include "ui/console/ConsumptionArea.h"

#include <QDialog>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvex;

namespace {

// Every seeded member starts with a balance of 12.5, 30 points and a cumulative recharge of 100,
// which are the values the label checks below compare against.
struct Console : test::Counter {
    std::unique_ptr<ConsoleWindow> main;
    ConsumptionArea* area = nullptr;

    // cardMode goes into the settings under "klx"; with 0 the IC-card test expects the typed
    // search box to be hidden. The default permission string grants every right, and a different
    // one is passed only to test refusals.
    explicit Console(int cardMode = 1, const QString& permissions = "111111111111")
        : Counter(permissions, {{"klx", QString::number(cardMode)}}) {
        // Two names share the prefix 张三, so a search for it yields two hits and opens the pick
        // list instead of showing a member.
        addMember("100000000001", "张三", "13800000001");
        addMember("100000000002", "张三丰", "13800000002");
        addMember("200000000003", "李四", "13900000003");
        main = std::make_unique<ConsoleWindow>(ctx);
        // The window is shown so that visibility checks and mouse clicks act on real, laid-out
        // widgets.
        main->show();
        area = main->PicXf;
    }

    void addMember(const QString& id, const QString& name, const QString& tel,
                   const QVariant& expiry = {}) {
        // booljzrq follows whether an expiry was given, so a member added without one has no
        // expiry date and its label reads 无限制.
        test::addMember(ctx.store(), id,
                        {{"name", name},
                         {"sex", 1},
                         {"lv", QStringLiteral("普通会员")},
                         {"tel", tel},
                         {"ye", 12.5},
                         {"jf", 30},
                         {"st", 0},
                         {"ljczje", 100},
                         {"booljzrq", expiry.isValid()},
                         {"jzrq", expiry},
                         {"createtime", clock.now().addDays(-30)},
                         {"photo", QStringLiteral("")}});
    }
    // Writes one consumption paid partly by card and partly by cash, plus one detail line. The
    // detail's conid comes from lastInsertId, so the two statements must run in this order with no
    // insert between them.
    void addConsumption(const QString& id, double card, double cash, const QDateTime& at) {
        ctx.store().execute("INSERT INTO con(MberID, boolsp, czkfk, xjfk, jf, createtime, czy) "
                            "VALUES (?, 1, ?, ?, 3, ?, 'admin')",
                            {id, card, cash, at});
        const qint64 conid = ctx.store().lastInsertId();
        // The detail line is fixed: 2 units of G1 listed at 10, discount 95, unit price 9.5, total
        // 19, and NULL points, which the list shows as an empty cell.
        ctx.store().execute("INSERT INTO xiangxi(conid, spid, spmc, dj, zk, zhdj, sl, jf, je) "
                            "VALUES (?, 'G1', '洗发水', 10, 95, 9.5, 2, NULL, 19)",
                            {conid});
    }
    // Looks the label up by object name anywhere under the window, so tests depend on the designer
    // names rather than on layout.
    QString label(const char* name) { return main->findChild<QLabel*>(name)->text(); }
    ReportList* list(const char* name) { return main->findChild<ReportList*>(name); }
    void click(const char* name) {
        QTest::mouseClick(main->findChild<QPushButton*>(name), Qt::LeftButton);
    }
    // Types into the member box and presses find, the same path a user takes, so the search runs
    // through the button's handler.
    void search(const QString& text) {
        main->findChild<QLineEdit*>("txtMber")->setText(text);
        click("cmdFind");
    }
};

} // namespace

class ConsumptionAreaTest : public QObject {
    Q_OBJECT
private slots:
    // "李" matches one member only, so the member is shown at once with no pick list and no prompt.
    // With no consumptions, the totals read zero and the last time reads 无.
    void findsByPartOfTheNameAndShowsAMemberWithoutConsumptions() {
        Console c;
        c.search("李");
        QVERIFY(c.prompter.empty());
        QCOMPARE(c.area->nowMberId, QString("200000000003"));
        QCOMPARE(c.label("lblName"), QString("李四"));
        QCOMPARE(c.label("lblSex"), QString("男"));
        QCOMPARE(c.label("lblKnye"), QString("12.50元"));
        QCOMPARE(c.label("lblJf"), QString("30"));
        QCOMPARE(c.label("lblDqsj"), QString("无限制"));
        QCOMPARE(c.label("lblXfje"), QString("0.00元"));
        QCOMPARE(c.label("lblXfcs"), QString("0次"));
        QCOMPARE(c.label("lblLastJe"), QString("0.00元"));
        QCOMPARE(c.label("lblLastTime"), QString("无"));
        QCOMPARE(c.label("lblCzje"), QString("100.00元"));
        QVERIFY(c.list("lvXiangxi")->isEmpty());
        // After a successful find the search box is emptied, ready for the next entry.
        QVERIFY(c.main->findChild<QLineEdit*>("txtMber")->text().isEmpty());
        // The seeded photo is an empty string, so the photo button stays hidden.
        QVERIFY(!c.main->findChild<QPushButton*>("cmdShowPho")->isVisible());
    }

    // "张三" hits both 张三 and 张三丰, so the pick list opens with two rows, and row 1 is 张三丰 with its
    // level.
    void severalHitsOpenThePickListAndNoHitWarns() {
        Console c;
        c.search("张三");
        QVERIFY(c.main->findChild<QFrame*>("picSel")->isVisibleTo(c.main.get()));
        QCOMPARE(c.list("lvSel")->table().rowCount(), 2);
        QCOMPARE(c.list("lvSel")->table().rows[1],
                 (QStringList{"100000000002", "张三丰", "普通会员"}));
        c.list("lvSel")->selectRow(1);
        c.click("cmdSelOK");
        QCOMPARE(c.area->nowMberId, QString("100000000002"));
        QVERIFY(!c.main->findChild<QFrame*>("picSel")->isVisibleTo(c.main.get()));

        // A full phone number is a single hit and is shown directly.
        c.search("13900000003"); // exact phone
        QCOMPARE(c.area->nowMberId, QString("200000000003"));

        // No hit gives a warning, keeps the member already shown and selects the typed text so the
        // next entry overwrites it.
        c.search("没有这个人");
        QCOMPARE(c.prompter.last().text, QString("您查找的会员不存在！"));
        QCOMPARE(c.prompter.last().icon, PromptIcon::Warning);
        QCOMPARE(c.area->nowMberId, QString("200000000003"));
        QCOMPARE(c.main->findChild<QLineEdit*>("txtMber")->selectedText(), QString("没有这个人"));
    }

    // The amounts 1.005 + 0 and 0.001 + 2 add up to 3.006. The label shows 3.00元, so the total is
    // cut to two decimals; rounding would have given 3.01.
    void consumptionsAreListedNewestFirstAndTheTotalIsCut() {
        Console c;
        c.addConsumption("100000000001", 1.005, 0, c.clock.now().addDays(-2));
        c.addConsumption("100000000001", 0.001, 2, c.clock.now().addDays(-1));
        c.area->showMber("100000000001");
        QCOMPARE(c.label("lblXfje"), QString("3.00元"));
        QCOMPARE(c.label("lblXfcs"), QString("2次"));
        // Newest first: row 0 is yesterday's consumption, 0.001 + 2 = 2.001, and it keeps all
        // three decimals instead of being cut.
        QCOMPARE(c.list("lvInfo")->table().cell(0, 2), QString("2.001元"));
        QCOMPARE(c.label("lblLastJe"), QString("2.001元"));
        QCOMPARE(c.label("lblLastTime"), QString("2026-05-19 09:00:00"));
        const ReportTable detail = c.list("lvXiangxi")->table();
        // Each added consumption has one detail line, yet only one line is listed, so the detail
        // list holds the lines of a single consumption.
        QCOMPARE(detail.rowCount(), 1);
        QCOMPARE(detail.rows[0],
                 (QStringList{"G1", "洗发水", "10.00元", "95%", "9.50元", "2", "", "19.00元"}));
    }

    // With an expiry of yesterday the member is still shown, but with status 3, and every action
    // button is refused with a prompt that names the action.
    void anExpiredMemberIsShownButEveryActionIsRefused() {
        Console c;
        c.addMember("300000000004", "过期", "1", c.clock.now().addDays(-1));
        // An event and a redemption are inserted so the edit and delete buttons have records to
        // act on. Their refusal therefore comes from the member's status, not from a missing
        // record.
        c.ctx.store().execute(
            "INSERT INTO sjtx(MberID, txsj, lx, ps, czy) VALUES (?, ?, 'a', 'b', 'c')",
            {QString("300000000004"), c.clock.now()});
        c.ctx.store().execute("INSERT INTO dhjl(MberID, jf, createtime) VALUES (?, 5, ?)",
                              {QString("300000000004"), c.clock.now()});
        c.addConsumption("300000000004", 1, 1, c.clock.now());
        c.area->showMber("300000000004");
        QCOMPARE(c.area->NowMberSt, 3);
        QCOMPARE(c.list("lvTx")->table().rowCount(), 1);

        const std::pair<const char*, QString> refusals[] = {
            {"cmdChongzhi", "充值"}, {"cmdDhjf", "兑换"},   {"dcButton11", "消费"},
            {"dcButton12", "消费"},  {"cmdTuihuo", "退货"}, {"cmdAddsj", "添加"},
            {"cmdEditsj", "修改"},   {"cmdDelsj", "删除"},  {"cmdDelDhjl", "删除"},
        };
        for (const auto& [name, action] : refusals) {
            c.prompter.clear();
            c.click(name);
            // Exactly one prompt per click, the refusal, with no confirmation question after it.
            QCOMPARE(c.prompter.shown.size(), 1);
            QCOMPARE(c.prompter.last().text,
                     QString("当前会员的状态处于不可用状态，不能进行%1！").arg(action));
            QCOMPARE(c.prompter.last().title, QString("提示"));
        }
        // The redemption row is still there, so the refused delete changed nothing in the store.
        QCOMPARE(c.ctx.store().scalar("SELECT count(*) FROM dhjl").toInt(), 1);

        // An expiry of tomorrow has not passed yet and leaves the status at 0.
        c.addMember("300000000005", "明天到期", "2", c.clock.now().addDays(1));
        c.area->showMber("300000000005");
        QCOMPARE(c.area->NowMberSt, 0);
    }

    void actionsWithoutAMemberOrRightAreRefused() {
        // Only the first permission flag is set. The recharge, consumption, return and redemption
        // buttons are refused for lack of right, while the event and redemption-delete buttons,
        // with no member shown, fail on the missing member or record.
        Console c(1, "100000000000");
        const std::pair<const char*, QString> cases[] = {
            {"cmdChongzhi", "您没有权限执行此操作！"},
            {"dcButton11", "您没有权限执行此操作！"},
            {"cmdTuihuo", "您没有权限执行此操作！"},
            {"cmdDhjf", "您没有权限执行此操作！"},
            {"cmdAddsj", "没有指定会员！"},
            {"cmdEditsj", "没有指定事件记录！"},
            {"cmdDelsj", "没有指定事件记录！"},
            {"cmdDelDhjl", "没有指定兑换记录！"},
        };
        for (const auto& [name, text] : cases) {
            c.prompter.clear();
            c.click(name);
            QCOMPARE(c.prompter.shown.size(), 1);
            QCOMPARE(c.prompter.last().text, text);
        }
        // With every right granted and still no member, the checks get past the rights and stop on
        // the missing member or consumption.
        Console granted;
        granted.click("cmdChongzhi");
        QCOMPARE(granted.prompter.last().text, QString("请先指定会员！"));
        granted.click("cmdTuihuo");
        QCOMPARE(granted.prompter.last().text, QString("没有指定消费记录！"));
    }

    // Two redemptions are seeded: 20 points yesterday and NULL points today. Newest comes first,
    // so the NULL one is row 0 and is the one the first delete acts on.
    void deletingARedemptionGivesItsPointsBack() {
        Console c;
        const QString id = "100000000001";
        c.ctx.store().execute(
            "INSERT INTO dhjl(MberID, jf, ps, createtime) VALUES (?, 20, '毛巾', ?)",
            {id, c.clock.now().addDays(-1)});
        c.ctx.store().execute(
            "INSERT INTO dhjl(MberID, jf, ps, createtime) VALUES (?, NULL, '空', ?)",
            {id, c.clock.now()});
        c.area->showMber(id);
        QCOMPARE(c.list("lvDh")->table().cell(0, 2), QString()); // newest: no points

        // Answering no to the confirmation leaves both rows in place.
        c.prompter.yesNo.enqueue(false);
        c.click("cmdDelDhjl");
        QCOMPARE(c.prompter.last().title, QString("确认"));
        QCOMPARE(c.ctx.store().scalar("SELECT count(*) FROM dhjl").toInt(), 2);

        c.prompter.yesNo.enqueue(true);
        c.click("cmdDelDhjl"); // the empty one: nothing to give back, still deleted
        // The points stay at the seeded 30, because a NULL redemption gives nothing back.
        QCOMPARE(c.ctx.store().scalar("SELECT jf FROM mber WHERE id = ?", {id}).toInt(), 30);
        QCOMPARE(c.list("lvDh")->table().rowCount(), 1);

        c.ctx.store().execute("UPDATE mber SET jf = 7 WHERE id = ?", {id}); // spent meanwhile
        c.prompter.yesNo.enqueue(true);
        c.click("cmdDelDhjl");
        // The 20 points are added to the current value rather than restoring an earlier one: 7 +
        // 20 = 27. The label is refreshed to match the store.
        QCOMPARE(c.ctx.store().scalar("SELECT jf FROM mber WHERE id = ?", {id}).toInt(), 27);
        QCOMPARE(c.label("lblJf"), QString("27"));
        QVERIFY(c.list("lvDh")->isEmpty());
    }

    void deletingAnEventAsksFirst() {
        Console c;
        const QString id = "100000000001";
        c.ctx.store().execute(
            "INSERT INTO sjtx(MberID, txsj, lx, ps, czy) VALUES (?, ?, '生日', '送蛋糕', 'admin')",
            {id, QDate(2026, 6, 1)});
        c.area->showMber(id);
        // The row's first column is skipped; the rest show date, type, remark and operator.
        QCOMPARE(c.list("lvTx")->table().rows[0].mid(1),
                 (QStringList{"2026-06-01", "生日", "送蛋糕", "admin"}));
        c.prompter.yesNo.enqueue(true);
        c.click("cmdDelsj");
        // The queued yes let the delete go ahead once the question was asked.
        QCOMPARE(c.prompter.last().text, QString("是否删除选中提醒事件？"));
        QCOMPARE(c.ctx.store().scalar("SELECT count(*) FROM sjtx").toInt(), 0);
        QVERIFY(c.list("lvTx")->isEmpty());
    }

    void eventsAreAddedAndEditedThroughTheEventDialog() {
        Console c;
        const QString id = "100000000001";
        c.area->showMber(id);
        // The dialog opens with a blocking exec inside the click, so the answer is scheduled first
        // on a zero timer. The timer fires from the dialog's own event loop, fills the remark and
        // presses OK.
        auto answer = [](const QString& text) {
            QTimer::singleShot(0, [text] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                dialog->findChild<QLineEdit*>("txtPs")->setText(text);
                QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
            });
        };
        answer("送蛋糕");
        c.click("cmdAddsj");
        QCOMPARE(c.list("lvTx")->table().rowCount(), 1);
        QCOMPARE(c.list("lvTx")->table().cell(0, 3), QString("送蛋糕"));
        QCOMPARE(c.ctx.session().cardTarget, int(kCardConsoleSearch)); // the dialog gave it back

        answer("送鲜花");
        // Editing changes the event just added in place: there is still one row, and both the list
        // and the store show the new remark.
        c.click("cmdEditsj");
        QCOMPARE(c.list("lvTx")->table().rowCount(), 1);
        QCOMPARE(c.list("lvTx")->table().cell(0, 3), QString("送鲜花"));
        QCOMPARE(c.ctx.store().scalar("SELECT ps FROM sjtx").toString(), QString("送鲜花"));
    }

    void clearingForgetsTheMember() {
        Console c;
        c.area->showMber("100000000001");
        // Clearing drops the member id, the labels and the lists, so a following action asks for a
        // member again.
        c.click("cmdCls");
        QVERIFY(c.area->nowMberId.isEmpty());
        QVERIFY(c.label("lblName").isEmpty());
        QVERIFY(c.list("lvInfo")->isEmpty());
        c.prompter.clear();
        c.click("cmdChongzhi");
        QCOMPARE(c.prompter.last().text, QString("请先指定会员！"));
    }

    void theWalkInButtonShowsTheWalkInMember() {
        Console c;
        // The walk-in member has the fixed id 000000000000 and is shown as 无卡用户.
        c.click("cmdNotMber");
        QCOMPARE(c.area->nowMberId, QString("000000000000"));
        QCOMPARE(c.label("lblName"), QString("无卡用户"));
    }

    void anICCardReadRunsTheSearch() {
        // In card mode 0 the typed search box is hidden and the label asks for an IC card.
        Console c(0);
        QVERIFY(!c.main->findChild<QLineEdit*>("txtMber")->isVisibleTo(c.main.get()));
        QCOMPARE(c.label("Label1"), QString("请刷会员IC卡"));
        auto& reader = static_cast<SimulatedCardReader&>(*c.ctx.devices().reader);
        // The presented data carries four characters ahead of the card number, and the member
        // behind that number is expected to be found without a prompt.
        reader.presentCard("XXXX200000000003");
        QCOMPARE(c.area->nowMberId, QString("200000000003"));
        QVERIFY(c.prompter.empty());
        reader.presentCard("2000000000"); // IC mode matches whole card numbers only
        QCOMPARE(c.prompter.last().text, QString("您查找的会员不存在！"));
    }
};

// Creates the application object the widgets need and runs each private slot as a test.
QTEST_MAIN(ConsumptionAreaTest)
#include "ConsumptionAreaTest.moc"
