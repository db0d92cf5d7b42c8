/*
 * Qt Test cases drive DirectSaleDialog through its widgets and check what reaches the store, the
 * recording printer, the recording SMS gateway, the prompter and the session's card routing. Each
 * case builds its own Shop, so balances, printer jobs and sent messages never carry over between
 * cases. Member M1 starts with a balance of 100, 3 points and the password 123. Every case fills
 * the entry boxes first and only then clicks cmdOK or cmdCC, because the dialog validates and
 * posts in the click handler.
 */
#include "Counter.h"
#include "Rows.h"
#include "Widgets.h"

#include "core/store/Operators.h"
#include "core/store/Schema.h"
#include "devices/printer/ReceiptPrinter.h"
#include "devices/sms/SmsGateway.h"
#include "ui/CardRouting.h"
#include "ui/transactions/DirectSaleDialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

using namespace norvex;
using test::child;

namespace {

// A counter with points at 10 yuan, a receipt printer and the consumption notice switched on.
struct Shop {
    // The xfmoban template's placeholders are filled on each sale; the stored-value case shows it
    // becoming "M1:35元/65元/7".
    test::Counter counter{"111111111111",
                          {{"yuan", "10"},
                           {"xiaoshu", "2"},
                           {"boolprint", "yes"},
                           {"printer", "POS"},
                           {"dyfs", "1"},
                           {"xfsendm", "yes"},
                           {"xfmoban", QStringLiteral("#卡号#:#消费金额#/#余额#/#积分#")},
                           {"smsurl", "http://sms.example.cn"}}};
    AppContext& ctx = counter.ctx;
    Database& db = ctx.store();

    Shop() {
        // The receipt printer is a RecordingReceiptPrinter; listing "POS" as installed matches the
        // configured printer name, so printing can reach it.
        printer().installed = {"POS"};
        ctx.session().smsAccount = "shop01";
        ctx.session().smsPassword = "digest";
        test::addMember(db, QStringLiteral("M1"),
                        {{"name", QStringLiteral("王五")},
                         {"lv", QString(kDefaultLevelName)},
                         {"ye", 100},
                         {"jf", 3},
                         {"pwd", hashPassword("123")},
                         {"tel", QStringLiteral("13800000000")},
                         {"st", 0}});
    }
    // The downcasts assume test::Counter installs the recording printer and SMS gateway in the
    // device set; printer jobs and sent URLs are read back through them.
    RecordingReceiptPrinter& printer() {
        return static_cast<RecordingReceiptPrinter&>(*ctx.devices().receiptPrinter);
    }
    RecordingSmsGateway& sms() { return static_cast<RecordingSmsGateway&>(*ctx.devices().sms); }
    // Counts every consumption row, so it stays 0 only if no sale of any member was posted.
    qint64 consumptions() { return db.scalar("SELECT count(*) FROM con").toLongLong(); }
    // Reads the stored balance and points straight from mber, not from the dialog, so the checks
    // see what was actually committed.
    double balance(const QString& id = "M1") {
        return db.scalar("SELECT ye FROM mber WHERE id = ?", {id}).toDouble();
    }
    qint64 points(const QString& id = "M1") {
        return db.scalar("SELECT jf FROM mber WHERE id = ?", {id}).toLongLong();
    }
};

} // namespace

