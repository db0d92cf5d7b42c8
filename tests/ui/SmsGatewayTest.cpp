/*
 * Drives HttpSmsGateway over real HTTP against TinyHttpServer, a loopback server inside the test
 * process, so every test checks the exact request lines the gateway sent. Fixture seeds a store,
 * points the smsurl setting at that server, switches consumption notices on, sets both templates
 * and adds member C1 with a phone and C2 without one. The notice functions and SmsAccountDialog
 * then send through the gateway. The server's respond hook picks, per test, whether to answer,
 * with which status and body, or to stay silent. fetchNow makes a single fetch blocking by
 * spinning the event loop until its callback runs.
 */
#include "Rows.h"
#include "TempStore.h"
#include "TestPrompter.h"
#include "Widgets.h"

#include "core/Clock.h"
#include "core/transactions/Sms.h"
#include "devices/opener/DocumentOpener.h"
#include "devices/sms/SmsGateway.h"
#include "ui/AppContext.h"
#include "ui/transactions/SmsAccountDialog.h"
#include "ui/transactions/SmsNotice.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <optional>

using namespace norvex;
using test::child;

namespace {

// The same key seeds the store and is handed to AppContext, which opens it.
const QByteArray kKey = "ui-test-key";
// MD5 of "Abc123".
const QString kDigest = "61bd60c60d9fb60cc8fc7767669d40a1";

// A gateway stand-in on 127.0.0.1: records each request line and answers as told.
class TinyHttpServer : public QObject {
public:
    // What respond returns for one request; the defaults make an empty 200 answer.
    struct Reply {
        int status = 200;
        QByteArray body;
    };
    // Nothing: keep the connection open and never answer.
    std::function<std::optional<Reply>(const QByteArray& target)> respond = [](const QByteArray&) {
        // By default every request gets that empty 200 answer, which comes back to the gateway as
        // a reply with an empty body.
        return std::optional<Reply>(Reply{});
    };
    // One entry per complete request head, in arrival order, holding only its first line, such as
    // "GET /login/?id=shop01&pwd=... HTTP/1.1"; the tests compare it with Fixture::get.
    QList<QByteArray> requestLines;

    // Listens on the loopback address at a port the system picks, and hooks readyRead on every
    // accepted socket; a failed listen is recorded by QVERIFY.
    TinyHttpServer() {
        QVERIFY(server_.listen(QHostAddress::LocalHost));
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, so the loop takes
            // them all.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }
    QString address() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
    }
    // Closes only the listener, so later connections are refused.
    void stop() { server_.close(); }

private:
    // Collects bytes per socket until the blank line that ends a request head, then records the
    // request line and hands its target to respond; any request body is left unread.
    void read(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n")) {
            return;
        }
        const QByteArray line = buffer.left(buffer.indexOf("\r\n"));
        // Cleared so that a further request on the same socket is parsed from its own start.
        buffer.clear();
        requestLines.append(line);
        const QList<QByteArray> parts = line.split(' ');
        // The target is the second space-separated word: "GET /chpwd/?id=x HTTP/1.1" gives
        // "/chpwd/?id=x"; a line without one gives an empty target.
        const std::optional<Reply> reply = respond(parts.value(1));
        // With no reply the socket stays open and silent, so the client must end the wait itself.
        if (!reply) {
            return;
        }
        // The reason phrase is a bare placeholder; Content-Length and Connection: close let the
        // client know where the body ends before the socket is shut.
        socket->write("HTTP/1.1 " + QByteArray::number(reply->status) +
                      " X\r\nContent-Length: " + QByteArray::number(reply->body.size()) +
                      "\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n" + reply->body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

// Members are built in declaration order, which this layout needs: ctx uses dir, clock and
// prompter, and the constructor body uses the server's address.
struct Fixture {
    QTemporaryDir dir;
    FixedClock clock{QDateTime(QDate(2026, 5, 20), QTime(9, 0, 0))};
    test::TestPrompter prompter;
    AppContext ctx{dir.path(), kKey, clock, prompter};
    TinyHttpServer server;

    // Seeds and opens the store before the settings are touched, then writes the gateway address
    // and turns consumption notices on, leaving recharge notices at their default.
    Fixture() {
        test::seedStore(dir.path(), kKey, clock.now());
        ctx.openStore();
        Settings settings = ctx.settings();
        settings.writeSetting("smsurl", server.address());
        settings.writeSetting("xfsendm", "yes");
        // The trailing " A&B #1+2" holds a space, '&', '#' and '+', all of which must be escaped
        // inside the con value; they come back as %20A%26B%20%231%2B2.
        settings.writeSetting("xfmoban", "#姓名#消费#消费金额#，余额#余额#，积分#积分# A&B #1+2");
        settings.writeSetting("czmoban", "#姓名#充值#充值金额#，余额#余额#");
        // C1's 30 points end up in the consumption text, right before the escaped tail; C2's empty
        // phone is one of the cases where nothing may be sent.
        addMember("C1", "13800000000", 30);
        addMember("C2", "", 5);
    }
    void addMember(const QString& id, const QString& tel, int points) {
        test::addMember(ctx.store(), id,
                        {{"name", QStringLiteral("张三")}, {"tel", tel}, {"jf", points}});
    }
    // Writes the session directly in place of a login; the account is non-ASCII, so its
    // percent-encoding in the id parameter is checked too.
    void logIn() {
        ctx.session().smsAccount = "店01";
        ctx.session().smsPassword = kDigest;
    }
    QByteArray get(const QByteArray& target) const { return "GET " + target + " HTTP/1.1"; }
};

// Waits, by polling the event loop, for the answer of one fetch; nothing when none came at all.
std::optional<SmsGateway::Answer> fetchNow(SmsGateway& gateway, const QUrl& url) {
    QObject context;
    std::optional<SmsGateway::Answer> answer;
    gateway.fetch(url, &context, [&](const SmsGateway::Answer& a) { answer = a; });
    // Ten seconds of event-loop polling; on timeout a warning is logged and the empty optional is
    // returned, which then fails the caller's comparison.
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 10000)) {
        qWarning("the gateway never called back");
    }
    return answer;
}

// Wraps an Answer so it compares with fetchNow's result: answered(QByteArray()) is an empty body
// that came back, answered(std::nullopt) a fetch that failed, and both differ from no callback at
// all.
std::optional<SmsGateway::Answer> answered(const SmsGateway::Answer& answer) {
    return answer;
}

} // namespace

class SmsGatewayTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    // One consumption notice and one recharge notice to C1, each checked as the whole request
    // line, with the template filled and every value escaped.
    void noticesGoOutWithEveryValueEncoded() {
        Fixture f;
        f.logIn();
        HttpSmsGateway gateway;
        sendConsumptionSms(f.ctx, gateway, "张三", "C1", "12.5元", "87.5元");
        // Sending does not block, so the count is polled until the request has arrived.
        QTRY_COMPARE(f.server.requestLines.size(), 1);
        QCOMPARE(f.server.requestLines[0],
                 f.get("/send/?id=%E5%BA%9701&pwd=61bd60c60d9fb60cc8fc7767669d40a1"
                       "&num=13800000000&con=%E5%BC%A0%E4%B8%89%E6%B6%88%E8%B4%B912.5%E5%85%83"
                       "%EF%BC%8C%E4%BD%99%E9%A2%9D87.5%E5%85%83%EF%BC%8C%E7%A7%AF%E5%88%8630"
                       "%20A%26B%20%231%2B2"));

        // The recharge notice has its own switch.
        f.ctx.settings().writeSetting("xfsendm", "no");
        // Consumption off and recharge on: the recharge notice follows its own switch.
        f.ctx.settings().writeSetting("czsendm", "yes");
        // The balance 230.0 appears as 230 in the text, without decimals.
        sendRechargeSms(f.ctx, gateway, "张三", "C1", "100", 230.0);
        QTRY_COMPARE(f.server.requestLines.size(), 2);
        QCOMPARE(f.server.requestLines[1],
                 f.get("/send/?id=%E5%BA%9701&pwd=61bd60c60d9fb60cc8fc7767669d40a1"
                       "&num=13800000000&con=%E5%BC%A0%E4%B8%89%E5%85%85%E5%80%BC100%E5%85%83"
                       "%EF%BC%8C%E4%BD%99%E9%A2%9D230%E5%85%83"));
    }

    // Every send before the last must be dropped; the test then proves none of them reached the
    // server.
    void nothingIsSentWithoutLoginSwitchOrPhone() {
        Fixture f;
        HttpSmsGateway gateway;
        // Not logged in: neither notice goes out.
        sendConsumptionSms(f.ctx, gateway, "张三", "C1", "1元", "2元");
        sendRechargeSms(f.ctx, gateway, "张三", "C1", "1", 2);
        f.logIn();
        // The recharge switch off (the default).
        sendRechargeSms(f.ctx, gateway, "张三", "C1", "1", 2);
        // From here recharge is on, so the C2 recharge below is dropped for the missing phone
        // alone.
        f.ctx.settings().writeSetting("czsendm", "yes");
        // No phone, no such member, or the consumption switch off.
        sendConsumptionSms(f.ctx, gateway, "张三", "C2", "1元", "2元");
        sendRechargeSms(f.ctx, gateway, "张三", "C2", "1", 2);
        sendConsumptionSms(f.ctx, gateway, "张三", "NOSUCH", "1元", "2元");
        // "Yes" with a capital does not count as on, so the C1 consumption notice that follows is
        // dropped.
        f.ctx.settings().writeSetting("xfsendm", "Yes");
        sendConsumptionSms(f.ctx, gateway, "张三", "C1", "1元", "2元");

        // One that must go, then a full round trip: anything sent before has arrived by then.
        f.ctx.settings().writeSetting("czmoban", "last");
        // The template "last" makes this one request easy to pick out.
        sendRechargeSms(f.ctx, gateway, "张三", "C1", "1", 2);
        QTRY_COMPARE(f.server.requestLines.size(), 1);
        const QUrl login = *smsRequestUrl(f.server.address(), smsLoginTarget("店01", kDigest));
        // The default reply is an empty 200, which comes back as an answered empty body.
        QCOMPARE(fetchNow(gateway, login), answered(QByteArray()));
        // Exactly the sentinel and the login: none of the seven dropped notices was sent late.
        QCOMPARE(f.server.requestLines,
                 (QList<QByteArray>{f.get("/send/?id=%E5%BA%9701&pwd=" + kDigest.toLatin1() +
                                          "&num=13800000000&con=last"),
                                    f.get("/login/?id=%E5%BA%9701&pwd=" + kDigest.toLatin1())}));
    }

    // Only a numeric body, here with a trailing CRLF, logs in; "p", an empty body, text that is no
    // number and a 500 status each end in a warning.
    void loginAnswersAsTheScreenShowsThem_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message"); // empty: logged in
        QTest::newRow("messages left") << 200 << QByteArray("57\r\n") << QString();
        QTest::newRow("wrong account") << 200 << QByteArray("p") << "账号或密码不正确！";
        QTest::newRow("empty answer") << 200 << QByteArray() << "登陆失败！网络错误！";
        QTest::newRow("not a number")
            << 200 << QByteArray("<html>busy</html>") << "登陆失败！网络错误！";
        QTest::newRow("server error") << 500 << QByteArray("57") << "登陆失败！网络错误！";
    }
    void loginAnswersAsTheScreenShowsThem() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        Fixture f;
        // status and body are locals of this test, alive as long as the server that calls this
        // lambda.
        f.server.respond = [&](const QByteArray&) {
            return std::optional<TinyHttpServer::Reply>({status, body});
        };
        HttpSmsGateway gateway;
        SmsAccountDialog screen(f.ctx, gateway);
        screen.show();
        // The spaces around the account are trimmed: the request and the session both carry
        // "shop01".
        child<QLineEdit>(screen, "txtID")->setText(" shop01 ");
        child<QLineEdit>(screen, "txtPwd")->setText("Abc123");
        test::click(screen, "cmdLogin");
        // The click returns before the answer, so the test polls until the screen stops waiting.
        QTRY_VERIFY(!screen.waiting());
        QCOMPARE(f.server.requestLines,
                 QList<QByteArray>{f.get("/login/?id=shop01&pwd=" + kDigest.toLatin1())});
        if (message.isEmpty()) {
            QVERIFY(f.prompter.empty());
            // The count from "57\r\n" is shown without its line ending.
            QCOMPARE(child<QLabel>(screen, "lblDx")->text(), QString("短信剩余条数：57条"));
            QCOMPARE(f.ctx.session().smsAccount, QString("shop01"));
            QCOMPARE(f.ctx.session().smsPassword, kDigest);
        } else {
            QCOMPARE(f.prompter.shown.size(), 1);
            QCOMPARE(f.prompter.last().icon, PromptIcon::Warning);
            QCOMPARE(f.prompter.last().title, QString("提示"));
            QCOMPARE(f.prompter.last().text, message);
            // A refused login stores nothing and hands the fields back for another try.
            QVERIFY(f.ctx.session().smsAccount.isEmpty());
            QVERIFY(child<QLineEdit>(screen, "txtID")->isEnabled() &&
                    child<QPushButton>(screen, "cmdLogin")->isEnabled());
        }
    }

    // The password button hands a URL to the document opener; fetching that URL shows it is the
    // gateway's /chpwd/ page, asked for with the account and no password.
    void thePasswordPageIsTheGatewaysChangeAddress() {
        Fixture f;
        f.server.respond = [](const QByteArray&) {
            return std::optional<TinyHttpServer::Reply>({200, "12"});
        };
        HttpSmsGateway gateway;
        f.logIn();
        SmsAccountDialog screen(f.ctx, gateway); // logs in again at once, with the kept digest
        screen.show();
        // The info panel appears once the automatic login has been answered with "12".
        QTRY_VERIFY(!child<QWidget>(screen, "picInfo")->isHidden());
        // Swapped in after the screen is built; the context takes ownership and the test keeps a
        // reference to read what was opened.
        auto opener = std::make_unique<RecordingDocumentOpener>();
        RecordingDocumentOpener& opened = *opener;
        f.ctx.devices().opener = std::move(opener);
        test::click(screen, "cmdPwd");
        QCOMPARE(opened.opened.size(), 1);
        // What the browser asks the gateway for.
        QCOMPARE(fetchNow(gateway, opened.opened[0]), answered(QByteArray("12")));
        // The first line is the automatic login at opening, the second the page the browser would
        // load: it carries the id but no pwd.
        QCOMPARE(f.server.requestLines,
                 (QList<QByteArray>{f.get("/login/?id=%E5%BA%9701&pwd=" + kDigest.toLatin1()),
                                    f.get("/chpwd/?id=%E5%BA%9701")}));
    }

    // A server that never answers: the login must give up, report a network failure and unlock the
    // screen, and a notice sent to it must not hold the caller.
    void aSilentGatewayTimesOutWithoutHoldingTheScreen() {
        Fixture f;
        // An empty optional: every request is read and then left open.
        f.server.respond = [](const QByteArray&) { return std::optional<TinyHttpServer::Reply>(); };
        // Built with 300, which lets the login time out while QTRY_VERIFY below is still polling.
        HttpSmsGateway gateway(300);
        SmsAccountDialog screen(f.ctx, gateway);
        screen.show();
        child<QLineEdit>(screen, "txtID")->setText("shop01");
        child<QLineEdit>(screen, "txtPwd")->setText("Abc123");
        test::click(screen, "cmdLogin");
        // The click came back at once: the screen waits with its fields locked.
        QVERIFY(screen.waiting());
        QVERIFY(!child<QLineEdit>(screen, "txtID")->isEnabled() &&
                !child<QLineEdit>(screen, "txtPwd")->isEnabled() &&
                !child<QPushButton>(screen, "cmdLogin")->isEnabled());
        QVERIFY(f.prompter.empty());
        QTRY_VERIFY(!screen.waiting());
        // One request only: the login was not retried.
        QCOMPARE(f.server.requestLines.size(), 1);
        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.prompter.last().text, QString("登陆失败！网络错误！"));
        QVERIFY(child<QLineEdit>(screen, "txtID")->isEnabled() &&
                child<QLineEdit>(screen, "txtPwd")->isEnabled() &&
                child<QPushButton>(screen, "cmdLogin")->isEnabled());

        // A notice to the same silent gateway returns at once and is never heard of again.
        f.logIn();
        sendConsumptionSms(f.ctx, gateway, "张三", "C1", "1元", "2元");
        // The notice did reach the server, and its unanswered end added no prompt.
        QTRY_COMPARE(f.server.requestLines.size(), 2);
        QVERIFY(f.prompter.shown.size() == 1);
    }

    void anUnreachableGatewayIsANetworkFailure() {
        Fixture f;
        // Taken while the server still listens, so it names the port that then refuses
        // connections.
        const QString address = f.server.address();
        f.server.stop();
        HttpSmsGateway gateway;
        const QUrl login = *smsRequestUrl(address, smsLoginTarget("shop01", kDigest));
        // A refused connection still calls back, with a failed answer instead of a body.
        QCOMPARE(fetchNow(gateway, login), answered(std::nullopt));
    }
};

// The moc include is needed because the Q_OBJECT test class is declared in this .cpp.
QTEST_MAIN(SmsGatewayTest)
#include "SmsGatewayTest.moc"
