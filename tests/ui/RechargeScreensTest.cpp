/*
 * Exercises the member recharge and transfer dialogs end to end against a test::Counter context
 * whose receipt printer, SMS gateway and card reader are recording or simulated devices the tests
 * inspect. A recharge proposes a credit from the cash taken, using either the amount bands or the
 * member level's ratio as the czyhfs setting selects. It then posts to the mber balance, a czjl
 * row, a receipt and an SMS, each as its switch allows. A transfer finds a receiver by search or
 * by card read and moves an amount between two balances, writing a zzjl row. While open, both
 * dialogs change where card reads go and restore it on destruction.
 */
#include "Counter.h"
#include "Rows.h"
#include "Widgets.h"

#include "core/members/Member.h"
#include "core/store/Schema.h"
#include "devices/printer/ReceiptPrinter.h"
#include "devices/reader/CardReader.h"
#include "devices/sms/SmsGateway.h"
#include "ui/CardRouting.h"
#include "ui/transactions/RechargeDialog.h"
#include "ui/transactions/TransferDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace norvex;
using test::child;

namespace {

// The card of the member under test, and a second card used as the transfer receiver.
const QString kCard = "100000000001";
const QString kOther = "200000000002";

// Adds a member whose ljczje starts at 0. lv may be a null QVariant for a member without a level,
// and tel defaults to empty.
void addMember(Database& db, const QString& id, const QString& name, const QVariant& lv, double ye,
               const QString& tel = QString()) {
    test::addMember(db, id, {{"name", name}, {"lv", lv}, {"ye", ye}, {"ljczje", 0}, {"tel", tel}});
}

double balanceOf(Database& db, const QString& id) {
    return db.scalar("SELECT ye FROM mber WHERE id = ?", {id}).toDouble();
}

// The table name is pasted into the SQL, so callers pass only literal table names.
qint64 count(Database& db, const char* table) {
    return db.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
}

void expectBox(const test::TestPrompter& p, PromptIcon icon, const QString& text) {
    QVERIFY(!p.empty());
    QCOMPARE(p.last().icon, icon);
    QCOMPARE(p.last().title, QStringLiteral("提示"));
    QCOMPARE(p.last().text, text);
}

} // namespace

