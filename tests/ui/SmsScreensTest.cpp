/*
 * Tests SmsAccountDialog and SmsTemplatesDialog with RecordingSmsGateway, which records every URL
 * the screen asks for and delivers an answer only when the test calls answer(). Each test
 * therefore decides when a login returns and what it says. The account tests cover the controls,
 * incomplete fields, a login that stores the account and digest in the session, refused or failed
 * logins, answers arriving after the screen is gone, and a gateway address that is no URL. The
 * template tests cover loading both templates from the settings, the insert buttons, and saving on
 * confirm only. Each Fixture seeds and opens a fresh store in a temporary folder.
 */
#include "TempStore.h"
#include "TestPrompter.h"
#include "Widgets.h"

#include "core/Clock.h"
#include "core/transactions/Sms.h"
#include "devices/opener/DocumentOpener.h"
#include "devices/sms/SmsGateway.h"
#include "ui/AppContext.h"
#include "ui/transactions/SmsAccountDialog.h"
#include "ui/transactions/SmsTemplatesDialog.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace norvex;
using test::child;

namespace {

// Seeds the store and opens it through AppContext.
const QByteArray kKey = "ui-test-key";
// MD5 of "Abc123".
const QString kDigest = "61bd60c60d9fb60cc8fc7767669d40a1";
// What a login as " shop01 " with password "Abc123" must fetch: the trimmed account and only the
// digest, under the address the seeded store holds in smsurl.
const QUrl kLoginUrl("http://sms.norvex.cn/login/?id=shop01&pwd=" + kDigest);

struct Fixture {
    QTemporaryDir dir;
    FixedClock clock{QDateTime(QDate(2026, 5, 20), QTime(9, 0, 0))};
    test::TestPrompter prompter;
    AppContext ctx{dir.path(), kKey, clock, prompter};
    // Fetches nothing over the network; its fetched list and answer() let each test play the
    // gateway's part.
    RecordingSmsGateway gateway;

    Fixture() {
        test::seedStore(dir.path(), kKey, clock.now());
        ctx.openStore();
    }
    Session& session() { return ctx.session(); }
    // The tests rely on the context's opener being a RecordingDocumentOpener; its opened list
    // holds each URL handed to it.
    RecordingDocumentOpener& opener() {
        return static_cast<RecordingDocumentOpener&>(*ctx.devices().opener);
    }
};

// Fills both fields and clicks login; with the recording gateway the click returns with the
// request still pending.
void logIn(SmsAccountDialog& screen, const QString& account, const QString& password) {
    child<QLineEdit>(screen, "txtID")->setText(account);
    child<QLineEdit>(screen, "txtPwd")->setText(password);
    test::click(screen, "cmdLogin");
}

// Both halves are needed: the info panel shown and the login panel hidden.
bool showsInfo(SmsAccountDialog& screen) {
    return screen.findChild<QWidget*>("picInfo")->isVisible() &&
           !screen.findChild<QWidget*>("picLogin")->isVisible();
}

} // namespace

class SmsScreensTest : public QObject {
    Q_OBJECT
private slots:
    // Object names, captions and the first panel; with no account in the session the screen
    // fetches nothing when it opens.
    void theLoginScreenHasItsControls() {
        Fixture f;
        SmsAccountDialog screen(f.ctx, f.gateway);
        screen.show();
        QCOMPARE(screen.objectName(), QString("frmDxLogin"));
        QCOMPARE(screen.windowTitle(), QString("短信平台"));
        // Captions keep their mnemonics, such as "&L" in the login button.
        const std::pair<const char*, const char*> buttons[] = {{"cmdLogin", "登陆(&L)"},
                                                               {"cmdCC", "取消(&C)"},
                                                               {"cmdExit", "退出登陆(&X)"},
                                                               {"cmdPwd", "修改密码(&P)"}};
        for (const auto& [name, caption] : buttons) {
            QPushButton* button = child<QPushButton>(screen, name);
            // Names a missing button in the failure before text() would dereference it.
            QVERIFY2(button, name);
            QCOMPARE(button->text(), QString(caption));
        }
        QVERIFY(child<QLineEdit>(screen, "txtID"));
        QCOMPARE(child<QLineEdit>(screen, "txtPwd")->echoMode(), QLineEdit::Password);
        QVERIFY(child<QLabel>(screen, "lblID") && child<QLabel>(screen, "lblDx"));
        QVERIFY(!showsInfo(screen));
        QVERIFY(screen.findChild<QWidget*>("picLogin")->isVisible());
        QCOMPARE(f.gateway.fetched.size(), 0); // nobody logged in: nothing to refresh
    }

