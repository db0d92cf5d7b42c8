/*
 * Tests the console's member list area: search by card or name with an optional level filter,
 * pages of 32 lines with page buttons and a page label, a separate list of disabled members,
 * export to a workbook and printing of the whole query, and the action buttons in CmdGl picked by
 * index. The Area fixture puts the area on a counter with a logged-in operator of chosen
 * permissions and swaps the recharge and transfer openers for recorders. Its helpers search, click
 * buttons by object name and read a member's state straight from the store, so each test can
 * compare what the screen shows with what the store holds.
 */
#include "Counter.h"
#include "Modal.h"
#include "Rows.h"
#include "Widgets.h"
#include "Workbook.h"

#include "core/store/Schema.h"
#include "devices/printer/ReportPrinter.h"
#include "devices/reader/CardReader.h"
#include "ui/console/MemberListArea.h"
#include "ui/members/MemberDialog.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvex;

namespace {

using Kind = test::TestPrompter::Kind;

// The area alone on a counter with an operator logged in.
struct Area : test::Counter {
    // Built after the Counter base, so the context it takes is already set up.
    MemberListArea area{ctx};
    // Card numbers the area passed to its recharge and transfer hooks; an empty list means the
    // area's own checks stopped the action.
    QStringList recharged;
    QStringList transferred;

    // One character per right; the default grants all twelve.
    explicit Area(const QString& permissions = "111111111111") : Counter(permissions) {
        area.openRecharge = [this](const QString& card) { recharged << card; };
        area.openTransfer = [this](const QString& card) { transferred << card; };
        area.show();
    }

    // An expiry value sets booljzrq true and stores jzrq; the default invalid value leaves the
    // member without an expiry.
    void addMember(const QString& id, int st = 0, const QVariant& expiry = {}) {
        test::addMember(ctx.store(), id,
                        {{"name", QStringLiteral("会员") + id},
                         {"lv", QStringLiteral("普通会员")},
                         {"st", st},
                         {"booljzrq", expiry.isValid()},
                         {"jzrq", expiry}});
    }
    template <typename T> T* child(const char* name) { return test::child<T>(area, name); }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    void search(const QString& text) {
        child<QLineEdit>("txtIDName")->setText(text);
        click("cmdQuery");
    }
    ReportList* list() { return child<ReportList>("lvMber"); }
    bool enabled(const char* name) { return child<QPushButton>(name)->isEnabled(); }
    // Reads st straight from mber; when no row is found the null result converts to 0.
    int state(const QString& id) {
        return ctx.store().scalar("SELECT st FROM mber WHERE id = ?", {id}).toInt();
    }
    // The one box shown since the last clear, checked to be a warning titled "提示".
    QString onlyWarning() {
        if (prompter.shown.size() != 1 || prompter.last().kind != Kind::Message ||
            prompter.last().icon != PromptIcon::Warning || prompter.last().title != "提示") {
            return QStringLiteral("<unexpected boxes: %1>").arg(prompter.shown.size());
        }
        return prompter.last().text;
    }
};

} // namespace

class MemberListAreaTest : public QObject {
    Q_OBJECT

private slots:
    void pagesThroughFortyMatchesAndListsDisabledFromPageOne() {
        Area a;
        // 40 usable VIP members, plus two disabled members, one of whose numbers also starts with
        // VIP.
        for (int i = 1; i <= 40; ++i) {
            a.addMember(QStringLiteral("VIP%1").arg(i, 3, 10, QLatin1Char('0')));
        }
        a.addMember("VIPOFF1", 2);
        a.addMember("OFF2", 2);

        a.search("VIP");
        // A page holds 32 lines, so 40 matches split into 32 on page 1 and 8 on page 2; the first
        // line is selected.
        QCOMPARE(a.list()->table().rowCount(), 32);
        QCOMPARE(a.area.selectedCard(), QStringLiteral("VIP001"));
        QVERIFY(a.enabled("cmdPageDown"));
        QVERIFY(!a.enabled("cmdPageUp"));
        QVERIFY(a.enabled("cmdQuery") && a.enabled("cmdShowJy"));

        a.click("cmdPageDown");
        QCOMPARE(a.area.NowMberListPage, 2);
        QCOMPARE(a.list()->table().rowCount(), 8);
        QCOMPARE(a.list()->table().cell(7, 0), QStringLiteral("VIP040"));
        QVERIFY(!a.enabled("cmdPageDown"));
        QVERIFY(a.enabled("cmdPageUp"));

        a.click("cmdPageUp");
        QCOMPARE(a.list()->table().cell(0, 0), QStringLiteral("VIP001"));

        a.click("cmdPageDown");
        // The disabled list starts again on page 1 and holds the two members with state 2, VIPOFF1
        // among them, which the VIP search left out.
        a.click("cmdShowJy");
        QCOMPARE(a.area.NowMberListPage, 1);
        QCOMPARE(a.list()->table().rowCount(), 2);
        QCOMPARE(a.list()->table().cell(1, 0), QStringLiteral("OFF2"));
        QVERIFY(!a.enabled("cmdPageDown") && !a.enabled("cmdPageUp"));

        a.search("NOBODY");
        // With no match both page buttons are off and no prompt appears.
        QVERIFY(a.list()->isEmpty());
        QVERIFY(!a.enabled("cmdPageDown") && !a.enabled("cmdPageUp"));
        QVERIFY(a.prompter.empty());
    }

