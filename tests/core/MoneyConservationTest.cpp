// Thousands of mixed counter operations on one store, then every member's balance and points are
// accounted for from the records the operations left.

#include "TempStore.h"
#include "TurnoverCheck.h"

#include "core/catalogue/Goods.h"
#include "core/catalogue/Levels.h"
#include "core/maintenance/StoreCheck.h"
#include "core/members/MemberAccount.h"
#include "core/members/MemberList.h"
#include "core/members/Registration.h"
#include "core/reports/Turnover.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"
#include "core/store/Settings.h"
#include "core/store/StoreProcedures.h"
#include "core/transactions/DirectSale.h"
#include "core/transactions/GoodsSale.h"
#include "core/transactions/Recharge.h"
#include "core/transactions/Redemption.h"
#include "core/transactions/Returns.h"
#include "core/transactions/Transfer.h"

#include <gtest/gtest.h>

#include <QHash>

#include <random>

using namespace norvex;

namespace {

// Counter drives a seeded random mix of counter operations against one TempStore. For each member
// card it keeps what the final accounting needs: the opening `ye` and `jf` read right after
// registration, and the points each posted sale reported. setUp must run before run, because run
// draws cards from `cards` and goods from those setUp added.
class Counter {
public:
    // With a fixed seed every run replays the same sequence of choices, so a failure can be
    // reproduced.
    explicit Counter(test::TempStore& store)
        : store_(store), current_(&store.db()), rng_(20261212) {}

    // Each operation from then on goes through one of `n` connections to the store, chosen at
    // random, as if from that many counters.
    void spreadOver(int n) {
        // connections_ only borrows pointers; extra_ owns the added connections, so they live
        // exactly as long as the Counter. If spreadOver is never called, the list stays empty and
        // run keeps using the main connection.
        connections_ = {&store_.db()};
        for (int i = 1; i < n; ++i) {
            extra_.push_back(store_.another());
            if (!extra_.back()->isShared()) {
                extra_.back()->execute("PRAGMA synchronous = OFF");
            }
            connections_.push_back(extra_.back().get());
        }
    }

    void setUp() {
        Level gold;
        gold.name = "金卡";
        gold.openingAmount = 100;
        gold.openingPoints = 10;
        gold.discount = 85;
        gold.bonusRatio = 5;
        ASSERT_TRUE(addLevel(db(), test::actor(), gold));
        // Prices include awkward fractions such as 9.99 and 0.1 so rounding is exercised. The
        // stock is far above what thousands of sales of a few units each could take.
        for (auto [spid, price, points] : {std::tuple{"A", 9.99, 0}, std::tuple{"B", 5.5, 2},
                                           std::tuple{"C", 0.1, 0}, std::tuple{"D", 33.33, 1}}) {
            Goods g;
            g.code = spid;
            g.name = QString(spid) + "品";
            g.salePrice = price;
            g.points = points;
            g.stock = 1e6;
            ASSERT_TRUE(addGoods(db(), test::actor(), g, now()));
        }
        Settings(db()).writeSetting("czyhfs", "1"); // recharge bonus by the level's ratio
        // These twelve members form the starting pool anyCard draws from; registerOne adds more
        // while run goes on.
        for (int i = 0; i < 12; ++i) {
            registerOne();
        }
    }

    void run(int operations) {
        for (int i = 0; i < operations; ++i) {
            // The connection is drawn from connectionRng_, not rng_, so the operation draws are
            // the same whatever the number of connections.
            if (connections_.size() > 1) {
                current_ = connections_[std::uniform_int_distribution<std::size_t>(
                    0, connections_.size() - 1)(connectionRng_)];
            }
            // pick(0, 99) / 10 gives ten equally likely cases of 10% each. Goods sales, recharges
            // and transfers take two cases each. Case 0 splits 1:3 between registering and
            // redeeming, and case 9 splits 1:2 between undoing and making a redemption, so
            // redemptions come to about 7.5% + 6.7% ≈ 14% of operations.
            switch (pick(0, 99) / 10) {
            case 0:
                if (pick(0, 3) == 0) {
                    registerOne();
                } else {
                    redeem();
                }
                break;
            case 1:
            case 2:
                goodsSale();
                break;
            case 3:
                directSale();
                break;
            case 4:
            case 5:
                recharge();
                break;
            case 6:
                returnGoods();
                break;
            case 7:
            case 8:
                transfer();
                break;
            default:
                if (pick(0, 2) == 0) {
                    unredeem();
                } else {
                    redeem();
                }
            }
        }
    }

