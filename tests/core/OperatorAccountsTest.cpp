/*
 * Exercises the operator-account functions on a fresh TempStore that already holds the built-in
 * admin. addOperator trims the name, refuses an empty or taken name and a mismatched confirmation
 * with a fixed message for each, and stores a password hash that verifyPassword and
 * Operators::authenticate accept. setOperatorPermissions and deleteOperator refuse the admin and
 * act only on the exactly named row, even when that name contains quotes. The last test checks the
 * twelve permission captions and how a stored permission string turns into ticks and back.
 */
#include "TempStore.h"

#include "core/catalogue/OperatorAccounts.h"
#include "core/store/Database.h"
#include "core/store/Operators.h"

#include <gtest/gtest.h>

using namespace norvex;
using Refusal = OperatorRefusal;

namespace {

QString storedPermissions(Database& db, const QString& name) {
    return operatorPermissions(db, name).value_or("<none>");
}

int operatorCount(Database& db) {
    return db.scalar("SELECT count(*) FROM czy").toInt();
}

} // namespace

TEST(OperatorAccounts, NewOperatorGetsDefaultRightsAndAHashedPassword) {
    test::TempStore store;
    // The name is stored trimmed ("小王"), while the password keeps its quotes exactly as typed.
    ASSERT_TRUE(addOperator(store.db(), test::actor(), "  小王 ", "pw'1\"", "pw'1\""));
    EXPECT_EQ(Operators(store.db()).names(), (QStringList{"admin", "小王"}));
    EXPECT_EQ(storedPermissions(store.db(), "小王"), "111011101000");

    const QString stored =
        store.db().scalar("SELECT pwd FROM czy WHERE name = ?", {QString("小王")}).toString();
    EXPECT_NE(stored, "pw'1\"");
    // Neither the whole password nor its leading part may appear in the stored value.
    EXPECT_FALSE(stored.contains("pw'1"));
    EXPECT_TRUE(verifyPassword(stored, "pw'1\""));

    const auto login = Operators(store.db()).authenticate("小王", "pw'1\"");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->permissions, "111011101000");
    EXPECT_FALSE(Operators(store.db()).authenticate("小王", "pw'1"));
    // Login does not trim names, so the untrimmed spelling used at creation is refused.
    EXPECT_FALSE(Operators(store.db()).authenticate("  小王 ", "pw'1\""));

    // An empty password is allowed and is needed to log in.
    ASSERT_TRUE(addOperator(store.db(), test::actor(), "空", "", ""));
    // An operator created with an empty password logs in only with the empty string; a single
    // space is refused.
    EXPECT_TRUE(Operators(store.db()).authenticate("空", ""));
    EXPECT_FALSE(Operators(store.db()).authenticate("空", " "));
}

// Each refused case must leave the table unchanged; the count check after the loop confirms only
// admin and O'Brien remain.
TEST(OperatorAccounts, AddRefusals) {
    test::TempStore store;
    ASSERT_TRUE(addOperator(store.db(), test::actor(), "O'Brien", "a", "a"));
    struct Case {
        const char* name;
        const char* pwd1;
        const char* pwd2;
        Refusal refusal;
        const char* message;
    } cases[] = {
        {"", "a", "a", Refusal::NameEmpty, "操作员用户名不能为空！"},
        {"   ", "a", "a", Refusal::NameEmpty, "操作员用户名不能为空！"},
        {"新人", "a", "b", Refusal::PasswordsDiffer, "两次密码输入不一致！"},
        {"新人", "a", "a ", Refusal::PasswordsDiffer, "两次密码输入不一致！"},
        {"O'Brien", "x", "x", Refusal::NameTaken, "您输入的操作员用户名已经存在！"},
        {" O'Brien  ", "x", "x", Refusal::NameTaken, "您输入的操作员用户名已经存在！"},
        {"admin", "", "", Refusal::NameTaken, "您输入的操作员用户名已经存在！"},
    };
    for (const Case& c : cases) {
        const OperatorOutcome outcome =
            addOperator(store.db(), test::actor(), c.name, c.pwd1, c.pwd2);
        EXPECT_FALSE(outcome) << c.name;
        EXPECT_EQ(outcome.refusal(), c.refusal) << c.name;
        EXPECT_EQ(outcome.message(), QString::fromUtf8(c.message)) << c.name;
    }
    // No refused attempt added a row: the table still holds admin and O'Brien.
    EXPECT_EQ(operatorCount(store.db()), 2);
    // Names are compared exactly: another case is another operator.
    EXPECT_TRUE(addOperator(store.db(), test::actor(), "o'brien", "", ""));
}

