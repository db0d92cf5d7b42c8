// The balance ledger: every posting leaves its row, the rows add up to the balance and the points,
// and the consistency check finds a balance changed behind the program's back.

#include "MoneyPrint.h"
#include "TempStore.h"

#include "core/catalogue/Goods.h"
#include "core/catalogue/Levels.h"
#include "core/maintenance/StoreCheck.h"
#include "core/members/CardReissue.h"
#include "core/members/Ledger.h"
#include "core/members/MemberAccount.h"
#include "core/members/MemberList.h"
#include "core/members/Registration.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"
#include "core/store/Settings.h"
#include "core/transactions/DirectSale.h"
#include "core/transactions/GoodsSale.h"
#include "core/transactions/Recharge.h"
#include "core/transactions/Redemption.h"
#include "core/transactions/Returns.h"
#include "core/transactions/Transfer.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

using namespace norvex;

namespace {

// One ledger row as the test compares it.
struct Row {
    // The fields follow the ledger columns that rowsSince reads, so a whole posting is compared at
    // once through the defaulted equality.
    QString card;
    QString kind;
    double balanceChange;
    qint64 pointsChange;
    double balanceAfter;
    qint64 pointsAfter;
    // Holds the other card of a transfer or the old card of a reissue; it is empty in every other
    // expected row here.
    QString related;

    bool operator==(const Row&) const = default;
};

// Lets gtest print a differing Row as card, kind, balance/points change, then balance/points after
// and the related card.
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << r.card.toStdString() << ' ' << r.kind.toStdString() << ' ' << r.balanceChange
              << '/' << r.pointsChange << " -> " << r.balanceAfter << '/' << r.pointsAfter << ' '
              << r.related.toStdString();
}

// Each test gets a fresh temporary store; db and now are initialised from it, so store must stay
// declared before them.
class LedgerTest : public ::testing::Test {
protected:
    test::TempStore store;
    Database& db = store.db();
    QDateTime now = store.clock().now();

    // Level 金卡 opens with 100 in balance and 50 points, so each card registered under it starts
    // with a Registration row of +100/+50 and after-values 100/50.
    void SetUp() override {
        Level gold;
        gold.name = "金卡";
        gold.openingAmount = 100;
        gold.openingPoints = 50;
        gold.discount = 100;
        ASSERT_TRUE(addLevel(db, test::actor(), gold));
        Goods g;
        g.code = "A";
        g.name = "洗发水";
        g.salePrice = 20;
        g.stock = 100;
        ASSERT_TRUE(addGoods(db, test::actor(), g, now));
        registerCard("1001");
        registerCard("1002");
    }

    // secondsLater moves the registration time forward; the first test passes 1 to register a
    // deleted number again.
    void registerCard(const QString& card, int secondsLater = 0) {
        Member m;
        m.id = card;
        m.name = "会员" + card;
        m.level = "金卡";
        ASSERT_TRUE(registerMember(db, test::actor(), m, "", "", now.addSecs(secondsLater)).done());
    }

    // Returns only rows with an id above the given one, in id order, so recording lastId before a
    // posting yields exactly the rows that posting added.
    QList<Row> rowsSince(qint64 id) {
        QList<Row> rows;
        Statement s = db.query("SELECT * FROM ledger WHERE id > ? ORDER BY id", {id});
        while (s.next()) {
            rows.append({s.text("MberID"), s.text("kind"), s.real("balance_change"),
                         s.integer("points_change"), s.real("balance_after"),
                         s.integer("points_after"), s.text("related_card")});
        }
        return rows;
    }
    // IFNULL makes an empty ledger give 0, which rowsSince then reads as all rows.
    qint64 lastId() { return db.scalar("SELECT IFNULL(max(id), 0) FROM ledger").toLongLong(); }

    // Turns each difference checkStore reports into its own non-fatal failure naming the card, so
    // every mismatch shows and the caller keeps running.
    void expectConsistent() {
        for (const StoreDifference& d : checkStore(db)) {
            ADD_FAILURE() << d.cardNumber.toStdString() << ": " << d.text.toStdString();
        }
    }

