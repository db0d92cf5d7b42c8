/*
 * Puts two storage engines behind one Database and Statement interface: an encrypted store file
 * opened by open(), and a shared server reached by connect(). prepareStatement keeps one
 * PreparedEntry per SQL text. A Statement borrows that entry and marks it in use, and on release
 * resets and unbinds it, so the next prepare of the same text reuses it. On the shared store a
 * pg::Statement holds the bound values and runs through runShared only when next(), run() or
 * columnCount() needs a result; runShared first makes a dropped connection again. Every engine
 * failure goes through fail or failShared, which log the engine's detail and throw StoreError
 * carrying the operator's text.
 */
#include "Database.h"

#include "PgEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace norvex {

namespace {

// Statements kept prepared per connection; the screens and postings use far fewer texts.
constexpr qsizetype kMaxCachedStatements = 256;

} // namespace

// The whole extended code is checked first, so failed writes get their own message. Any other code
// falls to its primary code, and an unknown one gives an empty text, which callers replace with
// the generic text and the code.
QString engineErrorText(int code) {
    switch (code) {
    // Failures while writing: the statement, and the transaction around it, did not land.
    case SQLITE_IOERR_WRITE:
    case SQLITE_IOERR_FSYNC:
    case SQLITE_IOERR_DIR_FSYNC:
    case SQLITE_IOERR_TRUNCATE:
    case SQLITE_IOERR_SHMSIZE:
        return QStringLiteral("写入存储文件失败：磁盘空间可能已满，或者磁盘出现故障。"
                              "本次数据没有写入。");
    default:
        break;
    }
    // The low byte of an extended code is its primary code, so every variant of a read or write
    // error lands on the same message.
    switch (code & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间已满，本次数据没有写入。请清理磁盘空间后再试。");
    case SQLITE_IOERR:
        return QStringLiteral("读写存储文件时出错：磁盘可能出现故障。");
    case SQLITE_READONLY:
        return QStringLiteral("存储文件不能写入（文件或文件夹只读，或者没有写入权限），"
                              "本次数据没有写入。");
    case SQLITE_BUSY:
        return QStringLiteral("存储文件正被另一个程序使用，请稍后再试。");
    case SQLITE_LOCKED:
        return QStringLiteral("存储中的数据正被占用，请稍后再试。");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开存储文件或它的日志文件，请检查数据文件夹能否写入。");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有访问存储文件的权限。");
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return QStringLiteral("存储文件无法读取：密钥错误或文件已损坏。");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足，操作没有完成。");
    default:
        return {};
    }
}

// An unsigned value above the largest qint64 is refused with StoreError instead of wrapping to a
// negative number.
qint64 storeInteger(qulonglong n) {
    if (n > qulonglong(std::numeric_limits<qint64>::max())) {
        throw StoreError(QStringLiteral("数值 %1 超出了存储能保存的整数范围（最大 %2），没有写入。")
                             .arg(n)
                             .arg(std::numeric_limits<qint64>::max()));
    }
    return qint64(n);
}

// Numbered markers: count 3, first 1, step 1 gives "?1, ?2, ?3"; count 2, first 2, step 2 gives
// "?2, ?4".
QString parameterList(qsizetype count, int first, int step) {
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i) {
        marks << QStringLiteral("?%1").arg(first + i * step);
    }
    return marks.join(QStringLiteral(", "));
}

QString toStoreText(const QDateTime& t) {
    return t.toString(kStoreDateTimeFormat);
}

QString toStoreText(const QDate& d) {
    // A date is stored as midnight in the store's date-time form, so it compares as text with
    // stored times.
    return QDateTime(d, QTime(0, 0)).toString(kStoreDateTimeFormat);
}

// When the full form does not parse, the first ten characters are tried as a date at midnight. If
// that fails too, the result is an invalid QDateTime.
QDateTime fromStoreText(const QString& text) {
    QDateTime t = QDateTime::fromString(text, kStoreDateTimeFormat);
    if (!t.isValid()) {
        t = QDateTime(QDate::fromString(text.left(10), "yyyy-MM-dd"), QTime(0, 0));
    }
    return t;
}

// ---- Statement ----

// A prepared statement and the names of its result columns, shared by the connection's cache
// and the Statement using it.
struct PreparedEntry {
    sqlite3_stmt* stmt = nullptr;
    std::unique_ptr<pg::Statement> pg; // on a shared store instead
    bool cached = false;               // kept by the connection for the next use of its text
    bool inUse = false;                // handed out to a Statement now
    QHash<QString, int> columns;       // as asked
    QHash<QString, int> folded;        // lower-case names of the result

    ~PreparedEntry() { sqlite3_finalize(stmt); }
};

// Marking the entry in use keeps prepareStatement from handing the same prepared statement to a
// second Statement while this one holds it.
Statement::Statement(const Database* db, std::shared_ptr<PreparedEntry> entry)
    : db_(db), stmt_(entry->stmt), pg_(entry->pg.get()), entry_(std::move(entry)) {
    entry_->inUse = true;
}

// The moved-from Statement keeps no entry, so its release does nothing.
Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), pg_(other.pg_), entry_(std::move(other.entry_)) {
    other.stmt_ = nullptr;
    other.pg_ = nullptr;
}

