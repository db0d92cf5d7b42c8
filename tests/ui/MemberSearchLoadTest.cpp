/*
 * Checks that opening the store starts a background load of the member search index, that searches
 * made before the load finishes are answered without building the index on the calling thread, and
 * that the finished index is adopted and then follows later changes to the store. Other cases
 * close the store while the load is queued or running, restore a backup right after opening, and
 * make the load's own connection fail. Fixture seeds five members before anything opens the
 * context's store. HeldPool occupies the shared pool's only thread, so a load queued by openStore
 * cannot start until the pool is released.
 */
#include "Faults.h"
#include "Rows.h"
#include "TempStore.h"
#include "TestPrompter.h"

#include "core/Clock.h"
#include "core/maintenance/Backup.h"
#include "core/members/MemberSearch.h"
#include "core/store/Schema.h"
#include "ui/AppContext.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

using namespace norvex;

namespace {

// Passed to every seeding, opening and restoring call in this file, so each connection opens the
// same store with the same key.
const QByteArray kKey = "ui-test-key";

QStringList idsOf(const std::vector<MemberHit>& hits) {
    QStringList ids;
    for (const MemberHit& h : hits) {
        ids << h.id;
    }
    return ids;
}

// A data folder whose store holds members named 王一 to 王五 before the context opens it.
struct Fixture {
    QTemporaryDir dir;
    // Fixed, so that seeding and the context see the same now().
    FixedClock clock{QDateTime(QDate(2026, 5, 20), QTime(9, 0, 0))};
    test::TestPrompter prompter;
    // Members are built in declaration order, so dir exists before ctx takes its path. ctx is
    // built before the constructor body seeds the store, and its store is opened only when a test
    // calls openStore.
    AppContext ctx{dir.path(), kKey, clock, prompter};

    Fixture() {
        test::seedStore(dir.path(), kKey, clock.now());
        // A separate connection used only to add members, held only until the constructor ends.
        auto db = openStore(ctx.storePath(), kKey, clock.now());
        for (int i = 1; i <= 5; ++i) {
            // For i = 1 this gives id 100000000001 and takes the first of the five characters as
            // the name's second character. Every name therefore starts with the same character,
            // and one search for it finds all five.
            test::addMember(*db, QString("10000000000%1").arg(i),
                            {{"name", QString("王") + QString("一二三四五").at(i - 1)},
                             {"lv", QStringLiteral("普通会员")}});
        }
    }
    QStringList search(const QString& text) { return idsOf(ctx.memberSearch().search(text)); }
    // No connection of this process is left on the store: the last one to close removes the log.
    bool storeClosed() const { return !QFileInfo::exists(ctx.storePath() + "-wal"); }
};

// In ascending id order. A search for the shared first character is expected to return the members
// in exactly this order.
const QStringList kAllFive{"100000000001", "100000000002", "100000000003", "100000000004",
                           "100000000005"};

// While alive, the one thread of the shared pool is held, so a background load waits to start.
class HeldPool {
public:
    // threads_ keeps the pool's previous limit so the destructor can put it back.
    HeldPool() : threads_(QThreadPool::globalInstance()->maxThreadCount()) {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        // The blocking task signals started_ and then waits on release_. The constructor waits on
        // started_, so the only thread is taken before any test queues a load.
        QThreadPool::globalInstance()->start([this] {
            started_.release();
            release_.acquire();
        });
        started_.acquire();
    }
    // Releases first, then waits for every pool task, including a load queued behind the blocking
    // one, before restoring the limit.
    ~HeldPool() {
        release();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(threads_);
    }
    // released_ makes this run once, so a test can release early and the destructor adds no second
    // permit.
    void release() {
        if (!released_) {
            released_ = true;
            release_.release();
        }
    }

private:
    int threads_;
    QSemaphore started_;
    QSemaphore release_;
    bool released_ = false;
};

} // namespace