    void opensOnThePageOfUsableMembersAndNamesThePage() {
        Area a;
        // With the delivered walk-in member, 40 usable members: two pages.
        for (int i = 1; i <= 39; ++i) {
            a.addMember(QStringLiteral("VIP%1").arg(i, 3, 10, QLatin1Char('0')));
        }
        a.addMember("OFF1", 2);
        auto* page = a.child<QLabel>("lblPage");

        a.area.enter();
        QCOMPARE(a.list()->table().rowCount(), 32);
        // With no search the walk-in member is listed first and selected.
        QCOMPARE(a.area.selectedCard(), QString::fromLatin1(kWalkInCardNumber));
        // The label reads page / pages and the total: 39 added plus the walk-in member gives 40,
        // so two pages.
        QCOMPARE(page->text(), QStringLiteral("第 1 / 2 页，共 40 人"));
        QVERIFY(a.enabled("cmdPageDown") && !a.enabled("cmdPageUp"));

        a.click("cmdPageDown");
        QCOMPARE(a.list()->table().rowCount(), 8);
        QCOMPARE(page->text(), QStringLiteral("第 2 / 2 页，共 40 人"));

        // Coming back to the area keeps the page the operator left.
        a.area.leave();
        a.area.enter();
        QCOMPARE(a.area.NowMberListPage, 2);
        QCOMPARE(a.list()->table().cell(7, 0), QStringLiteral("VIP039"));

        a.click("cmdPageUp");
        QCOMPARE(page->text(), QStringLiteral("第 1 / 2 页，共 40 人"));

        // "VIP00" matches VIP001 to VIP009, 9 members; the disabled list holds OFF1 only; no match
        // gives page 0 of 0.
        const struct {
            QString search; // empty: the disabled list
            QString text;
        } cases[] = {{"VIP00", QStringLiteral("第 1 / 1 页，共 9 人")},
                     {QString(), QStringLiteral("第 1 / 1 页，共 1 人")},
                     {"NOBODY", QStringLiteral("第 0 / 0 页，共 0 人")}};
        for (const auto& c : cases) {
            if (c.search.isEmpty()) {
                a.click("cmdShowJy");
            } else {
                a.search(c.search);
            }
            QCOMPARE(page->text(), c.text);
        }

        // A reload of a page that no longer exists shows nothing and says so.
        a.search("VIP");
        a.click("cmdPageDown");
        QCOMPARE(page->text(), QStringLiteral("第 2 / 2 页，共 39 人"));
        // VIP030 to VIP039 match the pattern, so 10 are disabled and 29 usable members remain, one
        // page.
        a.ctx.store().execute("UPDATE mber SET st = 2 WHERE id LIKE 'VIP03%'");
        a.area.reloadList();
        QVERIFY(a.list()->isEmpty());
        // The reload keeps page 2, which no longer exists, so the list is empty and the label
        // shows page 0 of 1.
        QCOMPARE(page->text(), QStringLiteral("第 0 / 1 页，共 29 人"));
        QVERIFY(a.prompter.empty());
    }

