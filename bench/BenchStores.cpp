/*
 * Keeps generated member stores cached on disk for the benchmarks and gives them shared timing
 * helpers. openBenchStore looks for members-N.qdb in the bench data folder and compares a dump of
 * its schema with that of a freshly made store. When the file is missing or the schemas differ, it
 * regenerates the store from the fixed seed, writing a .part file that is renamed once closed.
 * EngineConnection opens the same file directly through SQLite with the store key and page
 * settings and caches prepared statements by SQL text, so reportBesideEngine can set the program's
 * median beside the engine's. runBenchmarks is the common main.
 */
#include "BenchStores.h"

#include "StoreGenerator.h"

#include "core/catalogue/Goods.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"
#include "core/transactions/GoodsSale.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace norvex {

namespace {

constexpr quint64 kSeed = 20250101; // one seed, so every benchmark measures the same stores

QString dataFolder() {
    const QString fromEnv = qEnvironmentVariable("NORVEX_BENCH_DATA");
    return fromEnv.isEmpty() ? QStringLiteral(NORVEX_BENCH_DEFAULT_DATA) : fromEnv;
}

void removeStoreFiles(const QString& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        QFile::remove(path + suffix);
    }
}

// Every table, index and trigger with its statement, and the schema version.
QByteArray schemaText(Database& db) {
    // The version line comes first, so stores differing only in user_version still differ. The
    // engine's own sqlite_ objects are left out, and ORDER BY makes the text independent of
    // creation order.
    QByteArray text = "user_version " + db.scalar("PRAGMA user_version").toByteArray() + '\n';
    Statement s = db.query("SELECT type, name, sql FROM sqlite_master "
                           "WHERE substr(name, 1, 7) <> 'sqlite_' ORDER BY type, name");
    while (s.next()) {
        text += (s.text("type") + ' ' + s.text("name") + ' ' + s.text("sql") + '\n').toUtf8();
    }
    return text;
}

// The schema of a store made now: a cached store must match it or be made again.
const QByteArray& currentSchema() {
    static const QByteArray schema = [] {
        // db is declared after dir, so the store closes before the temporary folder is removed.
        // The lambda runs once per process, and later calls return the cached text.
        QTemporaryDir dir;
        std::unique_ptr<Database> db =
            openStore(dir.filePath("schema.qdb"), storeKey(), benchNow());
        return schemaText(*db);
    }();
    return schema;
}

QString fingerprint(const QByteArray& schema) {
    return QString::fromLatin1(
        QCryptographicHash::hash(schema, QCryptographicHash::Sha1).toHex().left(12));
}

// True when the cached store exists and was made with the current schema; removes it otherwise.
bool cachedStoreUsable(const QString& path) {
    if (!QFileInfo::exists(path)) {
        return false;
    }
    QByteArray schema;
    // A store that cannot be opened leaves schema empty. Empty never equals the current schema,
    // which always starts with the user_version line, so such a file is removed and generated
    // again.
    try {
        std::unique_ptr<Database> db = openStore(path, storeKey(), benchNow());
        schema = schemaText(*db);
    } catch (const StoreError& e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), e.what());
    }
    if (schema == currentSchema()) {
        return true;
    }
    std::fprintf(stderr, "%s has schema %s, this build makes %s: generating it again\n",
                 qPrintable(path), qPrintable(fingerprint(schema)),
                 qPrintable(fingerprint(currentSchema())));
    removeStoreFiles(path);
    return false;
}

void generate(const QString& path, qint64 members) {
    // Made under another name first, so an interrupted run leaves no half store behind.
    const QString partial = path + ".part";
    // Clears a .part file left by an interrupted run, together with its journal and log files.
    removeStoreFiles(partial);
    std::fprintf(stderr, "generating %s ...\n", qPrintable(path));
    QElapsedTimer timer;
    timer.start();
    {
        std::unique_ptr<Database> db = openStore(partial, storeKey(), benchNow());
        GeneratorOptions options;
        options.seed = kSeed;
        options.members = members;
        generateStore(*db, options);
    } // closing folds the write-ahead log into the file
    // The rename runs only after the Database above is destroyed, so the file under the final name
    // is always complete.
    QFile::rename(partial, path);
    std::fprintf(stderr, "generated in %.1f s, %.0f MiB\n", timer.elapsed() / 1000.0,
                 QFileInfo(path).size() / 1048576.0);
}

} // namespace