    // A sale of goods A paid from the stored balance; at the price of 20 set in SetUp, a quantity
    // of 2 costs 40 and 6 costs 120.
    GoodsSale goodsSale(const QString& card, double quantity) {
        GoodsSale sale;
        sale.cart = Cart::ofLines(
            card, {priceLine(*findGoods(db, "A"), test::yuan(100), test::yuan(quantity), 2)});
        sale.payment = SalePayment::storedValue("");
        sale.now = now;
        sale.decimals = 2;
        return sale;
    }
};

TEST_F(LedgerTest, EveryPostingLeavesItsRowAndTheRowsAddUp) {
    EXPECT_EQ(rowsSince(0), (QList<Row>{{"1001", LedgerKind::Registration, 100, 50, 100, 50, ""},
                                        {"1002", LedgerKind::Registration, 100, 50, 100, 50, ""}}));

    struct Step {
        const char* what;
        std::function<bool()> post;
        QList<Row> rows;
    };
    // The goods sale's expected +4 points for 40 spent fit this setting of 10.
    Settings(db).writeSetting("yuan", "10");
    // Each expected row carries the balances left by earlier steps: 1001 goes 100, 155, 115, 130,
    // 100 and 1002 goes 100 to 130 with points 50, 53, 33, 53, so reordering or removing a step
    // means recomputing the later rows.
    const std::vector<Step> steps = {
        {"recharge",
         [&] {
             Recharge r;
             r.cardNumber = "1001";
             r.paid = test::yuan(50);
             r.credit = test::yuan(55);
             r.now = now;
             return bool(postRecharge(db, test::actor(), r));
         },
         {{"1001", LedgerKind::Recharge, 55, 0, 155, 50, ""}}},
        {"goods sale from the balance",
         [&] { return bool(postGoodsSale(db, test::actor(), goodsSale("1001", 2))); },
         {{"1001", LedgerKind::GoodsSale, -40, 4, 115, 54, ""}}},
        {"direct sale in cash earns points only",
         [&] {
             DirectSale d;
             d.cardNumber = "1002";
             d.amount = test::yuan(30);
             d.payment = DirectSale::Payment::Cash;
             d.now = now;
             d.yuanPerPoint = test::yuan(10);
             return bool(postDirectSale(db, test::actor(), d));
         },
         {{"1002", LedgerKind::DirectSale, 0, 3, 100, 53, ""}}},
        {"return to the balance",
         [&] {
             GoodsReturn r;
             // Refers to 1001's latest consumption, which the goods sale step just created.
             r.consumptionId =
                 db.scalar("SELECT max(id) FROM con WHERE MberID = '1001'").toLongLong();
             r.cardNumber = "1001";
             r.amount = test::yuan(15);
             r.toStoredValue = true;
             r.now = now;
             return bool(postReturn(db, test::actor(), r));
         },
         {{"1001", LedgerKind::Return, 15, 0, 130, 54, ""}}},
        {"transfer",
         [&] {
             Transfer t;
             t.payerCard = "1001";
             t.receiverCard = "1002";
             t.amount = test::yuan(30);
             t.now = now;
             return bool(postTransfer(db, test::actor(), t));
         },
         {{"1001", LedgerKind::TransferOut, -30, 0, 100, 54, "1002"},
          {"1002", LedgerKind::TransferIn, 30, 0, 130, 53, "1001"}}},
        {"redemption",
         [&] {
             PointsRedemption r;
             r.cardNumber = "1002";
             r.points = test::yuan(20);
             r.now = now;
             return bool(postRedemption(db, test::actor(), r));
         },
         {{"1002", LedgerKind::Redemption, 0, -20, 130, 33, ""}}},
        {"redemption deleted",
         [&] {
             // Takes the redemption just posted; deleteRedemption must report the 20 points it
             // gives back.
             const qint64 id = db.scalar("SELECT max(id) FROM dhjl").toLongLong();
             return deleteRedemption(db, test::actor(), "1002", id, now) == 20;
         },
         {{"1002", LedgerKind::RedemptionDeleted, 0, 20, 130, 53, ""}}},
        {"card reissued",
         [&] { return bool(reissueCard(db, test::actor(), "1001", "", "3001", now)); },
         {{"3001", LedgerKind::CardReissue, 0, 0, 100, 54, "1001"}}},
        {"member deleted",
         [&] { return deleteMember(db, test::actor(), "1002", now).deleted; },
         {{"1002", LedgerKind::MemberDeleted, -130, -53, 0, 0, ""}}},
    };
    for (const Step& step : steps) {
        // Labels any failure inside this iteration with the step's name.
        SCOPED_TRACE(step.what);
        // A transfer must add two rows after this id and every other step exactly one.
        const qint64 before = lastId();
        ASSERT_TRUE(step.post());
        EXPECT_EQ(rowsSince(before), step.rows);
        // Checking after every step pins a mismatch to the step that caused it.
        expectConsistent();
    }
    // The reissued card took its history along.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM ledger WHERE MberID = '1001'").toInt(), 0);
    // Six rows moved: registration, recharge, goods sale, return, transfer out and the reissue row
    // itself.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM ledger WHERE MberID = '3001'").toInt(), 6);

    // A later member under a deleted number starts afresh.
    registerCard("1002", 1);
    // The deleted member's rows still stored under 1002 must not count against the new member's
    // opening figures.
    expectConsistent();
}

