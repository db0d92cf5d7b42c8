// Several counters on one shared store at once: separate processes, each with its own
// connection, posting against the same members.

#include "GoodsRow.h"
#include "TempStore.h"

#include "core/catalogue/Goods.h"
#include "core/maintenance/StoreCheck.h"
#include "core/members/MemberSearch.h"
#include "core/members/Registration.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"
#include "core/store/Settings.h"
#include "core/transactions/DirectSale.h"
#include "core/transactions/GoodsSale.h"
#include "core/transactions/Recharge.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

using namespace norvex;

namespace {

const QString kCard = QStringLiteral("800000000001");

Recharge rechargeOf(int yuan, const QDateTime& at) {
    Recharge r;
    r.cardNumber = kCard;
    r.paid = Money::yuan(yuan);
    r.credit = Money::yuan(yuan);
    r.now = at;
    return r;
}

// A plain sale paid from the member's balance.
DirectSale spendingOf(int yuan, const QDateTime& at) {
    DirectSale sale;
    sale.cardNumber = kCard;
    sale.amount = Money::yuan(yuan);
    sale.now = at;
    return sale;
}

class SharedStore : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::sharedStoreTests()) {
            GTEST_SKIP() << "needs a shared store server";
        }
        store = std::make_unique<test::TempStore>();
        Member m;
        m.id = kCard;
        m.name = QStringLiteral("共享会员");
        m.level = QString::fromUtf8(kDefaultLevelName);
        ASSERT_TRUE(registerMember(db(), test::actor(), m, QString(), QString(), now()));
        ASSERT_TRUE(postRecharge(db(), test::actor(), rechargeOf(100, now())));
    }

    Database& db() { return store->db(); }
    QDateTime now() const { return store->clock().now(); }
    QVariant balance() { return db().scalar("SELECT ye FROM mber WHERE id = ?", {kCard}); }
    qint64 count(const char* table) {
        return db().scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toLongLong();
    }

    std::unique_ptr<test::TempStore> store;
};

// Runs `work` in a child process of its own and returns what it exits with.
template <typename Work> pid_t spawn(Work work) {
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 100;
        try {
            code = work();
        } catch (...) {
            code = 101;
        }
        _exit(code);
    }
    return pid;
}

