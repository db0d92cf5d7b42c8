/*
 * Builds a demo store in a temporary folder with createDemoStore and checks it against the store's
 * own rules. checkStore must report no difference, and the table counts must match the returned
 * DemoSummary. Sales must span the 30 days before the given moment and end no later than it, and
 * the monthly and daily turnover reports must show business. Each parameterised case fixes its own
 * now; one sits in the first seconds of a month, so the current month holds only that day's
 * business. Two more tests expect the same moment to give identical members and payment totals in
 * two folders. They also expect an existing store to make createDemoStore throw StoreError,
 * leaving the file's bytes unchanged and no '.demo' file behind.
 */
#include "TempStore.h"

#include "core/demo/DemoStore.h"
#include "core/maintenance/StoreCheck.h"
#include "core/reports/Turnover.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace norvex {
namespace {

// One parameter set: a label that also names the test instance, and the fixed moment handed to
// createDemoStore as now.
struct DemoCase {
    const char* name;
    QDateTime now;
};

// An ordinary afternoon, and the first seconds of a month, when the month's business is only
// what today brought.
const DemoCase kCases[] = {
    {"afternoon", QDateTime(QDate(2026, 6, 17), QTime(15, 42, 10))},
    {"first seconds of a month", QDateTime(QDate(2026, 7, 1), QTime(0, 0, 20))},
};

// Lets gtest print a case by its label in failure output, instead of dumping the struct's bytes.
void PrintTo(const DemoCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs a single-value query and reads it as a 64-bit count; every count(*) check below goes
// through it.
qint64 count(const Database& db, const char* sql) {
    return db.scalar(QString::fromUtf8(sql)).toLongLong();
}

class DemoStoreTest : public ::testing::TestWithParam<DemoCase> {};

TEST_P(DemoStoreTest, HoldsAConsistentMonthOfBusinessUpToNow) {
    const QDateTime now = GetParam().now;
    QTemporaryDir dir;
    const QString path = dir.path() + "/" + kStoreFileName;
    // The summary holds the counts the generator reports; the checks below compare them with what
    // the file really holds.
    const DemoSummary summary = createDemoStore(path, test::kTestStoreKey, now);
    auto db = Database::open(path, test::kTestStoreKey);

    // Balances and points equal their records and the ledger, as norvex-check counts them.
    const QList<StoreDifference> differences = checkStore(*db);
    // Each difference becomes its own non-fatal failure, so one run lists every mismatched card
    // instead of stopping at the first.
    for (const StoreDifference& d : differences) {
        ADD_FAILURE() << d.cardNumber.toStdString() << ": " << d.text.toStdString();
    }

    EXPECT_EQ(summary.members, 200);
    // Excluding id '000000000000' keeps that row out, so the count can be compared with the 200
    // members of the summary.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM mber WHERE id <> '000000000000'"), 200);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM sp"), 30);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM splb"), 4);
    EXPECT_GE(count(*db, "SELECT count(*) FROM lv"), 3);
    EXPECT_GT(count(*db, "SELECT count(*) FROM czgz"), 0);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM con"), summary.sales);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM czjl"), summary.recharges);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM thjl"), summary.returns);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM zzjl"), summary.transfers);
    // Every kind of business is there: goods with their lines, plain amounts, from the balance
    // and in cash, returns and transfers.
    EXPECT_GT(count(*db, "SELECT count(*) FROM xiangxi"), 100);
    // Sales with no line in xiangxi are the plain-amount ones; more than 10 of them are expected.
    EXPECT_GT(count(*db, "SELECT count(*) FROM con WHERE id NOT IN (SELECT conid FROM xiangxi)"),
              10);
    EXPECT_GT(count(*db, "SELECT count(*) FROM con WHERE czkfk > 0"), 10);
    EXPECT_GT(count(*db, "SELECT count(*) FROM con WHERE xjfk > 0"), 10);
    EXPECT_GT(summary.returns, 3);
    EXPECT_GT(summary.transfers, 3);
    EXPECT_GT(count(*db, "SELECT count(*) FROM mber WHERE ye > 0"), 50);
    EXPECT_GT(count(*db, "SELECT count(*) FROM mber WHERE jf > 0"), 50);

    // The month runs up to now and no further.
    const QDateTime first = fromStoreText(db->scalar("SELECT min(createtime) FROM con").toString());
    const QDateTime last = fromStoreText(db->scalar("SELECT max(createtime) FROM con").toString());
    // For the afternoon case, 2026-06-17, the earliest sale must fall on 2026-05-18; for the July
    // case it must fall on 2026-06-01.
    EXPECT_EQ(first.date(), now.date().addDays(-30));
    EXPECT_EQ(last.date(), now.date());
    // Comparing full date-times rather than dates catches a sale placed later on the same day than
    // now, which the case 20 seconds into the month is most likely to hit.
    EXPECT_LE(last, now);
    // The same upper bound on the other tables with a createtime column, with the table name
    // streamed into any failure message.
    for (const char* table : {"czjl", "thjl", "zzjl", "mber"}) {
        EXPECT_LE(
            fromStoreText(
                db->scalar(QStringLiteral("SELECT max(createtime) FROM %1").arg(table)).toString()),
            now)
            << table;
    }

    // The turnover report of the current month has business in it.
    const auto month = monthlyTurnover(*db, now.date().year(), now.date().month(),
                                       now.date().year(), now.date().month());
    // Asking for one month from and to the same month must give exactly one row, and its turnover
    // must be above zero even when the month began seconds ago.
    ASSERT_EQ(month.size(), 1u);
    EXPECT_GT(month[0].turnover(), 0);
    const auto today = dailyTurnover(*db, now.date(), now.date());
    ASSERT_EQ(today.size(), 1u);
    EXPECT_GT(today[0].turnover(), 0);

    // Nothing but the store is left in the folder.
    db.reset();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QString::fromLatin1(kStoreFileName)});
}

