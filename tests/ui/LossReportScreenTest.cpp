/*
 * Tests the loss-report dialog, which moves a member from its old card number to a new one. Each
 * test makes a counter context, adds members through the local addMember, which also gives each
 * member one row in con, and opens the dialog on the old number. The checks cover the labels, the
 * card-reader target the dialog sets while open and restores when destroyed, a reissue that
 * renames the member and carries its con row to the new number, and refusals that keep the dialog
 * open with the store unchanged. Every message is read from the recording prompter, never from a
 * real box.
 */
#include "Counter.h"
#include "Rows.h"
#include "Widgets.h"

#include "core/members/Member.h"
#include "core/store/Schema.h"
#include "devices/reader/CardReader.h"
#include "ui/CardRouting.h"
#include "ui/members/LossReportDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace norvex;
using test::child;

namespace {

// Adds a member with a name, document number zjhm and state st (0 unless given), then one con row,
// so a test can count which card number the member's history ends up under.
void addMember(Database& db, const QString& id, const QString& name, const QString& zjhm,
               int st = 0) {
    test::addMember(db, id, {{"name", name}, {"zjhm", zjhm}, {"st", st}});
    db.execute("INSERT INTO con(MberID, czkfk, createtime) VALUES (?, 5, ?)",
               {id, QDateTime(QDate(2026, 5, 1), QTime(8, 0))});
}

// Counts the con rows filed under a card number; the apostrophe numbers are passed as bound
// values.
qint64 consumptionsOf(Database& db, const QString& id) {
    return db.scalar("SELECT count(*) FROM con WHERE MberID = ?", {id}).toLongLong();
}

} // namespace

class LossReportScreenTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheMemberAndTakesACardReadIntoTheNewNumberOnly() {
        test::Counter counter;
        AppContext& ctx = counter.ctx;
        addMember(ctx.store(), "A'1", QStringLiteral("张'三"), "ID1");
        QLineEdit consoleSearch;
        // Makes the member list the current card target before the dialog opens, so the dialog can
        // be seen to save that target and give it back.
        CardTargetScope console(ctx, kCardMemberList, &consoleSearch);
        {
            LossReportDialog gs(ctx, "A'1");
            QCOMPARE(gs.windowTitle(), QStringLiteral("挂失"));
            QCOMPARE(child<QLabel>(gs, "lblID")->text(), QStringLiteral("会员卡号：A'1"));
            QCOMPARE(child<QLabel>(gs, "lblName")->text(), QStringLiteral("会员姓名：张'三"));
            QCOMPARE(child<QLabel>(gs, "lblZjlx")->text(), QStringLiteral("证件类型："));
            QCOMPARE(child<QPushButton>(gs, "cmdOK")->text(), QStringLiteral("挂失(&O)"));
            QCOMPARE(child<QPushButton>(gs, "cmdCC")->text(), QStringLiteral("取消(&C)"));
            QVERIFY(child<QPushButton>(gs, "cmdOK")->isEnabled());
            // While the dialog lives the reader feeds it, and the member list target is kept as
            // the saved one.
            QCOMPARE(ctx.session().cardTarget, int(kCardLossReport));
            QCOMPARE(ctx.session().savedCardTarget, int(kCardMemberList));

            static_cast<SimulatedCardReader&>(*ctx.devices().reader)
                .presentCard("ABCDEF123456789012");
            // From the 18-character read only the last 12 characters go into the new number box:
            // "ABCDEF123456789012" gives "123456789012".
            QCOMPARE(child<QLineEdit>(gs, "txtNewID")->text(), QStringLiteral("123456789012"));
            QVERIFY(child<QLineEdit>(gs, "txtZjhm")->text().isEmpty());
            // The document box and the console search box both stay empty, so a read goes into one
            // field only.
            QVERIFY(consoleSearch.text().isEmpty());
            QVERIFY(findMember(ctx.store(), "A'1")); // a read changes nothing by itself
            QVERIFY(counter.prompter.empty());
            QVERIFY(!gs.value());
        }
        // Once the dialog is destroyed the member list is the reader's target again.
        QCOMPARE(ctx.session().cardTarget, int(kCardMemberList));
    }

    void reissuesWithTheDocumentNumberAndAsksForTheListReload() {
        test::Counter counter;
        AppContext& ctx = counter.ctx;
        addMember(ctx.store(), "A'1", QStringLiteral("张三"), "ID'1x");
        LossReportDialog gs(ctx, "A'1");
        gs.show();
        // Both boxes are given leading and trailing spaces; the document matches and the new
        // number is stored as "N'2", so the input is trimmed before use.
        child<QLineEdit>(gs, "txtZjhm")->setText(" ID'1x ");
        child<QLineEdit>(gs, "txtNewID")->setText("  N'2 ");
        child<QPushButton>(gs, "cmdOK")->click();

        QVERIFY(gs.value());
        QCOMPARE(gs.value()->oldCardNumber, QStringLiteral("A'1"));
        QCOMPARE(gs.value()->newCardNumber, QStringLiteral("N'2"));
        QVERIFY(!gs.isVisible());
        QCOMPARE(gs.result(), int(QDialog::Accepted));
        QCOMPARE(counter.prompter.shown.size(), 1);
        // The success notice is shown with the warning icon and the usual title.
        QCOMPARE(counter.prompter.last().icon, PromptIcon::Warning);
        QCOMPARE(counter.prompter.last().title, QStringLiteral("提示"));
        QCOMPARE(counter.prompter.last().text, QStringLiteral("挂失成功！旧卡已作废！"));
        // The member now lives only under the new number, and its one con row moved with it.
        QVERIFY(!findMember(ctx.store(), "A'1"));
        QVERIFY(findMember(ctx.store(), "N'2"));
        QCOMPARE(consumptionsOf(ctx.store(), "N'2"), 1);
        QCOMPARE(consumptionsOf(ctx.store(), "A'1"), 0);
    }

    // The expected messages are compared exactly, including the leading space two of them carry;
    // the walk-in card number counts as taken, and the document number is compared case
    // sensitively.
    void refusalsKeepTheScreenOpenAndTheStoreUnchanged_data() {
        QTest::addColumn<QString>("zjhm");
        QTest::addColumn<QString>("newId");
        QTest::addColumn<QString>("message");
        QTest::newRow("new number empty") << "ID1"
                                          << "   " << QStringLiteral(" 新卡号不能为空！");
        QTest::newRow("new number taken") << "ID1"
                                          << " B1 " << QStringLiteral(" 您输入的新卡号已经存在！");
        QTest::newRow("walk-in number")
            << "ID1" << QString(kWalkInCardNumber) << QStringLiteral(" 您输入的新卡号已经存在！");
        QTest::newRow("document wrong case") << "id1"
                                             << "N1" << QStringLiteral("输入的证件号码错误！");
    }
    void refusalsKeepTheScreenOpenAndTheStoreUnchanged() {
        QFETCH(QString, zjhm);
        QFETCH(QString, newId);
        QFETCH(QString, message);
        test::Counter counter;
        AppContext& ctx = counter.ctx;
        addMember(ctx.store(), "A1", QStringLiteral("张三"), "ID1");
        addMember(ctx.store(), "B1", QStringLiteral("李四"), "ID2");
        LossReportDialog gs(ctx, "A1");
        gs.show();
        child<QLineEdit>(gs, "txtZjhm")->setText(zjhm);
        child<QLineEdit>(gs, "txtNewID")->setText(newId);
        child<QPushButton>(gs, "cmdOK")->click();

        // Each refusal shows exactly one warning and leaves value() empty.
        QCOMPARE(counter.prompter.shown.size(), 1);
        QCOMPARE(counter.prompter.last().icon, PromptIcon::Warning);
        QCOMPARE(counter.prompter.last().title, QStringLiteral("提示"));
        QCOMPARE(counter.prompter.last().text, message);
        QVERIFY(!gs.value());
        QVERIFY(gs.isVisible());
        QVERIFY(child<QPushButton>(gs, "cmdOK")->isEnabled()); // the operator may try again
        // Neither member and neither con row moved, and no member was made under the new number.
        QVERIFY(findMember(ctx.store(), "A1"));
        QCOMPARE(consumptionsOf(ctx.store(), "A1"), 1);
        QCOMPARE(consumptionsOf(ctx.store(), "B1"), 1);
        QVERIFY(!findMember(ctx.store(), "N1"));

        // Corrected input then goes through on the same screen.
        child<QLineEdit>(gs, "txtZjhm")->setText("ID1");
        child<QLineEdit>(gs, "txtNewID")->setText("N1");
        child<QPushButton>(gs, "cmdOK")->click();
        QVERIFY(gs.value());
        QVERIFY(findMember(ctx.store(), "N1"));
    }

    void aMemberAlreadyLostOrDisabledCannotBeReported() {
        test::Counter counter;
        AppContext& ctx = counter.ctx;
        // State 2 is a member the dialog must refuse.
        addMember(ctx.store(), "D1", QStringLiteral("王五"), "ID1", 2);
        LossReportDialog gs(ctx, "D1");
        QCOMPARE(child<QLabel>(gs, "lblID")->text(), QStringLiteral("会员卡号：D1"));
        // The warning comes while the dialog is being built, after the labels were filled.
        QCOMPARE(counter.prompter.shown.size(), 1);
        QCOMPARE(counter.prompter.last().icon, PromptIcon::Warning);
        QCOMPARE(counter.prompter.last().text,
                 QStringLiteral("选中的会员已挂失或已被禁用，不能操作！"));
        // The OK button is disabled, so the click further down neither runs the reissue nor
        // prompts again.
        QVERIFY(!child<QPushButton>(gs, "cmdOK")->isEnabled());

        child<QLineEdit>(gs, "txtZjhm")->setText("ID1");
        child<QLineEdit>(gs, "txtNewID")->setText("N1");
        child<QPushButton>(gs, "cmdOK")->click(); // disabled: nothing happens
        QVERIFY(!gs.value());
        QVERIFY(findMember(ctx.store(), "D1"));
        QVERIFY(!findMember(ctx.store(), "N1"));
    }

    void cancelClosesWithoutChange() {
        test::Counter counter;
        AppContext& ctx = counter.ctx;
        addMember(ctx.store(), "A1", QStringLiteral("张三"), "ID1");
        LossReportDialog gs(ctx, "A1");
        gs.show();
        child<QLineEdit>(gs, "txtZjhm")->setText("ID1");
        child<QLineEdit>(gs, "txtNewID")->setText("N1");
        child<QPushButton>(gs, "cmdCC")->click();
        QVERIFY(!gs.value());
        QVERIFY(!gs.isVisible());
        // Cancel closes with a rejected result, shows no prompt and leaves the member where it
        // was.
        QCOMPARE(gs.result(), int(QDialog::Rejected));
        QVERIFY(findMember(ctx.store(), "A1"));
        QVERIFY(counter.prompter.empty());
    }
};

QTEST_MAIN(LossReportScreenTest)
#include "LossReportScreenTest.moc"