// The current entry is released before the other one is taken, so it goes back to the cache reset.
Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        release();
        db_ = other.db_;
        stmt_ = other.stmt_;
        pg_ = other.pg_;
        entry_ = std::move(other.entry_);
        other.stmt_ = nullptr;
        other.pg_ = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    release();
}

// A cached statement goes back to the connection reset, with no values bound, so it holds no
// read lock and carries nothing into its next use.
void Statement::release() {
    if (!entry_) {
        return;
    }
    // On the shared store, every parameter is marked null again, so a parameter left unbound on
    // the next use is sent as NULL. An uncached entry is not reset, because dropping its last
    // reference finalizes it.
    if (entry_->cached && pg_) {
        pg_->clearResult();
        std::fill(pg_->nulls.begin(), pg_->nulls.end(), true);
    } else if (entry_->cached) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    entry_->inUse = false;
    entry_.reset(); // one the connection no longer keeps is finalized with its entry
    stmt_ = nullptr;
    pg_ = nullptr;
}

// All integer types are widened to 64 bits. An unsigned 64-bit value goes through storeInteger and
// throws when it is above the qint64 maximum. Dates and times become text in the store's form,
// byte arrays become blobs, and anything else becomes UTF-8 text. SQLITE_TRANSIENT makes the
// engine copy each value, so the temporaries here may go. Positions start at 1.
Statement& Statement::bind(int position, const QVariant& value) {
    if (pg_) {
        pg_->clearResult(); // binding starts the statement over, as the embedded engine's reset
        pg_->bind(position, value);
        return *this;
    }
    int rc = SQLITE_OK;
    if (value.isNull() || !value.isValid()) {
        rc = sqlite3_bind_null(stmt_, position);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(stmt_, position, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::SChar:
        case QMetaType::UChar:
            rc = sqlite3_bind_int64(stmt_, position, value.toLongLong());
            break;
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            rc = sqlite3_bind_int64(stmt_, position, storeInteger(value.toULongLong()));
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt_, position, value.toDouble());
            break;
        case QMetaType::QDateTime:
            // The UTF-8 temporary lives until the end of this statement, and the engine copies it
            // before returning. A length of -1 reads the text up to its terminating NUL.
            rc = sqlite3_bind_text(stmt_, position,
                                   toStoreText(value.toDateTime()).toUtf8().constData(), -1,
                                   SQLITE_TRANSIENT);
            break;
        case QMetaType::QDate:
            rc =
                sqlite3_bind_text(stmt_, position, toStoreText(value.toDate()).toUtf8().constData(),
                                  -1, SQLITE_TRANSIENT);
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob(stmt_, position, bytes.constData(), int(bytes.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text(stmt_, position, utf8.constData(), int(utf8.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        }
    }
    // fail throws, so a failed bind never returns to the caller.
    if (rc != SQLITE_OK) {
        db_->fail(QStringLiteral("绑定参数失败"), rc);
    }
    return *this;
}

// The values take positions 1, 2, 3 and so on, in list order.
Statement& Statement::bindAll(std::initializer_list<QVariant> values) {
    int position = 1;
    for (const QVariant& v : values) {
        bind(position++, v);
    }
    return *this;
}

// On the shared store the first call runs the statement, and later calls walk the rows it
// returned. On the store file, a failing step resets the statement before it throws, so the cached
// statement can be used again.
bool Statement::next() {
    if (pg_) {
        if (!pg_->result) {
            db_->runShared(*pg_);
        }
        if (++pg_->row < pg_->rows) {
            return true;
        }
        pg_->clearResult(); // a further next() runs it again, as the embedded engine does
        return false;
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    sqlite3_reset(stmt_);
    db_->fail(QStringLiteral("执行语句失败"), rc);
}

int Statement::run() {
    if (pg_) {
        if (!pg_->result) {
            db_->runShared(*pg_);
        }
        // PQcmdTuples gives the changed-row count as text; it is empty for a command that changes
        // no rows, and atoi reads that as 0.
        const int changed = std::atoi(PQcmdTuples(pg_->result));
        pg_->clearResult();
        return changed;
    }
    while (next()) {
    }
    // sqlite3_changes counts the rows changed by the last insert, update or delete that finished
    // on this connection.
    const int changed = sqlite3_changes(db_->db_);
    sqlite3_reset(stmt_); // ready to run again, e.g. with new values bound
    return changed;
}

// Misses are remembered as -1 too, so a missing column is not looked up again. When a result has
// duplicate names, the first column with that name wins. For example, asking for "ID" on a result
// column "id" builds folded as {"id": 0} and then stores "ID" as 0. On the shared store,
// columnCount runs the statement if it has not run yet.
int Statement::indexOf(const QString& column) const {
    // Names are remembered as asked, so a row loop does not fold case on every read.
    QHash<QString, int>& columns = entry_->columns;
    const auto known = columns.constFind(column);
    if (known != columns.constEnd()) {
        return *known;
    }
    QHash<QString, int>& folded = entry_->folded;
    if (folded.isEmpty()) {
        const int n = columnCount();
        for (int i = 0; i < n; ++i) {
            const QString name = columnName(i).toLower();
            if (!folded.contains(name)) {
                folded.insert(name, i);
            }
        }
    }
    const int index = folded.value(column.toLower(), -1);
    columns.insert(column, index);
    return index;
}

bool Statement::hasColumn(const QString& name) const {
    return indexOf(name) >= 0;
}

// A missing column throws StoreError naming it, instead of reading at index -1.
static int requireColumn(const Statement& s, int index, const QString& column) {
    if (index < 0) {
        throw StoreError(QStringLiteral("没有名为 %1 的列").arg(column));
    }
    return index;
}

int Statement::column(const QString& name) const {
    return requireColumn(*this, indexOf(name), name);
}

// The names are resolved in order, and the first missing one throws.
std::vector<int> Statement::columns(std::initializer_list<const char*> names) const {
    std::vector<int> at;
    at.reserve(names.size());
    for (const char* name : names) {
        at.push_back(column(QString::fromLatin1(name)));
    }
    return at;
}

bool Statement::isNullAt(int index) const {
    if (pg_) {
        return PQgetisnull(pg_->result, pg_->row, index) != 0;
    }
    return sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}

QString Statement::textAt(int index) const {
    if (pg_) {
        return pg::cellText(pg_->result, pg_->row, index);
    }
    // A NULL cell gives a null QString. The byte count is read after the text, so it is the length
    // of the UTF-8 form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt_, index)) : QString();
}

bool Statement::isNull(const QString& column) const {
    return isNullAt(requireColumn(*this, indexOf(column), column));
}

// Each storage class maps to its QVariant type; NULL gives an invalid QVariant.
QVariant Statement::value(int i) const {
    if (pg_) {
        return pg::cell(pg_->result, pg_->row, i);
    }
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt_, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_, i));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i)),
                              sqlite3_column_bytes(stmt_, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, i)),
                                   sqlite3_column_bytes(stmt_, i)));
    default:
        return QVariant();
    }
}