TEST_F(LedgerTest, ARefusedPostingLeavesNoRow) {
    // Both postings below exceed the 100 each card holds after SetUp, so both must be refused.
    const qint64 before = lastId();
    EXPECT_FALSE(postGoodsSale(db, test::actor(), goodsSale("1001", 6))); // 120 > 100
    Transfer t;
    t.payerCard = "1001";
    t.receiverCard = "1002";
    // One cent over 1001's balance of 100.
    t.amount = test::yuan(100.01);
    t.now = now;
    EXPECT_FALSE(postTransfer(db, test::actor(), t));
    // An unchanged last id shows neither refusal left a row.
    EXPECT_EQ(lastId(), before);
}

TEST_F(LedgerTest, TheCheckFindsABalanceOrPointsChangedBehindTheProgramsBack) {
    expectConsistent();
    // These updates go round the posting functions, so no ledger row records them.
    db.execute("UPDATE mber SET ye = ye + 0.01 WHERE id = '1002'");
    db.execute("UPDATE mber SET jf = jf - 1 WHERE id = '1001'");
    QStringList cards;
    for (const StoreDifference& d : checkStore(db)) {
        cards << d.cardNumber;
    }
    // 1002: ledger sum, last row and the records; 1001: points sum and last row.
    EXPECT_EQ(cards.count("1002"), 3) << cards.join(' ').toStdString();
    EXPECT_EQ(cards.count("1001"), 2) << cards.join(' ').toStdString();
    // A total of five means no further difference, such as one for 1002's untouched points, is
    // reported.
    EXPECT_EQ(cards.size(), 5);
}

TEST_F(LedgerTest, TheLedgerReportListsAMembersRowsOfTheDays) {
    // An empty card lists every member; on this day only the two registration rows exist.
    const ReportTable all = queryLedger(db, "", now.date(), now.date());
    EXPECT_EQ(all.rowCount(), 2);
    // The padded card still matches 1002, so surrounding spaces are ignored.
    const ReportTable one = queryLedger(db, " 1002 ", now.date(), now.date());
    ASSERT_EQ(one.rowCount(), 1);
    EXPECT_EQ(one.headers, ledgerHeaders());
    // The row reads time, card, kind, two empty fields, the changes and after-values as text with
    // money carrying its unit, and the actor last.
    EXPECT_EQ(one.rows[0], (QStringList{toStoreText(now), "1002", LedgerKind::Registration, "", "",
                                        "100元", "50", "100元", "50", "admin"}));
    // A range starting the next day leaves the registration out.
    EXPECT_TRUE(queryLedger(db, "1002", now.date().addDays(1), now.date().addDays(2)).isEmpty());
}