TEST(OperatorAccounts, BuiltInOperatorCannotBeDeletedOrChanged) {
    test::TempStore store;
    // The delete and permission refusals share one reason code but carry different messages.
    const OperatorOutcome deleted = deleteOperator(store.db(), test::actor(), "admin");
    EXPECT_EQ(deleted.refusal(), Refusal::BuiltIn);
    EXPECT_EQ(deleted.message(), "操作员admin为系统自带管理员，不可被删除！");
    const OperatorOutcome changed =
        setOperatorPermissions(store.db(), test::actor(), "admin", "000000000000");
    EXPECT_EQ(changed.refusal(), Refusal::BuiltIn);
    EXPECT_EQ(changed.message(), "操作员admin为系统自带操作员，不能被删除和修改权限！");
    // The refused permission change left admin's full permission string and its login intact.
    EXPECT_EQ(storedPermissions(store.db(), "admin"), "111111111111");
    EXPECT_TRUE(Operators(store.db()).authenticate("admin", "480257"));
}

TEST(OperatorAccounts, PermissionsAndDeletionTouchOnlyTheNamedOperator) {
    test::TempStore store;
    // The names contain quote characters so the checks show they are matched literally and reach
    // no other row.
    const QStringList names = {"O'Brien \"Bob\"", "x' OR '1'='1", "x"};
    for (const QString& name : names) {
        ASSERT_TRUE(addOperator(store.db(), test::actor(), name, "", ""));
    }
    ASSERT_TRUE(
        setOperatorPermissions(store.db(), test::actor(), "O'Brien \"Bob\"", "111000000001"));
    EXPECT_EQ(storedPermissions(store.db(), "O'Brien \"Bob\""), "111000000001");
    // Setting permissions on the quoted name must leave "x" with the default string and admin
    // unchanged.
    ASSERT_TRUE(setOperatorPermissions(store.db(), test::actor(), "x' OR '1'='1", "000000000000"));
    EXPECT_EQ(storedPermissions(store.db(), "x"), "111011101000");
    EXPECT_EQ(storedPermissions(store.db(), "admin"), "111111111111");

    // An unknown name is refused outright rather than creating a row.
    EXPECT_EQ(setOperatorPermissions(store.db(), test::actor(), "nobody", "0").refusal(),
              Refusal::NoSuchOperator);
    EXPECT_FALSE(operatorPermissions(store.db(), "nobody"));

    ASSERT_TRUE(deleteOperator(store.db(), test::actor(), "x' OR '1'='1"));
    EXPECT_EQ(Operators(store.db()).names(), (QStringList{"admin", "O'Brien \"Bob\"", "x"}));
    ASSERT_TRUE(deleteOperator(store.db(), test::actor(), "O'Brien \"Bob\""));
    EXPECT_EQ(Operators(store.db()).names(), (QStringList{"admin", "x"}));
}

// Ticks are read position by position: only a '0' clears a tick, any other character or a missing
// position sets it. For example, "2x0" ticks the first two and clears the third.
TEST(OperatorAccounts, TicksAndPermissionStrings) {
    ASSERT_EQ(permissionCaptions().size(), 12);
    EXPECT_EQ(permissionCaptions().at(0), "增加会员");
    EXPECT_EQ(permissionCaptions().at(3), "修改系统设置");
    EXPECT_EQ(permissionCaptions().at(7), "打印数据/导出Excel");
    EXPECT_EQ(permissionCaptions().at(11), "增加/删除/修改操作员");

    const bool T = true, F = false;
    struct Case {
        const char* stored;
        QList<bool> ticks;
        const char* rewritten;
    } cases[] = {
        {"111011101000", {T, T, T, F, T, T, T, F, T, F, F, F}, "111011101000"},
        {"0", {F, T, T, T, T, T, T, T, T, T, T, T}, "011111111111"},
        {"", {T, T, T, T, T, T, T, T, T, T, T, T}, "111111111111"},
        {"2x0", {T, T, F, T, T, T, T, T, T, T, T, T}, "110111111111"},
        {"0000000000001", {F, F, F, F, F, F, F, F, F, F, F, F}, "000000000000"},
    };
    // Rewriting from ticks always yields exactly twelve characters, so a 13th character such as
    // the trailing 1 in "0000000000001" is dropped.
    for (const Case& c : cases) {
        EXPECT_EQ(permissionTicks(c.stored), c.ticks) << c.stored;
        EXPECT_EQ(permissionsFromTicks(permissionTicks(c.stored)), c.rewritten) << c.stored;
    }
}