QVariant Statement::value(const QString& column) const {
    return value(requireColumn(*this, indexOf(column), column));
}

QString Statement::text(const QString& column) const {
    return textAt(requireColumn(*this, indexOf(column), column));
}

// On the store file, the engine converts integers and text to a double, and NULL reads as 0.0.
double Statement::realAt(int index) const {
    if (pg_) {
        return pg::cellReal(pg_->result, pg_->row, index);
    }
    return sqlite3_column_double(stmt_, index);
}

qint64 Statement::integerAt(int index) const {
    if (pg_) {
        return pg::cellInteger(pg_->result, pg_->row, index);
    }
    return sqlite3_column_int64(stmt_, index);
}

// The view points into the engine's own memory. It is valid only until the next step, reset or
// cleared result, so callers compare or copy it within the same row.
QByteArrayView Statement::utf8At(int index) const {
    if (pg_) {
        return QByteArrayView(PQgetvalue(pg_->result, pg_->row, index),
                              PQgetlength(pg_->result, pg_->row, index));
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    return QByteArrayView(text, text ? sqlite3_column_bytes(stmt_, index) : 0);
}

double Statement::real(const QString& column) const {
    return realAt(requireColumn(*this, indexOf(column), column));
}

qint64 Statement::integer(const QString& column) const {
    return integerAt(requireColumn(*this, indexOf(column), column));
}

bool Statement::boolean(const QString& column) const {
    return integer(column) != 0;
}

QDateTime Statement::dateTime(const QString& column) const {
    return fromStoreText(text(column));
}

// On the shared store, asking for the column count runs the statement with whatever values are
// bound at that moment.
int Statement::columnCount() const {
    if (pg_) {
        if (!pg_->result) {
            db_->runShared(*pg_); // the server tells a result's columns when it runs
        }
        return PQnfields(pg_->result);
    }
    return sqlite3_column_count(stmt_);
}

QString Statement::columnName(int index) const {
    if (pg_) {
        // Called only for its side effect: it makes sure a result exists to read the name from.
        columnCount();
        return QString::fromUtf8(PQfname(pg_->result, index));
    }
    return QString::fromUtf8(sqlite3_column_name(stmt_, index));
}

// ---- Transaction ----

// Inside another transaction a savepoint is used, so operations compose.
Transaction::Transaction(Database& db, Scope scope) : db_(db), nested_(db.inTransaction()) {
    // On the shared store, a nested transaction takes a savepoint and does not touch the advisory
    // lock that the outer transaction holds.
    if (db_.pg_) {
        if (nested_) {
            db_.runSharedScript("SAVEPOINT nv_tx");
            return;
        }
        // Writers on a shared store take turns, as on the store file: what a posting read
        // stays true until it commits, on every counter. LockedRows writers share the turn
        // and lock their rows instead; the day totals' triggers wait for their commit.
        const QByteArray key = QByteArray::number(db_.writeLockKey_);
        // Both advisory locks are scoped to the transaction, so a commit or a rollback releases
        // them. A WholeStore writer waits for every other writer; LockedRows writers run side by
        // side, and their constraint checks are put off until commit.
        const QByteArray begin = scope == Scope::WholeStore
                                     ? "BEGIN; SELECT pg_advisory_xact_lock(" + key + ")"
                                     : "BEGIN; SELECT pg_advisory_xact_lock_shared(" + key +
                                           "); SET CONSTRAINTS ALL DEFERRED";
        db_.runSharedScript(begin.constData());
        return;
    }
    // BEGIN IMMEDIATE takes the write lock at the start. A second writer therefore waits, within
    // the busy timeout, or fails at the BEGIN, not halfway through its work.
    db_.execute(nested_ ? QStringLiteral("SAVEPOINT nv_tx") : QStringLiteral("BEGIN IMMEDIATE"));
}

// A transaction that was not committed is rolled back here. Errors are ignored because a
// destructor must not throw. A nested one rolls back to its savepoint and then releases it, so the
// outer transaction carries on.
Transaction::~Transaction() {
    if (!done_) {
        const char* undo = nested_ ? "ROLLBACK TO nv_tx; RELEASE nv_tx" : "ROLLBACK";
        if (db_.pg_) {
            PQclear(PQexec(db_.pg_, undo));
        } else {
            sqlite3_exec(db_.db_, undo, nullptr, nullptr, nullptr);
        }
    }
}

// done_ is set only after the commit succeeds. If the commit throws, the destructor still rolls
// back.
void Transaction::commit() {
    if (db_.pg_) {
        db_.runSharedScript(nested_ ? "RELEASE nv_tx" : "COMMIT");
    } else {
        db_.execute(nested_ ? QStringLiteral("RELEASE nv_tx") : QStringLiteral("COMMIT"));
    }
    done_ = true;
}

// ---- ReadTransaction ----

ReadTransaction::ReadTransaction(const Database& db) : db_(db) {
    // On the shared store, every query in the read sees one snapshot and no write is allowed. On
    // the store file, a plain BEGIN takes its snapshot at the first read.
    if (db_.pg_) {
        db_.runSharedScript("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        return;
    }
    const int rc = sqlite3_exec(db_.db_, "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        db_.fail(QStringLiteral("语句无法执行"), rc);
    }
}

ReadTransaction::~ReadTransaction() {
    // Nothing was written, so ending it cannot lose anything.
    if (db_.pg_) {
        PQclear(PQexec(db_.pg_, "COMMIT"));
        return;
    }
    sqlite3_exec(db_.db_, "COMMIT", nullptr, nullptr, nullptr);
}

// ---- Database ----

Database::Database(sqlite3* db, QString path) : db_(db), path_(std::move(path)) {}

Database::Database(pg_conn* pg, QString url) : pg_(pg), path_(std::move(url)) {}

// The cache is cleared before the connection is closed, so statements no longer in use are
// finalized first. On the shared store, the server's prepared copies are dropped as well.
Database::~Database() {
    clearStatementCache();
    if (pg_) {
        PQfinish(pg_);
        return;
    }
    sqlite3_close_v2(db_); // a statement still in use keeps the connection until it is finalized
}

// Entries still in use stay alive through their Statement. With cached false, their release drops
// them without a reset. With mayPrepare false, any further run sends the text unnamed, because
// DEALLOCATE ALL has removed the server's prepared copies.
void Database::clearStatementCache() const {
    // One still in use is finalized when its Statement lets go of it.
    for (const std::shared_ptr<PreparedEntry>& entry : std::as_const(prepared_)) {
        entry->cached = false;
        if (entry->pg) {
            entry->pg->mayPrepare = false;
            entry->pg->name.clear();
        }
    }
    if (pg_ && !prepared_.isEmpty()) {
        PQclear(PQexec(pg_, "DEALLOCATE ALL")); // the server's copies go with the cache
    }
    prepared_.clear();
}

void Database::fail(const QString& what, int code) const {
    // The extended code tells a failed write from a failed read; it belongs to this failure
    // only when it extends the code given.
    const int extended = db_ ? sqlite3_extended_errcode(db_) : code;
    // For example, a generic I/O error code paired with a write-failure extended code becomes the
    // write failure, which gets the write message in engineErrorText. An extended code from an
    // earlier failure with another primary code is ignored.
    const int exact = (extended & 0xff) == (code & 0xff) ? extended : code;
    const QString engine =
        db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(code));
    const QString detail = QStringLiteral("%1 [%2] %3").arg(what).arg(exact).arg(engine);
    qWarning("norvex store: %s", qUtf8Printable(detail));
    QString text = engineErrorText(exact);
    if (text.isEmpty()) {
        text = QStringLiteral("%1（错误代码 %2）").arg(what).arg(exact);
    }
    throw StoreError(text, code, detail);
}

namespace {

// Only the owner may read the store: the engine gives its log files the store file's mode.
void makeOwnerOnly(const QString& path) {
    // Group and other permission bits are cleared and the owner's bits kept. A file that does not
    // exist is skipped.
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &st) == 0 && (st.st_mode & 077) != 0) {
        ::chmod(name.constData(), st.st_mode & 0700);
    }
}

