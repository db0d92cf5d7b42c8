/*
 * Tests the Settings wrapper over the sysinfo table and the Session values loaded from it. It
 * covers reading, writing and batch reading of keys, the strict yes check, and how startup and
 * login values are converted. Each test opens its own TempStore, so writes do not carry over.
 */
#include "TempStore.h"

#include "core/Session.h"
#include "core/store/Settings.h"

#include <gtest/gtest.h>

using namespace norvex;

TEST(Settings, ReadWriteAndMissingKeys) {
    test::TempStore store;
    Settings settings(store.db());
    settings.writeSetting("fdmc", "小王's 理发店");
    EXPECT_EQ(settings.readSetting("fdmc"), "小王's 理发店");

    // A key with no sysinfo row reads as empty, and writing it creates no row, so only keys that
    // already exist can be set.
    EXPECT_EQ(settings.readSetting("nokey"), "");
    settings.writeSetting("nokey", "x");
    EXPECT_EQ(settings.readSetting("nokey"), "");
    EXPECT_EQ(store.db().scalar("SELECT count(*) FROM sysinfo WHERE infokey = 'nokey'").toInt(), 0);

    // A NULL keyvalue also reads as empty.
    store.db().execute("UPDATE sysinfo SET keyvalue = NULL WHERE infokey = 'bt1'");
    EXPECT_EQ(settings.readSetting("bt1"), "");

    // Several at once read as each alone does, in the order asked, repeats and gaps included.
    const QStringList keys = {"fdmc", "nokey", "bt1", "printer", "kc", "fdmc"};
    QStringList each;
    for (const QString& key : keys) {
        each << settings.readSetting(key);
    }
    // The batch read must match one readSetting per key, in the same order, including the repeated
    // key and the missing one.
    EXPECT_EQ(settings.readSettings(keys), each);
    EXPECT_EQ(each.first(), "小王's 理发店");
}

TEST(Settings, OnlyExactYesIsTrue) {
    test::TempStore store;
    Settings settings(store.db());
    // Only the exact lower-case string counts: there is no case folding, trimming, numeric reading
    // or null fallback.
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
    settings.writeSetting("xiaoshu", "2.7");
    settings.writeSetting("klx", "0");
    settings.writeSetting("dyfs", "3");
    settings.writeSetting("skin", "abc");
    settings.writeSetting("bt1", "欢迎");
    Session session;
    const QStringList failures = session.loadStartupValues(settings);
    // 2.7 gives 2, so the decimals are cut rather than rounded. The skin value abc is the only
    // failure reported, and its index falls back to 0.
    EXPECT_EQ(session.decimals, 2);
    EXPECT_EQ(session.cardMode, 0);
    EXPECT_EQ(session.receiptCopies, 3);
    EXPECT_EQ(session.receiptTitle1, "欢迎");
    EXPECT_EQ(session.skinIndex, 0);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().contains("skin"));

    const QString yuanCases[] = {"2.5", "", "元", "-3"};
    // recordLogin reads yuan again on each call. Empty, non-numeric and negative values all give
    // 0.
    const double expected[] = {2.5, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        settings.writeSetting("yuan", yuanCases[i]);
        session.recordLogin({"admin", "1"}, store.clock().now(), settings);
        EXPECT_EQ(session.yuanPerPoint, expected[i]) << yuanCases[i].toStdString();
    }
    EXPECT_EQ(session.currentOperator, "admin");
    EXPECT_EQ(session.loginTime, store.clock().now());
}
