/*
 * Drives GoodsSaleDialog, the goods cart, through its widgets by object name. The tests cover
 * pricing by member level, search, stock limits, the three payment dialogs and closing. Shop
 * prepares a store with one level, four goods and two members, plus a recording receipt printer
 * and SMS gateway; most tests build a cart and call setId() before adding goods. The payment
 * dialogs are modal, so a handler is registered with test::whenModal before the click that opens
 * them. That handler records what it saw into fields reset by init(), and the checks run after the
 * dialog closes. Posted results are read straight from the con, xiangxi, mber and sp tables.
 */
#include "Counter.h"
#include "Modal.h"
#include "Rows.h"
#include "Widgets.h"

#include "core/store/Operators.h"
#include "core/store/Schema.h"
#include "devices/printer/ReceiptPrinter.h"
#include "devices/sms/SmsGateway.h"
#include "ui/transactions/GoodsSaleDialog.h"
#include "ui/widgets/ReportList.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace norvex;
using test::child;
using test::click;
using test::type;

namespace {

void addGoods(Database& db, const QString& spid, const QString& name, double price, int points,
              double stock) {
    // Goods are inserted with zt 1; a goods set to zt 0 is left out of the search below, and kc is
    // its stock.
    db.execute("INSERT INTO sp(spid, name, sj, jf, zt, kc) VALUES (?, ?, ?, ?, 1, ?)",
               {spid, name, price, points, stock});
}

void addMember(Database& db, const QString& id, const QString& level, double balance,
               const QString& password) {
    test::addMember(db, id,
                    {{"name", QStringLiteral("张三")},
                     {"lv", level},
                     {"ye", balance},
                     {"jf", 0},
                     {"pwd", password.isEmpty() ? QString() : hashPassword(password)},
                     {"tel", QStringLiteral("13800000000")},
                     {"st", 0}});
}

double number(Database& db, const char* sql) {
    return db.scalar(sql).toDouble();
}

qint64 count(Database& db, const char* sql) {
    return db.scalar(sql).toLongLong();
}

// Adds goods to the cart by code or name, as the operator types it.
void add(GoodsSaleDialog& cart, const QString& text) {
    child<QLineEdit>(cart, "txtIDName")->setText(text);
    click(cart, "cmdTianjia");
}

// A counter with points at 10 yuan, a receipt printer and the consumption notice switched on.
struct Shop {
    // Every character of the rights string is 1.
    test::Counter counter{"111111111111",
                          {{"yuan", "10"},
                           {"xiaoshu", "2"},
                           {"boolprint", "yes"},
                           {"printer", "POS"},
                           {"dyfs", "1"},
                           {"xfsendm", "yes"},
                           {"xfmoban", QStringLiteral("余额#余额#积分#积分#")},
                           {"smsurl", "http://sms.example.cn"}}};
    // These references are bound in declaration order, so counter must come first, since ctx and
    // db refer into it.
    AppContext& ctx = counter.ctx;
    Database& db = ctx.store();

    Shop() {
        // The installed printer list holds the same name as the printer setting above.
        printer().installed = {"POS"};
        ctx.session().smsAccount = "shop01";
        ctx.session().smsPassword = "digest";
        // Level 金卡 gives 85 percent; the spdz row below gives C01 its own 80 percent for that
        // level.
        db.execute("INSERT INTO lv(name, zk) VALUES (?, 85)", {QStringLiteral("金卡")});
        addGoods(db, "A01", QStringLiteral("洗发水"), 9.99, 0, 10);
        addGoods(db, "B01", QStringLiteral("护发素"), 10, 5, 10);
        addGoods(db, "C01", QStringLiteral("染发"), 95, 0, 10);
        // D01 has a stock of only 1, for the stock-limit test.
        addGoods(db, "D01", QStringLiteral("剪发"), 20, 0, 1);
        db.execute("INSERT INTO spdz(spid, lv, zkl) VALUES ('C01', ?, 80)",
                   {QStringLiteral("金卡")});
        addMember(db, "M1", QStringLiteral("金卡"), 100, "123");
        // M2 has no level, so it pays full price.
        addMember(db, "M2", QString(), 10, "123");
    }
    RecordingReceiptPrinter& printer() {
        return static_cast<RecordingReceiptPrinter&>(*ctx.devices().receiptPrinter);
    }
    RecordingSmsGateway& sms() { return static_cast<RecordingSmsGateway&>(*ctx.devices().sms); }
    // The SMS content travels in the request URL's query, which is decoded here for text checks.
    QString smsText(int i) { return sms().sent.at(i).query(QUrl::FullyDecoded); }
    QString lastBox() {
        // Returns empty when no box was shown, so a missing message fails the comparison with the
        // expected text.
        return counter.prompter.shown.isEmpty() ? QString() : counter.prompter.last().text;
    }
    qint64 consumptions() { return count(db, "SELECT count(*) FROM con"); }
    qint64 details() { return count(db, "SELECT count(*) FROM xiangxi"); }
};

QStringList cartRow(GoodsSaleDialog& cart, int row) {
    // QList::value yields an empty list for a row that does not exist, instead of asserting.
    return child<ReportList>(cart, "lvSp")->table().rows.value(row);
}

} // namespace

class GoodsSaleScreensTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Resets the fields the modal handlers write, so a handler that never ran leaves -1, false
        // or empty text, and the checks fail.
        wrong.clear();
        writtenAfterRefusal = -1;
        okEnabled = false;
        prompts = 0;
    }

    void pricesLinesForTheMemberLevelAndChangesQuantities() {
        Shop shop;
        GoodsSaleDialog cart(shop.ctx);
        QVERIFY(cart.setId("M1"));
        QCOMPARE(cart.windowTitle(), QStringLiteral("新增消费"));
        QVERIFY(shop.ctx.session().goodsSaleOpen);
        QCOMPARE(child<QLabel>(cart, "lblLv")->text(), QStringLiteral("会员级别：金卡"));
        QCOMPARE(child<QLabel>(cart, "lblYe")->text(), QStringLiteral("卡内余额：100.00元"));

        add(cart, "A01");
        // 9.99 at 85 percent is 8.4915, shown as 8.49; one unit gives a line of 8.49.
        QCOMPARE(cartRow(cart, 0), (QStringList{"A01", QStringLiteral("洗发水"), "9.99元", "85%",
                                                "8.49元", "1", "0", "8.49元"}));
        QCOMPARE(child<QLineEdit>(cart, "txtNum")->text(), QStringLiteral("1"));
        type(cart, "txtNum", "3");
        click(cart, "cmdEdit");
        // Three units multiply the rounded unit price: 8.49 × 3 = 25.47.
        QCOMPARE(cartRow(cart, 0).value(7), QStringLiteral("25.47元"));
        QCOMPARE(cart.cart().total(), Money::parse(u"25.47"));
        QCOMPARE(child<QLabel>(cart, "lblJe")->text(), QStringLiteral("25.47元"));

        // The goods' own discount for the level wins over the level's.
        add(cart, "C01");
        QCOMPARE(cartRow(cart, 1).value(3), QStringLiteral("80%"));
        // 95 at 80 percent is 76.00, and the total becomes 25.47 + 76.00 = 101.47.
        QCOMPARE(cartRow(cart, 1).value(7), QStringLiteral("76.00元"));
        QCOMPARE(child<QLabel>(cart, "lblJe")->text(), QStringLiteral("101.47元"));

        // A fractional quantity multiplies the price rounded to the decimals, shown as typed.
        shop.ctx.session().decimals = 0;
        type(cart, "txtNum", "1.5");
        click(cart, "cmdEdit");
        QCOMPARE(cartRow(cart, 1).value(5), QStringLiteral("1.5"));
        // With no decimals, 152 is 76 × 2: the quantity 1.5 counts as 2 in the amount, while the
        // row keeps showing 1.5.
        QCOMPARE(cartRow(cart, 1).value(7), QStringLiteral("152元"));

        // A delete removes the selected row; the second delete takes the remaining one.
        child<ReportList>(cart, "lvSp")->selectRow(0);
        click(cart, "cmdDel");
        QCOMPARE(child<ReportList>(cart, "lvSp")->table().rowCount(), 1);
        QCOMPARE(child<QLabel>(cart, "lblJe")->text(), QStringLiteral("152元"));
        click(cart, "cmdDel");
        QCOMPARE(child<QLabel>(cart, "lblJe")->text(), QStringLiteral("0元"));
        QVERIFY(shop.counter.prompter.empty());
        // A delete on an empty cart warns instead of doing nothing.
        click(cart, "cmdDel");
        QCOMPARE(shop.counter.prompter.last().title, QStringLiteral("提示"));
        QCOMPARE(shop.lastBox(), QStringLiteral("没有指定商品！"));
    }

    void memberWithoutLevelPaysFullPrice() {
        Shop shop;
        GoodsSaleDialog cart(shop.ctx);
        QVERIFY(cart.setId("M2"));
        add(cart, "C01");
        QCOMPARE(cartRow(cart, 0).value(3), QStringLiteral("100%"));
        // 95 at 100 percent.
        QCOMPARE(cartRow(cart, 0).value(7), QStringLiteral("95.00元"));
    }

    void searchesPicksAmongHitsAndRefusesUnknownGoods() {
        Shop shop;
        GoodsSaleDialog cart(shop.ctx);
        QVERIFY(cart.setId("M1"));
        add(cart, QStringLiteral("没有"));
        QCOMPARE(shop.lastBox(), QStringLiteral("您输入的商品不存在！"));
        QCOMPARE(shop.counter.prompter.last().icon, PromptIcon::Warning);
        QVERIFY(child<ReportList>(cart, "lvSp")->isEmpty());

        // An empty text lists every goods on sale; the disabled one is left out.
        shop.db.execute("UPDATE sp SET zt = 0 WHERE spid = 'D01'");
        // show() is needed so the hit list's group box can report itself visible.
        cart.show();
        add(cart, "");
        auto* hits = child<ReportList>(cart, "lvShowList");
        QVERIFY(child<QGroupBox>(cart, "picShowList")->isVisible());
        // D01 was disabled above, so the three hits are A01, B01 and C01, with B01 at index 1.
        QCOMPARE(hits->table().rowCount(), 3);
        QCOMPARE(hits->table().rows.at(1),
                 (QStringList{"B01", QStringLiteral("护发素"), QStringLiteral("10.00元"), "5"}));
        hits->selectRow(1);
        click(cart, "cmdSelOK");
        QVERIFY(!child<QGroupBox>(cart, "picShowList")->isVisible());
        QCOMPARE(cartRow(cart, 0).value(0), QStringLiteral("B01"));
        // The search text is cleared after a pick.
        QVERIFY(child<QLineEdit>(cart, "txtIDName")->text().isEmpty());

        add(cart, "");
        // Cancelling the hit list adds nothing, leaving the one line from before.
        click(cart, "cmdSelCC");
        QCOMPARE(child<ReportList>(cart, "lvSp")->table().rowCount(), 1);
    }

    void stockLimitsAddsUnlessSellingBeyondItAndAlwaysLimitsChanges() {
        Shop shop;
        GoodsSaleDialog cart(shop.ctx);
        QVERIFY(cart.setId("M1"));
        add(cart, "D01");
        // D01 has a stock of 1, so the second add is refused and the cart keeps one row.
        add(cart, "D01");
        QCOMPARE(shop.lastBox(), QStringLiteral("此商品库存不足！"));
        QCOMPARE(child<ReportList>(cart, "lvSp")->table().rowCount(), 1);

        // With kc set to yes the add goes through silently, as a second row rather than a raised
        // quantity on the first.
        shop.ctx.settings().writeSetting("kc", "yes");
        shop.counter.prompter.clear();
        add(cart, "D01");
        QVERIFY(shop.counter.prompter.empty());
        QCOMPARE(child<ReportList>(cart, "lvSp")->table().rowCount(), 2);
        QCOMPARE(cartRow(cart, 1).value(5), QStringLiteral("1"));

        // Quantity changes are still checked against stock with kc on: 2 exceeds 1, so the row
        // stays at 1.
        type(cart, "txtNum", "2");
        click(cart, "cmdEdit");
        QCOMPARE(shop.lastBox(), QStringLiteral("此商品库存不足！"));
        QCOMPARE(cartRow(cart, 1).value(5), QStringLiteral("1"));
    }

    void storedValuePaymentChecksThePasswordThenPostsPrintsAndNotifies() {
        Shop shop;
        GoodsSaleDialog cart(shop.ctx);
        QVERIFY(cart.setId("M1"));
        add(cart, "A01");
        type(cart, "txtNum", "3");
        click(cart, "cmdEdit");
        child<QRadioButton>(cart, "optCPay")->setChecked(true);

        QString shownBalance;
        // Registered before the checkout click that opens the stored-value dialog; the handler
        // runs while that dialog is open.
        test::whenModal([&](QWidget* w) {
            QCOMPARE(w->objectName(), QStringLiteral("FrmCpay"));
            shownBalance = child<QLabel>(w, "lblKnye")->text();
            type(*w, "txtPwd", "12");
            click(*w, "cmdOK");
            // Sampled after the wrong password "12": the message and a count of zero show that
            // nothing is posted on a refusal.
            wrong = shop.lastBox();
            writtenAfterRefusal = shop.consumptions();
            type(*w, "txtPwd", "123");
            click(*w, "cmdOK");
        });
        click(cart, "cmdOK");

        QCOMPARE(shownBalance, QStringLiteral("100.00元"));
        QCOMPARE(wrong, QStringLiteral("密码错误！"));
        QCOMPARE(writtenAfterRefusal, 0);
        QVERIFY(cart.value());
        QCOMPARE(cart.result(), int(QDialog::Accepted));
        // 25.47 holds two full tens, so 2 points.
        QCOMPARE(cart.value()->points, 2);
        QCOMPARE(number(shop.db, "SELECT czkfk FROM con"), 25.47);
        QCOMPARE(number(shop.db, "SELECT xjfk FROM con"), 0.0);
        QCOMPARE(number(shop.db, "SELECT jf FROM con"), 2.0);
        QCOMPARE(count(shop.db, "SELECT count(*) FROM xiangxi x JOIN con c ON x.conid = c.id "
                                "WHERE x.spid = 'A01' AND x.sl = 3 AND x.zhdj = 8.49 AND "
                                "x.je = 25.47 AND x.zk = 85 AND x.dj = 9.99"),
                 1);
        // 100 − 25.47 = 74.53, and A01's stock drops from 10 to 7 by the three units.
        QCOMPARE(number(shop.db, "SELECT ye FROM mber WHERE id = 'M1'"), 74.53);
        QCOMPARE(number(shop.db, "SELECT jf FROM mber WHERE id = 'M1'"), 2.0);
        QCOMPARE(number(shop.db, "SELECT kc FROM sp WHERE spid = 'A01'"), 7.0);
        // fs reads 0 after this stored-value payment; the tests below see 1 after cash and 2 after
        // a combined payment.
        QCOMPARE(shop.ctx.settings().readSetting("fs"), QStringLiteral("0"));

        QCOMPARE(shop.printer().jobs.size(), 1);
        const QStringList printed = shop.printer().jobs.first().lines;
        QVERIFY(printed.contains(QStringLiteral("洗发水*3   金额：25.47元")));
        QVERIFY(printed.contains(QStringLiteral("本次消费获得积分：2")));
        QVERIFY(printed.contains(QStringLiteral("最新余额：74.53元")));
        QCOMPARE(shop.sms().sent.size(), 1);
        // The message carries the new balance and points, filled into the template set in Shop.
        QVERIFY(shop.smsText(0).contains(QStringLiteral("余额74.53元积分2")));
        QCOMPARE(shop.ctx.notices().last(), QStringLiteral("收款 25.47元，卡内余额 74.53元"));
    }

    void storedValueShortOfTheAmountWritesNothingAndKeepsTheCart() {
        Shop shop;
        GoodsSaleDialog cart(shop.ctx);
        QVERIFY(cart.setId("M2"));
        add(cart, "C01");
        child<QRadioButton>(cart, "optCPay")->setChecked(true);
        test::whenModal([&](QWidget* w) {
            type(*w, "txtPwd", "123");
            click(*w, "cmdOK");
            wrong = shop.lastBox();
            // The dialog stays usable after the refusal, so cmdCC can then cancel it.
            okEnabled = child<QPushButton>(*w, "cmdOK")->isEnabled();
            click(*w, "cmdCC");
        });
        click(cart, "cmdOK");
        QCOMPARE(wrong, QStringLiteral("余额不足！"));
        QVERIFY(okEnabled);
        QVERIFY(!cart.value());
        QVERIFY(shop.ctx.notices().last().isEmpty()); // nothing was posted
        QCOMPARE(shop.consumptions(), 0);
        QCOMPARE(number(shop.db, "SELECT ye FROM mber WHERE id = 'M2'"), 10.0);
        QCOMPARE(number(shop.db, "SELECT kc FROM sp WHERE spid = 'C01'"), 10.0);
        // The cart keeps its line, so the sale can still be paid another way.
        QCOMPARE(child<ReportList>(cart, "lvSp")->table().rowCount(), 1);
        QVERIFY(shop.printer().jobs.isEmpty());
        QVERIFY(shop.sms().sent.isEmpty());
    }

    void cashPaymentEarnsOwnAndSpendingPoints() {
        Shop shop;
        GoodsSaleDialog cart(shop.ctx);
        QVERIFY(cart.setId("M2"));
        add(cart, "C01");
        add(cart, "B01");
        type(cart, "txtNum", "2");
        click(cart, "cmdEdit");
        // 95 + 2 × 10 = 115.
        QCOMPARE(cart.cart().total(), Money::yuan(115));
        child<QRadioButton>(cart, "optXPay")->setChecked(true);
        QString preset;
        QString change;
        test::whenModal([&](QWidget* w) {
            // The cash box starts at the amount due.
            preset = child<QLineEdit>(*w, "txtXjfk")->text();
            type(*w, "txtXjfk", "100");
            click(*w, "cmdOK");
            wrong = shop.lastBox();
            writtenAfterRefusal = shop.consumptions();
            type(*w, "txtXjfk", "120");
            // 120 − 115 = 5.00 of change, read before confirming.
            change = child<QLabel>(*w, "lblZlje")->text();
            click(*w, "cmdOK");
        });
        click(cart, "cmdOK");
        QCOMPARE(preset, QStringLiteral("115"));
        QCOMPARE(wrong, QStringLiteral("付款不足！"));
        QCOMPARE(writtenAfterRefusal, 0);
        QCOMPARE(change, QStringLiteral("5.00元"));
        QVERIFY(cart.value());
        // 2 x 5 own points, and one point per full 10 yuan of the other 95 yuan.
        QCOMPARE(cart.value()->points, 19);
        QCOMPARE(number(shop.db, "SELECT xjfk FROM con"), 115.0);
        QCOMPARE(number(shop.db, "SELECT czkfk FROM con"), 0.0);
        QCOMPARE(number(shop.db, "SELECT jf FROM mber WHERE id = 'M2'"), 19.0);
        // A cash payment leaves the card balance at 10.
        QCOMPARE(number(shop.db, "SELECT ye FROM mber WHERE id = 'M2'"), 10.0);
        // B01's own points are booked on its detail line: 2 × 5 = 10.
        QCOMPARE(number(shop.db, "SELECT jf FROM xiangxi WHERE spid = 'B01'"), 10.0);
        // Both detail lines belong to the one consumption.
        QCOMPARE(count(shop.db, "SELECT count(DISTINCT conid) FROM xiangxi"), 1);
        QCOMPARE(shop.details(), 2);
        QCOMPARE(number(shop.db, "SELECT kc FROM sp WHERE spid = 'B01'"), 8.0);
        QCOMPARE(shop.ctx.settings().readSetting("fs"), QStringLiteral("1"));
        QVERIFY(shop.printer().jobs.first().lines.contains(QStringLiteral("最新余额：10元")));
        QCOMPARE(shop.sms().sent.size(), 1);
    }

    void walkInMemberEarnsNoPoints() {
        Shop shop;
        GoodsSaleDialog cart(shop.ctx);
        QVERIFY(cart.setId(kWalkInCardNumber));
        add(cart, "C01");
        child<QRadioButton>(cart, "optXPay")->setChecked(true);
        // The cash dialog is confirmed with its preset amount, 95.
        test::whenModal([&](QWidget* w) { click(*w, "cmdOK"); });
        click(cart, "cmdOK");
        QVERIFY(cart.value());
        // Points stay 0 for the walk-in card, although 95 would otherwise give 9.
        QCOMPARE(cart.value()->points, 0);
        QCOMPARE(number(shop.db, "SELECT jf FROM con"), 0.0);
        // The walk-in customer has no card balance to name.
        QCOMPARE(shop.ctx.notices().last(), QStringLiteral("收款 95.00元"));
        const QStringList printed = shop.printer().jobs.first().lines;
        // The receipt writes the total as 95元, while the notice above uses two decimals.
        QVERIFY(printed.contains(QStringLiteral("本次消费总金额：95元")));
        for (const QString& line : printed) {
            QVERIFY(!line.startsWith(QStringLiteral("本次消费获得积分")));
        }
    }

    void combinedPaymentAsksThePasswordOnlyForAStoredValuePart() {
        Shop shop;
        GoodsSaleDialog cart(shop.ctx);
        QVERIFY(cart.setId("M1"));
        add(cart, "A01");
        type(cart, "txtNum", "3");
        click(cart, "cmdEdit");
        child<QRadioButton>(cart, "optCxpay")->setChecked(true);
        QStringList boxes;
        qint64 promptsAfterAbove = -1;
        test::whenModal([&](QWidget* w) {
            QWidget& pay = *w;
            // FrmApay opens with both boxes ticked and the stored-value amount empty.
            QCOMPARE(pay.objectName(), QStringLiteral("FrmApay"));
            QVERIFY(child<QCheckBox>(pay, "chkXj")->isChecked() &&
                    child<QCheckBox>(pay, "chkCzk")->isChecked());
            QVERIFY(child<QLineEdit>(pay, "txtXj")->isEnabled() &&
                    child<QLineEdit>(pay, "txtCzk")->text().isEmpty());
            // Above the amount: refused before any password is asked.
            type(pay, "txtCzk", "30");
            click(pay, "cmdOK");
            boxes << shop.lastBox();
            promptsAfterAbove = prompts;
            // Short of the amount.
            type(pay, "txtCzk", "10");
            type(pay, "txtXj", "10");
            // The ticked entries sum to 20 yuan of 25.47.
            QCOMPARE(child<QLabel>(pay, "lblZlje")->text(), QStringLiteral("-5.47元"));
            // The amount due and the change read from a step away.
            for (const char* figure : {"lblXfje", "lblZlje"}) {
                QVERIFY(child<QLabel>(pay, figure)->font().pointSizeF() >=
                        1.5 * pay.font().pointSizeF());
            }
            click(pay, "cmdOK");
            boxes << shop.lastBox();
            // The wrong password, then the right one.
            type(pay, "txtXj", "10");
            // 10 + 20.006 = 30.006, so the change is 30.006 − 25.47 = 4.536, shown as 4.54.
            type(pay, "txtCzk", "20.006");
            QCOMPARE(child<QLabel>(pay, "lblZlje")->text(), QStringLiteral("4.54元"));
            // Each password answer is registered just before the click that opens its prompt, with
            // the payment dialog passed along.
            answerPassword("9", &pay);
            click(pay, "cmdOK");
            boxes << shop.lastBox();
            // Sampled after the wrong password: nothing has been posted yet.
            writtenAfterRefusal = shop.consumptions();
            answerPassword("123", &pay);
            click(pay, "cmdOK");
        });
        click(cart, "cmdOK");
        QCOMPARE(boxes, (QStringList{QStringLiteral("储值卡付款金额不能大于消费金额！"),
                                     QStringLiteral("付费不足！"), QStringLiteral("密码错误！")}));
        QCOMPARE(promptsAfterAbove, 0);
        QCOMPARE(writtenAfterRefusal, 0);
        // Two prompts: the wrong password and then the right one.
        QCOMPARE(prompts, 2);
        QVERIFY(cart.value());
        // The stored-value part is posted rounded, 20.006 to 20.01, and cash gets the rest of the
        // amount due, 25.47 − 20.01 = 5.46, not the 10 typed.
        QCOMPARE(number(shop.db, "SELECT czkfk FROM con"), 20.01);
        QCOMPARE(number(shop.db, "SELECT xjfk FROM con"), 5.46);
        // 100 − 20.01 = 79.99.
        QCOMPARE(number(shop.db, "SELECT ye FROM mber WHERE id = 'M1'"), 79.99);
        QCOMPARE(shop.ctx.settings().readSetting("fs"), QStringLiteral("2"));
        QVERIFY(shop.smsText(0).contains(QStringLiteral("余额79.99元")));
    }

    void combinedCashOnlyAsksNoPasswordAndNamesNoBalance() {
        Shop shop;
        GoodsSaleDialog cart(shop.ctx);
        QVERIFY(cart.setId("M1"));
        add(cart, "C01");
        child<QRadioButton>(cart, "optCxpay")->setChecked(true);
        test::whenModal([&](QWidget* w) {
            QWidget& pay = *w;
            // Unticking disables the stored-value box, so no password is asked.
            child<QCheckBox>(pay, "chkCzk")->setChecked(false);
            QVERIFY(!child<QLineEdit>(pay, "txtCzk")->isEnabled());
            type(pay, "txtXj", "100");
            click(pay, "cmdOK");
        });
        click(cart, "cmdOK");
        QVERIFY(cart.value());
        QCOMPARE(number(shop.db, "SELECT czkfk FROM con"), 0.0);
        // Cash posts only the 76 due, not the 100 typed, and the card balance stays at 100.
        QCOMPARE(number(shop.db, "SELECT xjfk FROM con"), 76.0);
        QCOMPARE(number(shop.db, "SELECT ye FROM mber WHERE id = 'M1'"), 100.0);
        // With no stored-value part the balance figure is left empty in the message, while 76
        // gives 7 points.
        QVERIFY(shop.smsText(0).contains(QStringLiteral("余额积分7")));
    }

    void cancellingThePasswordPromptWritesNothing() {
        Shop shop;
        GoodsSaleDialog cart(shop.ctx);
        QVERIFY(cart.setId("M1"));
        add(cart, "C01");
        child<QRadioButton>(cart, "optCxpay")->setChecked(true);
        test::whenModal([&](QWidget* w) {
            QWidget& pay = *w;
            type(pay, "txtCzk", "76");
            // A second handler, nested for the password prompt that the OK click opens, cancels
            // that prompt.
            test::whenModal([](QWidget* prompt) { click(*prompt, "cmdCC"); }, &pay);
            click(pay, "cmdOK");
            // After the cancelled prompt the payment dialog stays usable, and cmdCC then closes it
            // unpaid.
            okEnabled = child<QPushButton>(pay, "cmdOK")->isEnabled();
            click(pay, "cmdCC");
        });
        click(cart, "cmdOK");
        QVERIFY(okEnabled);
        QVERIFY(!cart.value());
        QCOMPARE(shop.consumptions(), 0);
        // A cancelled password prompt shows no message box.
        QVERIFY(shop.counter.prompter.empty());
    }

    void emptyCartIsNotCheckedOut() {
        Shop shop;
        GoodsSaleDialog cart(shop.ctx);
        QVERIFY(cart.setId("M1"));
        // Checking out an empty cart warns and posts nothing.
        click(cart, "cmdOK");
        QCOMPARE(shop.lastBox(), QStringLiteral("没有指定商品！"));
        QCOMPARE(shop.consumptions(), 0);
    }

    void escapeOrTheCloseBoxAsksBeforeDroppingAFullCart() {
        const struct {
            bool escape; // else the window's close box
            bool yes;
        } cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
        for (const auto& c : cases) {
            // A fresh shop and cart per case, so prompts and rows do not carry over from one case
            // to the next.
            Shop shop;
            GoodsSaleDialog cart(shop.ctx);
            QVERIFY(cart.setId("M1"));
            cart.show();
            add(cart, "A01");
            QVERIFY(shop.counter.prompter.empty());
            // The queued answer is what the question returns.
            shop.counter.prompter.yesNo.enqueue(c.yes);
            if (c.escape) {
                QTest::keyClick(child<QLineEdit>(cart, "txtIDName"), Qt::Key_Escape);
            } else {
                cart.close();
            }
            QCOMPARE(shop.counter.prompter.shown.size(), 1);
            const test::TestPrompter::Shown& asked = shop.counter.prompter.last();
            QCOMPARE(asked.kind, test::TestPrompter::Kind::Question);
            QCOMPARE(asked.icon, PromptIcon::Question);
            QCOMPARE(asked.title, QStringLiteral("确认"));
            QCOMPARE(asked.text, QStringLiteral("购物车中还有商品，确定要放弃本次消费吗？"));
            // No is the default answer.
            QVERIFY(!asked.defaultYes);
            // Yes closes the cart as rejected, and no leaves it open; either way the line stays in
            // the cart and nothing is posted.
            QCOMPARE(cart.isVisible(), !c.yes);
            QCOMPARE(cart.cart().size(), 1);
            if (c.yes) {
                QCOMPARE(cart.result(), int(QDialog::Rejected));
            }
            QCOMPARE(shop.consumptions(), 0);
        }
    }

    void anEmptyCartClosesWithoutAQuestion() {
        Shop shop;
        GoodsSaleDialog cart(shop.ctx);
        QVERIFY(cart.setId("M1"));
        cart.show();
        add(cart, "A01");
        // The cart is emptied again before escape, so no question is asked.
        click(cart, "cmdDel");
        QVERIFY(shop.counter.prompter.empty());
        QTest::keyClick(child<QLineEdit>(cart, "txtIDName"), Qt::Key_Escape);
        QVERIFY(shop.counter.prompter.empty());
        QVERIFY(!cart.isVisible());
        QCOMPARE(cart.result(), int(QDialog::Rejected));
    }

    void enterInTheQuantityBoxAppliesIt() {
        // Both the main Return key and the keypad Enter apply the quantity.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            Shop shop;
            GoodsSaleDialog cart(shop.ctx);
            QVERIFY(cart.setId("M1"));
            cart.show();
            add(cart, "A01");
            auto* quantity = child<QLineEdit>(cart, "txtNum");
            quantity->setText("3");
            QTest::keyClick(quantity, key);
            QCOMPARE(cartRow(cart, 0).value(5), QStringLiteral("3"));
            QCOMPARE(child<QLabel>(cart, "lblJe")->text(), QStringLiteral("25.47元"));
            // Applying the quantity neither checks out nor closes the cart.
            QVERIFY(cart.isVisible());
            QVERIFY(shop.counter.prompter.empty());
            QCOMPARE(shop.consumptions(), 0);
        }
    }

    void closingTheCartClearsItsGuardAndCardTarget() {
        Shop shop;
        // A target other than kCardNowhere, so the restore after the cart is gone can be told
        // apart.
        shop.ctx.session().cardTarget = kCardConsoleSearch;
        {
            GoodsSaleDialog cart(shop.ctx);
            // While a cart exists, the card target is held at kCardNowhere and the guard is set.
            QCOMPARE(shop.ctx.session().cardTarget, int(kCardNowhere));
            QVERIFY(shop.ctx.session().goodsSaleOpen);
        }
        QCOMPARE(shop.ctx.session().cardTarget, int(kCardConsoleSearch));
        QVERIFY(!shop.ctx.session().goodsSaleOpen);
    }

private:
    // Answers the password prompt the combined payment opens next.
    void answerPassword(const QString& password, QWidget* payment) {
        test::whenModal(
            [this, password](QWidget* prompt) {
                ++prompts;
                type(*prompt, "txtPwd", password);
                click(*prompt, "cmdOK");
            },
            payment);
    }

    // Written by the modal handlers and read after the dialogs close; init() resets them before
    // each test.
    QString wrong;
    qint64 writtenAfterRefusal = -1;
    bool okEnabled = false;
    int prompts = 0;
};

QTEST_MAIN(GoodsSaleScreensTest)
#include "GoodsSaleScreensTest.moc"