// Checks whether the process may write in the folder that holds the store file.
bool folderWritable(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::access(folder.constData(), W_OK) == 0;
}

// Why a store did not open, in the operator's words; the engine's detail stays in the log.
StoreError openRefusal(const StoreError& e, const QString& path) {
    // A wrong key or a damaged file is reported first. Otherwise, a folder that cannot be written
    // explains the failure as read-only. Any other error is passed on unchanged.
    const int primary = e.code() & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) {
        return StoreError(QStringLiteral("存储文件无法打开：密钥错误或文件已损坏。"), e.code(),
                          e.detail());
    }
    if (!folderWritable(path)) {
        return StoreError(QStringLiteral("数据文件夹 %1 不能写入（只读或没有写入权限），"
                                         "存储文件无法打开。")
                              .arg(QFileInfo(path).absolutePath()),
                          SQLITE_READONLY, e.detail());
    }
    return e;
}

} // namespace

// For example, a 400 MB store asks for 500 MB, which is then clamped between the two limits.
qint64 pageCacheBytes(qint64 storeBytes) {
    // Room for a quarter more than the file, as a store grows while it is open.
    return std::clamp(storeBytes + storeBytes / 4, kMinPageCacheBytes, kMaxPageCacheBytes);
}

std::unique_ptr<Database> Database::open(const QString& path, const QByteArray& key) {
    const QByteArray fileName = QFile::encodeName(path);
    // A new store is made private before the engine writes to it.
    const int made = ::open(fileName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made >= 0) {
        ::close(made);
    }
    sqlite3* raw = nullptr;
    // A connection is used from one thread only, so the engine's per-call mutex is left out.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    // The Database is built before rc is checked, so fail can read the connection's own message
    // and the destructor closes the handle on every path.
    std::unique_ptr<Database> db(new Database(raw, path));
    try {
        if (rc != SQLITE_OK) {
            db->fail(QStringLiteral("无法打开存储文件 %1").arg(path), rc);
        }
    } catch (const StoreError& e) {
        throw openRefusal(e, path);
    }
    // The engine quietly falls back to reading only when the file cannot be written; nothing
    // may be posted then, so the store is refused before anything happens.
    if (sqlite3_db_readonly(raw, "main") == 1) {
        qWarning("norvex store: %s opened read-only", qUtf8Printable(path));
        throw StoreError(
            QStringLiteral("存储文件 %1 不能写入（文件只读或没有写入权限），未做任何更改。")
                .arg(path),
            SQLITE_READONLY, QStringLiteral("opened read-only"));
    }
    // The key is set before anything is read, because pages are readable only with it.
    if (sqlite3_key(raw, key.constData(), int(key.size())) != SQLITE_OK) {
        db->fail(QStringLiteral("无法设置存储密钥"), SQLITE_ERROR);
    }
    // Waits up to 5000 ms for another connection's lock before reporting that the store is busy.
    sqlite3_busy_timeout(raw, 5000);
    try {
        // The page size must match the one the file was made with, on every open.
        db->executeScript(QStringLiteral("PRAGMA cipher_page_size = %1").arg(kStorePageSize));
        // A wrong key or a damaged file shows only at the first read.
        db->scalar("SELECT count(*) FROM sqlite_master");
        // A negative cache_size is read in KiB, hence the division by 1024. synchronous FULL syncs
        // every commit to disk.
        db->executeScript(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; "
                                         "PRAGMA foreign_keys = OFF; PRAGMA cache_size = -%1; "
                                         "PRAGMA case_sensitive_like = OFF")
                              .arg(pageCacheBytes(QFileInfo(path).size()) / 1024));
    } catch (const StoreError& e) {
        throw openRefusal(e, path);
    }
    // Files left by an older version may still be readable by others.
    makeOwnerOnly(path);
    makeOwnerOnly(path + QStringLiteral("-wal"));
    makeOwnerOnly(path + QStringLiteral("-shm"));
    return db;
}