class DirectSaleScreenTest : public QObject {
    Q_OBJECT

private slots:
    void opensOnTheBalanceWithThePasswordAndHoldsTheGuard() {
        Shop shop;
        QLineEdit consoleSearch;
        // The scope points card reads at the console search box for as long as it lives, so the
        // test can watch the dialog save and restore that target.
        CardTargetScope console(shop.ctx, kCardConsoleSearch, &consoleSearch);
        {
            // The inner braces end the dialog's life before the checks below, which verify that
            // its destructor clears the open flag and gives back the saved target.
            DirectSaleDialog f(shop.ctx, "M1");
            QCOMPARE(f.windowTitle(), QStringLiteral("直接消费"));
            QVERIFY(shop.ctx.session().directSaleOpen);
            QCOMPARE(shop.ctx.session().cardTarget, int(kCardNowhere));
            QCOMPARE(shop.ctx.session().savedCardTarget, int(kCardConsoleSearch));
            QCOMPARE(child<QRadioButton>(f, "optXj")->text(), QStringLiteral("使用现金消费"));
            QCOMPARE(child<QRadioButton>(f, "optYe")->text(), QStringLiteral("使用卡内余额消费"));
            QCOMPARE(child<QPushButton>(f, "cmdOK")->text(), QStringLiteral("确定(&O)"));
            QCOMPARE(child<QPushButton>(f, "cmdCC")->text(), QStringLiteral("取消(&C)"));
            QLineEdit* pwd = child<QLineEdit>(f, "txtPwd");
            QCOMPARE(pwd->echoMode(), QLineEdit::Password);
            QVERIFY(child<QRadioButton>(f, "optYe")->isChecked());
            QVERIFY(pwd->isEnabled());

            // Checking cash disables the password box and checking the balance re-enables it, so
            // the password is only asked for stored-value sales.
            child<QRadioButton>(f, "optXj")->setChecked(true);
            QVERIFY(!pwd->isEnabled());
            child<QRadioButton>(f, "optYe")->setChecked(true);
            QVERIFY(pwd->isEnabled());

            // A card read while it is open goes nowhere.
            shop.ctx.cardRouter().handleCardRead(-1, "ABCDEF123456789012");
            QVERIFY(consoleSearch.text().isEmpty());
        }
        QVERIFY(!shop.ctx.session().directSaleOpen);
        QCOMPARE(shop.ctx.session().cardTarget, int(kCardConsoleSearch));
    }

    void storedValueSalePostsPrintsNotifiesAndCloses() {
        Shop shop;
        DirectSaleDialog f(shop.ctx, "M1");
        // The "元" suffix is accepted; the sale posts 35.
        child<QLineEdit>(f, "txtXfje")->setText("35元");
        child<QLineEdit>(f, "txtPwd")->setText("123");
        child<QLineEdit>(f, "txtPs")->setText(QStringLiteral("理发"));
        child<QPushButton>(f, "cmdOK")->click();

        // An empty prompter means no warning was shown on the way to posting.
        QVERIFY(shop.counter.prompter.empty());
        QVERIFY(f.value());
        QCOMPARE(f.value()->amount, Money::yuan(35));
        QCOMPARE(f.value()->balance, Money::yuan(65));
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(shop.balance(), 65.0);
        // The new total of 7 is also the last field of the SMS text below, so points are credited
        // before the notice is built.
        QCOMPARE(shop.points(), 7); // 3 + 3.5 rounded to the even 4
        Statement con = shop.db.query("SELECT * FROM con");
        QVERIFY(con.next());
        QCOMPARE(con.text("MberID"), QString("M1"));
        QCOMPARE(con.real("czkfk"), 35.0);
        QCOMPARE(con.real("xjfk"), 0.0);
        QCOMPARE(con.integer("jf"), 4); // the points credited
        QCOMPARE(con.text("ps"), QStringLiteral("理发"));
        QCOMPARE(con.text("czy"), QString("admin"));
        // The fixture's clock is fixed, so the stored timestamp can be compared exactly.
        QCOMPARE(con.dateTime("createtime"), shop.counter.clock.now());
        // A stored-value sale's notice states both the amount and the remaining balance, each to
        // two decimals.
        QCOMPARE(shop.ctx.notices().last(), QStringLiteral("收款 35.00元，卡内余额 65.00元"));

        QCOMPARE(shop.printer().jobs.size(), 1);
        const QStringList lines = shop.printer().jobs.first().lines;
        // Only these lines are required to appear somewhere on the receipt; their order and any
        // other lines are not checked.
        for (const QString& line :
             {QStringLiteral("会员卡号：M1"), QStringLiteral("会员姓名：王五"),
              QStringLiteral("消费金额：35元"), QStringLiteral("最新余额：65元")}) {
            QVERIFY2(lines.contains(line), qPrintable(line));
        }
        QCOMPARE(shop.sms().sent.size(), 1);
        // The notice goes out as a URL whose con parameter carries the filled template: card M1,
        // amount 35元, balance 65元 and the points total 7.
        QCOMPARE(QUrlQuery(shop.sms().sent.first()).queryItemValue("con", QUrl::FullyDecoded),
                 QStringLiteral("M1:35元/65元/7"));
    }

