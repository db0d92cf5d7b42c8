// Every guarded operation refuses, in the core, an operator without its right, and writes nothing.

#include "MoneyPrint.h"
#include "TempStore.h"

#include "core/Session.h"
#include "core/catalogue/Discounts.h"
#include "core/catalogue/Goods.h"
#include "core/catalogue/Levels.h"
#include "core/catalogue/OperatorAccounts.h"
#include "core/catalogue/RechargeRules.h"
#include "core/catalogue/ShopSettings.h"
#include "core/maintenance/Backup.h"
#include "core/members/MemberList.h"
#include "core/members/Registration.h"
#include "core/store/Database.h"
#include "core/store/Rights.h"
#include "core/store/Settings.h"
#include "core/transactions/DirectSale.h"
#include "core/transactions/GoodsSale.h"
#include "core/transactions/Recharge.h"
#include "core/transactions/Redemption.h"
#include "core/transactions/Returns.h"
#include "core/transactions/Transfer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace norvex;

namespace {

// Everything the store holds, as text, to show that a refusal wrote nothing.
QString everything(Database& db) {
    // Lists tables from pg_tables on a shared store and from sqlite_master otherwise, skipping
    // SQLite's own tables. They are ordered by name so that two dumps line up. Each table name is
    // followed by every cell of every row, joined with |.
    QString all;
    Statement tables =
        db.query(db.isShared() ? "SELECT tablename AS name FROM pg_tables "
                                 "WHERE schemaname = current_schema() ORDER BY name"
                               : "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                 "LIKE 'sqlite%' ORDER BY name");
    while (tables.next()) {
        // The name comes from the catalogue and is quoted as an identifier before it is placed
        // into the SQL text.
        Statement rows = db.query("SELECT * FROM \"" + tables.text("name") + "\"");
        all += tables.text("name") + ":";
        while (rows.next()) {
            for (int i = 0; i < rows.columnCount(); ++i) {
                all += rows.value(i).toString() + "|";
            }
        }
    }
    return all;
}

// The permission string with only position `right` denied.
Operator without(Right right) {
    // Twelve positions, all granted. Rights count from 1, so a right whose value is 3 clears index
    // 2, giving 110111111111.
    QString permissions(12, '1');
    permissions[int(right) - 1] = '0';
    // The name is not empty, so only the cleared position can cause the refusal. An empty name is
    // refused on its own, as the last test shows.
    return {"clerk", permissions};
}

class RightsTest : public ::testing::Test {
protected:
    test::TempStore store;
    Database& db = store.db();
    QDateTime now = store.clock().now();

    // Gives each case the rows it refers to: a level, goods A with 10 in stock, members 1001 and
    // 1002, a 100 recharge and a 10 sale for 1001.
    void SetUp() override {
        Level gold;
        gold.name = "金卡";
        ASSERT_TRUE(addLevel(db, test::actor(), gold));
        Goods g;
        g.code = "A";
        g.name = "洗发水";
        g.salePrice = 10;
        g.stock = 10;
        ASSERT_TRUE(addGoods(db, test::actor(), g, now));
        for (const char* card : {"1001", "1002"}) {
            Member m;
            m.id = card;
            m.level = "金卡";
            ASSERT_TRUE(registerMember(db, test::actor(), m, "", "", now).done());
        }
        Recharge r;
        r.cardNumber = "1001";
        r.paid = test::yuan(100);
        r.credit = test::yuan(100);
        r.now = now;
        ASSERT_TRUE(postRecharge(db, test::actor(), r));
        DirectSale d;
        d.cardNumber = "1001";
        d.amount = test::yuan(10);
        d.now = now;
        ASSERT_TRUE(postDirectSale(db, test::actor(), d));
        // Gives every member points so the redemption case has some to spend.
        db.execute("UPDATE mber SET jf = 100");
    }
};

TEST_F(RightsTest, EachOperationRefusesAnOperatorWithoutItsRightAndWritesNothing) {
    struct Case {
        const char* operation;
        Right right;
        std::function<void(const Operator&)> run;
    };
    // The newest consumption is the direct sale posted in SetUp, and the return case refers to it.
    const qint64 consumption = db.scalar("SELECT max(id) FROM con").toLongLong();
    Session session;
    // Several rights guard more than one operation; Settings alone covers goods, categories,
    // discounts, levels, recharge rules and shop and card settings. Each case names the right that
    // its RightDenied must carry.
    const std::vector<Case> cases = {
        {"goods sale", Right::Sale,
         [&](const Operator& a) {
             GoodsSale s;
             s.cart = Cart::ofLines(
                 "1001", {priceLine(*findGoods(db, "A"), test::yuan(100), test::yuan(1), 2)});
             s.payment = SalePayment::cash(test::yuan(10));
             s.now = now;
             postGoodsSale(db, a, s);
         }},
        {"direct sale", Right::Sale,
         [&](const Operator& a) {
             DirectSale d;
             d.cardNumber = "1001";
             d.amount = test::yuan(5);
             d.now = now;
             postDirectSale(db, a, d);
         }},
        {"return", Right::Return,
         [&](const Operator& a) {
             GoodsReturn r;
             r.consumptionId = consumption;
             r.cardNumber = "1001";
             r.amount = test::yuan(1);
             r.now = now;
             postReturn(db, a, r);
         }},
        {"recharge", Right::Recharge,
         [&](const Operator& a) {
             Recharge r;
             r.cardNumber = "1001";
             r.paid = test::yuan(1);
             r.credit = test::yuan(1);
             r.now = now;
             postRecharge(db, a, r);
         }},
        {"transfer", Right::Transfer,
         [&](const Operator& a) {
             Transfer t;
             t.payerCard = "1001";
             t.receiverCard = "1002";
             t.amount = test::yuan(1);
             t.now = now;
             postTransfer(db, a, t);
         }},
        {"redemption", Right::Redeem,
         [&](const Operator& a) {
             PointsRedemption r;
             r.cardNumber = "1001";
             r.points = test::yuan(1);
             r.now = now;
             postRedemption(db, a, r);
         }},
        {"registration", Right::AddMember,
         [&](const Operator& a) {
             Member m;
             m.id = "1003";
             registerMember(db, a, m, "", "", now);
         }},
        {"member edit", Right::EditMember,
         [&](const Operator& a) {
             Member m;
             m.id = "1002";
             m.name = "改名";
             editMember(db, a, m, "", "");
         }},
        {"member deletion", Right::EditMember,
         [&](const Operator& a) { deleteMember(db, a, "1002", now); }},
        {"disabling", Right::DisableMember,
         [&](const Operator& a) { disableMember(db, a, "1002"); }},
        {"goods", Right::Settings,
         [&](const Operator& a) {
             Goods g;
             g.code = "B";
             addGoods(db, a, g, now);
         }},
        {"goods deletion", Right::Settings,
         [&](const Operator& a) { deleteGoods(db, a, "A", now); }},
        {"category", Right::Settings, [&](const Operator& a) { addCategory(db, a, "饮料", now); }},
        {"goods discount", Right::Settings,
         [&](const Operator& a) {
             addGoodsDiscount(db, a, "A", {"金卡", 90});
         }},
        {"level", Right::Settings, [&](const Operator& a) { deleteLevel(db, a, "金卡"); }},
        {"recharge rules", Right::Settings,
         [&](const Operator& a) { saveRechargeRules(db, a, RechargeRules{}); }},
        {"shop settings", Right::Settings,
         [&](const Operator& a) { saveShopSettings(db, a, ShopSettings{}, session); }},
        {"card settings", Right::Settings,
         [&](const Operator& a) { saveCardSettings(db, a, CardSettings{}); }},
        {"operator", Right::Operators,
         [&](const Operator& a) { addOperator(db, a, "新人", "1", "1"); }},
        {"operator deletion", Right::Operators,
         [&](const Operator& a) { deleteOperator(db, a, "admin"); }},
        {"permissions", Right::Operators,
         [&](const Operator& a) { setOperatorPermissions(db, a, "admin", "0"); }},
        {"restore", Right::Operators,
         [&](const Operator& a) {
             // The store's own path is passed as both source and target with empty callbacks. Only
             // the missing right may stop it, since any change would show in the comparison below.
             restoreStore(
                 a, store.path(), store.path(), test::kTestStoreKey, [] {}, [] {});
         }},
    };
    // Taken once; after each case, refused twice, the store must still match this same dump.
    const QString before = everything(db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        try {
            // Only a thrown RightDenied counts as a refusal here. A call that returns a refused
            // outcome instead reaches ADD_FAILURE.
            c.run(without(c.right));
            ADD_FAILURE() << "not refused";
        } catch (const RightDenied& denied) {
            EXPECT_EQ(denied.right(), c.right);
            EXPECT_EQ(denied.message(), QStringLiteral("您没有权限执行此操作！"));
        }
        // Nobody at all is refused too, whatever the permission string says.
        EXPECT_THROW(c.run(Operator{"", ""}), RightDenied);
        // The dump is compared after every case, so a partial write by any one operation fails at
        // that case.
        EXPECT_EQ(everything(db), before);
    }
}

TEST(Rights, APermissionStringGrantsAsTheOperatorScreenStoresIt) {
    EXPECT_TRUE(mayDo({"a", "111011101000"}, Right::Transfer));
    EXPECT_FALSE(mayDo({"a", "111011101000"}, Right::Settings));
    EXPECT_TRUE(mayDo({"a", "0"}, Right::Operators)); // a position past the end grants
    EXPECT_FALSE(mayDo({"a", "0"}, Right::AddMember));
    // An empty operator name is refused even with every position granted.
    EXPECT_FALSE(mayDo({"", "111111111111"}, Right::Sale));
}

} // namespace
