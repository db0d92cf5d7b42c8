/*
 * Tests the points-redemption and return dialogs on a Shop fixture: a test counter with one member
 * holding a balance of 50 and 10 points. Shop adds helpers that read row counts, the balance and
 * points, and that insert a 100-yuan consumption with 30 already returned. Each test opens a
 * dialog, checks its labels, feeds invalid entries and expects one warning each with nothing
 * written, then confirms and checks the returned value and the changed member and record rows. A
 * CardTargetScope sets the console target around the dialog, so the test can see the dialog switch
 * card reads off while open and restore them on close.
 */
#include "Counter.h"
#include "Rows.h"
#include "Widgets.h"

#include "core/store/Schema.h"
#include "ui/AppContext.h"
#include "ui/CardRouting.h"
#include "ui/transactions/RedemptionDialog.h"
#include "ui/transactions/ReturnDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace norvex;
using test::child;
using test::click;

namespace {

// A 12-character card number, the length the screens keep from a read.
const QString kCard = "100000000001";

struct Shop : test::Counter {
    // Adds the one member every test works with: balance 50, points 10.
    Shop() {
        test::addMember(ctx.store(), kCard,
                        {{"name", QStringLiteral("张三")},
                         {"lv", QStringLiteral("金卡")},
                         {"ye", 50},
                         {"jf", 10},
                         {"createtime", clock.now()}});
    }
    // The table name is pasted into the SQL, and the tests only pass fixed names.
    qint64 count(const char* table) {
        return ctx.store()
            .scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table))
            .toLongLong();
    }
    double ye(const QString& card = kCard) {
        return ctx.store().scalar("SELECT ye FROM mber WHERE id = ?", {card}).toDouble();
    }
    qint64 jf() {
        return ctx.store().scalar("SELECT jf FROM mber WHERE id = ?", {kCard}).toLongLong();
    }
    // 100 yuan: 60 from the stored value and 40 in cash, of which 30 were returned.
    qint64 consumptionWithEarlierReturn(const QString& card = kCard) {
        // Payment of 60 from stored value plus 40 in cash makes 100 in total. The return below
        // takes 30 of it, leaving 70 returnable.
        ctx.store().execute("INSERT INTO con(MberID, czkfk, xjfk, jf, createtime) "
                            "VALUES (?, 60, 40, 5, ?)",
                            {card, clock.now()});
        const qint64 id = ctx.store().lastInsertId();
        ctx.store().execute("INSERT INTO thjl(conid, MberID, je, thfs) VALUES (?, ?, 30, 0)",
                            {id, card});
        // The consumption id is returned so tests can open a ReturnDialog on it.
        return id;
    }
};

} // namespace

class RedeemReturnScreensTest : public QObject {
    Q_OBJECT

private slots:
    void redemptionRefusesWhatItCannotTakeAndRedeemsRoundedPoints() {
        Shop shop;
        AppContext& ctx = shop.ctx;
        // The scope holds the console target, so the dialog's save-and-restore of it can be
        // checked.
        CardTargetScope console(ctx, kCardConsoleSearch);
        {
            RedemptionDialog f(ctx, kCard);
            QCOMPARE(f.windowTitle(), QStringLiteral("兑换积分"));
            QCOMPARE(child<QLabel>(f, "lblJf")->text(), QStringLiteral("现有积分：10"));
            QCOMPARE(child<QPushButton>(f, "cmdOK")->text(), QStringLiteral("确定(&O)"));
            QCOMPARE(child<QPushButton>(f, "cmdCC")->text(), QStringLiteral("取消(&C)"));
            QVERIFY(ctx.session().redeemOpen);
            // While the dialog is open, card reads go nowhere and the console target waits in
            // savedCardTarget.
            QCOMPARE(ctx.session().cardTarget, int(kCardNowhere));
            QCOMPARE(ctx.session().savedCardTarget, int(kCardConsoleSearch));

            const struct {
                const char* entry;
                const char* message;
            } refusals[] = {{"", "兑换的积分必须大于0！"},
                            {"abc", "兑换的积分必须大于0！"},
                            {"0.5", "兑换的积分必须大于0！"},
                            {"-2", "兑换的积分必须大于0！"},
                            {"11", "积分不足！"}};
            // Empty, non-numeric, a fraction under one point and a negative entry all get the same
            // "must be greater than 0" warning. 11 exceeds the 10 points held. Each refusal leaves
            // no value and cmdOK still enabled.
            for (const auto& r : refusals) {
                shop.prompter.clear();
                child<QLineEdit>(f, "txtJf")->setText(QString::fromUtf8(r.entry));
                click(f, "cmdOK");
                QCOMPARE(shop.prompter.shown.size(), 1);
                QCOMPARE(shop.prompter.last().icon, PromptIcon::Warning);
                QCOMPARE(shop.prompter.last().title, QStringLiteral("提示"));
                QCOMPARE(shop.prompter.last().text, QString::fromUtf8(r.message));
                QVERIFY(!f.value());
                QVERIFY(child<QPushButton>(f, "cmdOK")->isEnabled());
            }
            QCOMPARE(shop.count("dhjl"), 0);
            QCOMPARE(shop.jf(), 10);

            shop.prompter.clear();
            // 2.5 is taken as 2 points, leaving 10 − 2 = 8. This matches 0.5 being refused as
            // zero.
            child<QLineEdit>(f, "txtJf")->setText("2.5");
            // The apostrophe is read back unchanged from dhjl below, so the remark is stored as
            // typed.
            child<QLineEdit>(f, "txtPs")->setText(QStringLiteral("换'毛巾"));
            click(f, "cmdOK");
            QVERIFY(shop.prompter.empty());
            QVERIFY(f.value());
            QCOMPARE(f.value()->points, 2);
            QCOMPARE(f.value()->pointsLeft, 8);
            QCOMPARE(f.result(), int(QDialog::Accepted));
            QCOMPARE(shop.jf(), 8);
            QCOMPARE(ctx.store().scalar("SELECT ps FROM dhjl WHERE jf = 2").toString(),
                     QStringLiteral("换'毛巾"));
        }
        // Once the dialog is destroyed, redeemOpen is cleared and the scope's console target is
        // active again.
        QVERIFY(!ctx.session().redeemOpen);
        QCOMPARE(ctx.session().cardTarget, int(kCardConsoleSearch));
    }