    void cashSaleOfTheWalkInMemberKeepsTheBalance() {
        Shop shop;
        shop.ctx.settings().writeSetting("boolprint", "no");
        // The switch is read when the screen opens.
        DirectSaleDialog f(shop.ctx, kWalkInCardNumber);
        // Read after the dialog opens, so it is the balance the cash sale must leave untouched.
        const double before = shop.balance(kWalkInCardNumber);
        child<QLineEdit>(f, "txtXfje")->setText("100");
        child<QRadioButton>(f, "optXj")->setChecked(true);
        // Typed text in the password box is ignored once cash is checked.
        child<QLineEdit>(f, "txtPwd")->setText("not asked");
        child<QPushButton>(f, "cmdOK")->click();

        QVERIFY(shop.counter.prompter.empty());
        QVERIFY(f.value());
        QCOMPARE(shop.balance(kWalkInCardNumber), before);
        // 100 yuan at the 10-yuan rate credits 10 points; the check expects the walk-in total to
        // be exactly 10 afterwards.
        QCOMPARE(shop.points(kWalkInCardNumber), 10);
        QCOMPARE(
            shop.db.scalar("SELECT xjfk FROM con WHERE MberID = ?", {kWalkInCardNumber}).toDouble(),
            100.0);
        // With boolprint off, nothing is printed.
        QVERIFY(shop.printer().jobs.isEmpty());
    }

    void tabEntersThePaymentChoiceAtTheCheckedOneAndArrowsMoveIt() {
        Shop shop;
        DirectSaleDialog f(shop.ctx, "M1");
        // Showing and activating the window is needed for Tab and the arrow keys to move real
        // keyboard focus.
        f.show();
        QApplication::setActiveWindow(&f);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        auto* cash = child<QRadioButton>(f, "optXj");
        auto* balance = child<QRadioButton>(f, "optYe");
        auto* amount = child<QLineEdit>(f, "txtXfje");
        auto* pwd = child<QLineEdit>(f, "txtPwd");
        amount->setFocus();
        // Tab from the amount lands on the checked button of the choice (the balance, M1's
        // default) rather than on the first button.
        QTest::keyClick(amount, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), balance);

        // Up arrow moves both the focus and the check to cash, which disables the password box.
        QTest::keyClick(balance, Qt::Key_Up);
        QVERIFY(cash->isChecked());
        QVERIFY(!balance->isChecked());
        QCOMPARE(QApplication::focusWidget(), cash);
        QVERIFY(!pwd->isEnabled());
        QTest::keyClick(cash, Qt::Key_Down);
        QVERIFY(balance->isChecked());
        QVERIFY(!cash->isChecked());
        QCOMPARE(QApplication::focusWidget(), balance);
        QVERIFY(pwd->isEnabled());