class RechargeScreensTest : public QObject {
    Q_OBJECT

private slots:
    void rechargeProposesTheBandBonusAndPostsWithReceiptAndSms() {
        // czyhfs 0 selects the amount bands, and the print and SMS switches are on. The configured
        // printer is also listed in printer.installed below.
        test::Counter counter("111111111111", {{"czyhfs", "0"},
                                               {"boolprint", "yes"},
                                               {"czsendm", "yes"},
                                               {"printer", "POS-58"},
                                               {"dyfs", "1"}});
        AppContext& ctx = counter.ctx;
        Database& db = ctx.store();
        // Two bands: 100 to 199 gives a bonus of 10, and 200 to 499 gives 30.
        db.execute("INSERT INTO czgz(shangxian, xiaxian, je) VALUES (100, 199, 10)");
        db.execute("INSERT INTO czgz(shangxian, xiaxian, je) VALUES (200, 499, 30)");
        addMember(db, kCard, QStringLiteral("张三"), QVariant(), 100, "13800000000");
        auto& printer = static_cast<RecordingReceiptPrinter&>(*ctx.devices().receiptPrinter);
        printer.installed = {"POS-58"};
        auto& sms = static_cast<RecordingSmsGateway&>(*ctx.devices().sms);
        ctx.session().smsAccount = "shop01";
        ctx.session().smsPassword = "digest";
        QLineEdit consoleSearch;
        // The console search box receives card reads until the dialog opens.
        CardTargetScope console(ctx, kCardConsoleSearch, &consoleSearch);
        {
            RechargeDialog cz(ctx, kCard);
            QCOMPARE(cz.windowTitle(), QStringLiteral("会员充值"));
            // While open, the dialog sets rechargeOpen, routes card reads nowhere and keeps the
            // console target so it can restore it later.
            QVERIFY(ctx.session().rechargeOpen);
            QCOMPARE(ctx.session().cardTarget, int(kCardNowhere));
            QCOMPARE(ctx.session().savedCardTarget, int(kCardConsoleSearch));
            QVERIFY(cz.hasMember());
            QCOMPARE(child<QLabel>(cz, "lblID")->text(), QStringLiteral("会员卡号：") + kCard);
            QCOMPARE(child<QLabel>(cz, "lblName")->text(), QStringLiteral("会员姓名：张三"));
            QCOMPARE(child<QLabel>(cz, "lblYe")->text(), QStringLiteral("卡内余额：100元"));
            // The credit box is read-only; it follows the cash box unless chkSd is checked.
            QVERIFY(child<QLineEdit>(cz, "txtCzje")->isReadOnly());
            cz.show();

            // 99 is below the first band, so the credit equals the cash and no bonus applies.
            child<QLineEdit>(cz, "txtSsje")->setText("99");
            QCOMPARE(child<QLineEdit>(cz, "txtCzje")->text(), QStringLiteral("99"));
            QCOMPARE(child<QLabel>(cz, "lblShow")->text(), QStringLiteral("不在充值规则范围内。"));
            // 200 falls in the 200 to 499 band, so the credit is 200 + 30 = 230.
            child<QLineEdit>(cz, "txtSsje")->setText("200");
            QCOMPARE(child<QLineEdit>(cz, "txtCzje")->text(), QStringLiteral("230"));
            QCOMPARE(child<QLabel>(cz, "lblShow")->text(),
                     QStringLiteral("充值金额在200元和499元之间，赠送30元。"));
            child<QLineEdit>(cz, "txtPs")->setText(QStringLiteral("现金"));
            child<QPushButton>(cz, "cmdOK")->click();

            // value() carries the card, the credit and the new balance of 100 + 230 = 330.
            QVERIFY(cz.value());
            QCOMPARE(cz.value()->cardNumber, kCard);
            QCOMPARE(cz.value()->credit, Money::yuan(230));
            QCOMPARE(cz.value()->balance, Money::yuan(330));
            QVERIFY(!cz.isVisible());
            QCOMPARE(cz.result(), int(QDialog::Accepted));
            QCOMPARE(child<QLabel>(cz, "lblYe")->text(), QStringLiteral("卡内余额：330元"));
            QCOMPARE(counter.prompter.shown.size(), 1);
            expectBox(counter.prompter, PromptIcon::Information,
                      QStringLiteral("充值成功，此会员最新余额为330元！"));
            QCOMPARE(balanceOf(db, kCard), 330.0);
            // Notices show money with two decimals, unlike the labels and prompts.
            QCOMPARE(ctx.notices().last(), QStringLiteral("充值 230.00元，卡内余额 330.00元"));
            Statement row = db.query("SELECT * FROM czjl");
            QVERIFY(row.next());
            QCOMPARE(row.real("ssje"), 200.0);
            QCOMPARE(row.real("czje"), 230.0);
            // yhsm keeps the band text that the label showed when OK was pressed.
            QCOMPARE(row.text("yhsm"), QStringLiteral("充值金额在200元和499元之间，赠送30元。"));
            QCOMPARE(row.text("ps"), QStringLiteral("现金"));
            // createtime comes from the counter's clock, not from the wall clock.
            QCOMPARE(row.text("createtime"), QStringLiteral("2026-05-20 09:00:00"));

            QCOMPARE(printer.jobs.size(), 1);
            const QStringList& lines = printer.jobs.first().lines;
            QVERIFY(lines.contains(QStringLiteral("会员姓名：张三")));
            QVERIFY(lines.contains(QStringLiteral("实收金额：200元")));
            QVERIFY(lines.contains(QStringLiteral("充值金额：230元")));
            QVERIFY(lines.contains(QStringLiteral("卡内最新余额：330元")));
            QCOMPARE(sms.sent.size(), 1);
            // The gateway request is percent-encoded, so it is decoded before the phone number and
            // the message are matched.
            const QString query = QUrl::fromPercentEncoding(sms.sent.first().query().toUtf8());
            QVERIFY2(query.contains(QStringLiteral("num=13800000000")), qPrintable(query));
            QVERIFY2(query.contains(QStringLiteral("充值230元，当前余额330元")), qPrintable(query));
        }
        // Destroying the dialog clears rechargeOpen and restores the console target.
        QVERIFY(!ctx.session().rechargeOpen);
        QCOMPARE(ctx.session().cardTarget, int(kCardConsoleSearch));
    }

