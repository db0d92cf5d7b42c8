// Importing 100,000 members from a CSV file made for the run: reading the file alone, reading
// and checking it against a fresh store (the preview of every row), and the confirmed import
// that writes the members, their opening ledger rows and the log entry in one transaction.
// Each iteration of the confirmed import starts from a new empty store, made outside the timing.

#include "BenchStores.h"

#include "core/import/ImportTable.h"
#include "core/import/MemberImport.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <memory>
#include <string>

using namespace norvex;

namespace {

// Builds one CSV member list per process and runs three benchmarks on it: reading it, reading and
// checking it against an empty store, and reading, checking and importing it. All files sit in one
// temporary folder that lives as long as the process. memberFile writes the CSV on its first call,
// and every later call returns the same path, so the cost of making the file stays out of every
// timing. freshStore opens a numbered store, so each import starts from empty files. The column
// mapping is guessed from the file's own first row each time it is read.
constexpr int kMembers = 100000;

QTemporaryDir& workFolder() {
    static QTemporaryDir dir;
    return dir;
}

// A shop's member list as its old program would export it, in GBK, every row valid.
const QString& memberFile() {
    // The lambda runs only once, on the first call; the static keeps the path for every benchmark
    // after that.
    static const QString path = [] {
        const QString file = workFolder().filePath(QStringLiteral("members.csv"));
        QString text =
            QStringLiteral("会员卡号,姓名,性别,联系电话,会员类型,余额,积分,截止日期,备注\r\n");
        const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周");
        for (int i = 0; i < kMembers; ++i) {
            // Row i=0, traced: card 800000000, name 王某0, 女 (i is even), phone 13900000000, 金卡 (i%3
            // is 0), balance 0.00, points 0, an end date of 2027-01-01 (i%4 is 0), and the quoted
            // remark (i%50 is 0). The quotes keep the comma inside the remark from splitting the
            // field.
            text +=
                QStringLiteral("%1,%2某%3,%4,1%5,%6,%7.%8,%9,%10,%11\r\n")
                    .arg(QString::number(800000000 + i), QString(surnames.at(i % 10)),
                         QString::number(i), i % 2 ? QStringLiteral("男") : QStringLiteral("女"))
                    .arg(3900000000LL + i)
                    .arg(i % 3 ? QStringLiteral("普通会员") : QStringLiteral("金卡"))
                    .arg(i % 5000)
                    .arg(i % 100, 2, 10, QLatin1Char('0'))
                    .arg(i % 800)
                    .arg(i % 4 ? QString()
                               : QDate(2027, 1, 1).addDays(i % 700).toString(Qt::ISODate))
                    .arg(i % 50 ? QString() : QStringLiteral("\"老会员, 常来\""));
        }
        // The text is built as QString and encoded only here, so the file's bytes are GB18030
        // rather than UTF-8.
        QStringEncoder gbk("GB18030");
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(gbk.encode(text));
        return file;
    }();
    return path;
}

// A new store with the levels the file names.
std::unique_ptr<Database> freshStore(int n) {
    const QString path = workFolder().filePath(QStringLiteral("store-%1.qdb").arg(n));
    // Removing the SQLite -wal and -shm files along with the store means that files left by an
    // earlier run cannot carry old rows into the new store.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        QFile::remove(path + QLatin1String(suffix));
    }
    std::unique_ptr<Database> db = openStore(path, storeKey(), benchNow());
    db->execute("INSERT INTO lv(name, csje, csjf, zk, czbl, jf) VALUES (?, 0, 0, 95, 0, 0)",
                {QStringLiteral("金卡")});
    return db;
}

MemberColumns fileColumns(const ImportTable& table) {
    // value(0) gives an empty row when the table has none, so an empty file does not index out of
    // range.
    return guessMemberColumns(table.rows.value(0));
}

void readFile(benchmark::State& state) {
    const QString& path = memberFile();
    qsizetype rows = 0;
    for (auto _ : state) {
        const ImportTableRead read = readImportFile(path);
        rows = read.table.rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}

void readAndCheck(benchmark::State& state) {
    const QString& path = memberFile();
    // Store 0 is used only here; the import benchmark numbers its stores from 1, so the two never
    // share a file.
    std::unique_ptr<Database> db = freshStore(0);
    size_t accepted = 0;
    for (auto _ : state) {
        const ImportTableRead read = readImportFile(path);
        const MemberImportCheck check = checkMemberImport(*db, read.table, fileColumns(read.table));
        accepted = check.accepted.size();
        benchmark::DoNotOptimize(accepted);
    }
    state.counters["accepted"] = double(accepted);
}

void readCheckAndStore(benchmark::State& state) {
    const QString& path = memberFile();
    const Operator actor{QStringLiteral("admin"), QString::fromLatin1(kAdminPermissions)};
    size_t stored = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // ++run gives 1, 2, ... so each timed import writes into its own empty store.
        std::unique_ptr<Database> db = freshStore(++run);
        state.ResumeTiming();
        const ImportTableRead read = readImportFile(path);
        const MemberImportCheck done =
            importMembers(*db, actor, read.table, fileColumns(read.table), benchNow());
        stored = done.accepted.size();
        benchmark::DoNotOptimize(stored);
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.counters["stored"] = double(stored);
    // Every generated row is valid, so any count other than kMembers means rows were rejected or
    // lost.
    if (stored != size_t(kMembers)) {
        state.SkipWithError("not every member was stored");
    }
}

void registerBenchmarks() {
    const std::string n = std::to_string(kMembers);
    // The iteration counts are fixed rather than left for the library to choose.
    benchmark::RegisterBenchmark(("ImportMembers/read_csv/" + n).c_str(), readFile)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark(("ImportMembers/read_and_check/" + n).c_str(), readAndCheck)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark(("ImportMembers/read_check_and_store/" + n).c_str(),
                                 readCheckAndStore)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, registerBenchmarks);
}
