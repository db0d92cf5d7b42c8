/*
 * Checks that shop and card settings are written to the store's settings, and read back from them,
 * and that saving shop settings updates the live Session only when the whole save succeeds. Each
 * shop value is seen three ways: as raw keys through Settings, as typed values through
 * readShopSettings, and through a fresh Session's loadStartupValues, which replays start-up. The
 * card tests cover the IC password rule and its upper-casing, and how the card-kind key is read
 * both by readCardSettings and at start-up.
 */
#include "TempStore.h"
#include "WriteFaults.h"

#include "core/Session.h"
#include "core/catalogue/ShopSettings.h"
#include "core/store/Settings.h"

#include <gtest/gtest.h>

using namespace norvex;

namespace {

// Every text here holds single and double quotes or non-Latin characters, so each test can see
// that such text is stored and read back unchanged.
ShopSettings sample() {
    ShopSettings v;
    v.printReceipt = true;
    v.printer = "Counter 'A' \"POS-58\"";
    v.copies = "2";
    v.title1 = "O'Brien's \"Salon\"";
    v.title2 = "会员'消费\"小票";
    v.footer1 = "谢谢' OR '1'='1";
    v.footer2 = "\"欢迎\"再来";
    v.shopName = "阿芳's \"美发\"";
    v.sellBeyondStock = true;
    v.drawerPort = "COM3";
    v.birthdayDays = "5";
    v.decimals = "1";
    v.yuanPerPoint = "10";
    v.smsOnRecharge = true;
    v.smsOnConsumption = false;
    return v;
}

} // namespace

TEST(ShopSettings, SavingWritesEveryKeyAndRefreshesTheSession) {
    test::TempStore store;
    Session session;
    // saveShopSettings returns the form of the settings it stored, which is compared below with
    // what readShopSettings gives back.
    const ShopSettings stored = saveShopSettings(store.db(), test::actor(), sample(), session);
    Settings settings(store.db());
    // Each key is paired with the exact text the store must hold for it: booleans are stored as
    // "yes" or "no", and number fields as the text typed.
    const std::vector<std::pair<QString, QString>> expected = {
        {"boolprint", "yes"},
        {"printer", "Counter 'A' \"POS-58\""},
        {"dyfs", "2"},
        {"bt1", "O'Brien's \"Salon\""},
        {"bt2", "会员'消费\"小票"},
        {"jz1", "谢谢' OR '1'='1"},
        {"jz2", "\"欢迎\"再来"},
        {"fdmc", "阿芳's \"美发\""},
        {"kc", "yes"},
        {"qxdk", "COM3"},
        {"txtian", "5"},
        {"xiaoshu", "1"},
        {"yuan", "10"},
        {"czsendm", "yes"},
        {"xfsendm", "no"},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(settings.readSetting(key), value) << key.toStdString();
    }
    // The session keeps numeric forms: decimals "1" becomes 1, copies "2" becomes 2 and
    // yuanPerPoint "10" becomes 10.0.
    EXPECT_EQ(session.decimals, 1);
    EXPECT_EQ(session.receiptPrinter, "Counter 'A' \"POS-58\"");
    EXPECT_EQ(session.receiptTitle1, "O'Brien's \"Salon\"");
    EXPECT_EQ(session.receiptTitle2, "会员'消费\"小票");
    EXPECT_EQ(session.receiptFooter1, "谢谢' OR '1'='1");
    EXPECT_EQ(session.receiptFooter2, "\"欢迎\"再来");
    EXPECT_EQ(session.receiptCopies, 2);
    EXPECT_EQ(session.drawerPort, "COM3");
    EXPECT_EQ(session.yuanPerPoint, 10.0);

    // What was saved reads back the same, and a restart sees the same values.
    const ShopSettings again = readShopSettings(settings);
    EXPECT_EQ(again.title1, stored.title1);
    EXPECT_EQ(again.shopName, stored.shopName);
    EXPECT_TRUE(again.printReceipt);
    EXPECT_TRUE(again.sellBeyondStock);
    EXPECT_TRUE(again.smsOnRecharge);
    EXPECT_FALSE(again.smsOnConsumption);
    Session restarted;
    // An empty result from loadStartupValues means start-up found nothing to complain about in the
    // saved values.
    EXPECT_TRUE(restarted.loadStartupValues(settings).isEmpty());
    EXPECT_EQ(restarted.decimals, session.decimals);
    EXPECT_EQ(restarted.receiptCopies, session.receiptCopies);
    EXPECT_EQ(restarted.receiptTitle1, session.receiptTitle1);
}