namespace {

// The connection's address for messages and the log, without its password.
QString sharedStoreName(PGconn* pg) {
    // A host starting with '/' is a local socket folder, so the local machine is named instead.
    const QString host = QString::fromUtf8(PQhost(pg));
    const QString where = host.startsWith(u'/') ? QStringLiteral("本机") : host;
    return QStringLiteral("%1:%2/%3")
        .arg(where, QString::fromUtf8(PQport(pg)), QString::fromUtf8(PQdb(pg)));
}

// Why a connection was refused, in the operator's words.
QString connectRefusal(PGconn* pg, const QString& message) {
    // Matches on the text of the server library's message, in this order: a login failure is
    // checked before a missing database, an encryption problem or a malformed address.
    if (PQconnectionNeedsPassword(pg) ||
        message.contains(QStringLiteral("password authentication failed")) ||
        message.contains(QStringLiteral("no password supplied"))) {
        return QStringLiteral("存储服务器拒绝了登录：用户名或密码不正确（密码取自连接地址、"
                              "PGPASSWORD 或 ~/.pgpass）。");
    }
    if (message.contains(QStringLiteral("does not exist")) &&
        message.contains(QStringLiteral("database"))) {
        return QStringLiteral("存储服务器上没有数据库 %1，请先在服务器上创建它。")
            .arg(QString::fromUtf8(PQdb(pg)));
    }
    if (message.contains(QStringLiteral("SSL")) || message.contains(QStringLiteral("ssl"))) {
        return QStringLiteral("无法与存储服务器建立加密连接（sslmode）：%1").arg(message.trimmed());
    }
    if (message.contains(QStringLiteral("invalid")) || message.contains(QStringLiteral("URI"))) {
        return QStringLiteral("连接地址的格式不对：%1").arg(message.trimmed());
    }
    return QStringLiteral("无法连接到存储服务器：服务器没有响应、地址或端口不对，"
                          "或者网络不通。");
}

} // namespace

namespace {

// Every session on the server speaks UTF-8 and reads backslashes in quotes as themselves.
constexpr const char* kSharedSession = "SET client_encoding = 'UTF8'; "
                                       "SET standard_conforming_strings = on; "
                                       "SET client_min_messages = warning";

} // namespace