class MemberSearchLoadTest : public QObject {
    Q_OBJECT
private slots:
    void theLoadIsAdoptedWhileSearchesAskTheStore() {
        Fixture f;
        f.ctx.openStore();
        // openStore only queues the load, so right after it the context still reports loading.
        QVERIFY(f.ctx.memberSearchLoading());
        // Searching before the load is in never loads the members on this thread.
        QCOMPARE(f.search("王"), kAllFive);
        QCOMPARE(f.search("100000000003"), QStringList{"100000000003"});
        // The searches above were served without building here; the build is left to the
        // background load.
        QVERIFY(!f.ctx.memberSearch().buildsOnSearch());
        // QTRY_VERIFY keeps the event loop running until the finished load is adopted.
        QTRY_VERIFY(f.ctx.memberSearch().isBuilt());
        QVERIFY(!f.ctx.memberSearchLoading());

        // The adopted index follows what the counter changes.
        test::addMember(f.ctx.store(), "100000000006", {{"name", "王六"}, {"lv", "普通会员"}});
        // Expected afterwards: 100000000001 gone, 100000000002 renamed out of the first search and
        // into the second, and 100000000006 added.
        f.ctx.store().execute("DELETE FROM mber WHERE id = '100000000001'");
        f.ctx.store().execute("UPDATE mber SET name = '李二' WHERE id = '100000000002'");
        QCOMPARE(f.search("王"),
                 (QStringList{"100000000003", "100000000004", "100000000005", "100000000006"}));
        QCOMPARE(f.search("李"), QStringList{"100000000002"});
    }

    void closingTheStoreWhileItLoadsLeavesNothingOpen() {
        Fixture f;
        for (int round = 0; round < 5; ++round) {
            // Five quick rounds; each must end with no -wal file and no load reported as running.
            f.ctx.openStore();
            f.ctx.closeStore();
            QVERIFY2(f.storeClosed(), qPrintable(QString("round %1").arg(round)));
            QVERIFY(!f.ctx.memberSearchLoading());
            QCoreApplication::processEvents(); // a finish sent before the close is dropped
        }
        {
            // Not started yet when the store closes: it never opens a connection.
            HeldPool held;
            // The load queued here cannot run while held occupies the thread. Leaving the scope
            // releases the thread and waits for the pool.
            f.ctx.openStore();
            f.ctx.closeStore();
            QVERIFY(f.storeClosed());
        }
        QCoreApplication::processEvents();
        f.ctx.openStore();
        // After all the closes, a fresh open still loads and the index holds all five.
        QTRY_VERIFY(f.ctx.memberSearch().isBuilt());
        QCOMPARE(f.search("王"), kAllFive);
    }

    void aRestoreRightAfterOpeningSwapsTheFileAndLoadsTheRestoredMembers() {
        Fixture f;
        QTemporaryDir backup;
        // The backup is a separate store whose one member's name starts with the same character as
        // the seeded five.
        test::seedStore(backup.path(), kKey, f.clock.now());
        {
            auto db = openStore(backup.path() + "/" + kStoreFileName, kKey, f.clock.now());
            test::addMember(*db, "200000000001", {{"name", "王restored"}, {"lv", "普通会员"}});
        }
        f.ctx.openStore();
        // restoreStore gets closeStore and openStore as callbacks. Because of the open just before
        // it, a load can still be pending when the file is swapped.
        const MaintenanceOutcome outcome = restoreStore(
            test::actor(), f.ctx.storePath(), backup.path() + "/" + kStoreFileName, kKey,
            [&] { f.ctx.closeStore(); }, [&] { f.ctx.openStore(); });
        QVERIFY2(outcome.done(), qPrintable(outcome.message()));
        QTRY_VERIFY(f.ctx.memberSearch().isBuilt());
        // Only the restored member matches, so the adopted index came from the restored file and
        // not from the first open.
        QCOMPARE(f.search("王"), QStringList{"200000000001"});
    }

    void aFailedLoadLeavesTheLoadToTheNextSearch() {
        Fixture f;
        {
            // The held thread keeps the load from opening its connection until the file has been
            // made read-only.
            HeldPool held;
            f.ctx.openStore();
            // The load's own connection is refused; the context's stays open and usable.
            test::ReadOnly readOnly(f.ctx.storePath());
            if (!readOnly.active()) {
                // QSKIP returns from the function; HeldPool's destructor still releases the
                // thread.
                QSKIP("this file system cannot make a file read-only for this user");
            }
            // Both warnings are expected: one from the load's connection opening read-only, and
            // one reporting the failed load.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("opened read-only"));
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("loading in the background failed"));
            held.release();
            QTRY_VERIFY(!f.ctx.memberSearchLoading());
        }
        // After the failure nothing is built, and buildsOnSearch hands the build to the next
        // search. That search runs the build on this thread and still returns all five.
        QVERIFY(!f.ctx.memberSearch().isBuilt());
        QVERIFY(f.ctx.memberSearch().buildsOnSearch());
        QCOMPARE(f.search("王"), kAllFive);
        QVERIFY(f.ctx.memberSearch().isBuilt());
    }
};

QTEST_MAIN(MemberSearchLoadTest)
#include "MemberSearchLoadTest.moc"