    // Cancelling discards the typed points: no redemption row, points still 10, result Rejected.
    void redemptionCancelWritesNothing() {
        Shop shop;
        RedemptionDialog f(shop.ctx, kCard);
        child<QLineEdit>(f, "txtJf")->setText("3");
        click(f, "cmdCC");
        QVERIFY(!f.value());
        QCOMPARE(f.result(), int(QDialog::Rejected));
        QCOMPARE(shop.count("dhjl"), 0);
        QCOMPARE(shop.jf(), 10);
    }

    void returnShowsWhatIsLeftAndRefundsToTheStoredValue() {
        Shop shop;
        AppContext& ctx = shop.ctx;
        const qint64 conid = shop.consumptionWithEarlierReturn();
        CardTargetScope console(ctx, kCardConsoleSearch);
        {
            ReturnDialog f(ctx, kCard, conid);
            QCOMPARE(f.windowTitle(), QStringLiteral("退货"));
            // 70 = 100 paid − 30 returned earlier.
            QCOMPARE(child<QLabel>(f, "lblKtje")->text(), QStringLiteral("可退金额：70元"));
            // The refund to stored value is chosen by default for a normal member.
            QVERIFY(child<QRadioButton>(f, "Opt1")->isChecked());
            QVERIFY(child<QRadioButton>(f, "Opt1")->isEnabled());
            QCOMPARE(child<QRadioButton>(f, "Opt2")->text(), QStringLiteral("退还现金"));
            QCOMPARE(child<QPushButton>(f, "cmdOK")->text(), QStringLiteral("退货(&O)"));
            QCOMPARE(child<QPushButton>(f, "cmdCC")->text(), QStringLiteral("关闭(&C)"));
            QCOMPARE(ctx.session().cardTarget, int(kCardNowhere));

            const struct {
                const char* entry;
                const char* message;
            } refusals[] = {{"70.01", "退货金额不能大于可退金额！"}, {"-1", "退货金额不能小于0！"}};
            for (const auto& r : refusals) {
                shop.prompter.clear();
                child<QLineEdit>(f, "txtThje")->setText(QString::fromUtf8(r.entry));
                click(f, "cmdOK");
                QCOMPARE(shop.prompter.shown.size(), 1);
                QCOMPARE(shop.prompter.last().icon, PromptIcon::Warning);
                QCOMPARE(shop.prompter.last().title, QStringLiteral("提示"));
                QCOMPARE(shop.prompter.last().text, QString::fromUtf8(r.message));
                QVERIFY(child<QPushButton>(f, "cmdOK")->isEnabled());
            }
            // After the refusals only the seeded return exists, and the balance is still 50.
            QCOMPARE(shop.count("thjl"), 1);
            QCOMPARE(shop.ye(), 50.0);
            QVERIFY(!f.value());

            shop.prompter.clear();
            // Returning the full 70 to stored value raises the balance to 50 + 70 = 120. The
            // record is written with thfs = 1 and the operator admin.
            child<QLineEdit>(f, "txtThje")->setText("70");
            child<QLineEdit>(f, "txtPs")->setText(QStringLiteral("尺码不合"));
            click(f, "cmdOK");
            QVERIFY(shop.prompter.empty());
            QCOMPARE(f.result(), int(QDialog::Accepted));
            QVERIFY(f.value());
            QVERIFY(f.value()->toStoredValue);
            QCOMPARE(f.value()->amount, Money::yuan(70));
            QCOMPARE(f.value()->balance, Money::yuan(120));
            QCOMPARE(shop.ye(), 120.0);
            QCOMPARE(shop.jf(), 10); // points stay
            QCOMPARE(ctx.store()
                         .scalar("SELECT count(*) FROM thjl WHERE conid = ? AND je = 70 AND "
                                 "thfs = 1 AND ps = '尺码不合' AND czy = 'admin'",
                                 {conid})
                         .toInt(),
                     1);
        }
        QCOMPARE(ctx.session().cardTarget, int(kCardConsoleSearch));

        // A second dialog on the same consumption has 100 − 30 − 70 = 0 left.
        ReturnDialog again(ctx, kCard, conid);
        QCOMPARE(child<QLabel>(again, "lblKtje")->text(), QStringLiteral("可退金额：0元"));
    }

