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

#include <memory>
#include <string>

using namespace norvex;

namespace {

const QDate kMonthStart(2025, 6, 1);
const QDate kMonthEnd(2025, 6, 30);

void monthStatistics(benchmark::State& state, qint64 members, bool cold) {
    static std::unique_ptr<Database> warm;
    if (!warm) {
        warm = openBenchStore(members);
    }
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
            goods = goodsStatistics(*db, month).size();
            state.PauseTiming();
            db.reset();
            state.ResumeTiming();
        } else {
            goods = goodsStatistics(*warm, month).size();
        }
        benchmark::DoNotOptimize(goods);
    }
    state.counters["goods_rows"] = double(goods);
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
