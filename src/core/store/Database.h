#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;

namespace norvex::pg {
struct Statement;
}

namespace norvex {

// A failure of the store. The message is for the operator, in Chinese; the engine's own text
// and its extended result code stay in detail() for the log.
class StoreError : public std::runtime_error {
public:
    StoreError(const QString& message, int code = 0, QString detail = {})
        : std::runtime_error(message.toStdString()), code_(code), detail_(std::move(detail)) {}
    QString message() const { return QString::fromStdString(what()); }
    int code() const { return code_; }
    QString detail() const { return detail_; }

private:
    int code_;
    QString detail_;
};

// The operator's text for an engine result code (primary or extended); empty for codes that
// only a fault of this program produces.
QString engineErrorText(int code);

// Every store is written with pages of this size.
inline constexpr int kStorePageSize = 4096;

// The page cache holds the whole store up to this size; pages beyond it are decrypted again
// when read again.
inline constexpr qint64 kMaxPageCacheBytes = qint64(512) << 20;
inline constexpr qint64 kMinPageCacheBytes = qint64(64) << 20;
// The page cache for a store file of this size.
qint64 pageCacheBytes(qint64 storeBytes);

// The store's integers are signed 64-bit: a larger value would come back different, so it is
// refused (StoreError) before anything is written.
qint64 storeInteger(qulonglong n);

// Text form of date/time values in the store: sortable, so ranges can use indexes.
inline constexpr const char* kStoreDateTimeFormat = "yyyy-MM-dd HH:mm:ss";
QString toStoreText(const QDateTime& t);
QString toStoreText(const QDate& d); // the day at 00:00:00
QDateTime fromStoreText(const QString& text);

// "?1, ?2, …" for an IN list or a row of values: `count` parameters numbered from `first`,
// `step` apart, so one statement can bind several values per item between them.
QString parameterList(qsizetype count, int first = 1, int step = 1);

class Database;
struct PreparedEntry;

// One prepared statement. Values are bound by position (1-based, as SQL's "?"), rows are read
// by column name without regard to case, or by position: a loop over many rows resolves its
// columns once with column() and reads them with the ...At functions.
//
// Statements come from the connection's cache: when one is destroyed it is reset and kept for
// the next prepare of the same text, with its column names already resolved.
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& bind(int position, const QVariant& value);
    Statement& bindAll(std::initializer_list<QVariant> values);

    // Steps to the next row; false when there is none.
    bool next();
    // Runs to completion; returns the number of rows changed.
    int run();

    bool hasColumn(const QString& name) const;
    bool isNull(const QString& column) const;
    QVariant value(const QString& column) const;
    QString text(const QString& column) const; // null reads as empty text
    double real(const QString& column) const;  // null reads as 0
    qint64 integer(const QString& column) const;
    bool boolean(const QString& column) const;
    QDateTime dateTime(const QString& column) const;
    int columnCount() const;
    QString columnName(int index) const;
    // The position of a result column, without regard to case; throws when there is none.
    int column(const QString& name) const;
    std::vector<int> columns(std::initializer_list<const char*> names) const;
    QVariant value(int index) const;
    // Positional reads for long scans: no name lookup. The bytes stay valid until the next step.
    bool isNullAt(int index) const;
    QString textAt(int index) const; // null reads as empty text
    double realAt(int index) const;
    qint64 integerAt(int index) const;
    QByteArrayView utf8At(int index) const;

private:
    friend class Database;
    Statement(const Database* db, std::shared_ptr<PreparedEntry> entry);
    int indexOf(const QString& column) const;
    void release();

    const Database* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    pg::Statement* pg_ = nullptr; // on a shared store instead of stmt_
    std::shared_ptr<PreparedEntry> entry_;
};

// Commits when commit() is called; rolls back when it leaves scope otherwise.
class Transaction {
public:
    // How writers on a shared store wait for each other. The store file always holds the whole
    // store for its one writer, so there both are the same.
    enum class Scope {
        // One writer at a time: what the transaction reads stays true until it commits.
        WholeStore,
        // Alongside other LockedRows writers, and never alongside a WholeStore one. Such a
        // transaction locks the rows it decides on as it first reads them (queryLocked,
        // lockRows), members before goods, and updates conditionally. It leaves members'
        // cards, names and phones alone: the change feed numbers those under the whole store.
        // The per-day totals are added at its commit, so the day's row is held only that long.
        LockedRows,
    };
    explicit Transaction(Database& db, Scope scope = Scope::WholeStore);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

private:
    Database& db_;
    bool nested_;
    bool done_ = false;
};

// One read transaction: everything read inside it comes from the same state of the store, even
// while another counter writes. Ends when it leaves scope; it never writes.
class ReadTransaction {
public:
    explicit ReadTransaction(const Database& db);
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    ~ReadTransaction();

private:
    const Database& db_;
};