        // Leaving the choice and coming back from below lands on the checked one again.
        QTest::keyClick(balance, Qt::Key_Up); // cash: the password box is off
        auto* remark = child<QLineEdit>(f, "txtPs");
        // With the password box disabled, Tab from cash skips it and the other radio button and
        // reaches the remark.
        QTest::keyClick(cash, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), remark);
        QTest::keyClick(remark, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), cash);
    }

    // The walk-in card opens on cash with the password off, so a sale posts with only an amount.
    void theWalkInMemberOpensOnCash() {
        Shop shop;
        DirectSaleDialog f(shop.ctx, kWalkInCardNumber);
        QVERIFY(child<QRadioButton>(f, "optXj")->isChecked());
        QVERIFY(!child<QRadioButton>(f, "optYe")->isChecked());
        QVERIFY(!child<QLineEdit>(f, "txtPwd")->isEnabled());
        // The fractional amount is kept: 12.5 is stored as cash paid.
        child<QLineEdit>(f, "txtXfje")->setText("12.5");
        child<QPushButton>(f, "cmdOK")->click();
        QVERIFY(shop.counter.prompter.empty());
        QVERIFY(f.value());
        QCOMPARE(
            shop.db.scalar("SELECT xjfk FROM con WHERE MberID = ?", {kWalkInCardNumber}).toDouble(),
            12.5);
        // A cash sale's notice names only the amount, with no balance part.
        QCOMPARE(shop.ctx.notices().last(), QStringLiteral("收款 12.50元"));
    }

    // The focused column names the box expected to have its whole text selected for re-entry; it
    // is empty for the short balance, where no box is checked.
    void refusalsWarnKeepTheEntriesAndWriteNothing_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focused");
        QTest::newRow("empty amount")
            << ""
            << "123" << QStringLiteral("消费金额必须大于0元！") << "txtXfje";
        QTest::newRow("letters") << "abc"
                                 << "123" << QStringLiteral("消费金额必须大于0元！") << "txtXfje";
        QTest::newRow("zero") << "0"
                              << "123" << QStringLiteral("消费金额必须大于0元！") << "txtXfje";
        QTest::newRow("wrong password") << "10"
                                        << "124" << QStringLiteral("密码错误！") << "txtPwd";
        // 100.01 is one cent over M1's balance of 100.
        QTest::newRow("balance short") << "100.01"
                                       << "123" << QStringLiteral("余额不足！") << "";
    }
    void refusalsWarnKeepTheEntriesAndWriteNothing() {
        QFETCH(QString, amount);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        Shop shop;
        DirectSaleDialog f(shop.ctx, "M1");
        f.show();
        // The dialog is shown so the later isVisible check can prove it stayed open after the
        // refusal.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        child<QLineEdit>(f, "txtXfje")->setText(amount);
        child<QLineEdit>(f, "txtPwd")->setText(password);
        child<QPushButton>(f, "cmdOK")->click();

        // Exactly one warning per refusal, never a chain of prompts.
        QCOMPARE(shop.counter.prompter.shown.size(), 1);
        QCOMPARE(shop.counter.prompter.last().icon, PromptIcon::Warning);
        QCOMPARE(shop.counter.prompter.last().title, QStringLiteral("提示"));
        QCOMPARE(shop.counter.prompter.last().text, message);
        QVERIFY(!f.value());
        QVERIFY(f.isVisible());
        QVERIFY(child<QPushButton>(f, "cmdOK")->isEnabled());
        QCOMPARE(child<QLineEdit>(f, "txtXfje")->text(), amount);
        QCOMPARE(child<QLineEdit>(f, "txtPwd")->text(), password);
        if (!focused.isEmpty()) {
            QLineEdit* box = child<QLineEdit>(f, focused);
            // Selected text equal to the full text means the whole wrong entry is highlighted,
            // ready to be typed over.
            QCOMPARE(box->selectedText(), box->text());
        }
        QCOMPARE(shop.consumptions(), 0);
        QCOMPARE(shop.balance(), 100.0);
        QCOMPARE(shop.points(), 3);
        QVERIFY(shop.printer().jobs.isEmpty());
        QVERIFY(shop.sms().sent.isEmpty());

        // Corrected, the same screen posts.
        child<QLineEdit>(f, "txtXfje")->setText("100");
        child<QLineEdit>(f, "txtPwd")->setText("123");
        child<QPushButton>(f, "cmdOK")->click();
        QVERIFY(f.value());
        QCOMPARE(shop.balance(), 0.0);
    }

    void cancelWritesNothing() {
        Shop shop;
        DirectSaleDialog f(shop.ctx, "M1");
        child<QLineEdit>(f, "txtXfje")->setText("10");
        child<QLineEdit>(f, "txtPwd")->setText("123");
        // Cancelling rejects the dialog without validating the entries or showing a prompt.
        child<QPushButton>(f, "cmdCC")->click();
        QCOMPARE(f.result(), int(QDialog::Rejected));
        QVERIFY(!f.value());
        QCOMPARE(shop.consumptions(), 0);
        QVERIFY(shop.counter.prompter.empty());
    }
};

QTEST_MAIN(DirectSaleScreenTest)
#include "DirectSaleScreenTest.moc"
