/*
 * Checks the text-message side: filling placeholders in recharge and consumption templates,
 * building the gateway's request targets and full URL, reading the gateway's login answer, and
 * saving both templates in one step. The request builders return percent-encoded path-and-query
 * targets. smsRequestUrl joins a target to the address taken from the smsurl setting and refuses
 * addresses it cannot use. The password is sent only as the digest from smsPasswordDigest.
 */
#include "TempStore.h"
#include "WriteFaults.h"

#include "core/store/Database.h"
#include "core/store/Settings.h"
#include "core/transactions/Sms.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace norvex;

namespace {

// Both sides are turned into std::string so that gtest can print a failed comparison as text.
std::string str(const QString& s) {
    return s.toStdString();
}

} // namespace

TEST(SmsMessage, ConsumptionPlaceholdersAreFilledEverywhere) {
    struct Case {
        const char* label;
        QString templateText;
        QString expected;
    };
    // A placeholder is a whole token between two # signs, matched exactly. A blank before the
    // closing #, or a missing closing #, leaves the text as written. The recharge-only token is
    // not filled in a consumption message.
    const Case cases[] = {
        {"all five", "#姓名#您好，卡#卡号#消费#消费金额#，余额#余额#，积分#积分#。",
         "张三您好，卡0001消费12.5元，余额87.5元，积分30。"},
        {"named twice", "#姓名#/#姓名#，#余额##余额#", "张三/张三，87.5元87.5元"},
        {"recharge-only and near misses stay", "#充值金额# #姓名 # #积分 #姓名",
         "#充值金额# #姓名 # #积分 #姓名"},
        {"exact case", "#卡号#", "0001"},
        {"no placeholder", "谢谢惠顾", "谢谢惠顾"},
        {"empty template", "", ""},
    };
    for (const Case& c : cases) {
        // The arguments fill, in order, the name, card number, consumption amount, balance and
        // points.
        EXPECT_EQ(str(consumptionMessage(c.templateText, "张三", "0001", "12.5元", "87.5元", "30")),
                  str(c.expected))
            << c.label;
    }
}

TEST(SmsMessage, RechargePlaceholdersAreFilledEverywhere) {
    // rechargeMessage takes the name, card number, recharge amount and balance, and fills each
    // placeholder as often as it appears.
    EXPECT_EQ(str(rechargeMessage("#姓名#的卡#卡号#充值#充值金额#，余额#余额#；再说一次#充值金额#",
                                  "李四", "0002", "100元", "230元")),
              str("李四的卡0002充值100元，余额230元；再说一次100元"));
    // The consumption's own placeholders mean nothing in a recharge notice.
    EXPECT_EQ(str(rechargeMessage("#消费金额##积分#", "李四", "0002", "100元", "230元")),
              str("#消费金额##积分#"));
    // An empty balance text (cash-only payment) leaves nothing in its place.
    EXPECT_EQ(str(consumptionMessage("余额#余额#。", "", "", "5元", "", "")), str("余额。"));
}

TEST(SmsGatewayRequests, PasswordTravelsOnlyAsLowerCaseMd5OfUtf8) {
    // Each password is hashed from its UTF-8 bytes and written as lower-case hex; the empty
    // password is hashed too.
    const std::pair<QString, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"Abc123", "61bd60c60d9fb60cc8fc7767669d40a1"},
        {"密码", "a8105204604a0b11e916f3879aae3b0b"},
    };
    for (const auto& [password, digest] : cases) {
        EXPECT_EQ(str(smsPasswordDigest(password)), digest) << str(password);
    }
    const QByteArray login = smsLoginTarget("shop", smsPasswordDigest("Abc123"));
    // The clear password must not appear anywhere in the login target.
    EXPECT_FALSE(login.contains("Abc123"));
    EXPECT_EQ(login.toStdString(), "/login/?id=shop&pwd=61bd60c60d9fb60cc8fc7767669d40a1");
}

TEST(SmsGatewayRequests, EveryValueIsPercentEncodedAsUtf8) {
    // The message mixes &, #, +, %, =, / and ? with non-ASCII characters; each of these would
    // change the meaning of a query if left as it is.
    const QString message = "A&B #1+2 会员 50%=x/y?";
    EXPECT_EQ(smsSendTarget("店&01", "d41d8cd98f00b204e9800998ecf8427e", "138 0000+1", message)
                  .toStdString(),
              "/send/?id=%E5%BA%97%2601&pwd=d41d8cd98f00b204e9800998ecf8427e"
              "&num=138%200000%2B1"
              "&con=A%26B%20%231%2B2%20%E4%BC%9A%E5%91%98%2050%25%3Dx%2Fy%3F");
    EXPECT_EQ(smsChangePasswordTarget("店&01").toStdString(), "/chpwd/?id=%E5%BA%97%2601");
    EXPECT_EQ(smsLoginTarget("a#b", "x").toStdString(), "/login/?id=a%23b&pwd=x");

    // What the gateway decodes is exactly what was written, "+" included.
    const std::optional<QUrl> url =
        smsRequestUrl("http://sms.norvex.cn", smsSendTarget("店&01", "d", "138", message));
    ASSERT_TRUE(url);
    const QUrlQuery query(*url);
    EXPECT_EQ(str(query.queryItemValue("con", QUrl::FullyDecoded)), str(message));
    EXPECT_EQ(str(query.queryItemValue("id", QUrl::FullyDecoded)), "店&01");
    // Exactly four items (id, pwd, num and con) show that no & or # inside a value split the query
    // or began a fragment.
    EXPECT_EQ(query.queryItems().size(), 4);
    EXPECT_FALSE(url->hasFragment());
}