int exitCode(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Four counter processes, each on its own connection to the store at `url`, running
// work(store, counter) and exiting with what it returns.
template <typename Work>
std::vector<pid_t> fourCounters(const QString& url, const QDateTime& at, Work work) {
    std::vector<pid_t> counters;
    for (int i = 0; i < 4; ++i) {
        counters.push_back(spawn([&] {
            std::unique_ptr<Database> own = openSharedStore(url, at);
            return work(*own, i);
        }));
    }
    return counters;
}

// Waits for every counter and adds up what each posted; one that failed spoils the sum.
int postedByAll(const std::vector<pid_t>& counters) {
    int posted = 0;
    for (pid_t pid : counters) {
        const int code = exitCode(pid);
        const bool refused = code >= 0 && code < 100;
        EXPECT_TRUE(refused) << "a counter failed instead of being refused: " << code;
        posted += refused ? code : -1000;
    }
    return posted;
}

TEST_F(SharedStore, CountersSpendingOneBalancePostExactlyWhatItAffords) {
    // Four processes each spend 7 yuan at a time from a 100 yuan balance until refused.
    const QDateTime at = now();
    const auto counters = fourCounters(store->url(), at, [&](Database& own, int) {
        for (int posted = 0;; ++posted) {
            const DirectSaleOutcome o = postDirectSale(own, test::actor(), spendingOf(7, at));
            if (!o) {
                return o.refusal() == DirectSaleRefusal::BalanceShort ? posted : 102;
            }
        }
    });
    EXPECT_EQ(postedByAll(counters), 14); // 14 × 7 = 98
    EXPECT_EQ(count("con"), 14);
    EXPECT_DOUBLE_EQ(balance().toDouble(), 2.0);
    EXPECT_EQ(db().scalar("SELECT sales FROM day_totals").toLongLong(), 14);
    EXPECT_TRUE(checkStore(db()).isEmpty()) << "ledger, records and balances agree";
}

TEST_F(SharedStore, RechargesAndSalesOfOneMemberAtFourCountersAddUp) {
    // Each counter recharges 1 yuan and spends 1 yuan from the balance, 25 times over.
    const QDateTime at = now();
    const auto counters = fourCounters(store->url(), at, [&](Database& own, int) {
        for (int round = 0; round < 25; ++round) {
            if (!postRecharge(own, test::actor(), rechargeOf(1, at)) ||
                !postDirectSale(own, test::actor(), spendingOf(1, at))) {
                return 102;
            }
        }
        return 1;
    });
    EXPECT_EQ(postedByAll(counters), 4);
    EXPECT_DOUBLE_EQ(balance().toDouble(), 100.0);
    EXPECT_EQ(count("con"), 100);
    EXPECT_EQ(count("czjl"), 101);
    EXPECT_EQ(db().scalar("SELECT ljczje FROM mber WHERE id = ?", {kCard}).toDouble(), 200.0);
    EXPECT_EQ(db().scalar("SELECT sales FROM day_totals").toLongLong(), 100);
    EXPECT_TRUE(checkStore(db()).isEmpty()) << "ledger, records and balances agree";
}

TEST_F(SharedStore, CountersSellingTheSameGoodsSellExactlyTheStock) {
    // Sales post alongside each other, each holding only its member and goods. Four counters,
    // each with a member of its own, sell one of each of two goods (half of them in the other
    // order) from 30 in stock until refused: 30 sales, never below zero, no counter stuck.
    for (const char* spid : {"G1", "G2"}) {
        ASSERT_TRUE(addGoods(db(), test::actor(), test::goods(spid, 2, 0, 30), now()));
    }
    Settings(db()).writeSetting("kc", "no"); // stock limits the sale
    const auto cardOf = [](int counter) { return QStringLiteral("80000000010%1").arg(counter); };
    for (int i = 0; i < 4; ++i) {
        Member m;
        m.id = cardOf(i);
        m.name = QStringLiteral("收银台会员%1").arg(i);
        m.level = QString::fromUtf8(kDefaultLevelName);
        ASSERT_TRUE(registerMember(db(), test::actor(), m, QString(), QString(), now()));
    }
    const QDateTime at = now();
    const auto counters = fourCounters(store->url(), at, [&](Database& own, int i) {
        QList<CartLine> lines;
        for (const char* spid : {"G1", "G2"}) {
            lines << priceLine(*findGoods(own, spid), Money::yuan(100), Money::yuan(1), 2);
        }
        if (i % 2) {
            std::reverse(lines.begin(), lines.end());
        }
        GoodsSale sale;
        sale.cart = Cart::ofLines(cardOf(i), lines);
        sale.payment = SalePayment::cash(Money::yuan(10));
        sale.now = at;
        sale.decimals = 2;
        for (int posted = 0;; ++posted) {
            // The check reads outside the transaction; what another counter sold since then is
            // refused by the write's own conditional update.
            const SaleCheck check = checkGoodsSale(own, test::actor(), sale);
            const SaleOutcome o =
                check ? writeGoodsSale(own, check.value()) : SaleOutcome::refused(check);
            if (!o) {
                return o.refusal() == SaleRefusal::StockShort ? posted : 102;
            }
            if (posted >= 30) {
                return 103; // sold past the stock
            }
        }
    });
    EXPECT_EQ(postedByAll(counters), 30);
    EXPECT_EQ(count("con"), 30);
    EXPECT_EQ(count("xiangxi"), 60);
    EXPECT_EQ(db().scalar("SELECT sum(kc) FROM sp").toDouble(), 0);
    EXPECT_EQ(db().scalar("SELECT sales FROM day_totals").toLongLong(), 30);
    EXPECT_EQ(db().scalar("SELECT cash_cents FROM day_totals").toLongLong(), 30 * 400);
    EXPECT_TRUE(checkStore(db()).isEmpty()) << "records, stock and totals agree";
}

TEST_F(SharedStore, ACounterKilledMidPostingLeavesNothingBehind) {
    // The sale stalls at its ledger row, after its consumption row and balance update.
    db().executeScript(
        "CREATE FUNCTION stall() RETURNS TRIGGER LANGUAGE plpgsql AS $$ BEGIN "
        "IF current_setting('application_name') = 'stalled' THEN PERFORM pg_sleep(60); END IF; "
        "RETURN NEW; END $$; "
        "CREATE TRIGGER stall BEFORE INSERT ON ledger FOR EACH ROW EXECUTE FUNCTION stall()");
    const QVariant before = balance();
    const qint64 ledgerRows = count("ledger");
    const QString url = store->url();
    const QDateTime at = now();
    const pid_t counter = spawn([&] {
        std::unique_ptr<Database> own = openSharedStore(url, at);
        own->executeScript("SET application_name = 'stalled'");
        DirectSale sale;
        sale.cardNumber = kCard;
        sale.amount = Money::yuan(30);
        sale.now = at;
        postDirectSale(*own, test::actor(), sale);
        return 0;
    });
    const auto stalled = [&] {
        return db()
            .scalar("SELECT count(*) FROM pg_stat_activity "
                    "WHERE application_name = 'stalled' AND wait_event = 'PgSleep'")
            .toLongLong();
    };
    for (int i = 0; i < 300 && stalled() == 0; ++i) {
        QThread::msleep(50);
    }
    ASSERT_EQ(stalled(), 1) << "the counter reached the middle of its posting";
    kill(counter, SIGKILL);
    exitCode(counter);
    // The server ends the session once it notices; until then its transaction is open.
    for (int i = 0; i < 600; ++i) {
        if (db().scalar("SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                        "'stalled'")
                .toLongLong() == 0) {
            break;
        }
        db().executeScript("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                           "WHERE application_name = 'stalled'");
        QThread::msleep(50);
    }
    EXPECT_EQ(count("con"), 0);
    EXPECT_EQ(count("ledger"), ledgerRows);
    EXPECT_EQ(count("day_totals"), 0);
    EXPECT_EQ(balance(), before);
    // The store takes the next sale as if nothing had happened.
    DirectSale sale;
    sale.cardNumber = kCard;
    sale.amount = Money::yuan(30);
    sale.now = now();
    EXPECT_TRUE(postDirectSale(db(), test::actor(), sale));
    EXPECT_DOUBLE_EQ(balance().toDouble(), 70.0);
}

TEST_F(SharedStore, ACounterWhoseConnectionDroppedGoesOnAfterSayingSo) {
    std::unique_ptr<Database> counter = openSharedStore(store->url(), now());
    DirectSale sale;
    sale.cardNumber = kCard;
    sale.amount = Money::yuan(10);
    sale.now = now();
    ASSERT_TRUE(postDirectSale(*counter, test::actor(), sale)); // its statements are prepared
    const qint64 pid = counter->scalar("SELECT pg_backend_pid()").toLongLong();
    db().scalar("SELECT pg_terminate_backend(?)", {pid});
    try {
        postDirectSale(*counter, test::actor(), sale);
        ADD_FAILURE() << "the dropped connection was not noticed";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("连接中断"))) << e.message().toStdString();
    }
    EXPECT_DOUBLE_EQ(balance().toDouble(), 90.0) << "the failed sale wrote nothing";
    // The next sale connects again and posts, its statements prepared anew.
    ASSERT_TRUE(postDirectSale(*counter, test::actor(), sale));
    EXPECT_DOUBLE_EQ(balance().toDouble(), 80.0);
    EXPECT_NE(counter->scalar("SELECT pg_backend_pid()").toLongLong(), pid);
}

TEST_F(SharedStore, AMemberRegisteredOnOneCounterIsFoundOnAnotherAtOnce) {
    std::unique_ptr<Database> other = openSharedStore(store->url(), now());
    MemberSearchIndex here(db());
    MemberSearchIndex there(*other);
    ASSERT_EQ(there.search(QStringLiteral("新来")).size(), 0u);
    Member m;
    m.id = QStringLiteral("800000000002");
    m.name = QStringLiteral("新来的会员");
    m.level = QString::fromUtf8(kDefaultLevelName);
    ASSERT_TRUE(registerMember(db(), test::actor(), m, QString(), QString(), now()));
    ASSERT_EQ(there.search(QStringLiteral("新来")).size(), 1u);
    // A change of name on the other counter reaches this one.
    ASSERT_EQ(
        other->execute("UPDATE mber SET name = ? WHERE id = ?", {QStringLiteral("改名会员"), m.id}),
        1);
    EXPECT_EQ(here.search(QStringLiteral("新来")).size(), 0u);
    EXPECT_EQ(here.search(QStringLiteral("改名")).size(), 1u);
}

TEST(SharedStoreCreation, CountersConnectingAtOnceMakeTheStoreOnce) {
    if (!test::sharedStoreTests()) {
        GTEST_SKIP() << "needs a shared store server";
    }
    const QString url = test::freshSharedStoreUrl();
    const QDateTime at(QDate(2026, 3, 14), QTime(10, 30, 0));
    std::vector<pid_t> counters;
    for (int i = 0; i < 4; ++i) {
        counters.push_back(spawn([&] {
            openSharedStore(url, at, QStringLiteral("not-a-real-hash"));
            return 0;
        }));
    }
    for (pid_t pid : counters) {
        EXPECT_EQ(exitCode(pid), 0);
    }
    std::unique_ptr<Database> db = openSharedStore(url, at);
    EXPECT_EQ(db->schemaVersion(), kSchemaVersion);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM czy").toLongLong(), 1);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM mber").toLongLong(), 1);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM lv").toLongLong(), 1);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM sysinfo").toLongLong(),
              qint64(defaultSettings().size()));
}

