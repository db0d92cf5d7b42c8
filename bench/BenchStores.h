#pragma once

// The generated stores the benchmarks share, cached between runs, and their common main.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace norvex {

class Database;

// NORVEX_BENCH_MAX_MEMBERS, or no limit when it is unset: leaves out the larger stores.
qint64 benchMaxMembers();

// The moment every bench store is opened at, so runs do not depend on the day.
QDateTime benchNow();

// Where the store of `members` members is kept: ${NORVEX_BENCH_DATA:-<build dir>/bench-data}.
QString benchStorePath(qint64 members);

// Opens the cached store of `members` members, generating it first when it is missing or its
// schema differs from the one this build creates.
std::unique_ptr<Database> openBenchStore(qint64 members);

// Parses the Google Benchmark flags, registers the benchmarks and runs them.
int runBenchmarks(int argc, char** argv, void (*registerBenchmarks)());

} // namespace norvex
