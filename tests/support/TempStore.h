#pragma once

#include "MoneyPrint.h"
#include "core/Clock.h"
#include "core/store/Database.h"
#include "core/store/Operators.h"

#include <QTemporaryDir>

#include <memory>
#include <ostream>

// GoogleTest shows QString values as text in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace norvex::test {

inline const QByteArray kTestStoreKey = "test-store-key";

// The core suite runs on the store file, and again on a shared store when the test run names a
// PostgreSQL server (NORVEX_TEST_STORE_URL): each TempStore is then a schema of its own there.
bool sharedStoreTests();
// A new, empty schema on the test server, as a connection text that uses it.
QString freshSharedStoreUrl();

// An operator holding every right, as the core's operations take their actor.
inline Operator actor(const QString& name = QStringLiteral("admin")) {
    return {name, QStringLiteral("111111111111")};
}

// Puts a fresh store with the delivered rows into a data folder, for a program context to open.
void seedStore(const QString& folder, const QByteArray& key,
               const QDateTime& now = QDateTime(QDate(2026, 3, 14), QTime(10, 30, 0)));

// Turns a store into one as version 3 made it, rows kept: no per-day totals (nor their
// triggers), indexes on goods lines by code and on members by registration time, and the
// consumptions' time index without the id.
inline void makeVersion3(Database& db) {
    db.executeScript("DROP TRIGGER day_totals_con_ins; DROP TRIGGER day_totals_con_del; "
                     "DROP TRIGGER day_totals_con_upd; DROP TRIGGER day_totals_thjl_ins; "
                     "DROP TRIGGER day_totals_thjl_del; DROP TRIGGER day_totals_thjl_upd; "
                     "DROP TABLE day_totals; CREATE INDEX xiangxi_spid ON xiangxi(spid); "
                     "CREATE INDEX mber_createtime ON mber(createtime); DROP INDEX con_time; "
                     "CREATE INDEX con_time ON con(createtime, czkfk, xjfk, czy, MberID, boolsp, "
                     "jf); "
                     "PRAGMA user_version = 3");
}

// A fresh encrypted store with the delivered rows, in a temporary folder of its own.
// Copied from one made per test process: hashing the admin password is slow on purpose.
class TempStore {
public:
    explicit TempStore(const QDateTime& now = QDateTime(QDate(2026, 3, 14), QTime(10, 30, 0)));

    Database& db() { return *db_; }
    FixedClock& clock() { return clock_; }
    QString folder() const { return dir_.path(); }
    // The store file; a shared store has none (see url()).
    QString path() const;
    // The shared store's connection text; empty for a store file.
    QString url() const { return url_; }
    // Closes the connection, e.g. to look at the file from outside.
    void close() { db_.reset(); }
    void reopen();
    // A second connection to the same store, as another counter or a background load has.
    std::unique_ptr<Database> another();

private:
    QTemporaryDir dir_;
    QString url_;
    FixedClock clock_;
    std::unique_ptr<Database> db_;
};

} // namespace norvex::test