    // Whitespace alone counts as no account; only missing values, not wrong ones, are caught
    // before any fetch.
    void incompleteFieldsAreAskedFor_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::newRow("no account") << ""
                                    << "Abc123";
        QTest::newRow("blank account") << "   "
                                       << "Abc123";
        QTest::newRow("no password") << "shop01"
                                     << "";
    }
    void incompleteFieldsAreAskedFor() {
        QFETCH(QString, account);
        QFETCH(QString, password);
        Fixture f;
        SmsAccountDialog screen(f.ctx, f.gateway);
        screen.show();
        logIn(screen, account, password);
        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.prompter.last().icon, PromptIcon::Warning);
        QCOMPARE(f.prompter.last().title, QString("提示"));
        QCOMPARE(f.prompter.last().text, QString("请输入填写完整！"));
        // Nothing is fetched, and the button stays usable for a second try.
        QVERIFY(f.gateway.fetched.isEmpty());
        QVERIFY(child<QPushButton>(screen, "cmdLogin")->isEnabled());
    }

    // The account and digest reach the session only once the gateway answers with a count; the
    // screen then shows its info panel, opens the password page, asks again when reopened and
    // forgets both on logout.
    void aLoginKeepsTheAccountForTheRunAndOnlyTheDigest() {
        Fixture f;
        SmsAccountDialog screen(f.ctx, f.gateway);
        screen.show();
        logIn(screen, " shop01 ", "Abc123");
        QCOMPARE(f.gateway.fetched, QList<QUrl>{kLoginUrl});
        // The cleartext password does not appear in the URL.
        QVERIFY(!f.gateway.fetched[0].toString().contains("Abc123"));
        // Between click and answer the screen waits with its fields locked.
        QVERIFY(screen.waiting());
        QVERIFY(!child<QLineEdit>(screen, "txtID")->isEnabled() &&
                !child<QLineEdit>(screen, "txtPwd")->isEnabled() &&
                !child<QPushButton>(screen, "cmdLogin")->isEnabled());
        QVERIFY(f.session().smsAccount.isEmpty()); // not before the gateway said yes

        // A numeric body such as "300" is shown in lblDx as the count left, and only now are
        // account and digest written to the session.
        QVERIFY(f.gateway.answer(QByteArray("300")));
        QVERIFY(f.prompter.empty());
        QVERIFY(showsInfo(screen));
        // The label shows the trimmed account.
        QCOMPARE(child<QLabel>(screen, "lblID")->text(), QString("账号：shop01"));
        QCOMPARE(child<QLabel>(screen, "lblDx")->text(), QString("短信剩余条数：300条"));
        QCOMPARE(f.session().smsAccount, QString("shop01"));
        QCOMPARE(f.session().smsPassword, kDigest);
        QVERIFY(child<QLineEdit>(screen, "txtID")->isEnabled() &&
                child<QLineEdit>(screen, "txtPwd")->isEnabled() &&
                child<QPushButton>(screen, "cmdLogin")->isEnabled());

        // The gateway's password page, in the browser.
        test::click(screen, "cmdPwd");
        // The password page is the gateway address with /chpwd/ and the account alone.
        QCOMPARE(f.opener().opened, QList<QUrl>{QUrl("http://sms.norvex.cn/chpwd/?id=shop01")});

        // Opening the screen again asks the gateway again, with the kept digest.
        SmsAccountDialog again(f.ctx, f.gateway);
        again.show();
        // The field is filled from the session's account.
        QCOMPARE(child<QLineEdit>(again, "txtID")->text(), QString("shop01"));
        QVERIFY(again.waiting());
        // The second fetch is the same login URL, sent as soon as the new screen opened.
        QCOMPARE(f.gateway.fetched, (QList<QUrl>{kLoginUrl, kLoginUrl}));
        // "299" replaces the count the first screen showed.
        QVERIFY(f.gateway.answer(QByteArray("299")));
        QVERIFY(showsInfo(again));
        QCOMPARE(child<QLabel>(again, "lblDx")->text(), QString("短信剩余条数：299条"));

        // Logging out forgets both.
        test::click(again, "cmdExit");
        QVERIFY(f.session().smsAccount.isEmpty());
        QVERIFY(f.session().smsPassword.isEmpty());
        // After logging out the screen is back on its login panel.
        QVERIFY(!showsInfo(again));
        QVERIFY(again.findChild<QWidget*>("picLogin")->isVisible());
    }

    // A refusal ("p"), a body that is no count, and a request that failed outright (an Answer with
    // no body) each warn.
    void aRefusedLoginChangesNothing_data() {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("p") << true << QByteArray("p") << "账号或密码不正确！";
        QTest::newRow("empty") << true << QByteArray() << "登陆失败！网络错误！";
        QTest::newRow("words") << true << QByteArray("error") << "登陆失败！网络错误！";
        QTest::newRow("failed request") << false << QByteArray() << "登陆失败！网络错误！";
    }
    // A refused or failed login leaves an existing session as it was and keeps the typed fields.
    void aRefusedLoginChangesNothing() {
        QFETCH(bool, answered);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        Fixture f;
        // With an account in the session the screen logs in as it opens, so that request is
        // answered first to leave none pending.
        f.session().smsAccount = "old";
        f.session().smsPassword = "olddigest";
        SmsAccountDialog screen(f.ctx, f.gateway);
        screen.show();
        QVERIFY(f.gateway.answer(QByteArray("1"))); // the refresh at opening
        // Logging out clears the session, so the old values are written back before the login
        // under test.
        test::click(screen, "cmdExit");
        f.session().smsAccount = "old";
        f.session().smsPassword = "olddigest";
        logIn(screen, "shop01", "Abc123");
        // Answer() with no body stands for a request that failed.
        QVERIFY(f.gateway.answer(answered ? SmsGateway::Answer(body) : SmsGateway::Answer()));
        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.prompter.last().icon, PromptIcon::Warning);
        QCOMPARE(f.prompter.last().title, QString("提示"));
        QCOMPARE(f.prompter.last().text, message);
        QCOMPARE(f.session().smsAccount, QString("old"));
        QCOMPARE(f.session().smsPassword, QString("olddigest"));
        QVERIFY(!showsInfo(screen));
        QVERIFY(child<QLineEdit>(screen, "txtID")->isEnabled() &&
                child<QPushButton>(screen, "cmdLogin")->isEnabled());
        // The typed password stays in its field for another try.
        QCOMPARE(child<QLineEdit>(screen, "txtPwd")->text(), QString("Abc123"));
    }

    // A screen cancelled or deleted while waiting ignores the answer that follows: no prompt and
    // no session change.
    void anAnswerAfterClosingIsDropped() {
        Fixture f;
        SmsAccountDialog screen(f.ctx, f.gateway);
        screen.show();
        logIn(screen, "shop01", "Abc123");
        // Cancel closes the dialog as rejected even with a request pending.
        test::click(screen, "cmdCC");
        QVERIFY(screen.isHidden());
        QCOMPARE(screen.result(), int(QDialog::Rejected));
        // A refusal would warn on an open screen; after cancelling nothing is shown.
        QVERIFY(f.gateway.answer(QByteArray("p")));
        QVERIFY(f.prompter.empty());

        // Made with new so it can be deleted while its request is pending; the count answered
        // after that must not log anyone in.
        auto* gone = new SmsAccountDialog(f.ctx, f.gateway);
        logIn(*gone, "shop01", "Abc123");
        delete gone;
        QVERIFY(f.gateway.answer(QByteArray("300")));
        QVERIFY(f.session().smsAccount.isEmpty());
    }

    // An smsurl without a scheme is reported: nothing is fetched and the screen does not wait.
    void aGatewayAddressThatIsNoUrlIsReported() {
        Fixture f;
        f.ctx.settings().writeSetting("smsurl", "sms.norvex.cn");
        SmsAccountDialog screen(f.ctx, f.gateway);
        screen.show();
        logIn(screen, "shop01", "Abc123");
        QVERIFY(f.gateway.fetched.isEmpty());
        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.prompter.last().icon, PromptIcon::Warning);
        // A title of its own, unlike the login warnings, with a text that names the setting.
        QCOMPARE(f.prompter.last().title, QString("错误提示"));
        QVERIFY(f.prompter.last().text.contains("smsurl"));
        QVERIFY(!screen.waiting() && child<QPushButton>(screen, "cmdLogin")->isEnabled());
    }

    // Both boxes are filled from czmoban and xfmoban; the dialog is only built, not shown, since
    // nothing here needs focus.
    void theTemplateScreenShowsBothTemplates() {
        Fixture f;
        f.ctx.settings().writeSetting("czmoban", "充值#充值金额#");
        f.ctx.settings().writeSetting("xfmoban", "消费#消费金额#");
        SmsTemplatesDialog screen(f.ctx);
        QCOMPARE(screen.objectName(), QString("frmDxMoban"));
        QCOMPARE(screen.windowTitle(), QString("短信模版"));
        QCOMPARE(child<QPlainTextEdit>(screen, "txtCz")->toPlainText(), QString("充值#充值金额#"));
        QCOMPARE(child<QPlainTextEdit>(screen, "txtXf")->toPlainText(), QString("消费#消费金额#"));
        QCOMPARE(child<QGroupBox>(screen, "fraCz")->title(), QString("充值短信提示模版"));
        QCOMPARE(child<QGroupBox>(screen, "fraXf")->title(), QString("消费短信提示模版"));
        QCOMPARE(child<QPushButton>(screen, "cmdOK")->text(), QString("确定(&O)"));
        QCOMPARE(child<QPushButton>(screen, "cmdCC")->text(), QString("取消(&C)"));
    }

    // Command1 to Command4 write into the recharge box and Command5 to Command9 into the
    // consumption box; only the consumption box has a points button, and each box has its own
    // amount placeholder.
    void insertButtonsPutTheirPlaceholderAtTheCaret_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("1") << "Command1"
                           << "插入姓名"
                           << "txtCz"
                           << "#姓名#";
        QTest::newRow("2") << "Command2"
                           << "插入最新余额"
                           << "txtCz"
                           << "#余额#";
        QTest::newRow("3") << "Command3"
                           << "插入卡号"
                           << "txtCz"
                           << "#卡号#";
        QTest::newRow("4") << "Command4"
                           << "插入充值金额"
                           << "txtCz"
                           << "#充值金额#";
        QTest::newRow("8") << "Command8"
                           << "插入姓名"
                           << "txtXf"
                           << "#姓名#";
        QTest::newRow("7") << "Command7"
                           << "插入最新余额"
                           << "txtXf"
                           << "#余额#";
        QTest::newRow("6") << "Command6"
                           << "插入卡号"
                           << "txtXf"
                           << "#卡号#";
        QTest::newRow("5") << "Command5"
                           << "插入消费金额"
                           << "txtXf"
                           << "#消费金额#";
        QTest::newRow("9") << "Command9"
                           << "插入积分"
                           << "txtXf"
                           << "#积分#";
    }
    void insertButtonsPutTheirPlaceholderAtTheCaret() {
        QFETCH(QString, button);
        QFETCH(QString, caption);
        QFETCH(QString, box);
        QFETCH(QString, placeholder);
        Fixture f;
        // Both boxes hold "AXXB", so positions 1 to 3 select "XX" and any write into the wrong box
        // shows.
        f.ctx.settings().writeSetting("czmoban", "AXXB");
        f.ctx.settings().writeSetting("xfmoban", "AXXB");
        SmsTemplatesDialog screen(f.ctx);
        screen.show();
        // Focus is checked below, which needs an active window.
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        auto* target = child<QPlainTextEdit>(screen, box);
        auto* other = child<QPlainTextEdit>(screen, box == "txtCz" ? "txtXf" : "txtCz");
        auto* insert = child<QPushButton>(screen, button.toLatin1());
        QCOMPARE(insert->text(), caption);

        // A selection is replaced.
        QTextCursor cursor = target->textCursor();
        // Anchor at 1, cursor at 3: the selection covers "XX".
        cursor.setPosition(1);
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        target->setTextCursor(cursor);
        // With focus in the other box, the button must still write into its own box and hand it
        // the focus.
        other->setFocus();
        QTest::mouseClick(insert, Qt::LeftButton);
        // The selection is replaced, so "AXXB" becomes "A" + placeholder + "B".
        QCOMPARE(target->toPlainText(), "A" + placeholder + "B");
        QVERIFY(target->hasFocus());
        // Without one, it goes in at the caret, which now follows the first insertion.
        QTest::mouseClick(insert, Qt::LeftButton);
        QCOMPARE(target->toPlainText(), "A" + placeholder + placeholder + "B");
        // The other box is untouched after both clicks.
        QCOMPARE(other->toPlainText(), QString("AXXB"));
    }

    // Each dialog lives in its own block, so it is destroyed before the settings are read back.
    void confirmingSavesBothTemplatesCancellingNeither() {
        Fixture f;
        {
            SmsTemplatesDialog screen(f.ctx);
            child<QPlainTextEdit>(screen, "txtCz")->setPlainText("新充值 #充值金额#");
            child<QPlainTextEdit>(screen, "txtXf")->setPlainText("新消费 #消费金额#");
            test::click(screen, "cmdCC");
            QCOMPARE(screen.result(), int(QDialog::Rejected));
            // A cancelled dialog has no value.
            QVERIFY(!screen.value());
        }
        // The seeded templates are not fixed here, so only the absence of the new text is checked.
        QVERIFY(!f.ctx.settings().readSetting("czmoban").startsWith("新"));
        QVERIFY(!f.ctx.settings().readSetting("xfmoban").startsWith("新"));
        {
            SmsTemplatesDialog screen(f.ctx);
            child<QPlainTextEdit>(screen, "txtCz")->setPlainText("新充值 #充值金额#");
            child<QPlainTextEdit>(screen, "txtXf")->setPlainText("新消费 #消费金额#");
            test::click(screen, "cmdOK");
            QCOMPARE(screen.result(), int(QDialog::Accepted));
            // value() carries both texts as entered, under recharge and consumption.
            QVERIFY(screen.value());
            QCOMPARE(screen.value()->recharge, QString("新充值 #充值金额#"));
            QCOMPARE(screen.value()->consumption, QString("新消费 #消费金额#"));
        }
        // Confirming also wrote both settings.
        QCOMPARE(f.ctx.settings().readSetting("czmoban"), QString("新充值 #充值金额#"));
        QCOMPARE(f.ctx.settings().readSetting("xfmoban"), QString("新消费 #消费金额#"));
        QVERIFY(f.prompter.empty());
    }
};

// The moc include is needed because the Q_OBJECT test class is declared in this .cpp.
QTEST_MAIN(SmsScreensTest)
#include "SmsScreensTest.moc"
