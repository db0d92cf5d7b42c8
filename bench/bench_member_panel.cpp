// The console's member panel on generated stores of 100,000 and 1,000,000 members.
//
// Uses the stores of bench_lookup (${NORVEX_BENCH_DATA:-<build dir>/bench-data}, the same seed;
// NORVEX_BENCH_MAX_MEMBERS=100000 leaves out the larger one). A cached store whose schema differs
// from the one this build creates is made again, and a heavy member (10,000 goods sales, 2,000
// recharges over the year) is added to it once.
//
// "Cold" loads run on a connection opened just before, so every page is read and decrypted
// again (the operating system's file cache stays warm); "warm" loads repeat on one connection.
// Each line shows the program's median beside the engine's best for the same statements on the
// same store (program_ms, engine_ms, ratio).

#include "BenchStores.h"

#include "core/members/MemberAccount.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace norvex;

namespace {

// Outside the generated card numbers (12 digits from 100000000000 up), and containing none of
// the texts the searches look for.
const QString kHeavyCard = QStringLiteral("080808080808");
const QString kHeavyTel = QStringLiteral("14500000001"); // a prefix the generator never uses
constexpr int kHeavyConsumptions = 10000;
constexpr int kHeavyRecharges = 2000;

// splitmix64, as the generator: the heavy member is the same in every store.
class Rng {
public:
    explicit Rng(quint64 seed) : state_(seed) {}
    qint64 below(qint64 n) {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return qint64((unsigned __int128)(z ^ (z >> 31)) * quint64(n) >> 64);
    }

private:
    quint64 state_;
};

// The k-th of `count` moments spread over the opening hours (08:00 to 22:00) of 2025, in order.
QDateTime spreadOverYear(qint64 k, qint64 count, Rng& rng) {
    constexpr qint64 kOpenSeconds = 14 * 3600;
    constexpr qint64 kYear = 365 * kOpenSeconds;
    const qint64 t = std::min(kYear - 1, k * kYear / count + rng.below(kYear / count));
    return QDateTime(QDate(2025, 1, 1).addDays(t / kOpenSeconds),
                     QTime(8, 0).addSecs(int(t % kOpenSeconds)));
}

double yuan(qint64 cents) {
    return normalizeAmount(double(cents) / 100.0);
}

// A regular who shops every day: goods sales with their detail lines and recharges over the
// year. Written in one transaction, with the member row, so a store has all of it or none.
void addHeavyMember(Database& db) {
    if (db.scalar("SELECT count(*) FROM mber WHERE id = ?", {kHeavyCard}).toLongLong() > 0) {
        return;
    }
    QElapsedTimer timer;
    timer.start();
    Rng rng(0x4ea7f);
    struct Goods {
        QString code, name;
        qint64 priceCents;
        double points;
    };
    std::vector<Goods> goods;
    for (Statement s = db.query("SELECT spid, name, sj, jf FROM sp ORDER BY rowid"); s.next();) {
        goods.push_back({s.text("spid"), s.text("name"), qint64(std::llround(s.real("sj") * 100)),
                         s.real("jf")});
    }
    // The top level, for its discount.
    const QString levelName = db.scalar("SELECT name FROM lv ORDER BY jf DESC LIMIT 1").toString();
    const double zk = db.scalar("SELECT zk FROM lv WHERE name = ?", {levelName}).toDouble();
    if (goods.empty() || levelName.isEmpty()) {
        throw StoreError(QStringLiteral("the store has no goods or levels for the heavy member"));
    }
    const QString name = QStringLiteral("常客测试");

    Transaction tx(db);
    Statement con = db.prepare("INSERT INTO con(MberID, boolsp, czkfk, xjfk, jf, createtime, czy, "
                               "ps) VALUES (?, 1, ?, ?, ?, ?, ?, NULL)");
    Statement line = db.prepare("INSERT INTO xiangxi(conid, spid, spmc, dj, zk, zhdj, sl, jf, je) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    qint64 spentCents = 0;
    for (int k = 0; k < kHeavyConsumptions; ++k) {
        struct Line {
            const Goods* item;
            qint64 quantity, unitCents;
        };
        std::vector<Line> lines;
        qint64 totalCents = 0;
        for (qint64 n = 1 + rng.below(5); n > 0; --n) {
            const Goods& item = goods[std::size_t(rng.below(qint64(goods.size())))];
            const double unit = roundAmount(yuan(item.priceCents) * zk / 100, 2);
            lines.push_back({&item, 1 + rng.below(3), qint64(std::llround(unit * 100))});
            totalCents += lines.back().quantity * lines.back().unitCents;
        }
        const qint64 way = rng.below(3); // card, cash, or both
        const qint64 cardCents = way == 0   ? totalCents
                                 : way == 1 ? 0
                                            : totalCents * (10 + rng.below(81)) / 100;
        con.bindAll({kHeavyCard, yuan(cardCents), yuan(totalCents - cardCents), totalCents / 100,
                     spreadOverYear(k, kHeavyConsumptions, rng), QString(kAdminName)})
            .run();
        const qint64 conId = db.lastInsertId();
        for (const Line& l : lines) {
            line.bindAll({conId, l.item->code, l.item->name, yuan(l.item->priceCents), zk,
                          yuan(l.unitCents), double(l.quantity),
                          l.item->points * double(l.quantity), yuan(l.unitCents * l.quantity)})
                .run();
        }
        spentCents += totalCents;
    }

    Statement cz = db.prepare("INSERT INTO czjl(MberID, ssje, czje, mbername, mberlb, yhsm, czy, "
                              "createtime, ps) VALUES (?, ?, ?, ?, ?, ?, ?, ?, NULL)");
    const qint64 kRechargeYuan[] = {50, 100, 200, 300, 500, 1000};
    qint64 rechargedCents = 0;
    for (int k = 0; k < kHeavyRecharges; ++k) {
        const qint64 paid = kRechargeYuan[rng.below(qint64(std::size(kRechargeYuan)))] * 100;
        const qint64 credited = paid + paid / 5;
        cz.bindAll({kHeavyCard, yuan(paid), yuan(credited), name, levelName,
                    QStringLiteral("按20%赠送"), QString(kAdminName),
                    spreadOverYear(k, kHeavyRecharges, rng)})
            .run();
        rechargedCents += credited;
    }

    db.execute("INSERT INTO mber(id, name, sex, lv, tel, csny, booljzrq, photo, ye, csje, csjf, "
               "jf, st, ljxfje, ljxfcs, ljczje, createtime) "
               "VALUES (?, ?, 2, ?, ?, ?, 0, '', ?, 0, 0, ?, 0, ?, ?, ?, ?)",
               {kHeavyCard, name, levelName, kHeavyTel, QDate(1985, 6, 15), yuan(123456),
                spentCents / 100, yuan(spentCents), kHeavyConsumptions, yuan(rechargedCents),
                QDateTime(QDate(2025, 1, 1), QTime(8, 0))});
    tx.commit();
    std::fprintf(stderr, "added member %s with %d consumptions and %d recharges in %.1f s\n",
                 qPrintable(kHeavyCard), kHeavyConsumptions, kHeavyRecharges,
                 timer.elapsed() / 1000.0);
}

// The member panel's statements as MemberAccount.cpp runs them: "store work" is stepping them.
const char* const kPanelStatements[] = {
    "SELECT * FROM mber WHERE id = ?",
    "SELECT id, createtime, czkfk, xjfk, jf, czy, ps FROM con WHERE MberID = ? "
    "ORDER BY createtime DESC",
    "SELECT id, createtime, ssje, czje, yhsm, czy, ps FROM czjl WHERE MberID = ? "
    "ORDER BY createtime DESC",
    "SELECT id, txsj, lx, ps, czy FROM sjtx WHERE MberID = ? ORDER BY id",
    "SELECT id, createtime, jf, ps, czy FROM dhjl WHERE MberID = ? ORDER BY createtime DESC",
};
const char* const kDetailStatement = "SELECT * FROM xiangxi WHERE conid = ? ORDER BY rowid";

void printPlan(Database& db, const QString& sql, const QVariant& value) {
    std::fprintf(stderr, "  %s\n", qPrintable(sql));
    Statement plan = db.query("EXPLAIN QUERY PLAN " + sql, {value});
    while (plan.next()) {
        std::fprintf(stderr, "    -> %s\n", qPrintable(plan.text("detail")));
    }
}

// One cached store with the heavy member, opened once, and the members and texts the
// benchmarks use.
class BenchStore {
public:
    static BenchStore& get(qint64 members) {
        static std::map<qint64, std::unique_ptr<BenchStore>> stores;
        auto& store = stores[members];
        if (!store) {
            store.reset(new BenchStore(members));
        }
        return *store;
    }

    Database& db() { return *db_; }
    // A connection of its own, with nothing read yet.
    std::unique_ptr<Database> openCold() const { return openStore(path_, storeKey(), benchNow()); }
    QString ordinaryCard() const { return ordinaryCard_; }
    QString path() const { return path_; }
    qint64 detailConsumption() const { return detailConsumption_; }

private:
    explicit BenchStore(qint64 members) : path_(benchStorePath(members)), db_(open(members)) {
        // An ordinary member: the one who made the consumption in the middle of the year.
        const qint64 middleCon = db_->scalar("SELECT max(id) / 2 FROM con").toLongLong();
        ordinaryCard_ = db_->scalar("SELECT MberID FROM con WHERE id >= ? AND MberID <> ? "
                                    "ORDER BY id LIMIT 1",
                                    {middleCon, QString(kWalkInCardNumber)})
                            .toString();
        // The heavy member's newest sale, as the panel shows its detail first.
        detailConsumption_ = db_->scalar("SELECT id FROM con WHERE MberID = ? "
                                         "ORDER BY createtime DESC LIMIT 1",
                                         {kHeavyCard})
                                 .toLongLong();

        std::fprintf(stderr, "query plans on %s (heavy member %s, ordinary member %s):\n",
                     qPrintable(path_), qPrintable(kHeavyCard), qPrintable(ordinaryCard_));
        for (const char* sql : kPanelStatements) {
            printPlan(*db_, sql, kHeavyCard);
        }
        printPlan(*db_, kDetailStatement, detailConsumption_);
    }

    static std::unique_ptr<Database> open(qint64 members) {
        std::unique_ptr<Database> db = openBenchStore(members);
        addHeavyMember(*db);
        return db;
    }

    QString path_;
    std::unique_ptr<Database> db_;
    QString ordinaryCard_;
    qint64 detailConsumption_ = 0;
};

// Runs `load` once per iteration on the store's connection, warmed by a first load, or (cold)
// on a connection opened just before, untimed: opening derives the key, about 0.1 s. `load`
// returns what it loaded, which is freed after the clock stops (the panel keeps it until the
// next member). Returns the median of the loads in milliseconds and keeps the last in `last`.
template <typename Fn, typename Result>
double timedLoads(benchmark::State& state, BenchStore& store, bool cold, Fn load, Result& last) {
    if (!cold) {
        last = load(store.db());
    }
    std::vector<double> times;
    QElapsedTimer timer;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            std::unique_ptr<Database> db = store.openCold();
            state.ResumeTiming();
            timer.start();
            Result loaded = load(*db);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            state.PauseTiming();
            last = std::move(loaded);
            db.reset();
            state.ResumeTiming();
        } else {
            timer.start();
            Result loaded = load(store.db());
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            state.PauseTiming();
            last = std::move(loaded);
            state.ResumeTiming();
        }
    }
    std::sort(times.begin(), times.end());
    return times.empty() ? 0 : times[times.size() / 2];
}