    // cards holds every registered member except the walk-in card, in registration order, and is
    // the list the final checks walk.
    QStringList cards;
    QHash<QString, double> openingBalance;
    QHash<QString, qint64> openingPoints;
    // Only posted operations add to earnedPoints. Points recorded for the walk-in card are kept
    // but never checked, because that card is not in cards.
    QHash<QString, qint64> earnedPoints;
    // unredeem and a returnGoods that finds no consumption count toward neither posted nor
    // refused.
    int posted = 0;
    int refused = 0;
    // Amounts a cashier types in whole cents only; otherwise some carry a third decimal.
    bool wholeCents = false;
    // Gap in seconds between consecutive now() values; the turnover test widens it to spread
    // operations over weeks.
    int secondsPerOperation = 1;

private:
    // With secondsPerOperation 2220, the tenth call lies 22200 seconds after the store clock.
    QDateTime now() {
        // Every operation later than the one before, so records keep their order.
        return store_.clock().now().addSecs(++tick_ * secondsPerOperation);
    }
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    // Results are in units of a millionth of a yuan and can be zero. With wholeCents, high 150
    // gives 0 to 15000 cents, each worth 10000 units; otherwise it gives 0 to 150000 thousandths,
    // each worth 1000 units.
    Money money(double high) {
        if (wholeCents) {
            return Money::fromUnits(qint64(pick(0, int(high * 100))) * 10000);
        }
        // Cents, sometimes with a third decimal a cashier might type.
        return Money::fromUnits(qint64(pick(0, int(high * 1000))) * 1000);
    }
    // Requires a non-empty cards, so setUp must have registered members first.
    QString anyCard() { return cards[pick(0, int(cards.size()) - 1)]; }
    void count(bool ok) { ok ? ++posted : ++refused; }

    void registerOne() {
        Member m;
        // A card number is "8" followed by the member's ordinal padded to eleven digits (the first
        // is 800000000001), so numbers stay unique while cards only grows.
        m.id = QStringLiteral("8%1").arg(cards.size() + 1, 11, 10, QLatin1Char('0'));
        m.name = QStringLiteral("会员%1").arg(cards.size() + 1);
        m.level = pick(0, 1) ? "金卡" : "普通会员";
        ASSERT_TRUE(registerMember(db(), test::actor(), m, "", "", now()).done());
        // The opening values are read back from mber rather than taken from the Level, so whatever
        // registration credited becomes the starting point of the accounting.
        Statement row = db().query("SELECT ye, jf FROM mber WHERE id = ?", {m.id});
        ASSERT_TRUE(row.next());
        cards << m.id;
        openingBalance[m.id] = row.real("ye");
        openingPoints[m.id] = row.integer("jf");
    }

    void goodsSale() {
        // One sale in ten goes to the walk-in card, which always pays cash below.
        const bool walkIn = pick(0, 9) == 0;
        const QString card = walkIn ? QString(kWalkInCardNumber) : anyCard();
        const QString level = db().scalar("SELECT lv FROM mber WHERE id = ?", {card}).toString();
        QList<CartLine> lines;
        // Each sale has 1 to 4 lines, each a random good at the discount for the card's level. The
        // third argument runs from 0.5 to 3 in halves (pick(1, 6) × 500000 units).
        for (int n = pick(1, 4); n > 0; --n) {
            const QString spid = QString(QChar('A' + pick(0, 3)));
            lines << priceLine(*findGoods(db(), spid),
                               Money::fromReal(memberDiscount(db(), spid, level)),
                               Money::fromUnits(pick(1, 6) * 500000), 2);
        }
        Money amount;
        for (const CartLine& l : lines) {
            amount += l.amount;
        }
        GoodsSale sale;
        sale.cart = Cart::ofLines(card, lines);
        // Cash overpays by up to 20. For a combined payment the card part is capped at the total,
        // so the cash part is never negative: a total of 12.5 with a draw of 18 takes 12.5 from
        // the card and 0 in cash.
        switch (walkIn ? 1 : pick(0, 2)) {
        case 0:
            sale.payment = SalePayment::storedValue("");
            break;
        case 1:
            sale.payment = SalePayment::cash(amount + money(20));
            break;
        default: {
            const Money fromCard = std::min(amount, money(amount.toReal() + 10));
            sale.payment = SalePayment::combined(fromCard, amount - fromCard, "");
        }
        }
        sale.now = now();
        sale.decimals = 2;
        const SaleOutcome o = postGoodsSale(db(), test::actor(), sale);
        count(bool(o));
        if (o) {
            // Points count only from a posted sale's outcome, the same figure the points check
            // adds back.
            earnedPoints[card] += o->points;
        }
    }