TEST_F(SharedStore, EachCounterKeepsItsDeviceSettingsAndSharesTheShops) {
    QTemporaryDir counterA;
    QTemporaryDir counterB;
    std::unique_ptr<Database> other = openSharedStore(store->url(), now());
    db().setMachineSettingsFile(counterA.filePath("machine.conf"));
    other->setMachineSettingsFile(counterB.filePath("machine.conf"));
    Settings a(db());
    Settings b(*other);
    EXPECT_EQ(b.readSetting("ckh"), "1") << "the delivered value until the counter sets one";
    a.writeSetting("ckh", "3");
    a.writeSetting("printer", "柜台A打印机");
    a.writeSetting("fdmc", "共享小店");
    EXPECT_EQ(a.readSetting("ckh"), "3");
    EXPECT_EQ(b.readSetting("ckh"), "1");
    EXPECT_EQ(b.readSetting("printer"), "");
    EXPECT_EQ(b.readSetting("fdmc"), "共享小店") << "shop settings stay in the store";
    EXPECT_EQ(a.readSettings({"printer", "fdmc", "ckh"}),
              (QStringList{"柜台A打印机", "共享小店", "3"}));
    // The store's own rows of device settings are left alone.
    EXPECT_EQ(db().scalar("SELECT keyvalue FROM sysinfo WHERE infokey = 'ckh'").toString(), "1");
}

} // namespace