// The engine's best for the panel's store work: its statements prepared once on a connection
// of the engine's own and every cell read in the form the engine holds it. Returns the rows read.
qint64 panelEngineWork(EngineConnection& engine, const QByteArray& card) {
    qint64 rows = 0;
    for (const char* sql : kPanelStatements) {
        sqlite3_stmt* s = engine.statement(sql);
        sqlite3_bind_text(s, 1, card.constData(), int(card.size()), SQLITE_STATIC);
        while (sqlite3_step(s) == SQLITE_ROW) {
            // Each cell in the form it is stored in: texts as bytes, numbers as numbers.
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                if (sqlite3_column_type(s, c) == SQLITE_TEXT) {
                    benchmark::DoNotOptimize(sqlite3_column_text(s, c));
                    benchmark::DoNotOptimize(sqlite3_column_bytes(s, c));
                } else {
                    benchmark::DoNotOptimize(sqlite3_column_double(s, c));
                }
            }
            ++rows;
        }
    }
    return rows;
}

// The engine's figure beside the program's: warm on one connection, cold on one opened just
// before each run.
double engineMilliseconds(BenchStore& store, bool cold, const QString& card) {
    const QByteArray utf8 = card.toUtf8();
    const QString path = store.path();
    if (cold) {
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            EngineConnection fresh(path);
            times.push_back(medianMilliseconds([&] { panelEngineWork(fresh, utf8); }, 1));
        }
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }
    static std::map<QString, std::unique_ptr<EngineConnection>> warm;
    auto& engine = warm[path];
    if (!engine) {
        engine = std::make_unique<EngineConnection>(path);
    }
    panelEngineWork(*engine, utf8);
    return medianMilliseconds([&] { panelEngineWork(*engine, utf8); });
}

