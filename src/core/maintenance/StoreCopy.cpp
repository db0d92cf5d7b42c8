#include "StoreCopy.h"

#include "core/store/Database.h"
#include "core/store/Schema.h"

#include <algorithm>
#include <optional>

namespace norvex {

namespace {

struct CopiedTable {
    const char* name;
    bool ownId; // id INTEGER PRIMARY KEY AUTOINCREMENT: the id is the row's key and sequence
    std::vector<const char*> amounts;
};

// Every table with rows of the shop, in the order they are copied. The member change feed is
// not among them, and the per-day totals are built, not copied.
const std::vector<CopiedTable>& copiedTables() {
    static const std::vector<CopiedTable> tables = {
        {"sysinfo", false, {}},
        {"czy", false, {}},
        {"lv", false, {"csje", "csjf", "zk", "czbl", "jf"}},
        {"splb", false, {}},
        {"sp", false, {"jj", "sj", "jf", "kc"}},
        {"spdz", false, {"zkl"}},
        {"czgz", false, {"shangxian", "xiaxian", "je"}},
        {"mber", false, {"ye", "jf", "csje", "csjf", "ljxfje", "ljxfcs", "ljczje"}},
        {"con", true, {"czkfk", "xjfk", "jf"}},
        {"xiangxi", false, {"dj", "zk", "zhdj", "sl", "jf", "je"}},
        {"czjl", true, {"ssje", "czje"}},
        {"sjtx", true, {}},
        {"dhjl", true, {"jf"}},
        {"thjl", false, {"je", "thfs"}},
        {"zzjl", false, {"je"}},
        {"jbjl", false, {"yyje", "ssxj", "czje", "thfhxj", "thfhcz"}},
        {"syslog", false, {}},
        {"ledger", true, {"balance_change", "points_change", "balance_after", "points_after"}},
    };
    return tables;
}

const char* const kDayTotalsColumns[] = {
    "sales",   "stored_cents",          "cash_cents",          "sales_magnitude",
    "returns", "returned_stored_cents", "returned_cash_cents", "returns_magnitude",
    "odd"};

constexpr qint64 kMillion = 1000000;

// A sum in whole millionths as two sums the engines add without overflow: the whole units and
// the millionths below them (both cut toward zero, so they add back up exactly).
QString millionthsSums(const QString& column) {
    const QString each =
        QStringLiteral("CAST(round(") + column + QStringLiteral(" * 1000000) AS INTEGER)");
    return QStringLiteral("coalesce(sum(") + each +
           QStringLiteral(" / 1000000), 0), coalesce(sum(") + each +
           QStringLiteral(" % 1000000), 0)");
}

TableFigures tableFigures(const Database& db, const QString& table, bool rowids,
                          const std::vector<QString>& columns) {
    QString sql = QStringLiteral("SELECT count(*)");
    if (rowids) {
        sql += QStringLiteral(", coalesce(sum(rowid), 0)");
    }
    for (const QString& c : columns) {
        sql += QStringLiteral(", ") + millionthsSums(c);
    }
    sql += QStringLiteral(" FROM ") + table;
    Statement s = db.query(sql);
    s.next();
    TableFigures figures;
    figures.table = table;
    figures.rows = s.integerAt(0);
    int at = 1;
    if (rowids) {
        figures.sums.emplace_back(QStringLiteral("rowid"),
                                  Millionths(s.integerAt(at++)) * kMillion);
    }
    for (const QString& c : columns) {
        const Millionths whole = s.integerAt(at++);
        const Millionths fraction = s.integerAt(at++);
        figures.sums.emplace_back(c, whole * kMillion + fraction);
    }
    return figures;
}

QStringList dayTotalsRows(const Database& db) {
    QString sql = QStringLiteral("SELECT day");
    for (const char* c : kDayTotalsColumns) {
        sql += QStringLiteral(", ") + QLatin1String(c);
    }
    sql += QStringLiteral(" FROM day_totals ORDER BY day");
    QStringList rows;
    Statement s = db.query(sql);
    while (s.next()) {
        QStringList cells{s.textAt(0)};
        for (int i = 1; i <= int(std::size(kDayTotalsColumns)); ++i) {
            cells << QString::number(s.integerAt(i));
        }
        rows << cells.join(u' ');
    }
    return rows;
}

// The figures without a transaction of their own: inside the copy's snapshot or its write.
StoreFigures readFigures(const Database& db) {
    StoreFigures figures;
    for (const CopiedTable& t : copiedTables()) {
        std::vector<QString> columns;
        for (const char* c : t.amounts) {
            columns.emplace_back(QLatin1String(c));
        }
        figures.tables.push_back(tableFigures(db, QLatin1String(t.name), true, columns));
    }
    std::vector<QString> totals;
    for (const char* c : kDayTotalsColumns) {
        totals.emplace_back(QLatin1String(c));
    }
    figures.tables.push_back(tableFigures(db, QStringLiteral("day_totals"), false, totals));
    figures.dayTotals = dayTotalsRows(db);
    return figures;
}

// The columns of a table as the destination made it; the server's own rowid column left out.
QStringList columnsOf(Database& db, const QString& table) {
    Statement s = db.prepare(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
    QStringList columns;
    for (int i = 0; i < s.columnCount(); ++i) {
        const QString name = s.columnName(i);
        if (name.compare(QLatin1String("rowid"), Qt::CaseInsensitive) != 0) {
            columns << name;
        }
    }
    return columns;
}

// Reads a table's rows in order: the store file steps through one statement; the server hands
// them out from a cursor in batches, so a large table never sits whole in memory.
class RowReader {
public:
    RowReader(Database& db, const QString& select) : db_(db), shared_(db.isShared()) {
        if (shared_) {
            db_.execute(QStringLiteral("DECLARE nv_copy NO SCROLL CURSOR FOR ") + select);
            statement_.emplace(db_.prepare(QStringLiteral("FETCH 5000 FROM nv_copy")));
        } else {
            statement_.emplace(db_.prepare(select));
        }
    }
    ~RowReader() {
        statement_.reset();
        if (shared_) {
            try {
                db_.execute(QStringLiteral("CLOSE nv_copy"));
            } catch (const StoreError&) {
                // the transaction failed already; it ends with its cursor
            }
        }
    }
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    bool next() {
        if (statement_->next()) {
            return true;
        }
        // A batch ran out: the next fetch brings the following one, or none at the end.
        return shared_ && statement_->next();
    }
    QVariant value(int i) const { return statement_->value(i); }
    qint64 integer(int i) const { return statement_->integerAt(i); }

private:
    Database& db_;
    bool shared_;
    std::optional<Statement> statement_;
};

QString insertText(const QString& table, const QStringList& columns, int rows) {
    QString one = QStringLiteral("(") +
                  QStringList(columns.size(), QStringLiteral("?")).join(u',') + QStringLiteral(")");
    return QStringLiteral("INSERT INTO %1(%2) VALUES ")
               .arg(table, columns.join(QStringLiteral(", "))) +
           QStringList(rows, one).join(u',');
}

// Rows per INSERT: one on the store file, whose prepared statement is cheap to run again; many
// on the server, where each statement is a round trip.
int rowsPerInsert(const Database& to, int columns) {
    if (!to.isShared()) {
        return 1;
    }
    return std::clamp(30000 / std::max(columns, 1), 1, 1000);
}

// The position of a table's key sequence: the next key is the one after it.
qint64 sequencePosition(Database& db, const QString& table, const QString& column) {
    if (db.isShared()) {
        return db
            .scalar("SELECT pg_sequence_last_value(CAST(pg_get_serial_sequence(?, ?) AS regclass))",
                    {table, column})
            .toLongLong();
    }
    return db.scalar("SELECT seq FROM sqlite_sequence WHERE name = ?", {table}).toLongLong();
}

void setSequence(Database& db, const QString& table, const QString& column, qint64 last) {
    if (db.isShared()) {
        db.scalar("SELECT setval(CAST(pg_get_serial_sequence(?, ?) AS regclass), ?, ?)",
                  {table, column, std::max<qint64>(last, 1), last > 0});
        return;
    }
    if (db.execute("UPDATE sqlite_sequence SET seq = ? WHERE name = ?", {last, table}) == 0) {
        db.execute("INSERT INTO sqlite_sequence(name, seq) VALUES (?, ?)", {table, last});
    }
}

// Copies one table's rows in the source's rowid order, keeping the rowids (or ids), and moves
// the destination's key sequence past them.
qint64 copyTable(Database& from, Database& to, const CopiedTable& t, qint64 total,
                 bool sequencesGoBack, const CopyProgress& progress) {
    const QString table = QLatin1String(t.name);
    QStringList columns = columnsOf(to, table);
    const QString key = t.ownId ? QStringLiteral("id") : QStringLiteral("rowid");
    if (!t.ownId) {
        columns.prepend(key);
    }
    int keyAt = 0;
    for (int i = 0; i < int(columns.size()); ++i) {
        if (columns[i].compare(key, Qt::CaseInsensitive) == 0) {
            keyAt = i;
        }
    }
    const int width = int(columns.size());
    const int batch = rowsPerInsert(to, width);
    Statement insert = to.prepare(insertText(table, columns, batch));
    std::vector<QVariant> pending;
    pending.reserve(std::size_t(batch) * std::size_t(width));
    qint64 copied = 0;
    qint64 highest = 0;
    const auto flush = [&](bool whole) {
        const int rows = int(pending.size()) / width;
        if (rows == 0) {
            return;
        }
        const auto insertPending = [&](Statement& s) {
            for (std::size_t i = 0; i < pending.size(); ++i) {
                s.bind(int(i) + 1, pending[i]);
            }
            s.run();
        };
        if (whole) {
            insertPending(insert);
        } else {
            Statement rest = to.prepare(insertText(table, columns, rows));
            insertPending(rest);
        }
        pending.clear();
    };
    {
        RowReader rows(from, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                 .arg(columns.join(QStringLiteral(", ")), table, key));
        while (rows.next()) {
            for (int i = 0; i < width; ++i) {
                pending.push_back(rows.value(i));
            }
            highest = std::max(highest, rows.integer(keyAt));
            ++copied;
            if (int(pending.size()) == batch * width) {
                flush(true);
            }
            if (progress && copied % 20000 == 0) {
                progress(table, copied, total);
            }
        }
    }
    flush(false);
    if (progress) {
        progress(table, copied, total);
    }

    // Ids of deleted records are not given out again: the destination continues after the
    // source's sequence, and a store that is replaced never goes back on its own.
    if (t.ownId || to.isShared()) {
        qint64 last = highest;
        if (t.ownId) {
            last = std::max(last, sequencePosition(from, table, key));
        }
        if (!sequencesGoBack) {
            last = std::max(last, sequencePosition(to, table, key));
        }
        setSequence(to, table, key, last);
    }
    return copied;
}

QString tooNew(const Database& db) {
    return QStringLiteral("存储的版本（%1）与本程序（%2）不同，请先用本程序打开一次。")
        .arg(db.schemaVersion())
        .arg(kSchemaVersion);
}

// Copies every table into `to` inside its open transaction, then checks the result there.
qint64 copyRows(Database& from, Database& to, const StoreFigures& source, bool sequencesGoBack,
                const CopyProgress& progress) {
    qint64 rows = 0;
    const auto& tables = copiedTables();
    for (std::size_t i = 0; i < tables.size(); ++i) {
        rows += copyTable(from, to, tables[i], source.tables[i].rows, sequencesGoBack, progress);
    }
    // A day whose records were all deleted keeps its row of zeros; the triggers made the rest.
    for (const QString& row : source.dayTotals) {
        to.execute("INSERT OR IGNORE INTO day_totals(day) VALUES (?)", {row.section(u' ', 0, 0)});
    }
    const QString differences = compareFigures(source, readFigures(to));
    if (!differences.isEmpty()) {
        throw StoreError(QStringLiteral("复制结果与原存储不符，没有写入：\n%1").arg(differences));
    }
    return rows;
}

void checkAfterCommit(const Database& to, const StoreFigures& source) {
    const QString differences = compareFigures(source, storeFigures(to));
    if (!differences.isEmpty()) {
        throw StoreError(
            QStringLiteral("复制完成后重新读取，结果与原存储不符：\n%1").arg(differences));
    }
}

} // namespace

QString millionthsText(Millionths value) {
    const bool negative = value < 0;
    Millionths magnitude = negative ? -value : value;
    const auto fraction = qint64(magnitude % kMillion);
    magnitude /= kMillion;
    QString whole;
    do {
        whole.prepend(QChar(u'0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude > 0);
    return (negative ? QStringLiteral("-") : QString()) + whole + u'.' +
           QStringLiteral("%1").arg(fraction, 6, 10, QLatin1Char('0'));
}

StoreFigures storeFigures(const Database& db) {
    const ReadTransaction snapshot(db);
    return readFigures(db);
}

QString compareFigures(const StoreFigures& source, const StoreFigures& copy) {
    QStringList out;
    for (const TableFigures& s : source.tables) {
        const auto c = std::find_if(copy.tables.cbegin(), copy.tables.cend(),
                                    [&](const TableFigures& t) { return t.table == s.table; });
        if (c == copy.tables.cend()) {
            out << QStringLiteral("表 %1：副本中没有这个表").arg(s.table);
            continue;
        }
        if (c->rows != s.rows) {
            out << QStringLiteral("表 %1 的行数不同：原存储 %2，副本 %3")
                       .arg(s.table)
                       .arg(s.rows)
                       .arg(c->rows);
        }
        for (const auto& [column, sum] : s.sums) {
            const auto other =
                std::find_if(c->sums.cbegin(), c->sums.cend(),
                             [&, &column = column](const auto& p) { return p.first == column; });
            if (other == c->sums.cend() || other->second != sum) {
                out << QStringLiteral("表 %1 的 %2 合计不同：原存储 %3，副本 %4")
                           .arg(s.table, column, millionthsText(sum),
                                other == c->sums.cend() ? QStringLiteral("无")
                                                        : millionthsText(other->second));
            }
        }
    }
    if (source.dayTotals != copy.dayTotals) {
        for (qsizetype i = 0; i < std::max(source.dayTotals.size(), copy.dayTotals.size()); ++i) {
            const QString a = source.dayTotals.value(i, QStringLiteral("无"));
            const QString b = copy.dayTotals.value(i, QStringLiteral("无"));
            if (a != b) {
                out << QStringLiteral("表 day_totals 的第 %1 行不同：原存储 %2，副本 %3")
                           .arg(i + 1)
                           .arg(a, b);
                break;
            }
        }
    }
    return out.join(u'\n');
}

StoreCopyResult copyStore(Database& from, Database& to, const QDateTime& now,
                          const CopyProgress& progress) {
    if (!to.isEmpty()) {
        throw StoreError(QStringLiteral("目标 %1 中已有数据，不能复制到这里。").arg(to.path()));
    }
    if (from.schemaVersion() != kSchemaVersion) {
        throw StoreError(tooNew(from));
    }
    if (!to.isShared()) {
        // The new file is written in one transaction: its pages stay in memory up to the largest
        // cache instead of being encrypted, dropped and decrypted again as the indexes grow.
        to.executeScript(QStringLiteral("PRAGMA cache_size = -%1").arg(kMaxPageCacheBytes / 1024));
    }
    StoreCopyResult result;
    {
        const ReadTransaction snapshot(from);
        result.figures = readFigures(from);
        Transaction tx(to);
        // The delivered rows go again: the admin's password need not be hashed for that.
        createSchema(to, now, QStringLiteral("-"));
        for (const CopiedTable& t : copiedTables()) {
            to.execute(QStringLiteral("DELETE FROM ") + QLatin1String(t.name));
        }
        to.execute("DELETE FROM day_totals");
        result.rows = copyRows(from, to, result.figures, true, progress);
        // A new feed: the copy's search index loads its members from the rows themselves.
        to.execute("DELETE FROM mber_change");
        tx.commit();
    }
    checkAfterCommit(to, result.figures);
    return result;
}

StoreCopyResult replaceStoreRows(Database& from, Database& to, const CopyProgress& progress) {
    if (from.schemaVersion() != kSchemaVersion) {
        throw StoreError(tooNew(from));
    }
    if (to.schemaVersion() != kSchemaVersion) {
        throw StoreError(tooNew(to));
    }
    StoreCopyResult result;
    {
        const ReadTransaction snapshot(from);
        result.figures = readFigures(from);
        Transaction tx(to);
        // Deleted row by row, so the triggers tell the member change feed of every member.
        for (const CopiedTable& t : copiedTables()) {
            to.execute(QStringLiteral("DELETE FROM ") + QLatin1String(t.name));
        }
        to.execute("DELETE FROM day_totals");
        result.rows = copyRows(from, to, result.figures, false, progress);
        tx.commit();
    }
    checkAfterCommit(to, result.figures);
    return result;
}

} // namespace norvex