    void directSale() {
        DirectSale sale;
        sale.cardNumber = anyCard();
        sale.amount = money(150);
        sale.payment = pick(0, 1) ? DirectSale::Payment::Cash : DirectSale::Payment::StoredValue;
        sale.now = now();
        sale.yuanPerPoint = Money::yuan(10);
        const DirectSaleOutcome o = postDirectSale(db(), test::actor(), sale);
        count(bool(o));
        if (o) {
            earnedPoints[sale.cardNumber] += o->memberPoints;
        }
    }

    void recharge() {
        Recharge r;
        // One recharge in twenty targets the walk-in card, whose `ye` the final checks require to
        // be unchanged.
        r.cardNumber = pick(0, 19) == 0 ? QString(kWalkInCardNumber) : anyCard();
        r.paid = money(300);
        // One recharge in ten posts a negative credit of up to 80; the rest credit whatever
        // rechargeOffer computes from the card's terms.
        if (pick(0, 9) == 0) {
            r.credit = -money(80); // a correction
        } else {
            const RechargeTerms terms = loadRechargeTerms(db(), r.cardNumber);
            r.credit = rechargeOffer(db(), terms, r.paid, 2).credit;
        }
        r.now = now();
        count(bool(postRecharge(db(), test::actor(), r)));
    }

    void returnGoods() {
        // Any consumption can be drawn, including the walk-in card's and ones already partly
        // returned. With none recorded yet the operation is skipped.
        Statement con = db().query("SELECT id, MberID FROM con ORDER BY random() LIMIT 1");
        if (!con.next()) {
            return;
        }
        GoodsReturn r;
        r.consumptionId = con.integer("id");
        r.cardNumber = con.text("MberID");
        // The requested amount can be up to 10% plus 1 above what returnableAmount reports, so
        // some requests exceed it. The over-return query at the end checks that no consumption
        // ended up with more returned than paid.
        r.amount = money(returnableAmount(db(), r.consumptionId).toReal() * 1.1 + 1);
        r.toStoredValue = r.cardNumber != QLatin1String(kWalkInCardNumber) && pick(0, 1) == 1;
        r.now = now();
        count(bool(postReturn(db(), test::actor(), r)));
    }

    void transfer() {
        Transfer t;
        t.payerCard = anyCard();
        // Payer and receiver are drawn independently and can be the same card.
        t.receiverCard = anyCard();
        const double balance =
            db().scalar("SELECT ye FROM mber WHERE id = ?", {t.payerCard}).toDouble();
        // One transfer in five moves the payer's exact `ye`, which would empty it. The rest range
        // up to 1.2 times `ye` plus 1, so some ask for more than the payer holds.
        t.amount = pick(0, 4) == 0 ? Money::fromReal(balance) : money(balance * 1.2 + 1);
        t.now = now();
        count(bool(postTransfer(db(), test::actor(), t)));
    }

    void redeem() {
        PointsRedemption r;
        r.cardNumber = anyCard();
        const qint64 points =
            db().scalar("SELECT jf FROM mber WHERE id = ?", {r.cardNumber}).toLongLong();
        // Requested points range from 0 to 1.2 times the card's `jf` plus 2, sometimes with half a
        // point added. Some requests therefore exceed the holding and some are fractional.
        r.points = Money::yuan(pick(0, int(points * 1.2) + 2)) +
                   (pick(0, 1) ? Money::fromUnits(Money::kUnitsPerYuan / 2) : Money());
        r.now = now();
        count(bool(postRedemption(db(), test::actor(), r)));
    }

