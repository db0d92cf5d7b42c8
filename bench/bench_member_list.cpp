// The console's member list on generated stores: the simple search and the disabled list,
// page by page, as the paging buttons run them (page count, then the page's lines).
//
// Stores are shared with the other benchmarks in ${NORVEX_BENCH_DATA:-<build dir>/bench-data};
// NORVEX_BENCH_MAX_MEMBERS=100000 leaves out the larger one for a quick run.

#include "BenchStores.h"

#include "core/members/MemberList.h"
#include "core/store/Database.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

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

// A card number fragment held by a single member in the middle of the store.
QString rareFragment(Database& db, qint64 members) {
    return db.scalar("SELECT substr(id, 3, 8) FROM mber WHERE rowid >= ? LIMIT 1", {members / 2})
        .toString();
}

MemberQuery queryFor(Database& db, qint64 members, const std::string& name) {
    if (name == "disabled") {
        return disabledMembers();
    }
    if (name == "common_digits") {
        return simpleMemberSearch("123", QString());
    }
    if (name == "surname") {
        return simpleMemberSearch(QStringLiteral("王"), QString());
    }
    if (name == "surname_top_level") {
        const QString top = db.scalar("SELECT name FROM lv ORDER BY rowid DESC LIMIT 1").toString();
        return simpleMemberSearch(QStringLiteral("王"), top);
    }
    if (name == "rare_card_fragment") {
        return simpleMemberSearch(rareFragment(db, members), QString());
    }
    return simpleMemberSearch("99999999999", QString()); // no_match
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
