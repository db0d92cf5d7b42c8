// Posting a goods sale of 1 and of 15 lines on generated stores of 100,000 and 1,000,000
// members, against a bare transaction that writes the same rows, measured side by side.
//
// Every commit is durable (WAL, synchronous=FULL). Each iteration posts one sale through the
// core (checks included) and then writes the same rows bare; the counters are the medians per
// posting. What the run posts is taken out again afterwards (rows deleted, member and stock put
// back), so the cached store does not grow. NORVEX_BENCH_MAX_MEMBERS=100000 leaves out the
// larger store.

#include "BenchStores.h"

#include "core/catalogue/Goods.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/transactions/GoodsSale.h"
#include "core/transactions/Pricing.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace norvex;

namespace {

constexpr double kPlenty = 1e8; // balance and stock the run cannot use up

double medianMicroseconds(std::vector<qint64> nanoseconds) {
    if (nanoseconds.empty()) {
        return 0;
    }
    std::sort(nanoseconds.begin(), nanoseconds.end());
    return double(nanoseconds[nanoseconds.size() / 2]) / 1000.0;
}

// Gives the member and goods plenty for the run, and puts everything back when it ends.
class Scratch {
public:
    Scratch(Database& db, const QString& card, const QStringList& goods) : db_(db), card_(card) {
        lastConsumption_ = db.scalar("SELECT ifnull(max(id), 0) FROM con").toLongLong();
        sequence_ = db.scalar("SELECT seq FROM sqlite_sequence WHERE name = 'con'");
        Statement m = db.query("SELECT ye, jf, ljxfje, ljxfcs, lv FROM mber WHERE id = ?", {card});
        m.next();
        member_ = {m.value("ye"), m.value("jf"), m.value("ljxfje"), m.value("ljxfcs"),
                   m.value("lv")};
        for (const QString& spid : goods) {
            stock_.append({spid, db.scalar("SELECT kc FROM sp WHERE spid = ?", {spid})});
        }
        Transaction tx(db);
        db.execute("UPDATE mber SET ye = ? WHERE id = ?", {kPlenty, card});
        for (const auto& [spid, kc] : stock_) {
            db.execute("UPDATE sp SET kc = ? WHERE spid = ?", {kPlenty, spid});
        }
        tx.commit();
    }
    ~Scratch() {
        Transaction tx(db_);
        db_.execute("DELETE FROM xiangxi WHERE conid > ?", {lastConsumption_});
        db_.execute("DELETE FROM con WHERE id > ?", {lastConsumption_});
        db_.execute("UPDATE sqlite_sequence SET seq = ? WHERE name = 'con'", {sequence_});
        db_.execute("UPDATE mber SET ye = ?, jf = ?, ljxfje = ?, ljxfcs = ?, lv = ? WHERE id = ?",
                    {member_[0], member_[1], member_[2], member_[3], member_[4], card_});
        for (const auto& [spid, kc] : stock_) {
            db_.execute("UPDATE sp SET kc = ? WHERE spid = ?", {kc, spid});
        }
        tx.commit();
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

private:
    Database& db_;
    QString card_;
    qint64 lastConsumption_ = 0;
    QVariant sequence_;
    QList<QVariant> member_;
    QList<QPair<QString, QVariant>> stock_;
};

// The same rows as a posting, written with nothing checked or read.
void bareSale(Database& db, const GoodsSale& sale, const Money& money, qint64 points) {
    const double amount = money.toReal();
    Transaction tx(db);
    db.execute("UPDATE mber SET ye = ye - ?, jf = jf + ?, ljxfje = ljxfje + ?, "
               "ljxfcs = ljxfcs + 1 WHERE id = ? AND ye >= ?",
               {amount, points, amount, sale.cart.cardNumber(), amount});
    for (const CartLine& line : sale.cart.lines()) {
        db.execute("UPDATE sp SET kc = kc - ? WHERE spid = ? AND kc >= ?",
                   {line.quantity.toReal(), line.code, line.quantity.toReal()});
    }
    db.execute("INSERT INTO con(MberID, boolsp, czkfk, xjfk, jf, createtime, czy, ps) "
               "VALUES (?, 1, ?, 0, ?, ?, ?, '')",
               {sale.cart.cardNumber(), amount, points, sale.now, QStringLiteral("admin")});
    const qint64 id = db.lastInsertId();
    db.execute("INSERT INTO ledger(createtime, MberID, kind, record_id, czy, balance_change, "
               "points_change, balance_after, points_after) "
               "SELECT ?, id, '商品消费', ?, 'admin', ?, ?, ye, jf FROM mber WHERE id = ?",
               {sale.now, id, -amount, points, sale.cart.cardNumber()});
    for (const CartLine& line : sale.cart.lines()) {
        db.execute("INSERT INTO xiangxi(conid, spid, spmc, dj, zk, zhdj, sl, jf, je) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {id, line.code, line.name, line.price.toReal(), line.discount.toReal(),
                    line.discountedPrice.toReal(), line.quantity.toReal(), lineOwnPoints(line),
                    line.amount.toReal()});
    }
    tx.commit();
}

void goodsSale(benchmark::State& state, qint64 members, int lineCount) {
    std::unique_ptr<Database> db = openBenchStore(members);
    // A usable member without a password, away from the start of the store.
    Statement pick = db->query("SELECT id, lv FROM mber WHERE st = 0 AND ifnull(pwd, '') = '' "
                               "AND id <> '000000000000' ORDER BY id LIMIT 1 OFFSET ?",
                               {members / 2});
    if (!pick.next()) {
        state.SkipWithError("no usable member in the store");
        return;
    }
    const QString card = pick.text("id");
    const QString level = pick.text("lv");
    const GoodsSale sale = benchGoodsSale(*db, card, level, lineCount);
    const Cart& cart = sale.cart;
    const QStringList codes = cart.goodsOrder();
    if (codes.size() < lineCount) {
        state.SkipWithError("not enough goods in the store");
        return;
    }
    const Money amount = cart.total();
    const qint64 points = cart.points(Money::yuan(1));

    Scratch scratch(*db, card, codes);
    std::vector<qint64> posting, bare;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        const SaleOutcome o = postGoodsSale(*db, Operator{"admin", "111111111111"}, sale);
        posting.push_back(timer.nsecsElapsed());
        if (!o) {
            state.SkipWithError(("refused: " + o.message().toStdString()).c_str());
            break;
        }
        timer.start();
        bareSale(*db, sale, amount, points);
        bare.push_back(timer.nsecsElapsed());
    }
    const double postingUs = medianMicroseconds(posting);
    const double bareUs = medianMicroseconds(bare);
    state.counters["posting_median_us"] = postingUs;
    state.counters["bare_median_us"] = bareUs;
    state.counters["ratio"] = bareUs > 0 ? postingUs / bareUs : 0;
    state.counters["lines"] = lineCount;
}

void registerBenchmarks() {
    for (const qint64 members : {qint64(100000), qint64(1000000)}) {
        if (members > benchMaxMembers()) {
            continue;
        }
        for (const int lines : {1, 15}) {
            const std::string name = std::string("GoodsSale/lines:")
                                         .append(std::to_string(lines))
                                         .append("/members:")
                                         .append(std::to_string(members));
            // Each iteration is a posting and a bare transaction, both durable commits.
            benchmark::RegisterBenchmark(name.c_str(), goodsSale, members, lines)
                ->Iterations(400)
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, registerBenchmarks);
}
