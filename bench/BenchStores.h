#pragma once

// The generated stores the benchmarks share, cached between runs, and their common main.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace benchmark {
class State;
}
struct sqlite3;
struct sqlite3_stmt;

namespace norvex {

class Database;
struct GoodsSale;

// NORVEX_BENCH_MAX_MEMBERS, or no limit when it is unset: leaves out the larger stores.
qint64 benchMaxMembers();

// The moment every bench store is opened at, so runs do not depend on the day.
QDateTime benchNow();

// Where the store of `members` members is kept: ${NORVEX_BENCH_DATA:-<build dir>/bench-data}.
QString benchStorePath(qint64 members);

// Opens the cached store of `members` members, generating it first when it is missing or its
// schema differs from the one this build creates.
std::unique_ptr<Database> openBenchStore(qint64 members);

// The sale the posting benchmarks time: one unit of each of the first `lines` goods by code, to
// `card` of `level`, paid from the balance without a password. Fewer lines when the store has
// fewer goods.
GoodsSale benchGoodsSale(Database& db, const QString& card, const QString& level, int lines);

// The engine used directly on a store file, for the best it gives beside the program's figure:
// a connection of its own keyed and tuned as the program's (page cache included), statements
// prepared once and read by position, nothing converted that the engine does not hand over.
class EngineConnection {
public:
    explicit EngineConnection(const QString& path);
    ~EngineConnection();
    EngineConnection(const EngineConnection&) = delete;
    EngineConnection& operator=(const EngineConnection&) = delete;

    // The statement of `sql`, prepared on first use and reset with nothing bound.
    sqlite3_stmt* statement(const char* sql);

private:
    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> statements_;
};

// Runs `work` `runs` times and returns the median in milliseconds.
double medianMilliseconds(const std::function<void()>& work, int runs = 9);

// Puts the program's median and the engine's best beside each other on the benchmark's line:
// program_ms, engine_ms and their ratio.
void reportBesideEngine(benchmark::State& state, double programMs, double engineMs);

// Binds a date/time as the store keeps it.
void bindTime(sqlite3_stmt* statement, int position, const QDateTime& t);

// Parses the Google Benchmark flags, registers the benchmarks and runs them.
int runBenchmarks(int argc, char** argv, void (*registerBenchmarks)());

} // namespace norvex
