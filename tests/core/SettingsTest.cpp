#include "TempStore.h"

#include "core/Session.h"
#include "core/store/Settings.h"

#include <gtest/gtest.h>

using namespace norvex;

TEST(Settings, ReadWriteAndMissingKeys) {
    test::TempStore store;
    Settings settings(store.db());
    settings.WriteSetting("fdmc", "小王's 理发店");
    EXPECT_EQ(settings.ReadSetting("fdmc"), "小王's 理发店");

    EXPECT_EQ(settings.ReadSetting("nokey"), "");
    settings.WriteSetting("nokey", "x");
    EXPECT_EQ(settings.ReadSetting("nokey"), "");
    EXPECT_EQ(store.db().scalar("SELECT count(*) FROM sysinfo WHERE infokey = 'nokey'").toInt(), 0);

    store.db().execute("UPDATE sysinfo SET keyvalue = NULL WHERE infokey = 'bt1'");
    EXPECT_EQ(settings.ReadSetting("bt1"), "");
}

TEST(Settings, OnlyExactYesIsTrue) {
    test::TempStore store;
    Settings settings(store.db());
    const std::pair<QVariant, bool> cases[] = {
        {QString("yes"), true},   {QString("Yes"), false}, {QString("YES"), false},
        {QString("1"), false},    {QString(""), false},    {QVariant(), false},
        {QString(" yes"), false},
    };
    for (const auto& [value, expected] : cases) {
        store.db().execute("UPDATE sysinfo SET keyvalue = ? WHERE infokey = 'kc'", {value});
        EXPECT_EQ(settings.isYes("kc"), expected) << value.toString().toStdString();
    }
    EXPECT_FALSE(settings.isYes("nokey"));
}

TEST(Settings, StartupValuesAndTheirConversions) {
    test::TempStore store;
    Settings settings(store.db());
    settings.WriteSetting("xiaoshu", "2.7");
    settings.WriteSetting("klx", "0");
    settings.WriteSetting("dyfs", "3");
    settings.WriteSetting("skin", "abc");
    settings.WriteSetting("bt1", "欢迎");
    Session session;
    const QStringList failures = session.loadStartupValues(settings);
    EXPECT_EQ(session.Decimals, 2);
    EXPECT_EQ(session.CardMode, 0);
    EXPECT_EQ(session.ReceiptCopies, 3);
    EXPECT_EQ(session.ReceiptTitle1, "欢迎");
    EXPECT_EQ(session.SkinIndex, 0);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().contains("skin"));

    const QString yuanCases[] = {"2.5", "", "元", "-3"};
    const double expected[] = {2.5, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        settings.WriteSetting("yuan", yuanCases[i]);
        session.recordLogin({"admin", "1"}, store.clock().now(), settings);
        EXPECT_EQ(session.YuanPerPoint, expected[i]) << yuanCases[i].toStdString();
    }
    EXPECT_EQ(session.CurrentOperator, "admin");
    EXPECT_EQ(session.LoginTime, store.clock().now());
}