GoodsSale benchGoodsSale(Database& db, const QString& card, const QString& level, int lines) {
    // Lines come from the first `lines` rows of sp in code order. Payment is from stored value
    // with an empty password, at benchNow.
    Cart cart(card, QString(), level);
    for (Statement goods = db.query("SELECT spid FROM sp ORDER BY spid LIMIT ?", {lines});
         goods.next();) {
        cart.add(db, *findGoods(db, goods.text("spid")), Money::yuan(1), 2);
    }
    GoodsSale sale;
    sale.cart = cart;
    sale.payment = SalePayment::storedValue(QString());
    sale.now = benchNow();
    sale.decimals = 2;
    return sale;
}

qint64 benchMaxMembers() {
    bool ok = false;
    // When the variable is unset or not a number, ok stays false and there is no limit; "0" parses
    // and is a real limit.
    const qint64 n = qEnvironmentVariable("NORVEX_BENCH_MAX_MEMBERS").toLongLong(&ok);
    return ok ? n : std::numeric_limits<qint64>::max();
}

QDateTime benchNow() {
    return QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
}

// For example, 1000 members gives <data folder>/members-1000.qdb.
QString benchStorePath(qint64 members) {
    return QStringLiteral("%1/members-%2.qdb").arg(dataFolder()).arg(members);
}

std::unique_ptr<Database> openBenchStore(qint64 members) {
    QDir().mkpath(dataFolder());
    const QString path = benchStorePath(members);
    if (!cachedStoreUsable(path)) {
        generate(path, members);
    }
    return openStore(path, storeKey(), benchNow());
}

EngineConnection::EngineConnection(const QString& path) {
    const QByteArray key = storeKey();
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
        sqlite3_key(db_, key.constData(), int(key.size())) != SQLITE_OK) {
        throw StoreError(QStringLiteral("cannot open %1 directly").arg(path));
    }
    // The page size and cache follow the program's settings, with the cache given in KiB as a
    // negative cache_size. The count from sqlite_master forces a first read, so a wrong key fails
    // here rather than inside a timed statement.
    const QByteArray pragmas =
        QStringLiteral("PRAGMA cipher_page_size = %1; PRAGMA cache_size = -%2; "
                       "SELECT count(*) FROM sqlite_master;")
            .arg(kStorePageSize)
            .arg(pageCacheBytes(QFileInfo(path).size()) / 1024)
            .toUtf8();
    if (sqlite3_exec(db_, pragmas.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw StoreError(QStringLiteral("cannot read %1 directly").arg(path));
    }
}

EngineConnection::~EngineConnection() {
    for (auto& [sql, statement] : statements_) {
        sqlite3_finalize(statement);
    }
    sqlite3_close(db_);
}

sqlite3_stmt* EngineConnection::statement(const char* sql) {
    // The map is keyed by SQL text, so the same text returns the same prepared statement. A failed
    // prepare leaves a null entry, which is prepared again on the next call.
    sqlite3_stmt*& statement = statements_[sql];
    if (!statement) {
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
            throw StoreError(QString::fromUtf8(sqlite3_errmsg(db_)));
        }
    }
    // Every hand-out is reset and cleared, so callers start unbound and fresh even if the last use
    // stopped partway through its results.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return statement;
}

double medianMilliseconds(const std::function<void()>& work, int runs) {
    std::vector<qint64> times;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed());
    }
    std::sort(times.begin(), times.end());
    // After sorting, the middle element is taken: index 4 for the default 9 runs, and the upper of
    // the two middles for an even count.
    return double(times[times.size() / 2]) / 1e6;
}

void reportBesideEngine(benchmark::State& state, double programMs, double engineMs) {
    state.counters["program_ms"] = programMs;
    state.counters["engine_ms"] = engineMs;
    // For example, 3.0 ms against 1.5 ms gives a ratio of 2. An engine time of zero gives a ratio
    // of 0 rather than a division by zero.
    state.counters["ratio"] = engineMs > 0 ? programMs / engineMs : 0;
}

void bindTime(sqlite3_stmt* statement, int position, const QDateTime& t) {
    // SQLITE_TRANSIENT makes SQLite copy the text, because the UTF-8 array is a temporary that
    // ends with this statement.
    sqlite3_bind_text(statement, position, toStoreText(t).toUtf8().constData(), -1,
                      SQLITE_TRANSIENT);
}

int runBenchmarks(int argc, char** argv, void (*registerBenchmarks)()) {
    benchmark::Initialize(&argc, argv);
    // Unrecognised flags end the run with 1 before any benchmark is registered.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace norvex
