/*
 * Plays one whole shift at the counter against a fresh temporary store, driving the real login
 * window, console and their modal dialogs, and then checks every table the day wrote. Shop owns
 * the temporary directory, a fixed clock, a recording prompter, the application context and the
 * login window. The clock is advanced before each posting, so every record gets its own creation
 * time that can be matched afterwards. Dialogs are answered through onDialog, which must be armed
 * before the click that opens them, because that click blocks until the dialog closes. Amounts are
 * compared through exact, so any binary noise in a stored or computed amount shows up as a
 * failure.
 */
#include "Modal.h"
#include "TempStore.h"
#include "TestPrompter.h"
#include "Widgets.h"

#include "core/Clock.h"
#include "core/catalogue/Goods.h"
#include "core/catalogue/Levels.h"
#include "core/console/Handover.h"
#include "core/members/Member.h"
#include "core/store/Operators.h"
#include "core/store/Schema.h"
#include "devices/reader/CardReader.h"
#include "ui/AppContext.h"
#include "ui/console/ConsoleWindow.h"
#include "ui/console/ConsumptionArea.h"
#include "ui/console/HandoverDialog.h"
#include "ui/console/LoginWindow.h"
#include "ui/console/MemberListArea.h"
#include "ui/widgets/ReportList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace norvex;

namespace {

// These card numbers, the document number and the password are what the dialogs are filled with
// and what the store queries look for at the end.
const QString kCardA = QStringLiteral("100000000001"); // 张三, with a password
const QString kCardB = QStringLiteral("100000000002"); // 李四, without one
const QString kNewCardA = QStringLiteral("100000000009");
const QString kDocumentA = QStringLiteral("110101199001011234");
const QString kPasswordA = QStringLiteral("86'6");

using test::child;
using test::click;
using test::type;

// Amounts compared to the last bit: a stored or computed amount must carry no floating noise.
QString exact(double yuan) {
    // Seventeen significant digits are enough to tell any two different doubles apart, so two
    // amounts compare equal only when their bits match. 'g' also drops trailing zeros, so 500
    // prints as 500.
    return QString::number(yuan, 'g', 17);
}

QString labelText(QWidget* root, const char* name) {
    // A missing label gives an empty string, so the comparison fails with a message instead of
    // dereferencing null.
    auto* label = child<QLabel>(root, name);
    return label ? label->text() : QString();
}

// The console's first status panel, where each posting says what it did.
QString statusLine(QWidget* console) {
    return labelText(console, "StatusBar1Panel1");
}

// Acts on the next modal dialog, which must be the named one; a dialog the checks left open is
// closed so a failure cannot leave the day waiting on it.
void onDialog(const QString& objectName, std::function<void(QDialog*)> act,
              QWidget* notThis = nullptr) {
    // The expected dialog is matched by object name. notThis is passed on unchanged, and the
    // nested payment calls pass the cart dialog that is still open above them.
    test::whenModal(
        [objectName, act](QWidget* modal) {
            auto* dialog = qobject_cast<QDialog*>(modal);
            // The QPointer goes null if act closes the dialog and it gets deleted, so the check
            // after act never touches a destroyed object.
            QPointer<QDialog> guard(dialog);
            // A wrong modal is closed so that its exec returns. QFAIL then records the failure and
            // returns from this lambda, so act never runs on the wrong dialog.
            if (!dialog || dialog->objectName() != objectName) {
                modal->close();
                QFAIL(qPrintable(
                    QStringLiteral("expected %1, got %2").arg(objectName, modal->objectName())));
            }
            act(dialog);
            // A dialog that act left open is rejected, which ends its exec and lets the click that
            // opened it return.
            if (guard && guard->isVisible()) {
                qWarning("%s left open", qPrintable(objectName));
                guard->reject();
            }
        },
        notThis);
}

// dir, clock and prompter are declared before ctx, so they are built first and destroyed last. The
// context is built from all three and must not outlive them.
struct Shop {
    QTemporaryDir dir;
    // Every time stamp the day writes comes from this clock, which moves only through advance.
    FixedClock clock{QDateTime(QDate(2026, 5, 20), QTime(9, 0, 0))};
    test::TestPrompter prompter;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<LoginWindow> login;

