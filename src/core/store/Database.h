#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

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

// Text form of date/time values in the store: sortable, so ranges can use indexes.
inline constexpr const char* kStoreDateTimeFormat = "yyyy-MM-dd HH:mm:ss";
QString toStoreText(const QDateTime& t);
QString toStoreText(const QDate& d); // the day at 00:00:00
QDateTime fromStoreText(const QString& text);

class Database;

// One prepared statement. Values are bound by position (1-based, as SQL's "?"), rows are read
// by column name without regard to case.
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
    QVariant value(int index) const;
    // Positional reads for long scans: no name lookup and no text conversion. The bytes stay
    // valid until the next step.
    double realAt(int index) const;
    qint64 integerAt(int index) const;
    QByteArrayView utf8At(int index) const;

private:
    friend class Database;
    Statement(const Database* db, sqlite3_stmt* stmt);
    int indexOf(const QString& column) const;

    const Database* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    mutable QHash<QString, int> columns_; // as asked
    mutable QHash<QString, int> folded_;  // lower-case names of the result
};

// Commits when commit() is called; rolls back when it leaves scope otherwise.
class Transaction {
public:
    explicit Transaction(Database& db);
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

// The one connection to the encrypted store file, kept open for the life of the process.
class Database {
public:
    // Opens (or creates, private to its owner) the file with the key. Throws StoreError when the
    // file or its folder cannot be written, the key is wrong or the file is not a store.
    static std::unique_ptr<Database> open(const QString& path, const QByteArray& key);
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
    QVariant scalar(const QString& sql, std::initializer_list<QVariant> values = {}) const;

    // Copies every page into a new store file at `to` (which must exist and be empty), encrypted
    // with `key`, as one snapshot. Returns the operator's text of what failed, empty when done.
    QString backupTo(const QString& to, const QByteArray& key) const;

    // Re-encrypts the whole file with a new key.
    void rekey(const QByteArray& newKey);

    qint64 lastInsertId() const;
    bool inTransaction() const;
    QString path() const { return path_; }

    // Throws the engine's last error as a StoreError; `what` says what was being done.
    [[noreturn]] void fail(const QString& what, int code) const;

private:
    friend class Statement;
    friend class Transaction;
    friend class ReadTransaction;
    Database(sqlite3* db, QString path);
    Statement prepareStatement(const QString& sql, bool readOnly) const;
    sqlite3* db_;
    QString path_;
};

} // namespace norvex
