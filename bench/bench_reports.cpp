// The report screens' queries on the generated store of 1,000,000 members and a year (2025) of
// 1,000,000 consumptions: the turnover of every day and of every month of the year, and the
// consumption records of one day.
//
// The store is kept in ${NORVEX_BENCH_DATA:-<build dir>/bench-data} between runs.

#include "BenchStores.h"

#include "core/reports/ConsumptionReports.h"
#include "core/reports/Turnover.h"
#include "core/store/Database.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace norvex;

namespace {

constexpr qint64 kMembers = 1000000;

Database& store() {
    static std::unique_ptr<Database> db = openBenchStore(kMembers);
    return *db;
}

void dailyTurnoverOfTheYear(benchmark::State& state) {
    Database& db = store();
    std::size_t days = 0;
    double total = 0;
    for (auto _ : state) {
        const auto figures = dailyTurnover(db, QDate(2025, 1, 1), QDate(2025, 12, 31));
        days = figures.size();
        total = 0;
        for (const auto& f : figures) {
            total += f.turnover();
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["rows"] = double(days);
    state.counters["turnover_yuan"] = total;
}

void monthlyTurnoverOfTheYear(benchmark::State& state) {
    Database& db = store();
    std::size_t months = 0;
    for (auto _ : state) {
        const auto figures = monthlyTurnover(db, 2025, 1, 2025, 12);
        months = figures.size();
        benchmark::DoNotOptimize(figures.data());
    }
    state.counters["rows"] = double(months);
}

void consumptionRecordsOfOneDay(benchmark::State& state) {
    Database& db = store();
    const ConsumptionFilter filter{QDate(2025, 6, 16), QDate(2025, 6, 16), "不限", {}};
    int rows = 0;
    for (auto _ : state) {
        const ReportTable table = consumptionRecords(db, filter);
        rows = table.rowCount();
        benchmark::DoNotOptimize(table.rows.data());
    }
    state.counters["rows"] = rows;
}

void registerBenchmarks() {
    if (kMembers > benchMaxMembers()) {
        return;
    }
    benchmark::RegisterBenchmark("Turnover/daily/year:2025", dailyTurnoverOfTheYear)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Turnover/monthly/year:2025", monthlyTurnoverOfTheYear)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ConsumptionRecords/day:2025-06-16", consumptionRecordsOfOneDay)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, registerBenchmarks);
}