// The one connection to the store, kept open for the life of the process: the encrypted store
// file, or a shared store on a PostgreSQL server that several counters use at once.
//
// The operations write one SQL text for both: "?" placeholders, dates as the store's text, the
// embedded engine's functions; a shared store's connection turns it into the server's dialect.
class Database {
public:
    // Opens (or creates, private to its owner) the file with the key. Throws StoreError when the
    // file or its folder cannot be written, the key is wrong or the file is not a store.
    static std::unique_ptr<Database> open(const QString& path, const QByteArray& key);
    // Connects to a shared store by its libpq connection text (a postgresql:// URI or
    // "key=value" words; the password from the URI, PGPASSWORD or ~/.pgpass). Throws StoreError
    // saying what failed.
    static std::unique_ptr<Database> connect(const QString& url);

    // True on a shared store (PostgreSQL), false on the store file.
    bool isShared() const { return pg_ != nullptr; }
    // The store's schema version; 0 for a store with nothing in it yet.
    int schemaVersion() const;
    void setSchemaVersion(int version);
    // True when the store holds no table at all (a new file or an empty database).
    bool isEmpty() const;
    // On a shared store, the file of this machine's own settings (see isMachineSetting);
    // empty until the program names one.
    QString machineSettingsFile() const { return machineSettingsFile_; }
    void setMachineSettingsFile(const QString& path) { machineSettingsFile_ = path; }
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Statement prepare(const QString& sql);
    // Prepares, binds and positions nothing: call next() on the result.
    Statement query(const QString& sql, std::initializer_list<QVariant> values = {});
    // Prepares, binds and runs; returns the number of rows changed.
    int execute(const QString& sql, std::initializer_list<QVariant> values = {});
    // Runs one or more statements without values (schema work).
    void executeScript(const QString& sql);
    // First column of the first row, or a null value when there is no row.
    QVariant scalar(const QString& sql, std::initializer_list<QVariant> values = {});

    // The same for readers: a statement that would write to the store is refused.
    Statement prepare(const QString& sql) const;
    Statement query(const QString& sql, std::initializer_list<QVariant> values = {}) const;
    // `sql` with "%1" where a list of values goes ("… WHERE spid IN (%1)"), the values bound in
    // their order; the store file takes at most 999.
    Statement queryList(const QString& sql, const QStringList& values);
    Statement queryList(const QString& sql, const QStringList& values) const;
    QVariant scalar(const QString& sql, std::initializer_list<QVariant> values = {}) const;

    // Copies every page into a new store file at `to` (which must exist and be empty), encrypted
    // with `key`, as one snapshot. Returns the operator's text of what failed, empty when done.
    QString backupTo(const QString& to, const QByteArray& key) const;

    // Re-encrypts the whole file with a new key.
    void rekey(const QByteArray& newKey);

    // Locks the rows of `table` whose `key` is one of `keys` until the transaction ends, in key
    // order so that two writers never wait for each other in a circle. Only a shared store needs
    // it; the store file's writer already holds everything. `table` and `key` are names in code.
    void lockRows(const char* table, const char* key, const QStringList& keys);
    // A read whose rows stay locked until the transaction ends, as lockRows locks them: on a
    // shared store the query gets FOR UPDATE. `sql` reads one table.
    Statement queryLocked(const QString& sql, std::initializer_list<QVariant> values);

    qint64 lastInsertId() const;
    bool inTransaction() const;

    // Calls `observer` with the text of every statement as it starts (diagnostics: which
    // statements a piece of work runs); an empty function stops it.
    void observeStatements(std::function<void(const QString&)> observer);
    QString path() const { return path_; }

    // Throws the engine's last error as a StoreError; `what` says what was being done.
    [[noreturn]] void fail(const QString& what, int code) const;

private:
    friend class Statement;
    friend class Transaction;
    friend class ReadTransaction;
    Database(sqlite3* db, QString path);
    Database(pg_conn* pg, QString url);
    Statement prepareStatement(const QString& sql, bool readOnly) const;
    void clearStatementCache() const;
    // Runs a shared store's statement and keeps its whole result in it.
    void runShared(pg::Statement& s) const;
    // Connects the shared store again when its connection was lost.
    void reconnectShared() const;
    // Runs text without values on the shared store; throws on failure.
    void runSharedScript(const char* sql) const;
    [[noreturn]] void failShared(const QString& what, const void* result) const;
    sqlite3* db_ = nullptr;
    pg_conn* pg_ = nullptr;
    // Serialises writers on a shared store, as the store file's write lock does.
    qint64 writeLockKey_ = 0;
    mutable qint64 lastInsertId_ = 0;
    mutable qint64 sharedPrepared_ = 0; // names the server's prepared statements
    QString path_;
    QString machineSettingsFile_;
    // Prepared statements by their text; one in use is never handed out twice.
    mutable QHash<QString, std::shared_ptr<PreparedEntry>> prepared_;
    std::function<void(const QString&)> observer_;
};

} // namespace norvex