TEST(ShopSettings, NumberFieldsAreNormalisedBeforeTheyAreStored) {
    struct Case {
        const char* name;
        QString typed;
        QString yuan;
        double yuanPerPoint;
        QString days;
        QString copies;
        int receiptCopies;
    };
    // Each typed text goes into three fields at once: yuan-per-point, birthday days and copies.
    // Yuan and days keep the leading number without trailing zeros ("2.50" stores "2.5", "10元"
    // stores "10"), or "0" if there is none. Copies keeps "  3" and "2.50" as typed, cuts "10元"
    // and "3abc" to their number and stores "0" for "abc" or empty. The session's copies is the
    // whole-number part, so "2.50" gives 2.
    const Case cases[] = {
        {"empty", "", "0", 0, "0", "0", 0},
        {"not a number", "abc", "0", 0, "0", "0", 0},
        {"number then unit", "10元", "10", 10, "10", "10", 10},
        {"decimal", "2.50", "2.5", 2.5, "2.5", "2.50", 2},
        {"leading blanks", "  3", "3", 3, "3", "  3", 3},
        {"number then letters", "3abc", "3", 3, "3", "3", 3},
        {"zero", "0", "0", 0, "0", "0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempStore store;
        Session session;
        // A non-zero starting value makes sure the cases that expect 0 got it from the save and
        // not from a default.
        session.yuanPerPoint = 99;
        ShopSettings v = sample();
        v.yuanPerPoint = c.typed;
        v.birthdayDays = c.typed;
        v.copies = c.typed;
        const ShopSettings stored = saveShopSettings(store.db(), test::actor(), v, session);
        Settings settings(store.db());
        EXPECT_EQ(settings.readSetting("yuan"), c.yuan);
        EXPECT_EQ(stored.yuanPerPoint, c.yuan);
        EXPECT_EQ(session.yuanPerPoint, c.yuanPerPoint);
        EXPECT_EQ(settings.readSetting("txtian"), c.days);
        EXPECT_EQ(settings.readSetting("dyfs"), c.copies);
        EXPECT_EQ(session.receiptCopies, c.receiptCopies);
        // The next start reads the copies without complaint.
        Session restarted;
        // The stored copies text, even "  3" or "2.50", must give start-up the same count that the
        // save gave the session.
        EXPECT_TRUE(restarted.loadStartupValues(settings).isEmpty());
        EXPECT_EQ(restarted.receiptCopies, c.receiptCopies);
    }
}

TEST(ShopSettings, AFailedSaveLeavesStoreAndSessionAsTheyWere) {
    test::TempStore store;
    Session session;
    // Old values are put in the session so that an untouched session can be told apart from one
    // the failed save partly updated.
    session.receiptTitle1 = "旧标题";
    session.decimals = 2;
    // Make the last write of the save fail.
    test::failWrites(store.db(), "refuse", "BEFORE UPDATE ON sysinfo", "NEW.infokey = 'xfsendm'");
    EXPECT_THROW(saveShopSettings(store.db(), test::actor(), sample(), session), StoreError);
    Settings settings(store.db());
    // These are the values a new store starts with, since nothing was saved over them.
    EXPECT_EQ(settings.readSetting("bt1"), "欢迎光临");
    EXPECT_EQ(settings.readSetting("xiaoshu"), "2");
    EXPECT_EQ(session.receiptTitle1, "旧标题");
    EXPECT_EQ(session.decimals, 2);
}

TEST(CardSettings, TheIcPasswordIsTwelveHexadecimalCharacters) {
    struct Case {
        QString password;
        bool valid;
    };
    // Valid passwords are exactly twelve characters, each 0-9 or a-f in either case. Eleven or
    // thirteen characters, a G, a trailing blank, full-width letters and a 0x prefix all fail.
    const Case cases[] = {
        {"0123456789ab", true},  {"ABCDEF012345", true},
        {"aBcDeF0a1B2c", true},  {"000000000000", true},
        {"FFFFFFFFFFF", false},  {"FFFFFFFFFFFFF", false},
        {"FFFFFFFFFFFG", false}, {"", false},
        {"12345678901 ", false}, {"ＦＦＦＦＦＦＦＦＦＦＦＦ", false},
        {"0x0123456789", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isValidIcPassword(c.password), c.valid) << c.password.toStdString();
    }
}

TEST(CardSettings, IcSettingsAreStoredWithThePasswordInUpperCase) {
    const QString accepted[] = {"0123456789ab", "ABCDEF012345", "aBcDeF0a1B2c"};
    for (const QString& password : accepted) {
        test::TempStore store;
        const CardSettingsSave saved =
            saveCardSettings(store.db(), test::actor(), {CardKind::IcCard, "3", "19200", password});
        EXPECT_TRUE(saved.refusal.isEmpty());
        Settings settings(store.db());
        EXPECT_EQ(settings.readSetting("icpwd"), password.toUpper());
        // An IC card is stored as kind "0".
        EXPECT_EQ(settings.readSetting("klx"), "0");
        EXPECT_EQ(settings.readSetting("ckh"), "3");
        EXPECT_EQ(settings.readSetting("bt"), "19200");
        const CardSettings again = readCardSettings(settings);
        EXPECT_EQ(again.kind, CardKind::IcCard);
        EXPECT_EQ(again.password, password.toUpper());
    }
}

TEST(CardSettings, ABadIcPasswordWritesNothing) {
    for (const QString password :
         {"FFFFFFFFFFF", "FFFFFFFFFFFFF", "FFFFFFFFFFFG", "O'Brien\"s12"}) {
        test::TempStore store;
        const CardSettingsSave saved =
            saveCardSettings(store.db(), test::actor(), {CardKind::IcCard, "5", "9600", password});
        // A refused save returns this message and leaves every card key at the value a new store
        // has: kind "1", ckh "1" and the all-F password.
        EXPECT_EQ(saved.refusal, "IC卡密码必须是12位字符组成，且每位字符只能使用0-9和A-F！");
        Settings settings(store.db());
        EXPECT_EQ(settings.readSetting("klx"), "1");
        EXPECT_EQ(settings.readSetting("ckh"), "1");
        EXPECT_EQ(settings.readSetting("icpwd"), "FFFFFFFFFFFF");
    }
}

TEST(CardSettings, MagneticStripeKeepsThePasswordAsItIsAndZeroesNonNumbers) {
    test::TempStore store;
    const CardSettingsSave saved = saveCardSettings(
        store.db(), test::actor(), {CardKind::MagneticStripe, "", "快", "o'k\"pw"});
    EXPECT_TRUE(saved.refusal.isEmpty());
    Settings settings(store.db());
    EXPECT_EQ(settings.readSetting("klx"), "1");
    EXPECT_EQ(settings.readSetting("icpwd"), "o'k\"pw");
    EXPECT_EQ(settings.readSetting("ckh"), "0");
    EXPECT_EQ(settings.readSetting("bt"), "0");
    EXPECT_EQ(readCardSettings(settings).kind, CardKind::MagneticStripe);
}

TEST(CardSettings, TheKindReadsAsStartUpReadsIt) {
    // The readings follow the whole-number part of the key: 0, "0.7", empty and non-numeric texts
    // give an IC card, while 1 and 2 give magnetic stripe.
    const std::pair<QString, CardKind> cases[] = {
        {"0", CardKind::IcCard}, {"1", CardKind::MagneticStripe}, {"0.7", CardKind::IcCard},
        {"", CardKind::IcCard},  {"x", CardKind::IcCard},         {"2", CardKind::MagneticStripe},
    };
    for (const auto& [klx, kind] : cases) {
        test::TempStore store;
        Settings settings(store.db());
        settings.writeSetting("klx", klx);
        EXPECT_EQ(readCardSettings(settings).kind, kind) << klx.toStdString();
        Session session;
        session.loadStartupValues(settings);
        // Start-up must agree, with cardMode 0 in exactly the IC card cases.
        EXPECT_EQ(session.cardMode == 0, kind == CardKind::IcCard) << klx.toStdString();
    }
}
