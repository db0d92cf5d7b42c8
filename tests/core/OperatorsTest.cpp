/*
 * Tests Operators, the store's login and operator list, on a fresh TempStore. The built-in admin
 * logs in with full permissions, names and passwords match exactly with no trimming or case
 * folding, and changePassword checks the old password against the stored hash. hasPermission and
 * writeLog are covered as free functions beside it.
 */
#include "TempStore.h"

#include "core/store/Operators.h"

#include <gtest/gtest.h>

using namespace norvex;

TEST(Operators, AdminLogsInOnANewStore) {
    test::TempStore store;
    Operators operators(store.db());
    const auto admin = operators.authenticate("admin", "480257");
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->name, "admin");
    EXPECT_EQ(admin->permissions, "111111111111");
    // A new store starts with admin as its only operator.
    EXPECT_EQ(operators.names(), QStringList{"admin"});
}

TEST(Operators, NamesAndPasswordsAreComparedExactly) {
    test::TempStore store;
    Operators operators(store.db());
    ASSERT_TRUE(operators.add("O'Brien", "Abc"));
    ASSERT_TRUE(operators.add("空密码", ""));
    // A duplicate name is refused even with a different password.
    EXPECT_FALSE(operators.add("O'Brien", "x"));
    EXPECT_EQ(operators.names(), (QStringList{"admin", "O'Brien", "空密码"}));

    struct Case {
        const char* name;
        const char* password;
        bool ok;
    } cases[] = {
        {"O'Brien", "Abc", true},  {"O'Brien", "abc", false}, {"O'Brien", "Abc ", false},
        {"o'brien", "Abc", false}, {"空密码", "", true},      {"空密码", " ", false},
        {"admin", "", false},      {"nobody", "", false},     {"' OR '1'='1", "' OR '1'='1", false},
    };
    for (const Case& c : cases) {
        // Only an exact pair of name and password logs in; a quote-laden name that matches no row
        // fails like any unknown name.
        EXPECT_EQ(operators.authenticate(c.name, c.password).has_value(), c.ok)
            << c.name << " / " << c.password;
    }
    const auto brien = operators.authenticate("O'Brien", "Abc");
    ASSERT_TRUE(brien);
    EXPECT_EQ(brien->permissions, "111011101000");
    // The stored pwd column must not contain the plain password.
    EXPECT_FALSE(store.db()
                     .scalar("SELECT pwd FROM czy WHERE name = ?", {QString("O'Brien")})
                     .toString()
                     .contains("Abc"));
}

TEST(Operators, PasswordChangeWorksOnTheHash) {
    test::TempStore store;
    Operators operators(store.db());
    // A wrong old password leaves the existing one working.
    EXPECT_EQ(operators.changePassword("admin", "wrong", "n"), PasswordChange::WrongOldPassword);
    EXPECT_TRUE(operators.authenticate("admin", "480257"));
    EXPECT_EQ(operators.changePassword("nobody", "", "n"), PasswordChange::NoSuchOperator);
    EXPECT_EQ(operators.changePassword("admin", "480257", "新密码1"), PasswordChange::Changed);
    EXPECT_FALSE(operators.authenticate("admin", "480257"));
    EXPECT_TRUE(operators.authenticate("admin", "新密码1"));
}

// Positions are 1-based. Only a '0' at that position denies, and a position beyond the string is
// granted, so "0" denies position 1 but grants 2 through 12.
TEST(Operators, PermissionPositions) {
    struct Case {
        const char* permissions;
        int position;
        bool granted;
    } cases[] = {
        {"111011101000", 4, false},
        {"111011101000", 12, false},
        {"111011101000", 9, true},
        {"111011101000", 1, true},
        {"0", 1, false},
        {"0", 2, true},
        {"0", 12, true},
        {"", 1, true},
        {"", 12, true},
        {"1x0", 2, true},
        {"1x0", 3, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hasPermission(c.permissions, c.position), c.granted)
            << c.permissions << " @" << c.position;
    }
}

TEST(Operators, LogRowsCarryDateAndTime) {
    test::TempStore store;
    writeLog(store.db(), "admin", "添加商品", "添加商品[可乐]，商品编号为[001]。",
             store.clock().now());
    Statement s = store.db().query("SELECT * FROM syslog");
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.text("czy"), "admin");
    EXPECT_EQ(s.text("czlx"), "添加商品");
    // The createtime value must read back as the same QDateTime and be stored as text in
    // "yyyy-MM-dd HH:mm:ss" form.
    EXPECT_EQ(s.dateTime("createtime"), store.clock().now());
    EXPECT_EQ(s.text("createtime"), "2026-03-14 10:30:00");
}
