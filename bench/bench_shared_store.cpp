// A shared store on a PostgreSQL server (NORVEX_BENCH_STORE_URL, a server of the run's own):
//  - one and four counter processes posting 15-line goods sales, flat out and every 20 ms:
//    postings per second and the latency of each posting (checks and write) at the median, the
//    90th and the 99th percentile;
//  - card lookup, the member search's load and its searches on a store of 1,000,000 members
//    (NORVEX_BENCH_MAX_MEMBERS makes it smaller).
// Each part works in a schema of its own, made anew on every run.

#include "BenchStores.h"
#include "StoreGenerator.h"

#include "core/catalogue/Goods.h"
#include "core/members/MemberSearch.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"
#include "core/transactions/GoodsSale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace norvex;

namespace {

// Sizes the pipe array and the number of counter members inserted, so no run may use more counters
// than this.
constexpr int kMaxCounters = 4;
constexpr int kLines = 15;
// Each child posts this many sales and the parent reads exactly this many doubles from its pipe.
constexpr int kSalesPerCounter = 400;

// A connection text for `schema` on the bench server, made empty first.
QString freshSchema(const QString& base, const QString& schema) {
    std::unique_ptr<Database> server = Database::connect(base);
    server->executeScript(
        QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1").arg(schema));
    return base + (base.contains(u'?') ? u'&' : u'?') + QStringLiteral("options=-csearch_path%3D") +
           schema;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    // Nearest rank by rounding p*(n-1), capped at the last index. For example, n=400 and p=0.9
    // give 359.6, so index 359; p=1.0 gives the maximum. The values come by value, so sorting
    // leaves the caller's vector as it was.
    const auto at = std::size_t(
        std::min<double>(double(values.size() - 1), p * double(values.size() - 1) + 0.5));
    return values[at];
}

// One counter: its own connection and member; writes each posting's milliseconds to `out`.
// `pace` milliseconds apart when given (a busy counter's pace), otherwise one after another.
int runCounter(const QString& url, int counter, int pace, int out) {
    std::unique_ptr<Database> db = openSharedStore(url, benchNow());
    // Card "9" plus the counter padded to 11 digits, so counter 2 gives "900000000002", matching
    // the rows countersPosting inserts.
    const QString card = QStringLiteral("9%1").arg(counter, 11, 10, QLatin1Char('0'));
    const QString level = db->scalar("SELECT lv FROM mber WHERE id = ?", {card}).toString();
    // Built once and posted again on every loop pass, so every posting carries the same 15 lines.
    const GoodsSale sale = benchGoodsSale(*db, card, level, kLines);
    std::vector<double> ms;
    QElapsedTimer timer;
    int statements = 0;
    // Installed after the sale is built, so only the postings' statements are counted; counter 0
    // reports the total divided by 400, truncated.
    db->observeStatements([&](const QString&) { ++statements; });
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kSalesPerCounter; ++i) {
        // Posting i is due at i*pace ms from the start, not from the previous posting. A late
        // posting makes the next go at once, so the pace does not drift. With pace 20, posting 3
        // is due at 60 ms, and a clock at 52 ms sleeps 8 ms.
        if (const qint64 due = qint64(i) * pace; pace > 0 && clock.elapsed() < due) {
            QThread::msleep(ulong(due - clock.elapsed()));
        }
        timer.start();
        const SaleOutcome o = postGoodsSale(*db, Operator{"admin", "111111111111"}, sale);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        // A refusal ends the child with exit code 1 before anything is written, so the parent
        // reads nothing from its pipe and counts it as failed.
        if (!o) {
            std::fprintf(stderr, "counter %d refused: %s\n", counter, qPrintable(o.message()));
            return 1;
        }
    }
    if (counter == 0) {
        std::fprintf(stderr, "statements per posting: %d\n", statements / kSalesPerCounter);
    }
    const auto bytes = qsizetype(ms.size() * sizeof(double));
    // All timings go out as raw doubles in one write; a short write makes the exit code 1.
    return ::write(out, ms.data(), std::size_t(bytes)) == bytes ? 0 : 1;
}

void countersPosting(const QString& base, int counters, int pace = 0) {
    const QString url = freshSchema(base, QStringLiteral("bench_posting"));
    {
        // This block ends the setup connection's lifetime before any fork.
        std::unique_ptr<Database> db = openSharedStore(url, benchNow());
        GeneratorOptions o;
        o.members = 1000;
        o.consumptionsPerMember = 1;
        generateStore(*db, o);
        Transaction tx(*db);
        db->execute("UPDATE sp SET kc = 100000000");
        // Always inserts four counter members, with a large balance, however many counters run.
        for (int c = 0; c < kMaxCounters; ++c) {
            db->execute("INSERT INTO mber(id, name, lv, ye, jf, st, ljxfje, ljxfcs, ljczje, "
                        "createtime) VALUES (?, ?, ?, 100000000, 0, 0, 0, 0, 0, ?)",
                        {QStringLiteral("9%1").arg(c, 11, 10, QLatin1Char('0')),
                         QStringLiteral("收银台%1").arg(c), QString::fromUtf8(kDefaultLevelName),
                         benchNow()});
        }
        tx.commit();
    }
    int pipes[kMaxCounters][2];
    std::vector<pid_t> pids;
    QElapsedTimer wall;
    wall.start();
    for (int c = 0; c < counters; ++c) {
        if (pipe(pipes[c]) != 0) {
            std::perror("pipe");
            return;
        }
        // The child closes its read end and leaves through _exit with runCounter's result,
        // skipping the exit handlers of the state it copied from the parent.
        const pid_t pid = fork();
        if (pid == 0) {
            close(pipes[c][0]);
            _exit(runCounter(url, c, pace, pipes[c][1]));
        }
        // The parent closes each write end so that a read returns 0 once the child exits;
        // otherwise a child that stopped early would leave the read waiting.
        close(pipes[c][1]);
        pids.push_back(pid);
    }
    std::vector<double> all;
    for (int c = 0; c < counters; ++c) {
        std::vector<double> ms(kSalesPerCounter);
        const auto want = ssize_t(ms.size() * sizeof(double));
        ssize_t got = 0;
        // Loops because a pipe read may return fewer bytes than asked, and stops at end of file or
        // on an error.
        while (got < want) {
            const ssize_t n = read(pipes[c][0], reinterpret_cast<char*>(ms.data()) + got,
                                   std::size_t(want - got));
            if (n <= 0) {
                break;
            }
            got += n;
        }
        close(pipes[c][0]);
        // Keeps only whole doubles, so a counter that stopped early adds just the timings it sent.
        all.insert(all.end(), ms.begin(), ms.begin() + got / ssize_t(sizeof(double)));
    }
    int failed = 0;
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child counts as failed unless it exited normally with 0, whether it was refused, wrote
        // short or was killed.
        failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The wall time spans from before the first fork until every child is reaped; postings_per_s
    // divides all postings by it.
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    std::printf("SharedStore/GoodsSale/lines:%d/counters:%d/pace_ms:%d  postings=%zu  "
                "failed_counters=%d  postings_per_s=%.0f  median_ms=%.2f  p90_ms=%.2f  "
                "p99_ms=%.2f  max_ms=%.2f\n",
                kLines, counters, pace, all.size(), failed, double(all.size()) / seconds,
                percentile(all, 0.5), percentile(all, 0.9), percentile(all, 0.99),
                percentile(all, 1.0));
}

void lookups(const QString& base, qint64 members) {
    const QString url = freshSchema(base, QStringLiteral("bench_lookup"));
    std::unique_ptr<Database> db = openSharedStore(url, benchNow());
    QElapsedTimer timer;
    timer.start();
    GeneratorOptions o;
    o.members = members;
    o.consumptionsPerMember = 0;
    o.rechargesPerMember = 0;
    o.returnsPerMember = 0;
    generateStore(*db, o);
    // Refreshes the planner statistics after the bulk load, before anything is timed.
    db->executeScript("ANALYZE");
    std::printf("SharedStore/generate/members:%lld  seconds=%.1f\n", qlonglong(members),
                double(timer.nsecsElapsed()) / 1e9);

    std::vector<QString> cards;
    // Samples about 1,000 cards: 1,000,000 members give step 1,000, while fewer than 1,000 members
    // give step 1, so every member.
    const qint64 step = std::max<qint64>(1, members / 1000);
    for (Statement s = db->query("SELECT id FROM mber WHERE rowid % ? = 0", {step}); s.next();) {
        cards.push_back(s.text("id"));
    }
    std::vector<double> ms;
    // Three rounds over the same cards, with all timings pooled into one percentile.
    for (int round = 0; round < 3; ++round) {
        for (const QString& card : cards) {
            timer.start();
            Statement s = db->query("SELECT * FROM mber WHERE id = ?", {card});
            if (!s.next()) {
                std::fprintf(stderr, "member %s not found\n", qPrintable(card));
                return;
            }
            // Reads every column so the timing covers fetching the whole row.
            for (int c = 0; c < s.columnCount(); ++c) {
                (void)s.value(c);
            }
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    std::printf("SharedStore/CardLookup/members:%lld  median_ms=%.3f  p99_ms=%.3f\n",
                qlonglong(members), percentile(ms, 0.5), percentile(ms, 0.99));

    MemberSearchIndex index(*db);
    timer.start();
    index.search(QString(), 1); // the first search loads every member
    std::printf("SharedStore/SearchIndexLoad/members:%lld  seconds=%.2f\n", qlonglong(members),
                double(timer.nsecsElapsed()) / 1e9);
    // The name of the member at rowid members/2; its last two characters become a search text.
    const QString middle =
        db->scalar("SELECT name FROM mber WHERE rowid = ?", {members / 2}).toString();
    // Searches for seven characters from position 2 of the middle sampled card, "123", the middle
    // name's tail, and a fixed text, each timed 200 times.
    for (const QString& text : {cards[cards.size() / 2].mid(2, 7), QStringLiteral("123"),
                                middle.right(2), QStringLiteral("无此人")}) {
        ms.clear();
        for (int i = 0; i < 200; ++i) {
            timer.start();
            const auto hits = index.search(text);
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
            (void)hits;
        }
        std::printf("SharedStore/Search/members:%lld/text:%s  median_ms=%.3f  p99_ms=%.3f\n",
                    qlonglong(members), qPrintable(text), percentile(ms, 0.5),
                    percentile(ms, 0.99));
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString base = qEnvironmentVariable("NORVEX_BENCH_STORE_URL");
    // Exit codes: 2 for a missing server, 1 for a StoreError, 0 otherwise.
    if (base.isEmpty()) {
        std::fprintf(stderr, "bench_shared_store: NORVEX_BENCH_STORE_URL names no server\n");
        return 2;
    }
    try {
        // One counter alone, then four at once: the difference is the waiting for each other.
        countersPosting(base, 1);
        countersPosting(base, kMaxCounters);
        // Each counter posting every 20 ms: far busier than a shop, yet not flat out.
        countersPosting(base, 1, 20);
        countersPosting(base, kMaxCounters, 20);
        // Any value, even an empty one, skips the lookup part.
        if (!qEnvironmentVariableIsSet("NORVEX_BENCH_POSTING_ONLY")) {
            lookups(base, std::min<qint64>(1000000, benchMaxMembers()));
        }
    } catch (const StoreError& e) {
        std::fprintf(stderr, "bench_shared_store: %s (%s)\n", qPrintable(e.message()),
                     qPrintable(e.detail()));
        return 1;
    }
    return 0;
}