    void exportAndPrintTakeEveryLineOfTheQueryWithNumbersAsNumbers() {
        Area a;
        for (int i = 1; i <= 40; ++i) {
            // Member i gets a balance of i + 0.25, spent total i*10, count i, points i*100 and the
            // same recharge total, so every column of the last line is known.
            test::addMember(a.ctx.store(), QStringLiteral("VIP%1").arg(i, 3, 10, QLatin1Char('0')),
                            {{"name", QStringLiteral("会员%1").arg(i)},
                             {"ye", i + 0.25},
                             {"ljxfje", i * 10},
                             {"ljxfcs", i},
                             {"jf", i * 100},
                             {"ljczje", 1000.5},
                             {"st", 0}});
        }
        a.search("VIP");
        a.click("cmdPageDown");
        QCOMPARE(a.list()->table().rowCount(), 8); // page 2 on screen

        QTemporaryDir out;
        // The file chooser is answered with a name without extension, and the workbook is read
        // back from that name with .xlsx added.
        a.prompter.texts.enqueue(out.filePath("members"));
        a.click("CmdGl6");
        const QJsonObject cells = test::workbookCells(out.filePath("members.xlsx"));
        // Each cell reads back as an array of value, type and number format.
        QCOMPARE(cells.value("C1").toArray().first().toString(), QStringLiteral("会员信息"));
        int lines = 0;
        // Counts consecutive A cells from row 4, the first data row, until one is missing.
        while (cells.contains(QStringLiteral("A%1").arg(4 + lines))) {
            ++lines;
        }
        // All 40 members are exported, not just the 8 on screen, so the last member sits in row
        // 43.
        QCOMPARE(lines, 40);
        // Row 43 is the 40th member: text columns stay text, the others are numbers.
        const struct {
            const char* cell;
            QVariant value;
            const char* type;
            const char* format;
        } expected[] = {
            {"A43", "VIP040", "s", "General"}, {"B43", QStringLiteral("会员40"), "s", "General"},
            {"E43", 400.0, "n", "0.00"}, // 消费总额
            {"F43", 40.0, "n", "0"},     // 消费次数
            {"G43", 40.25, "n", "0.00"}, // 余额
            {"H43", 4000.0, "n", "0"},   // 积分
            {"I43", 1000.5, "n", "0.00"} // 累计充值金额
        };
        for (const auto& e : expected) {
            const QJsonArray cell = cells.value(e.cell).toArray();
            QVERIFY2(cell.size() == 3, e.cell);
            QCOMPARE(cell[0].toVariant(), e.value);
            QCOMPARE(cell[1].toString(), QString(e.type));
            QCOMPARE(cell[2].toString(), QString(e.format));
        }

        a.click("CmdGl7");
        const auto& printed =
            static_cast<RecordingReportPrinter&>(*a.ctx.devices().reportPrinter).printed;
        QCOMPARE(printed.size(), 1);
        // The print job also takes the whole query; column 6 of the 40th line holds the balance as
        // text, 40.25.
        QCOMPARE(printed[0].rows.size(), 40);
        QCOMPARE(printed[0].rows[39][6], QStringLiteral("40.25"));
        QCOMPARE(a.list()->table().rowCount(), 8); // the screen stays on its page
        QCOMPARE(a.prompter.shown.size(), 1);      // the file chooser only
    }

    void enteringFillsLevelsAndTakesCardReadsIntoTheSearch() {
        Area a;
        // The inserted level must come last in the combo after "不限制", so the store held one level
        // before it.
        a.ctx.store().execute("INSERT INTO lv(name) VALUES ('金卡')");
        a.addMember("123456789012");
        a.ctx.store().execute("INSERT INTO mber(id, lv) VALUES ('123456789013', '金卡')");
        a.area.enter();
        auto* levels = a.child<QComboBox>("comLv");
        QCOMPARE(levels->count(), 3);
        QCOMPARE(levels->itemText(0), QStringLiteral("不限制"));
        QCOMPARE(levels->itemText(2), QStringLiteral("金卡"));
        QCOMPARE(levels->currentIndex(), 0);
        QCOMPARE(a.ctx.session().cardTarget, int(kCardMemberList));

        // Card mode is set to 0 before the read for this test.
        a.ctx.session().cardMode = 0;
        static_cast<SimulatedCardReader&>(*a.ctx.devices().reader)
            .presentCard("XXXXXX123456789012");
        // The last 12 characters of the read go into the search box and the search runs at once,
        // finding the one member with that number.
        QCOMPARE(a.child<QLineEdit>("txtIDName")->text(), QStringLiteral("123456789012"));
        QCOMPARE(a.list()->table().rowCount(), 1);

        levels->setCurrentIndex(2);
        // Both numbers start with the search text, but only the second has the chosen level, so
        // one line is left.
        a.search("1234567890");
        QCOMPARE(a.list()->table().rowCount(), 1);
        QCOMPARE(a.area.selectedCard(), QStringLiteral("123456789013"));
        a.area.leave();
        // Leaving the area hands the reader to another target.
        QVERIFY(a.ctx.session().cardTarget != int(kCardMemberList));
    }