void memberAccount(benchmark::State& state, qint64 members, bool heavy, bool cold) {
    BenchStore& store = BenchStore::get(members);
    const QString card = heavy ? kHeavyCard : store.ordinaryCard();
    MemberAccount account;
    const double programMs = timedLoads(
        state, store, cold, [&](Database& db) { return loadMemberAccount(db, card); }, account);
    if (!account.member) {
        state.SkipWithError("member not found");
    } else if (heavy && (account.consumptions.rows.size() != kHeavyConsumptions ||
                         account.recharges.rows.size() != kHeavyRecharges)) {
        state.SkipWithError("the heavy member's records are incomplete");
    }
    state.counters["consumptions"] = double(account.consumptions.rows.size());
    state.counters["recharges"] = double(account.recharges.rows.size());
    reportBesideEngine(state, programMs, engineMilliseconds(store, cold, card));
}

void consumptionDetail(benchmark::State& state, qint64 members, bool cold) {
    BenchStore& store = BenchStore::get(members);
    const qint64 id = store.detailConsumption();
    ReportTable table;
    timedLoads(
        state, store, cold, [&](Database& db) { return loadConsumptionDetail(db, id); }, table);
    if (table.rows.isEmpty()) {
        state.SkipWithError("the consumption has no detail lines");
    }
    state.counters["lines"] = double(table.rows.size());
}

