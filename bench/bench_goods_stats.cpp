// Goods consumption statistics of one month on the generated store of 1,000,000 members
// (1,000,000 consumptions over 2025), on a warm connection and on one opened just before.
//
// Stores are generated once and kept in ${NORVEX_BENCH_DATA:-<build dir>/bench-data};
// NORVEX_BENCH_MAX_MEMBERS=100000 runs on the smaller store only.

#include "BenchStores.h"

#include "core/reports/GoodsStatistics.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

using namespace norvex;

namespace {

const QDate kMonthStart(2025, 6, 1);
const QDate kMonthEnd(2025, 6, 30);

// The engine's best for the same month: the lines stepped from the same indexes and summed per
// code, with nothing ordered and no text made.
void engineMonth(EngineConnection& engine) {
    sqlite3_stmt* s = engine.statement("SELECT x.spid, x.sl, x.je FROM con c JOIN xiangxi x "
                                       "ON x.conid = c.id WHERE c.createtime BETWEEN ? AND ?");
    bindTime(s, 1, QDateTime(kMonthStart, QTime(0, 0)));
    bindTime(s, 2, QDateTime(kMonthEnd, QTime(23, 59, 59)));
    std::unordered_map<std::string, std::pair<double, double>> sums;
    std::string code;
    while (sqlite3_step(s) == SQLITE_ROW) {
        code.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                    std::size_t(sqlite3_column_bytes(s, 0)));
        auto& sum = sums[code];
        sum.first += sqlite3_column_double(s, 1);
        sum.second += sqlite3_column_double(s, 2);
    }
    benchmark::DoNotOptimize(sums.size());
}

void monthStatistics(benchmark::State& state, qint64 members, bool cold) {
    static std::unique_ptr<Database> warm;
    if (!warm) {
        warm = openBenchStore(members);
    }
    std::vector<double> times;
    QElapsedTimer timer;
    const GoodsStatisticsQuery month{kMonthStart, kMonthEnd, {}, {}};
    qint64 goods = 0;
    if (!cold) {
        goods = goodsStatistics(*warm, month).size();
    }
    for (auto _ : state) {
        if (cold) {
            // Opening derives the key (about 0.1 s): not part of the report.
            state.PauseTiming();
            std::unique_ptr<Database> db =
                openStore(benchStorePath(members), storeKey(), benchNow());
            state.ResumeTiming();
            timer.start();
            goods = goodsStatistics(*db, month).size();
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            state.PauseTiming();
            db.reset();
            state.ResumeTiming();
        } else {
            timer.start();
            goods = goodsStatistics(*warm, month).size();
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        benchmark::DoNotOptimize(goods);
    }
    state.counters["goods_rows"] = double(goods);
    // The engine on a connection of its own, opened just before each run when cold.
    const QString path = benchStorePath(members);
    static std::unique_ptr<EngineConnection> engine;
    double engineMs = 0;
    if (cold) {
        std::vector<double> engineTimes;
        for (int i = 0; i < 3; ++i) {
            EngineConnection fresh(path);
            engineTimes.push_back(medianMilliseconds([&] { engineMonth(fresh); }, 1));
        }
        std::sort(engineTimes.begin(), engineTimes.end());
        engineMs = engineTimes[1];
    } else {
        if (!engine) {
            engine = std::make_unique<EngineConnection>(path);
        }
        engineMonth(*engine);
        engineMs = medianMilliseconds([&] { engineMonth(*engine); }, 5);
    }
    std::sort(times.begin(), times.end());
    reportBesideEngine(state, times.empty() ? 0 : times[times.size() / 2], engineMs);
    state.counters["lines"] =
        warm->scalar("SELECT count(*) FROM con c JOIN xiangxi x "
                     "ON x.conid = c.id WHERE c.createtime BETWEEN ? AND ?",
                     {QDateTime(kMonthStart, QTime(0, 0)), QDateTime(kMonthEnd, QTime(23, 59, 59))})
            .toDouble();
}

void registerBenchmarks() {
    const qint64 members = benchMaxMembers() >= 1000000 ? 1000000 : 100000;
    const std::string n = std::string("/").append(std::to_string(members));
    for (const bool cold : {true, false}) {
        auto* b = benchmark::RegisterBenchmark(
            ("GoodsStatisticsMonth" + std::string(cold ? "/cold" : "/warm") + n).c_str(),
            monthStatistics, members, cold);
        b->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true);
        if (cold) {
            b->Iterations(1)->Repetitions(5);
        } else {
            b->Repetitions(5);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, registerBenchmarks);
}