    void refusesEachActionWithItsMessage_data() {
        // The action column is an index into CmdGl, the same index the button names end in.
        QTest::addColumn<QString>("listed"); // what the list shows: a card or nothing
        QTest::addColumn<QString>("permissions");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("message");
        const QString walkIn = QString::fromLatin1(kWalkInCardNumber);
        const QString all = "111111111111";
        const struct {
            int action;
            const char* walkInText;
        } walkIns[] = {{1, "无卡用户不允许被修改！"},
                       {2, "无卡用户不允许被删除！"},
                       {3, "无卡用户不允许被禁用！"},
                       {5, "无卡用户不允许转账！"},
                       {8, "无卡用户不允许被挂失！"}};
        // The walk-in member is refused for edit, delete, disable, transfer and loss report, each
        // with its own text.
        for (const auto& w : walkIns) {
            QTest::addRow("walk-in %d", w.action)
                << walkIn << all << w.action << QString::fromUtf8(w.walkInText);
        }
        for (int action : {1, 2, 3, 4, 8}) {
            QTest::addRow("no line %d", action)
                << QString() << all << action << QStringLiteral("没有指定会员！");
        }
        QTest::addRow("no line 5") << QString() << all << 5 << QStringLiteral("没有指定转出会员！");
        const struct {
            int action;
            int right;
        } rights[] = {{0, 1}, {1, 10}, {2, 10}, {3, 9}, {4, 5}, {5, 6}};
        // The right number is a 1-based position in the permission string: right 10 sets index 9
        // to '0', giving "111111111011".
        for (const auto& r : rights) {
            QString permissions = all;
            permissions[r.right - 1] = QLatin1Char('0');
            QTest::addRow("no right %d", r.action)
                << walkIn << permissions << r.action << QStringLiteral("您没有权限执行此操作！");
        }
    }
    void refusesEachActionWithItsMessage() {
        QFETCH(QString, listed);
        QFETCH(QString, permissions);
        QFETCH(int, action);
        QFETCH(QString, message);
        Area a(permissions);
        // An empty listed value searches for a name with no match, so no line is selected.
        a.search(listed.isEmpty() ? QStringLiteral("NOBODY") : listed);
        QCOMPARE(a.area.selectedCard(), listed);
        a.prompter.yesNo.enqueue(true);
        // Two yes answers are queued, so an action that wrongly asked would go ahead; the walk-in
        // member's state staying 0 shows nothing ran.
        a.prompter.yesNo.enqueue(true); // a question asked in error would go ahead
        QTest::mouseClick(a.area.CmdGl[action], Qt::LeftButton);
        QCOMPARE(a.onlyWarning(), message);
        QVERIFY(a.recharged.isEmpty() && a.transferred.isEmpty());
        QCOMPARE(a.state(QString::fromLatin1(kWalkInCardNumber)), 0);
    }

    void deletesAfterTheQuestionAndReloads() {
        Area a;
        a.addMember("M1");
        a.addMember("M2");
        a.ctx.store().execute("INSERT INTO czjl(MberID, czje) VALUES ('M2', 10)");
        a.search("M");
        // The second line, M2, is selected, and M2 has a recharge row in czjl.
        a.list()->selectRow(1);

        a.click("CmdGl2"); // unscripted: no
        QCOMPARE(a.prompter.last().kind, Kind::Question);
        QCOMPARE(a.prompter.last().title, QStringLiteral("确认"));
        QCOMPARE(a.prompter.last().text, QStringLiteral("是否删除选定会员？"));
        QCOMPARE(a.list()->table().rowCount(), 2);

        a.prompter.clear();
        a.prompter.yesNo.enqueue(true);
        // A yes deletes the member together with its recharge rows, reloads, and selects the
        // remaining M1; only the question was shown.
        a.click("CmdGl2");
        QCOMPARE(a.prompter.shown.size(), 1);
        QVERIFY(!findMember(a.ctx.store(), "M2"));
        QCOMPARE(a.ctx.store().scalar("SELECT count(*) FROM czjl WHERE MberID = 'M2'").toInt(), 0);
        QCOMPARE(a.list()->table().rowCount(), 1);
        QCOMPARE(a.area.selectedCard(), QStringLiteral("M1"));
    }