    void unredeem() {
        // The result is not counted. The points check subtracts whatever dhjl holds at the end, so
        // no bookkeeping is kept here.
        Statement row = db().query("SELECT id, MberID FROM dhjl ORDER BY random() LIMIT 1");
        if (row.next()) {
            deleteRedemption(db(), test::actor(), row.text("MberID"), row.integer("id"), now());
        }
    }

    // Every helper goes through db(), so switching current_ reroutes each query and posting to the
    // chosen connection.
    Database& db() { return *current_; }

    test::TempStore& store_;
    Database* current_;
    std::vector<std::unique_ptr<Database>> extra_;
    std::vector<Database*> connections_;
    std::mt19937 connectionRng_{7};
    std::mt19937 rng_;
    qint64 tick_ = 0;
};

// SQLite's total() returns 0.0 when no rows match, so a card with no records adds zero instead of
// a null.
double sumOf(Database& db, const char* sql, const QString& card) {
    return db.scalar(sql, {card}).toDouble();
}

} // namespace

// Runs thousands of operations through `connections` connections, then accounts for every
// balance and point from the records they left.
static void runAndAccount(int connections) {
    test::TempStore store;
    Database& db = store.db();
    if (!db.isShared()) {
        // Thousands of commits; durability is not the point here.
        db.execute("PRAGMA synchronous = OFF");
    }
    // The walk-in card's `ye` is captured before any operation, so the end can check it stayed
    // unchanged.
    const QVariant walkInBalance =
        db.scalar("SELECT ye FROM mber WHERE id = ?", {QString(kWalkInCardNumber)});
    // setUp runs before spreadOver, so the catalogue and the first members are written on the main
    // connection.
    Counter counter(store);
    counter.setUp();
    counter.spreadOver(connections);
    counter.run(3000);

    // The mix must have exercised both sides of the checks.
    EXPECT_GT(counter.posted, 1500);
    EXPECT_GT(counter.refused, 100);
    // Each record table needs over 20 rows, so every kind of record the sums draw on actually
    // occurred.
    for (const char* table : {"con", "xiangxi", "czjl", "thjl", "zzjl", "dhjl"}) {
        EXPECT_GT(db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt(), 20)
            << table;
    }

    for (const QString& card : counter.cards) {
        SCOPED_TRACE(card.toStdString());
        Statement m = db.query("SELECT ye, jf, ljxfcs FROM mber WHERE id = ?", {card});
        ASSERT_TRUE(m.next());
        // Expected `ye` is the opening value plus czjl czje, minus con czkfk, plus thjl je where
        // thfs is non-zero, minus zzjl je as zcid, plus zzjl je as zrid. For example, opening 100
        // with a recharge of 50, a card payment of 30 and a transfer out of 20 expects 100.
        const double expected =
            counter.openingBalance[card] +
            sumOf(db, "SELECT total(czje) FROM czjl WHERE MberID = ?", card) -
            sumOf(db, "SELECT total(czkfk) FROM con WHERE MberID = ?", card) +
            sumOf(db, "SELECT total(je) FROM thjl WHERE MberID = ? AND thfs <> 0", card) -
            sumOf(db, "SELECT total(je) FROM zzjl WHERE zcid = ?", card) +
            sumOf(db, "SELECT total(je) FROM zzjl WHERE zrid = ?", card);
        // The sums are doubles, so compareAmounts is used instead of exact equality.
        EXPECT_EQ(compareAmounts(m.real("ye"), expected), 0)
            << "balance " << m.real("ye") << " expected " << expected;
        EXPECT_GE(m.real("ye"), 0);

        const qint64 redeemed =
            db.scalar("SELECT total(jf) FROM dhjl WHERE MberID = ?", {card}).toLongLong();
        // Points are integers, so they must match exactly: opening plus earned minus the
        // redemptions still in dhjl.
        EXPECT_EQ(m.integer("jf"),
                  counter.openingPoints[card] + counter.earnedPoints[card] - redeemed);
        EXPECT_GE(m.integer("jf"), 0);

        // ljxfcs must equal the number of con rows the card has.
        EXPECT_EQ(m.integer("ljxfcs"),
                  db.scalar("SELECT count(*) FROM con WHERE MberID = ?", {card}).toLongLong());
    }

    // No return ever gave back more than its consumption took.
    Statement over = db.query("SELECT count(*) AS n FROM con WHERE czkfk + xjfk + 0.000001 < "
                              "(SELECT total(je) FROM thjl WHERE thjl.conid = con.id)");
    // n counts consumptions whose thjl je total exceeds czkfk plus xjfk; the millionth of slack
    // absorbs double sums.
    ASSERT_TRUE(over.next());
    EXPECT_EQ(over.integer("n"), 0);

    // The walk-in member's balance is never touched.
    EXPECT_EQ(db.scalar("SELECT ye FROM mber WHERE id = ?", {QString(kWalkInCardNumber)}),
              walkInBalance);

    // The ledger tells the same story, row by row, as the balances and the records.
    for (const StoreDifference& d : checkStore(db)) {
        // Each difference checkStore reports becomes its own failure, naming the card.
        ADD_FAILURE() << d.cardNumber.toStdString() << ": " << d.text.toStdString();
    }
    // The ledger must hold more rows than there were posted operations.
    EXPECT_GT(db.scalar("SELECT count(*) FROM ledger").toInt(), counter.posted);
}