TEST(SmsGatewayRequests, TheAddressComesFromTheSettingWithAnyPathKept) {
    test::TempStore store;
    // A new store comes with this gateway address in its smsurl setting.
    const QString delivered = Settings(store.db()).readSetting("smsurl");
    EXPECT_EQ(str(delivered), "http://sms.norvex.cn");

    // The % in this digest text must come out as %25 in every accepted URL.
    const QByteArray target = smsLoginTarget("shop", "x%y");
    struct Case {
        QString address;
        const char* expected; // empty: refused
    };
    // The target is added to the address's path, with a / added when it is missing. Blanks around
    // the address are trimmed, and an existing query or fragment is dropped. Addresses that are
    // empty, lack an http or https scheme, or lack a host are refused.
    const Case cases[] = {
        {delivered, "http://sms.norvex.cn/login/?id=shop&pwd=x%25y"},
        {"http://sms.norvex.cn/", "http://sms.norvex.cn/login/?id=shop&pwd=x%25y"},
        {" https://gw.example.com:8443/api/v1/ ",
         "https://gw.example.com:8443/api/v1/login/?id=shop&pwd=x%25y"},
        {"http://127.0.0.1:8080?old=1#frag", "http://127.0.0.1:8080/login/?id=shop&pwd=x%25y"},
        {"", ""},
        {"sms.norvex.cn", ""},
        {"ftp://sms.norvex.cn", ""},
        {"http://", ""},
        {"not a url at all", ""},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = smsRequestUrl(c.address, target);
        if (*c.expected == '\0') {
            EXPECT_FALSE(url) << str(c.address) << " -> " << url->toEncoded().toStdString();
        } else {
            ASSERT_TRUE(url) << str(c.address);
            EXPECT_EQ(url->toEncoded().toStdString(), c.expected) << str(c.address);
        }
    }
}

TEST(SmsGatewayRequests, LoginAnswers) {
    using Kind = SmsLoginAnswer::Kind;
    struct Case {
        std::optional<QByteArray> body;
        Kind kind;
        const char* remaining;
    };
    // A lone "p", even with a line ending, means the account was refused. A plain number, trimmed
    // of blanks, is the remaining count. Anything else counts as a network failure: no answer, an
    // empty body, a capital P, extra text, nan or inf.
    const Case cases[] = {
        {QByteArray("p"), Kind::WrongAccount, ""},
        {QByteArray("p\r\n"), Kind::WrongAccount, ""},
        {QByteArray("57"), Kind::Accepted, "57"},
        {QByteArray(" 1200\n"), Kind::Accepted, "1200"},
        {QByteArray("0"), Kind::Accepted, "0"},
        {QByteArray(""), Kind::NetworkFailure, ""},
        {std::nullopt, Kind::NetworkFailure, ""},
        {QByteArray("P"), Kind::NetworkFailure, ""},
        {QByteArray("pp"), Kind::NetworkFailure, ""},
        {QByteArray("<html>502</html>"), Kind::NetworkFailure, ""},
        {QByteArray("12条"), Kind::NetworkFailure, ""},
        {QByteArray("nan"), Kind::NetworkFailure, ""},
        {QByteArray("inf"), Kind::NetworkFailure, ""},
    };
    for (const Case& c : cases) {
        const SmsLoginAnswer answer = parseSmsLoginAnswer(c.body);
        const std::string label = c.body ? c.body->toStdString() : "(no answer)";
        EXPECT_EQ(answer.kind, c.kind) << label;
        EXPECT_EQ(str(answer.remaining), c.remaining) << label;
    }
}

TEST(SmsTemplates, BothAreSavedTogetherOrNotAtAll) {
    test::TempStore store;
    Settings settings(store.db());
    saveSmsTemplates(store.db(), "充值 #充值金额#", "消费 #消费金额#");
    EXPECT_EQ(str(settings.readSetting("czmoban")), "充值 #充值金额#");
    EXPECT_EQ(str(settings.readSetting("xfmoban")), "消费 #消费金额#");

    // A failure on xfmoban must also leave czmoban as it was, which holds only if the two template
    // writes succeed or fail together.
    test::failWrites(store.db(), "refuse", "BEFORE UPDATE ON sysinfo", "NEW.infokey = 'xfmoban'");
    EXPECT_THROW(saveSmsTemplates(store.db(), "新充值", "新消费"), StoreError);
    EXPECT_EQ(str(settings.readSetting("czmoban")), "充值 #充值金额#");
    EXPECT_EQ(str(settings.readSetting("xfmoban")), "消费 #消费金额#");
}