    // czsendm set to no stops the SMS even with an account and a phone number, and boolprint set
    // to no stops the receipt.
    void theRechargeSmsWaitsForItsSwitch() {
        test::Counter counter("111111111111", {{"czsendm", "no"}, {"boolprint", "no"}});
        AppContext& ctx = counter.ctx;
        addMember(ctx.store(), kCard, QStringLiteral("张三"), QVariant(), 0, "13800000000");
        ctx.session().smsAccount = "shop01";
        RechargeDialog cz(ctx, kCard);
        QVERIFY(cz.hasMember());
        child<QLineEdit>(cz, "txtSsje")->setText("50");
        child<QPushButton>(cz, "cmdOK")->click();
        QVERIFY(cz.value());
        QVERIFY(static_cast<RecordingSmsGateway&>(*ctx.devices().sms).sent.isEmpty());
        QVERIFY(
            static_cast<RecordingReceiptPrinter&>(*ctx.devices().receiptPrinter).jobs.isEmpty());
    }

    void ratioModeAndAHandTypedCredit() {
        test::Counter counter("111111111111", {{"czyhfs", "1"}});
        AppContext& ctx = counter.ctx;
        // With decimals at 2 the proposal keeps its cents: 333 × 5% = 16.65, so the credit is
        // 349.65.
        ctx.session().decimals = 2;
        Database& db = ctx.store();
        db.execute("INSERT INTO lv(name, czbl) VALUES ('金卡', 5)");
        addMember(db, kCard, QStringLiteral("张三"), QStringLiteral("金卡"), 0);
        RechargeDialog cz(ctx, kCard);
        QVERIFY(cz.hasMember());
        const QString ratioText = QStringLiteral("会员类型为[金卡]，充值赠送金额比例为5%。");
        auto* show = child<QLabel>(cz, "lblShow");
        auto* credit = child<QLineEdit>(cz, "txtCzje");
        QCOMPARE(show->text(), ratioText);
        child<QLineEdit>(cz, "txtSsje")->setText("333");
        QCOMPARE(credit->text(), QStringLiteral("349.65"));

        // Checking chkSd makes the credit editable and replaces the label with the manual text.
        child<QCheckBox>(cz, "chkSd")->setChecked(true);
        QVERIFY(!credit->isReadOnly());
        QCOMPARE(show->text(), QStringLiteral("自定义充值"));
        credit->setText("500");
        // Typing the cash again replaces the hand-typed credit but keeps the manual text.
        child<QLineEdit>(cz, "txtSsje")->setText("300");
        // 300 × 1.05 = 315 overwrites the typed 500.
        QCOMPARE(credit->text(), QStringLiteral("315"));
        QCOMPARE(show->text(), QStringLiteral("自定义充值"));
        credit->setText("500");
        // Unchecking chkSd makes the box read-only again but keeps the typed 500, and that is the
        // amount posted.
        child<QCheckBox>(cz, "chkSd")->setChecked(false);
        QVERIFY(credit->isReadOnly());
        QCOMPARE(credit->text(), QStringLiteral("500"));
        child<QPushButton>(cz, "cmdOK")->click();

        QVERIFY(cz.value());
        QCOMPARE(cz.value()->credit, Money::yuan(500));
        // The balance and ljczje both grow by the credit of 500, while czjl keeps the cash of 300
        // as ssje.
        QCOMPARE(balanceOf(db, kCard), 500.0);
        QCOMPARE(db.scalar("SELECT ljczje FROM mber WHERE id = ?", {kCard}).toDouble(), 500.0);
        QCOMPARE(db.scalar("SELECT yhsm FROM czjl").toString(), QStringLiteral("自定义充值"));
        QCOMPARE(db.scalar("SELECT ssje FROM czjl").toDouble(), 300.0);
    }

