#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace norvex {

class Database;

// An amount summed over a table in whole millionths of a yuan (points: millionths of a point),
// wide enough that no sum of a store can overflow.
using Millionths = __int128;

// "-12.345600"
QString millionthsText(Millionths value);

// What the copy checks of one table: its rows, and the sums of its rowids and amount columns.
struct TableFigures {
    QString table;
    qint64 rows = 0;
    std::vector<std::pair<QString, Millionths>> sums; // column, sum
};

// The figures of a whole store, and every row of its per-day totals as text.
struct StoreFigures {
    std::vector<TableFigures> tables;
    QStringList dayTotals;
};

// The figures of `db`, read as one snapshot.
StoreFigures storeFigures(const Database& db);

// Every difference between a store's figures and its copy's, one line each naming the table and
// the figure; empty when they are equal.
QString compareFigures(const StoreFigures& source, const StoreFigures& copy);

// Told after every batch of rows and at the end of each table.
using CopyProgress = std::function<void(const QString& table, qint64 copied, qint64 rows)>;

struct StoreCopyResult {
    StoreFigures figures; // the source's, equal to the copy's
    qint64 rows = 0;      // rows copied over all tables
};

// Copies every row of every table of `from` into `to`, which must hold no table yet (a new store
// file or an empty database or schema). `from` is read as one snapshot and is not written;
// `to` gets its tables and every row in one transaction, with the same ids, rowids and order,
// and its id sequences continue after the source's. The per-day totals are built by `to`'s own
// triggers and must come out equal to the source's; the member change feed starts empty (a new
// store's search index loads the members themselves). The figures are compared before the
// commit (a difference leaves `to` empty) and again after it through a fresh read. Throws
// StoreError saying what failed.
StoreCopyResult copyStore(Database& from, Database& to, const QDateTime& now,
                          const CopyProgress& progress = {});

// The same into a store of this version that is in use: every row of `to` is replaced by
// `from`'s in one transaction, verified before it commits, so a failure leaves `to` as it was.
// The member change feed goes on (the counters' search indexes see every member change), and no
// id sequence goes back.
StoreCopyResult replaceStoreRows(Database& from, Database& to, const CopyProgress& progress = {});

} // namespace norvex
