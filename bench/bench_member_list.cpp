// The console's member list on generated stores: the simple search (through the in-memory
// index, as the console runs it) and the disabled list, page by page, as the paging buttons run
// them (page count, then the page's lines).
//
// Stores are shared with the other benchmarks in ${NORVEX_BENCH_DATA:-<build dir>/bench-data};
// NORVEX_BENCH_MAX_MEMBERS=100000 leaves out the larger one for a quick run.

#include "BenchStores.h"

#include "core/members/MemberList.h"
#include "core/members/MemberSearch.h"
#include "core/store/Database.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

using namespace norvex;

namespace {

std::unique_ptr<Database>& storeOf(qint64 members) {
    static std::map<qint64, std::unique_ptr<Database>> stores;
    auto& db = stores[members];
    if (!db) {
        db = openBenchStore(members);
    }
    return db;
}

// The in-memory index the console searches through, built once per store like the console's.
MemberSearchIndex& indexOf(qint64 members) {
    static std::map<qint64, std::unique_ptr<MemberSearchIndex>> indexes;
    auto& index = indexes[members];
    if (!index) {
        index = std::make_unique<MemberSearchIndex>(*storeOf(members));
        index->search("warm-up", 1);
    }
    return *index;
}

// A card number fragment held by a single member in the middle of the store.
QString rareFragment(Database& db, qint64 members) {
    return db.scalar("SELECT substr(id, 3, 8) FROM mber WHERE rowid >= ? LIMIT 1", {members / 2})
        .toString();
}

// The search text and level of a case; the disabled list has none.
std::pair<QString, QString> searchOf(Database& db, qint64 members, const std::string& name) {
    if (name == "common_digits") {
        return {"123", QString()};
    }
    if (name == "surname") {
        return {QStringLiteral("王"), QString()};
    }
    if (name == "surname_top_level") {
        return {QStringLiteral("王"),
                db.scalar("SELECT name FROM lv ORDER BY rowid DESC LIMIT 1").toString()};
    }
    if (name == "rare_card_fragment") {
        return {rareFragment(db, members), QString()};
    }
    return {"99999999999", QString()}; // no_match
}

MemberQuery queryFor(Database& db, qint64 members, const std::string& name) {
    if (name == "disabled") {
        return disabledMembers();
    }
    const auto [text, level] = searchOf(db, members, name);
    return simpleMemberSearch(db, indexOf(members), text, level);
}

// The search button: the members found through the index, the page count and the first page.
void searchClick(benchmark::State& state, qint64 members, std::string name) {
    Database& db = *storeOf(members);
    MemberSearchIndex& index = indexOf(members);
    const auto [text, level] = searchOf(db, members, name);
    int lines = 0;
    for (auto _ : state) {
        const MemberQuery q = simpleMemberSearch(db, index, text, level);
        lines = memberListPages(db, q) > 0 ? memberListPage(db, q, 1).rowCount() : 0;
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = lines;
}

void listPage(benchmark::State& state, qint64 members, std::string name) {
    Database& db = *storeOf(members);
    const MemberQuery q = queryFor(db, members, name);
    const int page = int(state.range(0));
    int pages = 0;
    int lines = 0;
    for (auto _ : state) {
        pages = memberListPages(db, q);
        lines = page <= pages ? memberListPage(db, q, page).rowCount() : 0;
        benchmark::DoNotOptimize(lines);
    }
    state.counters["pages"] = pages;
    state.counters["lines"] = lines;
}

void registerBenchmarks() {
    const char* const cases[] = {"common_digits",      "surname", "surname_top_level", "disabled",
                                 "rare_card_fragment", "no_match"};
    for (const qint64 members : {qint64(100000), qint64(1000000)}) {
        if (members > benchMaxMembers()) {
            continue;
        }
        for (const char* name : cases) {
            if (std::string(name) != "disabled") {
                benchmark::RegisterBenchmark(
                    ("MemberListSearch/" + std::string(name) + "/" + std::to_string(members))
                        .c_str(),
                    searchClick, members, std::string(name))
                    ->Unit(benchmark::kMillisecond)
                    ->Repetitions(3)
                    ->ReportAggregatesOnly(true);
            }
            auto* b = benchmark::RegisterBenchmark(
                ("MemberListPage/" + std::string(name) + "/" + std::to_string(members)).c_str(),
                listPage, members, std::string(name));
            b->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
            // Full pages of a query that fills all ten; the first page of the others.
            if (std::string(name) == "rare_card_fragment" || std::string(name) == "no_match") {
                b->Arg(1);
            } else {
                b->DenseRange(1, 10, 1);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, registerBenchmarks);
}