    void disablesThenRefusesEditAndReenables() {
        Area a;
        a.addMember("M1");
        a.addMember("L1", 1);
        a.search("M1");

        a.click("CmdGl3"); // no: nothing changes
        QCOMPARE(a.prompter.last().text, QStringLiteral("您确实要禁用选中的会员吗？"));
        QCOMPARE(a.state("M1"), 0);

        a.prompter.clear();
        a.prompter.yesNo.enqueue(true);
        a.click("CmdGl3");
        QCOMPARE(a.prompter.last().text, QStringLiteral("禁用成功！"));
        QCOMPARE(a.prompter.last().icon, PromptIcon::Warning);
        QCOMPARE(a.state("M1"), 2);
        // After disabling, the search of usable members no longer lists M1.
        QVERIFY(a.list()->isEmpty()); // the search lists usable members only

        a.click("cmdShowJy");
        QCOMPARE(a.area.selectedCard(), QStringLiteral("M1"));
        a.prompter.clear();
        a.prompter.yesNo.enqueue(true);
        // Disabling a member already in state 2 is refused even though yes is queued.
        a.click("CmdGl3");
        QCOMPARE(a.prompter.last().text,
                 QStringLiteral("选中会员的状态已经是禁用或挂失状态，不能操作！"));
        QCOMPARE(a.state("M1"), 2);

        a.prompter.clear();
        a.click("CmdGl1");
        QCOMPARE(a.onlyWarning(), QStringLiteral("选中会员已被挂失或禁用，不能修改信息！"));

        a.prompter.clear();
        a.click("cmdQxjy");
        QCOMPARE(a.prompter.last().icon, PromptIcon::Information);
        QCOMPARE(a.prompter.last().text, QStringLiteral("操作已成功！"));
        QCOMPARE(a.state("M1"), 0);
        // Re-enabling works on the disabled list but does not reload it, so M1 is still shown.
        QCOMPARE(a.list()->table().rowCount(), 1); // not reloaded
    }

    void editsTheSelectedMemberOrSaysItIsGone() {
        Area a;
        a.addMember("M1");
        a.addMember("M2");
        a.search("M");
        a.list()->selectRow(1);
        QString shownId;
        // Each modal window opened during the test goes to this callback, which records the number
        // shown in a member editor and closes the window so the test goes on.
        test::whenModal([&](QWidget* modal) {
            if (auto* editor = qobject_cast<MemberDialog*>(modal)) {
                shownId = test::child<QLineEdit>(editor, "txtID")->text();
            }
            modal->close();
        });
        // A double click on a line is the edit action.
        emit a.list()->doubleClicked(a.list()->model()->index(1, 0));
        QCOMPARE(shownId, QStringLiteral("M2"));
        QVERIFY(a.prompter.empty());

        // The member is deleted behind the list's back, so the edit action finds no member and
        // says so.
        a.ctx.store().execute("DELETE FROM mber WHERE id = 'M2'");
        a.click("CmdGl1");
        QCOMPARE(a.onlyWarning(), QStringLiteral("此会员不存在！"));
    }

    void opensRechargeAndTransferOnlyAfterTheChecks() {
        Area a;
        const QDateTime now = a.clock.now();
        a.addMember("OK1");
        // OLD1's expiry is one day before the clock's now, so it counts as not usable.
        a.addMember("OLD1", 0, now.addDays(-1));
        a.addMember("OFF1", 2);
        a.search("OK1");
        a.click("CmdGl4");
        a.click("CmdGl5");
        QCOMPARE(a.recharged, QStringList{"OK1"});
        QCOMPARE(a.transferred, QStringList{"OK1"});
        QVERIFY(a.prompter.empty());

        a.search(QString::fromLatin1(kWalkInCardNumber));
        // The area lets the walk-in member through to the recharge hook, which it reached since
        // the last entry is the walk-in number.
        a.click("CmdGl4"); // the recharge screen refuses the walk-in member itself
        QCOMPARE(a.recharged.last(), QString::fromLatin1(kWalkInCardNumber));

        // OLD1 is reached by search; OFF1, being disabled, only through the disabled list; both
        // must be refused for recharge and transfer.
        for (const char* listed : {"OLD1", "OFF1"}) {
            if (QString(listed) == "OFF1") {
                a.click("cmdShowJy");
            } else {
                a.search(listed);
            }
            QCOMPARE(a.area.selectedCard(), QString(listed));
            a.prompter.clear();
            a.click("CmdGl4");
            QCOMPARE(a.onlyWarning(),
                     QStringLiteral("当前会员的状态处于不可用状态，不能进行充值！"));
            a.prompter.clear();
            a.click("CmdGl5");
            QCOMPARE(a.onlyWarning(),
                     QStringLiteral("当前会员的状态处于不可用状态，不能进行转账！"));
        }
        // Only OK1 and the walk-in member reached recharge, and only OK1 reached transfer.
        QCOMPARE(a.recharged.size(), 2);
        QCOMPARE(a.transferred.size(), 1);
    }
};

QTEST_MAIN(MemberListAreaTest)
#include "MemberListAreaTest.moc"