// A connection the server or the network dropped is made again before the next statement, so a
// counter goes on working once the server is back. The statement that met the drop failed and
// said so; its transaction, if any, was rolled back by the server.
void Database::reconnectShared() const {
    // Only a connection marked bad is reset. A failed reset throws, so the statement that needed
    // the connection fails with the reconnect message.
    if (PQstatus(pg_) != CONNECTION_BAD) {
        return;
    }
    PQreset(pg_);
    if (PQstatus(pg_) != CONNECTION_OK) {
        failShared(QStringLiteral("无法重新连接存储服务器"), nullptr);
    }
    qWarning("norvex store: connection to %s made again", qUtf8Printable(path_));
    // The server forgot the session's prepared statements.
    for (const std::shared_ptr<PreparedEntry>& entry : std::as_const(prepared_)) {
        if (entry->pg) {
            entry->pg->name.clear();
        }
    }
    runSharedScript(kSharedSession);
}

std::unique_ptr<Database> Database::connect(const QString& url) {
    PGconn* raw = PQconnectdb(url.toUtf8().constData());
    if (!raw) {
        throw StoreError(QStringLiteral("内存不足，无法连接存储服务器。"));
    }
    if (PQstatus(raw) != CONNECTION_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(raw));
        const QString text = connectRefusal(raw, message);
        PQfinish(raw);
        qWarning("norvex store: connection refused: %s", qUtf8Printable(message.trimmed()));
        throw StoreError(text, -1, message.trimmed());
    }
    std::unique_ptr<Database> db(new Database(raw, sharedStoreName(raw)));
    db->runSharedScript(kSharedSession);
    // One lock per store (database and schema), shared by every counter on it.
    const qint64 hash = db->scalar("SELECT hashtext(current_database() || '/' || "
                                   "coalesce(current_schema(), ''))")
                            .toLongLong();
    // The store's hash fills the low 32 bits under a fixed high half, so every counter on the same
    // database and schema computes the same key.
    db->writeLockKey_ = (qint64(0x4E56) << 32) | (hash & 0xffffffffLL);
    return db;
}

// The value arrays are padded to the parameter count of the translated text, and padded parameters
// go as NULL. lastInsertId_ is taken from the first column of the last returned row.
void Database::runShared(pg::Statement& s) const {
    reconnectShared();
    if (observer_) {
        observer_(QString::fromUtf8(s.text.sql));
    }
    const auto n = std::size_t(s.text.parameters);
    if (s.values.size() < n) {
        s.values.resize(n);
        s.types.resize(n, 0);
        s.formats.resize(n, 0);
        s.nulls.resize(n, true);
    }
    std::vector<const char*> values(n);
    std::vector<int> lengths(n);
    for (std::size_t i = 0; i < n; ++i) {
        values[i] = s.nulls[i] ? nullptr : s.values[i].constData();
        lengths[i] = int(s.values[i].size());
    }
    // A statement is prepared under a new name, "nv" plus a running number, on its first run,
    // after a reconnect, or when its bound types differ from those it was prepared with. For
    // example, binding text where it was prepared with an integer prepares it again as the next
    // number.
    if (s.mayPrepare && (s.name.isEmpty() || s.preparedTypes != s.types)) {
        const QByteArray name = "nv" + QByteArray::number(++sharedPrepared_);
        PGresult* p =
            PQprepare(pg_, name.constData(), s.text.sql.constData(), int(n), s.types.data());
        if (PQresultStatus(p) != PGRES_COMMAND_OK) {
            failShared(QStringLiteral("语句无法执行"), p);
        }
        PQclear(p);
        s.name = name;
        s.preparedTypes = s.types;
    }
    // A statement not kept in the cache is sent unnamed with its values, so nothing is left
    // prepared on the server for it.
    PGresult* r = s.mayPrepare ? PQexecPrepared(pg_, s.name.constData(), int(n), values.data(),
                                                lengths.data(), s.formats.data(), 0)
                               : PQexecParams(pg_, s.text.sql.constData(), int(n), s.types.data(),
                                              values.data(), lengths.data(), s.formats.data(), 0);
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        failShared(QStringLiteral("执行语句失败"), r);
    }
    // The previous result is freed before the new one is kept.
    s.clearResult();
    s.result = r;
    s.rows = PQntuples(r);
    if (s.text.returnsKey && s.rows > 0) {
        lastInsertId_ = std::strtoll(PQgetvalue(r, s.rows - 1, 0), nullptr, 10);
    }
}

// The text may hold several statements separated by semicolons, as the transaction openings do;
// they run without parameters.
void Database::runSharedScript(const char* sql) const {
    reconnectShared();
    if (observer_) {
        observer_(QString::fromUtf8(sql));
    }
    PGresult* r = PQexec(pg_, sql);
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        failShared(QStringLiteral("语句无法执行"), r);
    }
    PQclear(r);
}

// The SQL state is read before the result is freed. Without a result, the connection's own message
// is used. A lost connection is always reported with the connection-failure state, whatever the
// result said.
void Database::failShared(const QString& what, const void* result) const {
    auto* r = static_cast<PGresult*>(const_cast<void*>(result));
    QByteArray state = r ? QByteArray(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QByteArray();
    QString engine = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(pg_));
    if (engine.trimmed().isEmpty()) {
        engine = QString::fromUtf8(PQerrorMessage(pg_));
    }
    PQclear(r);
    if (PQstatus(pg_) == CONNECTION_BAD) {
        state = "08006";
    }
    const QString detail =
        QStringLiteral("%1 [%2] %3").arg(what, QString::fromLatin1(state), engine.trimmed());
    qWarning("norvex store: %s", qUtf8Printable(detail));
    QString text = pg::errorText(state);
    if (text.isEmpty()) {
        text = QStringLiteral("%1（错误代码 %2）").arg(what, QString::fromLatin1(state));
    }
    throw StoreError(text, -1, detail);
}

