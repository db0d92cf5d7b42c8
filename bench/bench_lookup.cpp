// Member lookups at the counter on generated stores of 100,000 and 1,000,000 members.
//
// Stores are generated once and kept in ${NORVEX_BENCH_DATA:-<build dir>/bench-data}, and made
// again when their schema differs from the one this build creates;
// NORVEX_BENCH_MAX_MEMBERS=100000 leaves out the larger one for a quick run.

#include "BenchStores.h"

#include "core/members/MemberSearch.h"
#include "core/store/Database.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>

using namespace norvex;

namespace {

// Resident memory of this process in KiB, as the kernel counts it.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// Bytes the allocator has handed out and not taken back: unlike the resident size, this also
// grows when freed memory is reused.
double heapInUseMiB() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1048576.0;
}

// One generated store, opened once, with the texts the searches use taken from its members.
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
    MemberSearchIndex& index() { return index_; }
    const std::vector<QString>& cardNumbers() const { return cardNumbers_; }
    QString text(const std::string& name) const { return texts_.at(name); }

private:
    explicit BenchStore(qint64 members) : db_(openBenchStore(members)), index_(*db_) {
        // Card numbers spread evenly over the store, so lookups do not hit one warm page.
        const qint64 step = std::max<qint64>(1, members / 1000);
        Statement ids = db_->query("SELECT id FROM mber WHERE rowid % ? = 0", {step});
        while (ids.next()) {
            cardNumbers_.push_back(ids.text("id"));
        }
        Statement middle =
            db_->query("SELECT id, name FROM mber WHERE rowid >= ? AND length(name) = 3 LIMIT 1",
                       {members / 2});
        middle.next();
        const QString lastTel =
            db_->scalar("SELECT tel FROM mber WHERE rowid = (SELECT max(rowid) FROM mber)")
                .toString();
        texts_ = {
            {"rare_card_fragment", middle.text("id").mid(2, 7)},
            {"common_digits", "123"},
            {"name_fragment", middle.text("name").right(2)},
            {"exact_phone", lastTel},
            {"no_match", "99999999999"},
        };
    }

    std::unique_ptr<Database> db_;
    MemberSearchIndex index_;
    std::vector<QString> cardNumbers_;
    std::map<std::string, QString> texts_;
};

const char* const kSearchCases[] = {"rare_card_fragment", "common_digits", "name_fragment",
                                    "exact_phone", "no_match"};

void cardLookup(benchmark::State& state, qint64 members) {
    BenchStore& store = BenchStore::get(members);
    const std::vector<QString>& ids = store.cardNumbers();
    std::size_t next = 0;
    for (auto _ : state) {
        Statement s =
            store.db().query("SELECT * FROM mber WHERE id = ?", {ids[next++ % ids.size()]});
        if (!s.next()) {
            state.SkipWithError("member not found");
            break;
        }
        for (int c = 0; c < s.columnCount(); ++c) {
            benchmark::DoNotOptimize(s.value(c));
        }
    }
}

void indexBuild(benchmark::State& state, qint64 members) {
    BenchStore& store = BenchStore::get(members);
    // Fill the page cache with the rows the build reads, so the growth measured is the index's.
    for (Statement s = store.db().query("SELECT rowid, id, name FROM mber ORDER BY rowid");
         s.next();) {
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto index = std::make_unique<MemberSearchIndex>(store.db());
        malloc_trim(0); // hand back what earlier work freed, or the build just reuses it
        const long rssBefore = residentKiB();
        const double heapBefore = heapInUseMiB();
        state.ResumeTiming();
        index->search(QString(), 1); // the first search loads every member
        state.PauseTiming();
        state.counters["rss_growth_MiB"] = (residentKiB() - rssBefore) / 1024.0;
        state.counters["heap_growth_MiB"] = heapInUseMiB() - heapBefore;
        state.counters["index_MiB"] = double(index->memoryBytes()) / 1048576.0;
        index.reset();
        state.ResumeTiming();
    }
}

void indexSearch(benchmark::State& state, qint64 members, std::string name) {
    BenchStore& store = BenchStore::get(members);
    const QString text = store.text(name);
    std::size_t hits = store.index().search(text).size(); // loads the index outside the timing
    for (auto _ : state) {
        hits = store.index().search(text).size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
    state.SetLabel(text.toStdString());
}

void likeSearch(benchmark::State& state, qint64 members, std::string name) {
    BenchStore& store = BenchStore::get(members);
    const QString text = store.text(name);
    QString literal = text;
    literal.replace('\\', "\\\\").replace('%', "\\%").replace('_', "\\_");
    std::size_t hits = 0;
    for (auto _ : state) {
        Statement s = store.db().query(
            "SELECT id, name, lv FROM mber WHERE id LIKE ?1 ESCAPE '\\' OR name LIKE ?1 ESCAPE "
            "'\\' OR tel = ?2 ORDER BY rowid LIMIT 14",
            {'%' + literal + '%', text});
        hits = 0;
        while (s.next()) {
            ++hits;
        }
    }
    state.counters["hits"] = double(hits);
    state.SetLabel(text.toStdString());
}

void registerBenchmarks() {
    for (const qint64 members : {qint64(100000), qint64(1000000)}) {
        if (members > benchMaxMembers()) {
            continue;
        }
        const std::string n = std::to_string(members);
        benchmark::RegisterBenchmark(("CardLookup/" + n).c_str(), cardLookup, members)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("IndexBuild/" + n).c_str(), indexBuild, members)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
        for (const char* name : kSearchCases) {
            benchmark::RegisterBenchmark(("IndexSearch/" + std::string(name) + "/" + n).c_str(),
                                         indexSearch, members, std::string(name))
                ->Unit(benchmark::kMicrosecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        }
        // The plain scan for comparison, at the smaller size only: at a million it takes a third
        // of a second per search.
        if (members == 100000) {
            for (const char* name : kSearchCases) {
                benchmark::RegisterBenchmark(("LikeQuery/" + std::string(name) + "/" + n).c_str(),
                                             likeSearch, members, std::string(name))
                    ->Unit(benchmark::kMicrosecond)
                    ->Repetitions(5)
                    ->ReportAggregatesOnly(true);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, registerBenchmarks);
}