TEST(LedgerUpgrade, AnUpgradedStoreOpensEveryMembersLedgerWithTodaysFigures) {
    // Skipped where tests share one store, since this test builds an older store file of its own.
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "upgrades of older store files";
    }
    test::TempStore store;
    Database& db = store.db();
    // Written straight into mber, so no ledger row exists; 12.34 checks a fraction survives and
    // B2's 3000000000 points exceed the 32-bit range.
    db.execute("INSERT INTO mber(id, name, ye, jf, csje, createtime) VALUES ('A1', 'a', 12.34, 7, "
               "12.34, ?)",
               {store.clock().now()});
    db.execute(
        "INSERT INTO mber(id, name, ye, jf, csje, createtime) VALUES ('B2', 'b', 0, 3000000000, "
        "0, ?)",
        {store.clock().now()});
    test::makeVersion3(db);
    // Without the ledger table and at user_version 2, the file must be upgraded when openStore
    // reopens it.
    db.executeScript("DROP TABLE ledger; PRAGMA user_version = 2");
    store.close();

    // Opening 30 days later shows the opening rows take the upgrade time, not each member's
    // createtime.
    const QDateTime later = store.clock().now().addDays(30);
    std::unique_ptr<Database> upgraded = openStore(store.path(), test::kTestStoreKey, later);
    EXPECT_EQ(upgraded->scalar("PRAGMA user_version").toInt(), kSchemaVersion);
    Statement s = upgraded->query("SELECT MberID, kind, balance_change, points_after, createtime "
                                  "FROM ledger ORDER BY id");
    QStringList rows;
    while (s.next()) {
        rows << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(s.text("MberID"), s.text("kind"))
                    .arg(s.real("balance_change"))
                    .arg(s.integer("points_after"))
                    .arg(s.text("createtime"));
    }
    const QString at = toStoreText(later);
    // One opening row per member, including 000000000000 at zero, each carrying the member's
    // balance and points at the time of the upgrade.
    EXPECT_EQ(rows, (QStringList{"000000000000 期初 0 0 " + at, "A1 期初 12.34 7 " + at,
                                 "B2 期初 0 3000000000 " + at}));
    // With opening rows equal to the stored figures, the check must find nothing.
    EXPECT_TRUE(checkStore(*upgraded).isEmpty());
}

#ifdef NORVEX_CHECK_PROGRAM
TEST(StoreCheckProgram, ReportsTheMemberAndExitsNonZeroOnlyWhenADifferenceIsFound) {
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "the check program reads a store file";
    }
    test::TempStore store;
    Member m;
    // An id with a quote must be read and reported intact by the check program.
    m.id = "X'1";
    ASSERT_TRUE(registerMember(store.db(), test::actor(), m, "", "", store.clock().now()).done());
    store.close();

    // Points the program at this store's folder and key through environment variables, waits up to
    // 60 seconds, captures standard output and returns the exit code.
    auto run = [&](QString& output) {
        QProcess check;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NORVEX_DATA_DIR", store.folder());
        env.insert("NORVEX_STORE_KEY", QString::fromLatin1(test::kTestStoreKey));
        check.setProcessEnvironment(env);
        check.start(QStringLiteral(NORVEX_CHECK_PROGRAM), {});
        EXPECT_TRUE(check.waitForFinished(60000));
        output = QString::fromUtf8(check.readAllStandardOutput());
        return check.exitCode();
    };
    QString output;
    EXPECT_EQ(run(output), 0) << output.toStdString();

    // Reopened only to change the balance without a ledger row, then closed so the program reads
    // the file.
    store.reopen();
    store.db().execute("UPDATE mber SET ye = 5 WHERE id = ?", {QStringLiteral("X'1")});
    store.close();
    // The changed balance must give exit code 1 and name the member in the output.
    EXPECT_EQ(run(output), 1);
    EXPECT_TRUE(output.contains("X'1")) << output.toStdString();
}
#endif

} // namespace
