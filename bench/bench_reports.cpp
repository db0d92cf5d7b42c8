// The report screens' queries on the generated store of 1,000,000 members and a year (2025) of
// 1,000,000 consumptions: the turnover of every day and of every month of the year, and the
// consumption records of one day. Each line shows the program's median beside the engine's
// best for the same answer on the same store (program_ms, engine_ms, ratio); the turnover also
// shows the engine scanning the year's rows (engine_scan_ms), as a report without the per-day
// totals would have to.
//
// The store is kept in ${NORVEX_BENCH_DATA:-<build dir>/bench-data} between runs.

#include "BenchStores.h"

#include "core/reports/ConsumptionReports.h"
#include "core/reports/Turnover.h"
#include "core/store/Database.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace norvex;

namespace {

constexpr qint64 kMembers = 1000000;

Database& store() {
    static std::unique_ptr<Database> db = openBenchStore(kMembers);
    return *db;
}

EngineConnection& engine() {
    static EngineConnection connection(benchStorePath(kMembers));
    return connection;
}

// Times each iteration of `work` and puts its median beside the engine's best. What `work`
// returns is freed after the clock stops, as a screen keeps its list until the next one.
template <typename Work>
void timedBesideEngine(benchmark::State& state, Work work, const std::function<void()>& best) {
    std::vector<double> times;
    QElapsedTimer timer;
    work(); // warm
    for (auto _ : state) {
        timer.start();
        const auto result = work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(result);
    }
    std::sort(times.begin(), times.end());
    best(); // warm
    reportBesideEngine(state, times[times.size() / 2], medianMilliseconds(best));
}

const QDateTime kYearStart(QDate(2025, 1, 1), QTime(0, 0));
const QDateTime kYearEnd(QDate(2026, 1, 1), QTime(0, 0));

// The engine's best for a year of per-day sums: reading the per-day totals.
void engineDayTotals() {
    sqlite3_stmt* s = engine().statement(
        "SELECT day, stored_cents, cash_cents, returned_stored_cents + returned_cash_cents, odd "
        "FROM day_totals WHERE day >= '2025-01-01' AND day <= '2026-01-01' ORDER BY day");
    qint64 sum = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        sum += sqlite3_column_int64(s, 1) + sqlite3_column_int64(s, 2) + sqlite3_column_int64(s, 3);
    }
    benchmark::DoNotOptimize(sum);
}

// And scanning the year's rows from the covering indexes, summed per day.
void engineYearScan() {
    double sum = 0;
    for (const char* sql : {"SELECT createtime, czkfk, xjfk FROM con WHERE createtime >= ? AND "
                            "createtime < ? ORDER BY createtime",
                            "SELECT createtime, je, 0 FROM thjl WHERE createtime >= ? AND "
                            "createtime < ? ORDER BY createtime"}) {
        sqlite3_stmt* s = engine().statement(sql);
        bindTime(s, 1, kYearStart);
        bindTime(s, 2, kYearEnd);
        char day[10] = {};
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto* time = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            if (time && std::memcmp(day, time, sizeof day) != 0) {
                std::memcpy(day, time, sizeof day);
            }
            sum += sqlite3_column_double(s, 1) + sqlite3_column_double(s, 2);
        }
    }
    benchmark::DoNotOptimize(sum);
}

void dailyTurnoverOfTheYear(benchmark::State& state) {
    Database& db = store();
    std::size_t days = 0;
    double total = 0;
    timedBesideEngine(
        state,
        [&] {
            auto figures = dailyTurnover(db, QDate(2025, 1, 1), QDate(2025, 12, 31));
            days = figures.size();
            total = 0;
            for (const auto& f : figures) {
                total += f.turnover();
            }
            return figures;
        },
        engineDayTotals);
    state.counters["rows"] = double(days);
    state.counters["turnover_yuan"] = total;
    state.counters["engine_scan_ms"] = medianMilliseconds(engineYearScan, 3);
}

void monthlyTurnoverOfTheYear(benchmark::State& state) {
    Database& db = store();
    std::size_t months = 0;
    timedBesideEngine(
        state,
        [&] {
            auto figures = monthlyTurnover(db, 2025, 1, 2025, 12);
            months = figures.size();
            return figures;
        },
        engineDayTotals);
    state.counters["rows"] = double(months);
}

// The day's consumption records as the engine holds them, every cell touched.
void engineRecordsOfOneDay() {
    sqlite3_stmt* s = engine().statement(
        "SELECT c.id, c.createtime, c.MberID, m.name, m.lv, c.xjfk, c.czkfk, c.jf, c.czy, c.ps "
        "FROM con c LEFT JOIN mber m ON m.id = c.MberID WHERE c.createtime BETWEEN ? AND ? "
        "ORDER BY c.createtime DESC, c.id DESC");
    bindTime(s, 1, QDateTime(QDate(2025, 6, 16), QTime(0, 0)));
    bindTime(s, 2, QDateTime(QDate(2025, 6, 16), QTime(23, 59, 59)));
    qint64 bytes = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < 10; ++c) {
            if (sqlite3_column_type(s, c) == SQLITE_TEXT) {
                sqlite3_column_text(s, c);
                bytes += sqlite3_column_bytes(s, c);
            } else {
                benchmark::DoNotOptimize(sqlite3_column_double(s, c));
            }
        }
    }
    benchmark::DoNotOptimize(bytes);
}

void consumptionRecordsOfOneDay(benchmark::State& state) {
    Database& db = store();
    const ConsumptionFilter filter{QDate(2025, 6, 16), QDate(2025, 6, 16), "不限", {}};
    int rows = 0;
    timedBesideEngine(
        state,
        [&] {
            ReportTable table = consumptionRecords(db, filter);
            rows = table.rowCount();
            return table;
        },
        engineRecordsOfOneDay);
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