TEST(MoneyConservationTest, EveryBalanceAndEveryPointIsAccountedFor) {
    runAndAccount(1);
}

TEST(MoneyConservationTest, OperationsSpreadOverFourConnectionsAreAccountedForAlike) {
    runAndAccount(4);
}

// Whole cents and 2220 seconds per operation spread 1500 operations over more than a month. Totals
// are compared before and after deletions, and after a row holding a tenth of a cent.
TEST(MoneyConservationTest, TheTurnoverFromTheDayTotalsIsTheTurnoverOfTheRows) {
    test::TempStore store;
    Database& db = store.db();
    if (!db.isShared()) {
        db.execute("PRAGMA synchronous = OFF");
    }
    Counter counter(store);
    counter.wholeCents = true;
    // 1500 × 2220 s = 3,330,000 s, about 38.5 days, which last = first + 45 days covers.
    counter.secondsPerOperation = 37 * 60; // over five weeks, across a month's end
    counter.setUp();
    counter.run(1500);
    const QDate first = store.clock().now().date();
    const QDate last = first.addDays(45);
    // The first seven characters of createtime must take more than one value across con, so sales
    // fall in more than one month.
    ASSERT_GT(db.scalar("SELECT count(DISTINCT substr(createtime, 1, 7)) FROM con").toInt(), 1);
    ASSERT_GT(db.scalar("SELECT count(*) FROM thjl").toInt(), 20);
    // Every day is answered by the totals themselves: none needs its rows added.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM day_totals WHERE odd <> 0").toInt(), 0);
    // The second day of the range must show turnover, so the comparison covers real data.
    EXPECT_GT(dailyTurnover(db, first, last).at(1).turnover(), 0);
    // The range starts a day before first, so it also covers a day with no records.
    test::expectTurnoverFromTotalsAsFromRows(db, first.addDays(-1), last);

    // Deletions: single consumptions, and a member with all of its records.
    Statement some = db.query("SELECT id FROM con ORDER BY random() LIMIT 60");
    std::vector<qint64> doomed;
    while (some.next()) {
        doomed.push_back(some.integer("id"));
    }
    for (qint64 id : doomed) {
        deleteConsumption(db, id);
    }
    // The member to delete has at least one return and is not the walk-in card, so its deletion
    // removes returns as well as sales.
    const QString leaving =
        db.scalar("SELECT MberID FROM thjl WHERE MberID <> ? LIMIT 1", {QString(kWalkInCardNumber)})
            .toString();
    ASSERT_TRUE(deleteMember(db, test::actor(), leaving, store.clock().now()).deleted);
    test::expectTurnoverFromTotalsAsFromRows(db, first.addDays(-1), last);

    // A day holding a tenth of a cent is added row by row, the others still from the totals.
    db.execute("INSERT INTO con(MberID, czkfk, xjfk, createtime) VALUES (?, 0.001, 2.5, ?)",
               {QString(kWalkInCardNumber), QDateTime(first.addDays(3), QTime(12, 0))});
    // After the inserted con row with czkfk 0.001, exactly one day_totals row has a non-zero odd,
    // so only that day must be added from its rows.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM day_totals WHERE odd <> 0").toInt(), 1);
    test::expectTurnoverFromTotalsAsFromRows(db, first.addDays(-1), last);
}