    Shop() {
        // The store lives in the temporary directory, so each run starts from an empty one that is
        // removed with the Shop.
        ctx = std::make_unique<AppContext>(dir.path(), "ui-test-key", clock, prompter);
        login = std::make_unique<LoginWindow>(*ctx);
    }
    // The destructor body runs before any member is destroyed, so the console the login window
    // created is deleted while the login window and context still exist.
    ~Shop() {
        if (login && login->console()) {
            delete login->console();
        }
    }
    Database& db() { return ctx->store(); }
    SimulatedCardReader& reader() {
        // The context is expected to hold the simulated reader, so tests can present card data as
        // if a card were swiped.
        return static_cast<SimulatedCardReader&>(*ctx->devices().reader);
    }
    double balance(const QString& card) {
        // Reads the balance from the store, not from a label, so the stored value itself is what
        // gets compared.
        return db().scalar("SELECT ye FROM mber WHERE id = ?", {card}).toDouble();
    }
    // The prompts shown since the last look, as text, for failure messages.
    QString prompts() const {
        QStringList texts;
        for (const auto& s : prompter.shown) {
            texts << s.title + ": " + s.text;
        }
        return texts.join(" | ");
    }
};

} // namespace

class CounterDayTest : public QObject {
    Q_OBJECT
private slots:
    void aDayAtTheCounter() {
        // Each step uses the store state the previous steps left, so the steps cannot be reordered
        // or run apart.
        Shop shop;
        // The shop starts from an empty store; nothing but that question is asked.
        shop.prompter.choices.enqueue(0);
        // The queued 0 answers the start-up question with its first choice, which is then checked
        // to be 空白数据.
        QVERIFY(shop.login->startUp());
        // Only that one prompt may appear during start-up.
        QCOMPARE(shop.prompter.shown.size(), 1);
        QCOMPARE(shop.prompter.last().answers.value(0), QString("空白数据"));
        shop.prompter.clear();

        // The catalogue the day needs: a level with an opening balance and a 10% discount.
        Level gold;
        gold.name = QStringLiteral("金卡");
        // The opening amount and points become each new member's balance of 500 and points of 20,
        // which are checked after each registration.
        gold.openingAmount = 500;
        gold.openingPoints = 20;
        // A discount of 90 means 90% of the price: a bottle at 38 sells for 34.2.
        gold.discount = 90;
        QVERIFY(addLevel(shop.db(), test::actor(), gold));
        Goods shampoo;
        shampoo.code = QStringLiteral("G01");
        shampoo.name = QStringLiteral("洗发水");
        shampoo.unit = QStringLiteral("瓶");
        shampoo.purchasePrice = 20;
        shampoo.salePrice = 38;
        // The stock of 100 ends at 97 after two bottles and then one are sold; the return below
        // does not add to it.
        shampoo.stock = 100;
        QVERIFY(addGoods(shop.db(), test::actor(), shampoo, shop.clock.now()));

        // 1. Log in.
        shop.login->show();
        // The default administrator name and password are typed into the login form.
        shop.login->comCzy->setEditText(QString::fromLatin1(kAdminName));
        shop.login->txtPwd->setText(QString::fromLatin1(kAdminDefaultPassword));
        QTest::mouseClick(shop.login->cmdLogin, Qt::LeftButton);
        // If any prompt appeared, QVERIFY2 prints the collected prompts, so the failure shows what
        // the application said.
        QVERIFY2(shop.prompter.empty(), qPrintable(shop.prompts()));
        QPointer<ConsoleWindow> main = shop.login->console();
        QVERIFY(main);
        QVERIFY(main->isVisible());
        // Kept so it can be compared with the handover record's logintime at the end.
        const QDateTime loginTime = shop.ctx->session().loginTime;
        QCOMPARE(loginTime, shop.clock.now());

        // 2. Two members at the gold level, through the side button.
        struct NewMember {
            QString card, name, password, document;
        };
        // 李四 is registered with no password and no document, so those fields stay empty.
        const NewMember members[] = {{kCardA, QStringLiteral("张三"), kPasswordA, kDocumentA},
                                     {kCardB, QStringLiteral("李四"), QString(), QString()}};
        for (const NewMember& m : members) {
            // Advancing before each posting gives each registration its own time.
            shop.clock.advance(60);
            // Armed before dcButton6 is clicked, because that click blocks inside the dialog.
            onDialog("FrmAddmem", [&](QDialog* d) {
                type(d, "txtID", m.card);
                type(d, "txtName", m.name);
                auto* level = child<QComboBox>(d, "comHylx");
                QVERIFY(level);
                // The gold level comes from addLevel above; a negative index would mean it is not
                // offered in the form.
                const int gold = level->findText(QStringLiteral("金卡"));
                QVERIFY(gold >= 0);
                level->setCurrentIndex(gold);
                type(d, "txtPwd1", m.password);
                type(d, "txtPwd2", m.password);
                type(d, "txtZjhm", m.document);
                click(d, "cmdSave");
                QCOMPARE(d->result(), int(QDialog::Accepted));
            });
            click(main, "dcButton6");
            QVERIFY2(shop.prompter.empty(), qPrintable(shop.prompts()));
            // The status line names the card of the member just registered.
            QCOMPARE(statusLine(main), QStringLiteral("已登记会员 ") + m.card);
            const std::optional<Member> stored = findMember(shop.db(), m.card);
            QVERIFY(stored);
            QCOMPARE(stored->level, QStringLiteral("金卡"));
            QCOMPARE(stored->balance, Money::yuan(500));
            QCOMPARE(stored->points, 20);
        }
        // The stored password field must verify against the password typed for 张三.
        QVERIFY(verifyPassword(findMember(shop.db(), kCardA)->password, kPasswordA));

        // 3. A swipe on the consumption area shows the member.
        QCOMPARE(main->workAreas->currentWidget(), static_cast<QWidget*>(main->PicXf));
        // The swipe carries four characters ahead of the card number; the member shown must still
        // be 张三 at 500.00元.
        shop.reader().presentCard(QStringLiteral("FFFF") + kCardA);
        QVERIFY2(shop.prompter.empty(), qPrintable(shop.prompts()));
        QCOMPARE(main->nowMberId(), kCardA);
        QCOMPARE(main->PicXf->lblName->text(), QStringLiteral("张三"));
        QCOMPARE(main->PicXf->lblKnye->text(), QStringLiteral("500.00元"));
        QCOMPARE(main->PicXf->lblLv->text(), QStringLiteral("金卡"));

        // 4a. Two bottles at 90% (34.2 each), paid from the balance with the password.
        shop.clock.advance(60);
        // Kept so the consumption's createtime can be checked at the end.
        const QDateTime sale1Time = shop.clock.now();
        onDialog("FrmSpxf", [&](QDialog* cart) {
            type(cart, "txtIDName", "G01");
            click(cart, "cmdTianjia");
            auto* lines = child<ReportList>(cart, "lvSp");
            QVERIFY(lines);
            QCOMPARE(lines->table().rowCount(), 1);
            lines->selectRow(0);
            type(cart, "txtNum", "2");
            click(cart, "cmdEdit");
            // 2 × 34.2 = 68.4. contains is used because the label has text around the amount.
            QVERIFY2(labelText(cart, "lblJe").contains(QStringLiteral("68.4")),
                     qPrintable(labelText(cart, "lblJe")));
            child<QRadioButton>(cart, "optCPay")->setChecked(true);
            // Choosing payment by card makes the cart open FrmCpay, so this watcher is armed
            // inside the cart's act, before the cart's OK.
            onDialog(
                "FrmCpay",
                [&](QDialog* pay) {
                    // The payment dialog shows the balance before the sale.
                    QCOMPARE(labelText(pay, "lblKnye"), QStringLiteral("500.00元"));
                    type(pay, "txtPwd", kPasswordA);
                    click(pay, "cmdOK");
                    QCOMPARE(pay->result(), int(QDialog::Accepted));
                },
                cart);
            click(cart, "cmdOK");
            QCOMPARE(cart->result(), int(QDialog::Accepted));
        });
        click(main->PicXf, "dcButton11");
        QVERIFY2(shop.prompter.empty(), qPrintable(shop.prompts()));
        // 500 − 68.4 = 431.6, and the stored balance must carry no floating noise.
        QCOMPARE(exact(shop.balance(kCardA)), exact(431.6));
        QCOMPARE(main->PicXf->lblKnye->text(), QStringLiteral("431.60元"));
        QCOMPARE(statusLine(main), QStringLiteral("收款 68.40元，卡内余额 431.60元"));

        // 4b. One more bottle, paid with a 50 yuan note.
        shop.clock.advance(60);
        const QDateTime sale2Time = shop.clock.now();
        onDialog("FrmSpxf", [&](QDialog* cart) {
            type(cart, "txtIDName", "G01");
            click(cart, "cmdTianjia");
            // Paying in cash opens FrmMpay from the cart instead.
            child<QRadioButton>(cart, "optXPay")->setChecked(true);
            onDialog(
                "FrmMpay",
                [&](QDialog* pay) {
                    // The cash box is prefilled with the amount due, 34.2. Paying 50 leaves 50 −
                    // 34.2 = 15.8 in change.
                    QCOMPARE(child<QLineEdit>(pay, "txtXjfk")->text(), QStringLiteral("34.2"));
                    type(pay, "txtXjfk", "50");
                    QVERIFY2(labelText(pay, "lblZlje").contains(QStringLiteral("15.8")),
                             qPrintable(labelText(pay, "lblZlje")));
                    click(pay, "cmdOK");
                    QCOMPARE(pay->result(), int(QDialog::Accepted));
                },
                cart);
            click(cart, "cmdOK");
            QCOMPARE(cart->result(), int(QDialog::Accepted));
        });
        click(main->PicXf, "dcButton11");
        QVERIFY2(shop.prompter.empty(), qPrintable(shop.prompts()));
        // A cash sale leaves the balance at 431.6, and the status line still reports it.
        QCOMPARE(exact(shop.balance(kCardA)), exact(431.6));
        QCOMPARE(statusLine(main), QStringLiteral("收款 34.20元，卡内余额 431.60元"));

        // 5. A recharge of 100 yuan; no rules and no level bonus, so 100 is credited.
        shop.clock.advance(60);
        const QDateTime rechargeTime = shop.clock.now();
        onDialog("FrmChongzhi", [&](QDialog* d) {
            // The received amount is 100, and with no rules and no bonus the credited amount
            // follows at 100.
            type(d, "txtSsje", "100");
            QCOMPARE(child<QLineEdit>(d, "txtCzje")->text(), QStringLiteral("100"));
            click(d, "cmdOK");
            QCOMPARE(d->result(), int(QDialog::Accepted));
        });
        click(main->PicXf, "cmdChongzhi");
        QCOMPARE(shop.prompter.shown.size(), 1);
        // The prompt prints 531.6 with no trailing zero, while the label uses two decimals.
        QCOMPARE(shop.prompter.last().text, QStringLiteral("充值成功，此会员最新余额为531.6元！"));
        shop.prompter.clear();
        QCOMPARE(exact(shop.balance(kCardA)), exact(531.6));
        QCOMPARE(main->PicXf->lblKnye->text(), QStringLiteral("531.60元"));
        QCOMPARE(statusLine(main), QStringLiteral("充值 100.00元，卡内余额 531.60元"));

        // 6. One of the two bottles of the first sale comes back, to the balance.
        const qint64 sale1 =
            shop.db()
                .scalar("SELECT id FROM con WHERE MberID = ? AND czkfk > 0", {kCardA})
                .toLongLong();
        // Only the first sale drew on the balance, so czkfk > 0 picks it out.
        QVERIFY(sale1 > 0);
        ReportList* consumptions = main->PicXf->lvInfo;
        int sale1Row = -1;
        // The list's first column holds the consumption id. The row is searched for rather than
        // assumed, because the list order is the console's own.
        for (int row = 0; row < consumptions->table().rowCount(); ++row) {
            if (consumptions->table().cell(row, 0).toLongLong() == sale1) {
                sale1Row = row;
            }
        }
        QVERIFY(sale1Row >= 0);
        consumptions->selectRow(sale1Row);
        shop.clock.advance(60);
        const QDateTime returnTime = shop.clock.now();
        onDialog("FrmTuihuo", [&](QDialog* d) {
            // The whole 68.4 of the first sale can still be returned.
            QCOMPARE(labelText(d, "lblKtje"), QStringLiteral("可退金额：68.4元"));
            // Opt1 sends the refund to the stored value, which the return record later shows as
            // thfs 1.
            child<QRadioButton>(d, "Opt1")->setChecked(true);
            type(d, "txtThje", "34.2");
            type(d, "txtPs", QStringLiteral("破损"));
            click(d, "cmdOK");
            QCOMPARE(d->result(), int(QDialog::Accepted));
        });
        click(main->PicXf, "cmdTuihuo");
        QVERIFY2(shop.prompter.empty(), qPrintable(shop.prompts()));
        // 531.6 + 34.2 = 565.8.
        QCOMPARE(exact(shop.balance(kCardA)), exact(565.8));
        QCOMPARE(main->PicXf->lblKnye->text(), QStringLiteral("565.80元"));
        QCOMPARE(statusLine(main), QStringLiteral("退货 34.20元，卡内余额 565.80元"));

        // 7. From the member list, 65.8 moves from 张三 to 李四, found by name.
        click(main, "cmdMemgl");
        // cmdMemgl switches the work area to the member list.
        QCOMPARE(main->workAreas->currentWidget(), static_cast<QWidget*>(main->PicGl));
        // A name search for 张三 matches 张三 alone.
        type(main->PicGl, "txtIDName", QStringLiteral("张三"));
        click(main->PicGl, "cmdQuery");
        QCOMPARE(main->PicGl->lvMber->table().rowCount(), 1);
        main->PicGl->lvMber->selectRow(0);
        QCOMPARE(main->PicGl->selectedCard(), kCardA);
        shop.clock.advance(60);
        const QDateTime transferTime = shop.clock.now();
        onDialog("frmZz", [&](QDialog* d) {
            // The transfer dialog shows the sender's balance of 565.8, and the receiver is found
            // by name.
            QVERIFY2(labelText(d, "lblZcYe").contains(QStringLiteral("565.8")),
                     qPrintable(labelText(d, "lblZcYe")));
            type(d, "txtIDName", QStringLiteral("李四"));
            click(d, "cmdFind");
            QVERIFY2(labelText(d, "lblZrID").contains(kCardB), qPrintable(labelText(d, "lblZrID")));
            type(d, "txtJe", "65.8");
            type(d, "txtPs", QStringLiteral("代付"));
            click(d, "cmdOK");
            QCOMPARE(d->result(), int(QDialog::Accepted));
        });
        click(main->PicGl, "CmdGl5");
        QCOMPARE(shop.prompter.shown.size(), 1);
        QCOMPARE(shop.prompter.last().text, QStringLiteral("转账成功！"));
        shop.prompter.clear();
        // 565.8 − 65.8 = 500 for 张三, and 500 + 65.8 = 565.8 for 李四.
        QCOMPARE(exact(shop.balance(kCardA)), exact(500.0));
        QCOMPARE(exact(shop.balance(kCardB)), exact(565.8));
        QCOMPARE(statusLine(main), QStringLiteral("转账 65.80元"));

        // 8. 张三's card is lost: the document number proves it, a new card replaces it.
        main->PicGl->lvMber->selectRow(0);
        // The row is selected again so the loss acts on 张三.
        QCOMPARE(main->PicGl->selectedCard(), kCardA);
        onDialog("frmGs", [&](QDialog* d) {
            // The document number given at registration backs the loss report, and the new card
            // number replaces the old one.
            type(d, "txtZjhm", kDocumentA);
            type(d, "txtNewID", kNewCardA);
            click(d, "cmdOK");
            QCOMPARE(d->result(), int(QDialog::Accepted));
        });
        click(main->PicGl, "CmdGl8");
        QCOMPARE(shop.prompter.shown.size(), 1);
        QCOMPARE(shop.prompter.last().text, QStringLiteral("挂失成功！旧卡已作废！"));
        shop.prompter.clear();
        // The list now shows the new card number in place of the old one.
        QCOMPARE(main->PicGl->selectedCard(), kNewCardA);

        // 9. The shift is handed over; the record carries the day's figures.
        shop.clock.advance(60);
        const QDateTime handoverTime = shop.clock.now();
        // The spy counts handedOver emissions, so the check below proves the signal fired once.
        QSignalSpy handedOver(main.data(), &ConsoleWindow::handedOver);
        onDialog("FrmChangeOp", [&](QDialog* d) {
            auto* handover = qobject_cast<HandoverDialog*>(d);
            QVERIFY(handover);
            // Cash 34.2 is the second sale and stored value 68.4 is the first. The return of 34.2
            // went entirely to the stored value and none was paid in cash.
            const HandoverFigures& f = handover->tally().fixedFigures();
            QCOMPARE(exact(f.cash), exact(34.2));
            QCOMPARE(exact(f.storedValue), exact(68.4));
            QCOMPARE(exact(f.rechargeReceived), exact(100.0));
            QCOMPARE(exact(f.rechargeCredited), exact(100.0));
            QCOMPARE(exact(f.returns), exact(34.2));
            QCOMPARE(exact(f.returnsToStoredValue), exact(34.2));
            QCOMPARE(exact(f.returnsInCash), exact(0.0));
            // Two sales and one recharge are listed in the handover dialog.
            QCOMPARE(child<ReportList>(handover, "lvXf")->table().rowCount(), 2);
            QCOMPARE(child<ReportList>(handover, "lvCz")->table().rowCount(), 1);
            QVERIFY(child<QCheckBox>(handover, "chkJilu")->isChecked());
            // chkJilu is left checked as found, and chkBk is unchecked before confirming.
            child<QCheckBox>(handover, "chkBk")->setChecked(false);
            click(d, "cmdOK");
            QCOMPARE(d->result(), int(QDialog::Accepted));
        });
        click(main, "dcButton7");
        QVERIFY2(shop.prompter.empty(), qPrintable(shop.prompts()));
        QCOMPARE(handedOver.count(), 1);
        // After the handover the console is either deleted, which makes the QPointer null, or
        // hidden.
        QVERIFY(!main || !main->isVisible());

        // The store at the end of the day.
        Database& db = shop.db();
        // 张三: 500 opening - 68.4 stored-value sale + 100 recharge + 34.2 return - 65.8 out.
        // 李四: 500 opening + 65.8 in.
        QCOMPARE(exact(shop.balance(kNewCardA)), exact(500.0));
        // 李四 has 500 from the opening plus 65.8 from the transfer.
        QCOMPARE(exact(shop.balance(kCardB)), exact(565.8));
        QCOMPARE(db.scalar("SELECT count(*) FROM mber WHERE id = ?", {kCardA}).toInt(), 0);
        QCOMPARE(db.scalar("SELECT count(*) FROM mber").toInt(), 3); // with the walk-in member
        {
            // The old card's member row now lives under the new card.
            Statement m = db.query("SELECT * FROM mber WHERE id = ?", {kNewCardA});
            QVERIFY(m.next());
            QCOMPARE(m.text("name"), QStringLiteral("张三"));
            QCOMPARE(m.integer("st"), qint64(0));
            // 68.4 + 34.2 = 102.6; the return does not reduce the cumulative consumption. The
            // cumulative recharge is the 100 recharge alone, without the 500 opening balance.
            QCOMPARE(exact(m.real("ljxfje")), exact(102.6));
            QCOMPARE(m.integer("ljxfcs"), qint64(2));
            QCOMPARE(exact(m.real("ljczje")), exact(100.0));
        }

        // Consumptions: both under the new card, one from the balance, one in cash.
        {
            Statement con = db.query("SELECT * FROM con ORDER BY id");
            QVERIFY(con.next());
            // The first sale keeps its id but now belongs to the new card.
            QCOMPARE(con.integer("id"), sale1);
            QCOMPARE(con.text("MberID"), kNewCardA);
            QCOMPARE(con.integer("boolsp"), qint64(1));
            QCOMPARE(exact(con.real("czkfk")), exact(68.4));
            QCOMPARE(exact(con.real("xjfk")), exact(0.0));
            QCOMPARE(con.dateTime("createtime"), sale1Time);
            QCOMPARE(con.text("czy"), QStringLiteral("admin"));
            QVERIFY(con.next());
            const qint64 sale2 = con.integer("id");
            QCOMPARE(con.text("MberID"), kNewCardA);
            QCOMPARE(exact(con.real("czkfk")), exact(0.0));
            QCOMPARE(exact(con.real("xjfk")), exact(34.2));
            QCOMPARE(con.dateTime("createtime"), sale2Time);
            QVERIFY(!con.next());

            // One expected detail line per sale. The bonus field is compared with the je column,
            // which holds the line total: 2 × 34.2 = 68.4 and 1 × 34.2 = 34.2.
            struct Detail {
                qint64 conid;
                double sl, bonus;
            };
            const Detail expected[] = {{sale1, 2, 68.4}, {sale2, 1, 34.2}};
            Statement x = db.query("SELECT * FROM xiangxi ORDER BY conid");
            for (const Detail& e : expected) {
                QVERIFY(x.next());
                QCOMPARE(x.integer("conid"), e.conid);
                QCOMPARE(x.text("spid"), QStringLiteral("G01"));
                QCOMPARE(x.text("spmc"), QStringLiteral("洗发水"));
                // Each line stores the list price 38, the discount 90 and the discounted unit
                // price 34.2.
                QCOMPARE(exact(x.real("dj")), exact(38.0));
                QCOMPARE(exact(x.real("zk")), exact(90.0));
                QCOMPARE(exact(x.real("zhdj")), exact(34.2));
                // sl and je are compared directly rather than through exact, and QCOMPARE on
                // doubles is fuzzy.
                QCOMPARE(x.real("sl"), e.sl);
                QCOMPARE(x.real("je"), e.bonus);
            }
            QVERIFY(!x.next());
        }
        // 100 − 2 − 1 = 97.
        QCOMPARE(exact(db.scalar("SELECT kc FROM sp WHERE spid = 'G01'").toDouble()), exact(97));

        // The recharge and the return follow the member to the new card.
        {
            Statement cz = db.query("SELECT * FROM czjl");
            QVERIFY(cz.next());
            // The recharge moved to the new card, and the member's name and level were recorded
            // with it.
            QCOMPARE(cz.text("MberID"), kNewCardA);
            QCOMPARE(exact(cz.real("ssje")), exact(100.0));
            QCOMPARE(exact(cz.real("czje")), exact(100.0));
            QCOMPARE(cz.text("mbername"), QStringLiteral("张三"));
            QCOMPARE(cz.text("mberlb"), QStringLiteral("金卡"));
            QCOMPARE(cz.text("czy"), QStringLiteral("admin"));
            QCOMPARE(cz.dateTime("createtime"), rechargeTime);
            QVERIFY(!cz.next());
        }
        {
            Statement th = db.query("SELECT * FROM thjl");
            QVERIFY(th.next());
            // The return stays linked to the first sale through its consumption id.
            QCOMPARE(th.integer("conid"), sale1);
            QCOMPARE(th.text("MberID"), kNewCardA);
            QCOMPARE(th.text("mbername"), QStringLiteral("张三"));
            QCOMPARE(exact(th.real("je")), exact(34.2));
            QCOMPARE(th.integer("thfs"), qint64(1)); // to the stored value
            QCOMPARE(th.text("ps"), QStringLiteral("破损"));
            QCOMPARE(th.dateTime("createtime"), returnTime);
            QVERIFY(!th.next());
        }
        // A transfer keeps the card number the money moved under.
        {
            Statement zz = db.query("SELECT * FROM zzjl");
            QVERIFY(zz.next());
            QCOMPARE(zz.text("zcid"), kCardA);
            QCOMPARE(zz.text("zcname"), QStringLiteral("张三"));
            QCOMPARE(zz.text("zrid"), kCardB);
            QCOMPARE(zz.text("zrname"), QStringLiteral("李四"));
            QCOMPARE(exact(zz.real("je")), exact(65.8));
            QCOMPARE(zz.text("ps"), QStringLiteral("代付"));
            QCOMPARE(zz.dateTime("createtime"), transferTime);
            QVERIFY(!zz.next());
        }
        // No consumption, recharge or return record remains under the old card; the transfer table
        // is not part of this check.
        QCOMPARE(db.scalar("SELECT count(*) FROM con WHERE MberID = ?", {kCardA}).toInt(), 0);
        QCOMPARE(db.scalar("SELECT count(*) FROM czjl WHERE MberID = ?", {kCardA}).toInt(), 0);
        QCOMPARE(db.scalar("SELECT count(*) FROM thjl WHERE MberID = ?", {kCardA}).toInt(), 0);

        // The handover: turnover 102.6, recharges 100 taken and credited, 34.2 back to balance.
        {
            // The login time from step 1 and the handover time bracket the shift.
            Statement jb = db.query("SELECT * FROM jbjl");
            QVERIFY(jb.next());
            QCOMPARE(jb.text("czy"), QStringLiteral("admin"));
            QCOMPARE(jb.dateTime("logintime"), loginTime);
            QCOMPARE(jb.dateTime("jbtime"), handoverTime);
            // The turnover of 102.6 is the sum of the two sales, 68.4 + 34.2.
            QCOMPARE(exact(jb.real("yyje")), exact(102.6));
            QCOMPARE(exact(jb.real("ssxj")), exact(100.0));
            QCOMPARE(exact(jb.real("czje")), exact(100.0));
            QCOMPARE(exact(jb.real("thfhxj")), exact(0.0));
            // The 34.2 return went to the stored value, and nothing was refunded in cash.
            QCOMPARE(exact(jb.real("thfhcz")), exact(34.2));
            QVERIFY(!jb.next());
        }
    }
};

// Creates the application object the windows need and runs the test slot.
QTEST_MAIN(CounterDayTest)
#include "CounterDayTest.moc"