// Spaces in the labels become underscores for the instance names, so 'first seconds of a month'
// becomes first_seconds_of_a_month.
INSTANTIATE_TEST_SUITE_P(Days, DemoStoreTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        if (c == ' ') {
            c = '_';
        }
    }
    return name;
});

TEST(DemoStore, TheSameDayGivesTheSameStore) {
    const QDateTime now(QDate(2026, 6, 17), QTime(15, 42, 10));
    // Builds a store for the fixed moment in the given folder and returns one string per member,
    // made of id, name, lv, ye and jf in id order, followed by the total of czkfk plus xjfk over
    // all sales.
    auto fingerprint = [&](const QString& folder) {
        const QString path = folder + "/" + kStoreFileName;
        createDemoStore(path, test::kTestStoreKey, now);
        auto db = Database::open(path, test::kTestStoreKey);
        QStringList rows;
        for (auto q = db->query("SELECT id, name, lv, ye, jf FROM mber ORDER BY id"); q.next();) {
            rows << q.text("id") + q.text("name") + q.text("lv") + q.text("ye") + q.text("jf");
        }
        rows << db->scalar("SELECT sum(czkfk) + sum(xjfk) FROM con").toString();
        return rows;
    };
    QTemporaryDir a;
    QTemporaryDir b;
    // Two separate folders, so the second build starts from nothing; equal lists show that the
    // same moment reproduced the same members and totals.
    EXPECT_EQ(fingerprint(a.path()), fingerprint(b.path()));
}

TEST(DemoStore, NeverReplacesAStore) {
    // Skipped in shared-store runs, as the skip message explains.
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "the demo store is a store file";
    }
    test::TempStore store;
    // Closed first, so the captured bytes are the file on disk with no connection open.
    store.close();
    const QByteArray before = [&] {
        QFile f(store.path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The existing path must be refused with StoreError; the reads after it show the file
    // byte-for-byte unchanged and no '.demo' sibling left.
    EXPECT_THROW(createDemoStore(store.path(), test::kTestStoreKey, QDateTime::currentDateTime()),
                 StoreError);
    QFile f(store.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_FALSE(QFile::exists(store.path() + ".demo"));
}

} // namespace
} // namespace norvex