    void enterConfirmsAReturnAndAnEmptyOrZeroAmountIsRefused() {
        Shop shop;
        const qint64 conid = shop.consumptionWithEarlierReturn();
        ReturnDialog f(shop.ctx, kCard, conid);
        // The dialog is shown and exposed because key clicks and focus checks need a visible
        // window.
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        auto* amount = child<QLineEdit>(f, "txtThje");
        auto* remark = child<QLineEdit>(f, "txtPs");
        // Typed in the amount box or after the remark: Enter confirms either way.
        const struct {
            const char* entry;
            QLineEdit* enterIn;
        } refusals[] = {
            {"", amount}, {"", remark}, {"0", amount}, {"0.00", remark}, {"abc", amount}};
        // Each blank, zero or non-numeric amount, with Return pressed in either line edit, gives
        // the same "enter an amount" warning. The dialog stays open and focus goes back to the
        // amount box.
        for (const auto& r : refusals) {
            shop.prompter.clear();
            amount->setText(QString::fromUtf8(r.entry));
            r.enterIn->setFocus();
            QTest::keyClick(r.enterIn, Qt::Key_Return);
            QCOMPARE(shop.prompter.shown.size(), 1);
            QCOMPARE(shop.prompter.last().icon, PromptIcon::Warning);
            QCOMPARE(shop.prompter.last().title, QStringLiteral("提示"));
            QCOMPARE(shop.prompter.last().text, QStringLiteral("请输入退货金额！"));
            QVERIFY(f.isVisible());
            QCOMPARE(f.focusWidget(), amount);
            QVERIFY(child<QPushButton>(f, "cmdOK")->isEnabled());
        }
        QCOMPARE(shop.count("thjl"), 1); // only the earlier return
        QCOMPARE(shop.ye(), 50.0);
        // No notice text is posted for a refused return.
        QVERIFY(shop.ctx.notices().last().isEmpty());

        shop.prompter.clear();
        amount->setText("20");
        // The keypad Enter key confirms too. 20 goes back to stored value, so the balance is 50 +
        // 20 = 70 and the dialog closes as Accepted.
        QTest::keyClick(amount, Qt::Key_Enter);
        QVERIFY(shop.prompter.empty());
        QVERIFY(!f.isVisible());
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(shop.count("thjl"), 2);
        QCOMPARE(shop.ye(), 70.0);
    }

    void aCashRefundOnlyRecordsAndTheWalkInMemberGetsCashOnly() {
        const struct {
            QString card;
            bool chooseCash; // the walk-in member's screen has chosen cash by itself
        } cases[] = {{kCard, true}, {QString::fromLatin1(kWalkInCardNumber), false}};
        for (const auto& c : cases) {
            Shop shop;
            const qint64 conid = shop.consumptionWithEarlierReturn(c.card);
            const double yeBefore = shop.ye(c.card);
            ReturnDialog f(shop.ctx, c.card, conid);
            const bool walkIn = !c.chooseCash;
            QCOMPARE(child<QRadioButton>(f, "Opt1")->isEnabled(), !walkIn);
            QCOMPARE(child<QRadioButton>(f, "Opt2")->isChecked(), walkIn);
            if (c.chooseCash) {
                child<QRadioButton>(f, "Opt2")->setChecked(true);
            }
            child<QLineEdit>(f, "txtThje")->setText("20");
            click(f, "cmdOK");
            QVERIFY(shop.prompter.empty());
            QCOMPARE(f.result(), int(QDialog::Accepted));
            QVERIFY(f.value());
            // A cash refund only records the return with thfs = 0 and posts a "退货 20.00元" notice.
            // The stored balance stays as it was before.
            QVERIFY(!f.value()->toStoredValue); // the console keeps the member as shown
            QCOMPARE(f.value()->amount, Money::yuan(20));
            QCOMPARE(shop.ye(c.card), yeBefore);
            QCOMPARE(shop.ctx.notices().last(), QStringLiteral("退货 20.00元"));
            QCOMPARE(shop.ctx.store()
                         .scalar("SELECT count(*) FROM thjl WHERE conid = ? AND je = 20 AND "
                                 "thfs = 0",
                                 {conid})
                         .toInt(),
                     1);
        }
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because a Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(RedeemReturnScreensTest)
#include "RedeemReturnScreensTest.moc"