    // Each row should end in exactly one warning. When typedCredit is given, it is typed into the
    // credit box with chkSd checked.
    void rechargeRefusalsKeepTheScreenOpen_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("typedCredit"); // empty: leave the proposal
        QTest::addColumn<QString>("message");
        QTest::newRow("walk-in") << QString(kWalkInCardNumber) << "100" << QString()
                                 << QStringLiteral("无卡用户不允许充值！");
        QTest::newRow("cash 0") << kCard << "0" << QString() << QStringLiteral("充值金额不能为0！");
        QTest::newRow("cash letters")
            << kCard << "abc" << QString() << QStringLiteral("充值金额不能为0！");
        // A balance of 10 with a credit of -10.5 would end at -0.5, which is below zero.
        QTest::newRow("correction below zero")
            << kCard << "0"
            << "-10.5" << QStringLiteral("充值后卡内余额不能小于0元！");
    }
    void rechargeRefusalsKeepTheScreenOpen() {
        QFETCH(QString, card);
        QFETCH(QString, cash);
        QFETCH(QString, typedCredit);
        QFETCH(QString, message);
        test::Counter counter;
        AppContext& ctx = counter.ctx;
        Database& db = ctx.store();
        addMember(db, kCard, QStringLiteral("张三"), QVariant(), 10);
        // The walk-in card needs a member row so the dialog opens with a member and the refusal
        // comes from cmdOK.
        if (!findMember(db, kWalkInCardNumber)) {
            addMember(db, kWalkInCardNumber, kWalkInName, QVariant(), 0);
        }
        RechargeDialog cz(ctx, card);
        QVERIFY(cz.hasMember());
        cz.show();
        child<QLineEdit>(cz, "txtSsje")->setText(cash);
        if (!typedCredit.isEmpty()) {
            child<QCheckBox>(cz, "chkSd")->setChecked(true);
            child<QLineEdit>(cz, "txtCzje")->setText(typedCredit);
        } else if (leadingNumber(cash) <= 0) {
            QCOMPARE(child<QLineEdit>(cz, "txtCzje")->text(), QStringLiteral("0"));
            QVERIFY(child<QLabel>(cz, "lblShow")->text().isEmpty());
        }
        child<QPushButton>(cz, "cmdOK")->click();

        // Each refusal leaves one warning, no value, the dialog open with cmdOK enabled, no czjl
        // row and the balance still at 10.
        QCOMPARE(counter.prompter.shown.size(), 1);
        expectBox(counter.prompter, PromptIcon::Warning, message);
        QVERIFY(!cz.value());
        QVERIFY(cz.isVisible());
        QVERIFY(child<QPushButton>(cz, "cmdOK")->isEnabled());
        QCOMPARE(count(db, "czjl"), 0);
        QCOMPARE(balanceOf(db, kCard), 10.0);
    }

    void anAmountBeyondTheCeilingTypedWithEnterIsRefused() {
        test::Counter counter;
        AppContext& ctx = counter.ctx;
        Database& db = ctx.store();
        addMember(db, kCard, QStringLiteral("张三"), QVariant(), 10);
        RechargeDialog cz(ctx, kCard);
        QVERIFY(cz.hasMember());
        cz.show();
        // Key events only reach the focused box once the window is shown and exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&cz));
        auto* cash = child<QLineEdit>(cz, "txtSsje");
        cash->setFocus();
        // As a stripe reader delivers it: the digits, then Enter.
        QTest::keyClicks(cash, "100000000002");
        // The credit still follows the cash, so before Return it equals the typed digits.
        QCOMPARE(child<QLineEdit>(cz, "txtCzje")->text(), QStringLiteral("100000000002"));
        // Return in the cash box confirms, and the amount is refused as out of range.
        QTest::keyClick(cash, Qt::Key_Return);

        QCOMPARE(counter.prompter.shown.size(), 1);
        expectBox(counter.prompter, PromptIcon::Warning, QStringLiteral("金额超出允许范围！"));
        QVERIFY(!cz.value());
        QVERIFY(cz.isVisible());
        QCOMPARE(count(db, "czjl"), 0);
        QCOMPARE(balanceOf(db, kCard), 10.0);
        // ljczje stays at 0, so none of the refused amount is counted.
        QCOMPARE(db.scalar("SELECT ljczje FROM mber WHERE id = ?", {kCard}).toDouble(), 0.0);
    }

    void rechargeOfAnUnknownCardAndCancel() {
        test::Counter counter;
        AppContext& ctx = counter.ctx;
        addMember(ctx.store(), kCard, QStringLiteral("张三"), QVariant(), 10);
        // A card with no member leaves hasMember false, and run returns false without showing the
        // screen.
        RechargeDialog unknown(ctx, "999");
        QVERIFY(!unknown.hasMember());
        // An unknown card never shows the screen.
        QVERIFY(!RechargeDialog::run(ctx, "999", nullptr));

        RechargeDialog cz(ctx, kCard);
        QVERIFY(cz.hasMember());
        cz.show();
        child<QLineEdit>(cz, "txtSsje")->setText("100");
        // cmdClose rejects the dialog and discards the typed cash without any prompt.
        child<QPushButton>(cz, "cmdClose")->click();
        QVERIFY(!cz.value());
        QVERIFY(!cz.isVisible());
        QCOMPARE(cz.result(), int(QDialog::Rejected));
        QCOMPARE(count(ctx.store(), "czjl"), 0);
        QVERIFY(counter.prompter.empty());
    }

    void transferFindsTheReceiverAndMovesTheWholeBalance() {
        test::Counter counter;
        AppContext& ctx = counter.ctx;
        Database& db = ctx.store();
        addMember(db, kCard, QStringLiteral("张三"), QVariant(), 50);
        addMember(db, kOther, QStringLiteral("李四"), QVariant(), 10);
        QLineEdit listSearch;
        // The member list search box receives card reads before the transfer opens; the dialog
        // then takes them over as kCardTransfer.
        CardTargetScope list(ctx, kCardMemberList, &listSearch);
        {
            TransferDialog zz(ctx, kCard);
            QCOMPARE(zz.windowTitle(), QStringLiteral("转账"));
            QCOMPARE(ctx.session().cardTarget, int(kCardTransfer));
            QVERIFY(zz.hasPayer());
            QCOMPARE(child<QLabel>(zz, "lblZcID")->text(), QStringLiteral("卡号：") + kCard);
            QCOMPARE(child<QLabel>(zz, "lblZcName")->text(), QStringLiteral("姓名：张三"));
            QCOMPARE(child<QLabel>(zz, "lblZcYe")->text(), QStringLiteral("余额：50元"));
            zz.show();

            // A card read fills the search box and finds the receiver.
            static_cast<SimulatedCardReader&>(*ctx.devices().reader).presentCard("XXXXXX" + kOther);
            QCOMPARE(child<QLineEdit>(zz, "txtIDName")->text(), kOther);
            QVERIFY(listSearch.text().isEmpty());
            QCOMPARE(child<QLabel>(zz, "lblZrName")->text(), QStringLiteral("姓名：李四"));
            QCOMPARE(child<QLabel>(zz, "lblZrYe")->text(), QStringLiteral("余额：10元"));

            // A failed search keeps the receiver found before.
            child<QLineEdit>(zz, "txtIDName")->setText(QStringLiteral("王五"));
            child<QPushButton>(zz, "cmdFind")->click();
            expectBox(counter.prompter, PromptIcon::Warning, QStringLiteral("没有找到指定会员！"));
            QVERIFY(child<QPushButton>(zz, "cmdFind")->isEnabled());
            // The receiver labels still show kOther from the card read.
            QCOMPARE(child<QLabel>(zz, "lblZrID")->text(), QStringLiteral("卡号：") + kOther);
            // The prompts are cleared so the success check below sees only the transfer prompt.
            counter.prompter.clear();

            child<QLineEdit>(zz, "txtJe")->setText("50");
            child<QLineEdit>(zz, "txtPs")->setText(QStringLiteral("还款"));
            // 50 is the payer's whole balance: the payer goes from 50 to 0 and the receiver from
            // 10 to 60.
            child<QPushButton>(zz, "cmdOK")->click();
            QCOMPARE(counter.prompter.shown.size(), 1);
            expectBox(counter.prompter, PromptIcon::Information, QStringLiteral("转账成功！"));
            QVERIFY(zz.value());
            QCOMPARE(zz.value()->payerCard, kCard);
            QCOMPARE(zz.value()->receiverCard, kOther);
            QCOMPARE(zz.value()->amount, Money::yuan(50));
            QVERIFY(!zz.isVisible());
            QCOMPARE(balanceOf(db, kCard), 0.0);
            QCOMPARE(balanceOf(db, kOther), 60.0);
            QCOMPARE(db.scalar("SELECT ps FROM zzjl").toString(), QStringLiteral("还款"));
            QCOMPARE(ctx.notices().last(), QStringLiteral("转账 50.00元"));
        }
        // After the dialog is destroyed, card reads go to the member list again.
        QCOMPARE(ctx.session().cardTarget, int(kCardMemberList));
    }

    // Runs twice, confirming with Return first from txtJe and then from txtPs. Each run gets its
    // own Counter so the two stores don't mix.
    void enterSearchesInTheSearchBoxAndConfirmsInTheAmountOrRemark() {
        for (const char* field : {"txtJe", "txtPs"}) {
            test::Counter counter;
            AppContext& ctx = counter.ctx;
            Database& db = ctx.store();
            addMember(db, kCard, QStringLiteral("张三"), QVariant(), 50);
            addMember(db, kOther, QStringLiteral("李四"), QVariant(), 10);
            TransferDialog zz(ctx, kCard);
            QVERIFY(zz.hasPayer());
            zz.show();
            QVERIFY(QTest::qWaitForWindowExposed(&zz));
            auto* search = child<QLineEdit>(zz, "txtIDName");
            search->setText(kOther);
            // Return in the search box runs the search and keeps the dialog open without a prompt.
            QTest::keyClick(search, Qt::Key_Return);
            QCOMPARE(child<QLabel>(zz, "lblZrName")->text(), QStringLiteral("姓名：李四"));
            QVERIFY(zz.isVisible());
            QVERIFY(counter.prompter.empty());

            child<QLineEdit>(zz, "txtJe")->setText("20");
            // Return in either field confirms the transfer: 20 moves, leaving 30 on each card.
            QTest::keyClick(child<QLineEdit>(zz, field), Qt::Key_Return);
            QVERIFY2(zz.value(), field);
            QVERIFY(!zz.isVisible());
            expectBox(counter.prompter, PromptIcon::Information, QStringLiteral("转账成功！"));
            QCOMPARE(count(db, "zzjl"), 1);
            QCOMPARE(balanceOf(db, kCard), 30.0);
            QCOMPARE(balanceOf(db, kOther), 30.0);
        }
    }

    void transferRefusalsKeepTheScreenOpen_data() {
        // A non-empty search is run with cmdFind before the amount is entered.
        QTest::addColumn<QString>("search"); // empty: no search
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::newRow("amount letters")
            << kOther << "abc" << QStringLiteral("转账金额必须大于0元！");
        QTest::newRow("no receiver") << QString() << "5" << QStringLiteral("没有指定转入账号！");
        QTest::newRow("same card")
            << kCard << "5" << QStringLiteral("转入账号和转出账号不能相同！");
        // This member's end date is switched on and set to a past day in the test below.
        QTest::newRow("expired yesterday")
            << "300000000003"
            << "5" << QStringLiteral("转入会员账号处于不可用状态，不能进行转账！");
        // The receiver is found by name, and 50.01 is one cent more than the payer's 50.
        QTest::newRow("balance short")
            << QStringLiteral("李四") << "50.01" << QStringLiteral("转出会员余额不足！");
    }
    void transferRefusalsKeepTheScreenOpen() {
        QFETCH(QString, search);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        test::Counter counter;
        AppContext& ctx = counter.ctx;
        Database& db = ctx.store();
        addMember(db, kCard, QStringLiteral("张三"), QVariant(), 50);
        addMember(db, kOther, QStringLiteral("李四"), QVariant(), 10);
        addMember(db, "300000000003", QStringLiteral("过期"), QVariant(), 0);
        // booljzrq turns the end date on, and jzrq sets it to the day the row name calls
        // yesterday.
        db.execute("UPDATE mber SET booljzrq = 1, jzrq = ? WHERE id = '300000000003'",
                   {QDateTime(QDate(2026, 5, 19), QTime(0, 0))});
        TransferDialog zz(ctx, kCard);
        QVERIFY(zz.hasPayer());
        zz.show();
        // A given search must find its member without a prompt, so the only warning comes from
        // cmdOK.
        if (!search.isEmpty()) {
            child<QLineEdit>(zz, "txtIDName")->setText(search);
            child<QPushButton>(zz, "cmdFind")->click();
            QVERIFY(counter.prompter.empty());
        }
        child<QLineEdit>(zz, "txtJe")->setText(amount);
        child<QPushButton>(zz, "cmdOK")->click();

        // Each refusal leaves one warning, no value, the dialog open with OK enabled, no zzjl row
        // and balances of 50 and 10.
        QCOMPARE(counter.prompter.shown.size(), 1);
        expectBox(counter.prompter, PromptIcon::Warning, message);
        QVERIFY(!zz.value());
        QVERIFY(zz.isVisible());
        QVERIFY(child<QPushButton>(zz, "cmdOK")->isEnabled());
        QCOMPARE(count(db, "zzjl"), 0);
        QCOMPARE(balanceOf(db, kCard), 50.0);
        QCOMPARE(balanceOf(db, kOther), 10.0);
    }
};

QTEST_MAIN(RechargeScreensTest)
#include "RechargeScreensTest.moc"