// On the shared store the version lives in store_meta; a store without that table reads 0. On the
// store file it is the file's user_version.
int Database::schemaVersion() const {
    if (pg_) {
        if (scalar("SELECT to_regclass('store_meta') IS NOT NULL").toLongLong() == 0) {
            return 0;
        }
        return scalar("SELECT value FROM store_meta WHERE name = 'version'").toInt();
    }
    return scalar("PRAGMA user_version").toInt();
}

void Database::setSchemaVersion(int version) {
    if (pg_) {
        execute("UPDATE store_meta SET value = ? WHERE name = 'version'", {version});
        return;
    }
    executeScript(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

bool Database::isEmpty() const {
    if (pg_) {
        return scalar("SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()")
                   .toLongLong() == 0;
    }
    return scalar("SELECT count(*) FROM sqlite_master").toLongLong() == 0;
}

// A cached entry is reused unless it is in use. A nested loop over the same text gets a fresh
// entry, which is never cached and is finalized when its Statement goes. When the cache reaches
// kMaxCachedStatements, it is cleared in full before the new entry goes in.
Statement Database::prepareStatement(const QString& sql, bool readOnly) const {
    std::shared_ptr<PreparedEntry> entry = prepared_.value(sql);
    if (!entry || entry->inUse) {
        // A statement whose text is already in use (a loop inside a loop) gets one of its own.
        const bool cache = !entry;
        entry = std::make_shared<PreparedEntry>();
        if (pg_) {
            entry->pg = std::make_unique<pg::Statement>();
            entry->pg->text = pg::translate(sql);
        } else {
            const QByteArray utf8 = sql.toUtf8();
            const int rc =
                sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &entry->stmt, nullptr);
            if (rc != SQLITE_OK) {
                fail(QStringLiteral("语句无法执行"), rc);
            }
        }
        // An entry with nothing prepared, such as one from a text with no statement in it, is not
        // cached.
        if (cache && (entry->stmt || entry->pg)) {
            if (prepared_.size() >= kMaxCachedStatements) {
                clearStatementCache(); // texts built from values would otherwise pile up
            }
            entry->cached = true;
            if (entry->pg) {
                entry->pg->mayPrepare = true;
            }
            prepared_.insert(sql, entry);
        }
    }
    const bool writes =
        entry->pg ? !entry->pg->text.readOnly : entry->stmt && !sqlite3_stmt_readonly(entry->stmt);
    // Only the const prepare asks for read-only, so a write through a const Database is refused
    // before it runs.
    if (readOnly && writes) {
        qWarning("norvex store: refused a write in a read: %s", qUtf8Printable(sql));
        throw StoreError(QStringLiteral("只读操作中不能执行写入的语句"), SQLITE_MISUSE, sql);
    }
    return Statement(this, std::move(entry));
}

Statement Database::prepare(const QString& sql) {
    return prepareStatement(sql, false);
}

Statement Database::prepare(const QString& sql) const {
    return prepareStatement(sql, true);
}

Statement Database::query(const QString& sql, std::initializer_list<QVariant> values) {
    Statement s = prepare(sql);
    s.bindAll(values);
    return s;
}

namespace {

Statement boundList(Statement s, const QStringList& values) {
    for (qsizetype i = 0; i < values.size(); ++i) {
        s.bind(int(i + 1), values[i]);
    }
    return s;
}

} // namespace

// sql carries "%1" where the marker list goes. For values {"a", "b"}, "IN (%1)" gets one marker
// per value, and the list's values are bound at positions 1 onward.
Statement Database::queryList(const QString& sql, const QStringList& values) {
    return boundList(prepare(sql.arg(parameterList(values.size()))), values);
}

Statement Database::queryList(const QString& sql, const QStringList& values) const {
    return boundList(prepare(sql.arg(parameterList(values.size()))), values);
}

// On the shared store, the selected rows stay locked until the transaction ends. On the store
// file, the text runs as written.
Statement Database::queryLocked(const QString& sql, std::initializer_list<QVariant> values) {
    return query(pg_ ? sql + QStringLiteral(" FOR UPDATE") : sql, values);
}

Statement Database::query(const QString& sql, std::initializer_list<QVariant> values) const {
    Statement s = prepare(sql);
    s.bindAll(values);
    return s;
}

int Database::execute(const QString& sql, std::initializer_list<QVariant> values) {
    return query(sql, values).run();
}

void Database::executeScript(const QString& sql) {
    if (pg_) {
        runSharedScript(sql.toUtf8().constData());
        return;
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error);
    sqlite3_free(error); // the same text stays readable through sqlite3_errmsg
    if (rc != SQLITE_OK) {
        fail(QStringLiteral("语句无法执行"), rc);
    }
}

// Gives the first column of the first row, or an invalid QVariant when there is no row.
QVariant Database::scalar(const QString& sql, std::initializer_list<QVariant> values) {
    Statement s = query(sql, values);
    return s.next() ? s.value(0) : QVariant();
}

QVariant Database::scalar(const QString& sql, std::initializer_list<QVariant> values) const {
    Statement s = query(sql, values);
    return s.next() ? s.value(0) : QVariant();
}

namespace {

// The operator's text for a failure of the engine on connection `db` (may be null).
QString backupError(sqlite3* db, int rc) {
    // The extended code is used only when its primary code matches rc, as in fail.
    int code = rc;
    if (db && code <= 0xff && (sqlite3_extended_errcode(db) & 0xff) == code) {
        code = sqlite3_extended_errcode(db);
    }
    const QString engine =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    qWarning("norvex backup: [%d] %s", code, qUtf8Printable(engine));
    const QString text = engineErrorText(code);
    return text.isEmpty() ? QStringLiteral("错误代码 %1").arg(code) : text;
}

} // namespace

// The engine encrypts with the destination's key, so the destination is keyed before the first
// page.
QString Database::backupTo(const QString& to, const QByteArray& key) const {
    if (pg_) {
        return QStringLiteral("共享存储不能按页复制，请使用存储复制。");
    }
    sqlite3* dest = nullptr;
    // The guard closes the destination on every early return. It is dismissed before the explicit
    // close, so the close's own result can be checked.
    auto closeDest = qScopeGuard([&] { sqlite3_close(dest); });
    int rc = sqlite3_open_v2(to.toUtf8().constData(), &dest,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_key(dest, key.constData(), int(key.size()));
    }
    if (rc == SQLITE_OK) {
        const QByteArray pageSize =
            "PRAGMA cipher_page_size = " + QByteArray::number(kStorePageSize);
        rc = sqlite3_exec(dest, pageSize.constData(), nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        return QStringLiteral("无法创建备份文件 %1：%2").arg(to, backupError(dest, rc));
    }
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", db_, "main");
    if (!backup) {
        return QStringLiteral("无法开始备份：%1").arg(backupError(dest, sqlite3_errcode(dest)));
    }
    // One step over every page: the copy is a single snapshot of the store.
    const int stepped = sqlite3_backup_step(backup, -1);
    // finish is called whatever the step returned, which frees the backup object. A step error is
    // reported ahead of a finish error.
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE) {
        return QStringLiteral("备份失败：%1").arg(backupError(nullptr, stepped));
    }
    if (finished != SQLITE_OK) {
        return QStringLiteral("备份失败：%1").arg(backupError(dest, finished));
    }
    closeDest.dismiss();
    rc = sqlite3_close(dest);
    if (rc != SQLITE_OK) {
        return QStringLiteral("备份失败：%1").arg(backupError(nullptr, rc));
    }
    return {};
}

void Database::rekey(const QByteArray& newKey) {
    if (newKey.isEmpty()) {
        throw StoreError(QStringLiteral("新密钥不能为空"));
    }
    if (pg_) {
        throw StoreError(QStringLiteral("共享存储没有存储密钥，由服务器的登录保护。"));
    }
    // Re-encryption rewrites every page through the rollback journal, not the WAL.
    executeScript("PRAGMA journal_mode = DELETE");
    const int rc = sqlite3_rekey(db_, newKey.constData(), int(newKey.size()));
    // WAL is restored before a failed rekey is thrown.
    executeScript("PRAGMA journal_mode = WAL");
    if (rc != SQLITE_OK) {
        fail(QStringLiteral("更换密钥失败"), rc);
    }
}

// On the store file this does nothing. On the shared store, keys are locked in batches of 500, and
// each batch is read to the end so every lock is taken. ORDER BY makes counters locking
// overlapping keys take the rows in the same order.
void Database::lockRows(const char* table, const char* key, const QStringList& keys) {
    if (!pg_) {
        return;
    }
    constexpr qsizetype kKeysPerStatement = 500;
    // The multi-argument arg fills %1 to %3 in one pass, so the "%1" put back for the key list is
    // left for queryList to replace.
    const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 IN (%3) ORDER BY %2 FOR UPDATE")
                            .arg(QLatin1String(table), QLatin1String(key), QStringLiteral("%1"));
    for (qsizetype from = 0; from < keys.size(); from += kKeysPerStatement) {
        Statement lock = queryList(sql, keys.mid(from, kKeysPerStatement));
        while (lock.next()) {
        }
    }
}

qint64 Database::lastInsertId() const {
    if (pg_) {
        return lastInsertId_;
    }
    return sqlite3_last_insert_rowid(db_);
}

// On the shared store, runShared and runSharedScript report each text themselves. On the store
// file, an empty observer switches tracing off.
void Database::observeStatements(std::function<void(const QString&)> observer) {
    observer_ = std::move(observer);
    if (pg_) {
        return; // told by runShared
    }
    if (!observer_) {
        sqlite3_trace_v2(db_, 0, nullptr, nullptr);
        return;
    }
    sqlite3_trace_v2(
        db_, SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void* text) {
            const char* sql = static_cast<const char*>(text);
            // Statements inside triggers come as "-- ..." comments: only the ones run are told.
            if (sql && !(sql[0] == '-' && sql[1] == '-')) {
                // sqlite3_sql gives the text the statement was prepared from.
                static_cast<Database*>(context)->observer_(
                    QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))));
            }
            return 0;
        },
        this);
}

bool Database::inTransaction() const {
    if (pg_) {
        // Any status other than idle, including a failed transaction, counts as being in a
        // transaction.
        return PQtransactionStatus(pg_) != PQTRANS_IDLE;
    }
    return sqlite3_get_autocommit(db_) == 0;
}

} // namespace norvex