void registerBenchmarks() {
    for (const qint64 members : {qint64(100000), qint64(1000000)}) {
        if (members > benchMaxMembers()) {
            continue;
        }
        // Not "/" + std::to_string(...): GCC 12 warns falsely about it here (-Wrestrict).
        const std::string n = std::string("/").append(std::to_string(members));
        // Cold loads open a connection each (about 0.1 s, untimed): a fixed count keeps the run
        // short.
        const auto timing = [](benchmark::internal::Benchmark* b, bool cold) {
            if (cold) {
                b->Iterations(1)->Repetitions(9);
            } else {
                b->Repetitions(5);
            }
            b->ReportAggregatesOnly(true);
        };
        for (const bool heavy : {true, false}) {
            for (const bool cold : {true, false}) {
                const std::string full = std::string("MemberAccount/") +
                                         (heavy ? "heavy" : "ordinary") +
                                         (cold ? "/cold" : "/warm") + n;
                timing(
                    benchmark::RegisterBenchmark(full.c_str(), memberAccount, members, heavy, cold)
                        ->Unit(benchmark::kMillisecond),
                    cold);
            }
        }
        for (const bool cold : {true, false}) {
            timing(benchmark::RegisterBenchmark(
                       ("ConsumptionDetail" + std::string(cold ? "/cold" : "/warm") + n).c_str(),
                       consumptionDetail, members, cold)
                       ->Unit(benchmark::kMicrosecond),
                   cold);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, registerBenchmarks);
}
