/*
 * Lets SQL written for the embedded engine run on the shared server through libpq. translate
 * rewrites a statement in one pass over its characters. It turns ? placeholders into $n, changes
 * the embedded engine's functions and LIKE folding into server forms, and adds null ordering to
 * ORDER BY terms. It also turns INSERT OR IGNORE into ON CONFLICT, and adds RETURNING for the
 * table's key. The parameter count and readOnly flag that translate reports are what
 * Statement::bind checks positions against. The cell functions read text-format results back into
 * the shapes the embedded engine returns, and errorText maps a server error state to a message.
 */
#include "PgEngine.h"

#include "Database.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <vector>

namespace norvex::pg {

namespace {

// The server's type ids the program binds and reads (pg_type.oid; fixed since long ago).
constexpr Oid kBool = 16;
constexpr Oid kBytea = 17;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kNumeric = 1700;

// The embedded engine's LIKE ignores the case of ASCII letters only; both sides are folded so.
const QString kFoldOpen = QStringLiteral("translate(");
const QString kFoldClose =
    QStringLiteral(", 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')");

// Words after which a "+" starts an operand instead of adding to one.
bool isOperatorWord(const QString& upper) {
    static const QStringList words = {
        QStringLiteral("AND"),   QStringLiteral("OR"),      QStringLiteral("NOT"),
        QStringLiteral("WHERE"), QStringLiteral("ON"),      QStringLiteral("WHEN"),
        QStringLiteral("THEN"),  QStringLiteral("ELSE"),    QStringLiteral("SELECT"),
        QStringLiteral("BY"),    QStringLiteral("IS"),      QStringLiteral("IN"),
        QStringLiteral("LIKE"),  QStringLiteral("BETWEEN"), QStringLiteral("HAVING")};
    return words.contains(upper);
}

bool isWordStart(QChar c) {
    return c.isLetter() || c == u'_';
}

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// Leading characters that cannot start a word are skipped, so "  (SELECT ..." gives "SELECT". The
// result is uppercased for comparison.
QString firstWord(const QString& sql) {
    qsizetype i = 0;
    while (i < sql.size() && !isWordStart(sql[i])) {
        ++i;
    }
    qsizetype j = i;
    while (j < sql.size() && isWordChar(sql[j])) {
        ++j;
    }
    return sql.mid(i, j - i).toUpper();
}

// The key column an INSERT into `table` returns; every table has one on the server.
QByteArray insertKey(const QString& table) {
    // The table name is compared in lower case. An empty result means no RETURNING clause is added
    // for that table.
    const QString t = table.toLower();
    if (t == u"con" || t == u"czjl" || t == u"sjtx" || t == u"dhjl" || t == u"ledger") {
        return "id";
    }
    if (t == u"mber_change") {
        return "seq";
    }
    if (t == u"day_totals" || t == u"store_meta") {
        return {};
    }
    return "rowid";
}

} // namespace

// Only text outside quotes and -- comments is rewritten. previousWord, depth and operandStart
// carry the context that each word or symbol needs, and the fixes at the end depend on the first
// word and on what the loop found.
Translated translate(const QString& sql) {
    Translated out;
    QString text;
    text.reserve(sql.size() + 32);
    // Bare ? takes highest + 1, and ?N sets its own number. So "?, ?3, ?" becomes $1, $3, $4, and
    // parameters is 4.
    int highest = 0;
    bool ignoreConflicts = false;
    bool hasReturning = false;
    bool writes = false;
    QString insertTable;
    QString previousWord;
    qsizetype operandStart = -1; // in text: where the last name written began
    bool foldNextOperand = false;
    // Close parentheses that end a rewritten call, by nesting depth.
    std::vector<int> closeTotalAt;
    // Counts open parentheses, so an ORDER BY or total() is matched to its own closing parenthesis
    // and not to one inside a nested call.
    int depth = 0;
    // ORDER BY terms get the embedded engine's order of nulls (first when ascending); the
    // server's indexes are made in that order too.
    int orderDepth = -1;
    bool termDescending = false;
    bool termHasNulls = false;
    // Trailing spaces are trimmed first so the clause attaches to the term. A single space is then
    // added for whatever follows. "ORDER BY a DESC, b" ends up as "ORDER BY a DESC NULLS LAST , b
    // NULLS FIRST". A term that already says NULLS is left alone.
    const auto endOrderTerm = [&] {
        if (orderDepth < 0) {
            return;
        }
        while (!text.isEmpty() && text.back().isSpace()) {
            text.chop(1);
        }
        if (!termHasNulls) {
            text += termDescending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
        }
        text += u' ';
        termDescending = false;
        termHasNulls = false;
    };
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // A quoted text or name, quotes doubled inside.
            qsizetype j = i + 1;
            // A doubled quote is stepped over as part of the text, so 'it''s' is copied whole as
            // one literal.
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const QStringView quoted = QStringView(sql).mid(i, j + 1 - i);
            // Only a single-quoted literal right after a rewritten LIKE is folded. Double-quoted
            // names are copied unchanged.
            if (foldNextOperand && c == u'\'') {
                text += kFoldOpen + quoted.toString() + kFoldClose; // name LIKE 'A%' as name LIKE ?
                foldNextOperand = false;
            } else {
                text += quoted;
            }
            i = j + 1;
            continue;
        }
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // A comment is copied up to the end of its line without being scanned, so a ? or a
            // keyword inside it is not rewritten.
            const qsizetype end = sql.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? n : end;
            text += QStringView(sql).mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == u'?') {
            qsizetype j = i + 1;
            while (j < n && sql[j].isDigit()) {
                ++j;
            }
            const int number = j > i + 1 ? sql.mid(i + 1, j - i - 1).toInt() : highest + 1;
            highest = std::max(highest, number);
            if (foldNextOperand) {
                text += kFoldOpen + u'$' + QString::number(number) + kFoldClose;
                foldNextOperand = false;
            } else {
                text += u'$' + QString::number(number);
            }
            i = j;
            continue;
        }
        // Only the depth is tracked here. The parenthesis itself is copied as is.
        if (c == u'(') {
            ++depth;
            text += c;
            ++i;
            continue;
        }
        // Only commas at the ORDER BY's own depth separate terms. Commas inside a call such as
        // coalesce(a, b) in a term go to the plain copy at the end of the loop.
        if (c == u',' && depth == orderDepth) {
            endOrderTerm();
            text += c;
            ++i;
            continue;
        }
        if (c == u'+') {
            // A unary plus only keeps the embedded engine's planner off an index.
            qsizetype back = text.size() - 1;
            // The check looks back at the output written so far. A + with nothing before it, after
            // an operator word, or after a symbol other than a name, digit, ')' or quote is
            // dropped. "WHERE +code = ?" becomes "WHERE code = $1", while "a + 1" keeps its plus
            // through the plain copy below.
            while (back >= 0 && text[back].isSpace()) {
                --back;
            }
            qsizetype wordStart = back;
            while (wordStart >= 0 && isWordChar(text[wordStart])) {
                --wordStart;
            }
            const QString before = text.mid(wordStart + 1, back - wordStart).toUpper();
            const bool unary = back < 0 || isOperatorWord(before) ||
                               !(isWordChar(text[back]) || text[back] == u')' ||
                                 text[back] == u'\'' || text[back] == u'"');
            if (unary) {
                ++i;
                continue;
            }
        }
        if (c == u')') {
            // A closing parenthesis at the ORDER BY depth ends an ORDER BY that was inside
            // parentheses, before the parenthesis is written.
            if (depth == orderDepth) {
                endOrderTerm();
                orderDepth = -1;
            }
            text += c;
            // This is the closing parenthesis of a total() call, so total(x) comes out as
            // coalesce(sum(x), 0).
            if (!closeTotalAt.empty() && closeTotalAt.back() == depth) {
                closeTotalAt.pop_back();
                text += QStringLiteral(", 0)");
            }
            --depth;
            ++i;
            continue;
        }
        if (isWordStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isWordChar(sql[j])) {
                ++j;
            }
            const QString word = sql.mid(i, j - i);
            const QString upper = word.toUpper();
            if (depth == orderDepth) {
                // These words end the ORDER BY list. DESC, ASC and NULLS only set how the current
                // term will be finished.
                if (upper == u"LIMIT" || upper == u"OFFSET" || upper == u"UNION" ||
                    upper == u"FOR") {
                    endOrderTerm();
                    orderDepth = -1;
                } else if (upper == u"DESC") {
                    termDescending = true;
                } else if (upper == u"ASC") {
                    termDescending = false;
                } else if (upper == u"NULLS") {
                    termHasNulls = true;
                }
            }
            // The ORDER BY starts at the current depth, so one inside a subquery does not react to
            // commas outside that subquery.
            if (upper == u"BY" && previousWord == u"ORDER") {
                orderDepth = depth;
                termDescending = false;
                termHasNulls = false;
            }
            qsizetype k = j;
            while (k < n && sql[k].isSpace()) {
                ++k;
            }
            // A word counts as a call only when the next non-space character is '(', so a column
            // named total is left alone.
            const bool call = k < n && sql[k] == u'(';
            if (call && upper == u"IFNULL") {
                text += QStringLiteral("coalesce");
            } else if (call && upper == u"INSTR") {
                text += QStringLiteral("strpos");
            } else if (call && upper == u"TOTAL") {
                // total() is never null: a sum of no rows is 0.
                text += QStringLiteral("coalesce(sum");
                closeTotalAt.push_back(depth + 1);
            } else if (upper == u"IS" && k < n && sql[k] == u'?') {
                text += QStringLiteral("IS NOT DISTINCT FROM"); // equal, nulls included
            } else if (upper == u"LIKE" && operandStart >= 0) {
                // name LIKE ? becomes both sides with their ASCII letters folded.
                while (text.back().isSpace()) {
                    text.chop(1);
                }
                text.insert(operandStart, kFoldOpen);
                text += kFoldClose + QStringLiteral(" LIKE");
                foldNextOperand = true;
            } else if (upper == u"OR" && previousWord == u"INSERT") {
                // INSERT OR IGNORE / OR ROLLBACK: a conflict is skipped, or fails the
                // transaction as every failure does on the server.
                const qsizetype from = k;
                qsizetype to = from;
                while (to < n && isWordChar(sql[to])) {
                    ++to;
                }
                ignoreConflicts = sql.mid(from, to - from).toUpper() == u"IGNORE";
                while (to < n && sql[to].isSpace()) {
                    ++to;
                }
                i = to;
                previousWord = QStringLiteral("INSERT");
                continue;
            } else if (previousWord == u"AS" && upper == u"INTEGER") {
                text += QStringLiteral("BIGINT");
            } else if (previousWord == u"AS" && upper == u"REAL") {
                text += QStringLiteral("DOUBLE PRECISION");
            } else {
                qsizetype start = text.size();
                // For t.column the operand starts at t, so a LIKE after it wraps the whole
                // qualified name.
                if (text.endsWith(u'.')) {
                    start -= 1; // a qualified name, t.column, is one operand
                    while (start > 0 && isWordChar(text[start - 1])) {
                        --start;
                    }
                }
                text += word;
                operandStart = start;
            }
            if (upper == u"RETURNING") {
                hasReturning = true;
            }
            // A write keyword anywhere in the statement counts, so a WITH that contains an INSERT
            // is not reported as read-only.
            if (upper == u"INSERT" || upper == u"UPDATE" || upper == u"DELETE" ||
                upper == u"CREATE" || upper == u"DROP" || upper == u"ALTER") {
                writes = true;
            }
            // Only the first word after INTO is taken, which is the table that insertKey looks up.
            if (previousWord == u"INTO" && insertTable.isEmpty()) {
                insertTable = word;
            }
            previousWord = upper;
            i = j;
            continue;
        }
        text += c;
        ++i;
    }
    // Trailing semicolons and spaces are removed so the clauses added below attach to the
    // statement itself.
    while (text.endsWith(u';') || (!text.isEmpty() && text.back().isSpace())) {
        text.chop(1);
    }
    // An ORDER BY that runs to the end gets its last term finished here. The chop removes the
    // space that endOrderTerm adds.
    if (orderDepth >= 0) {
        endOrderTerm();
        text.chop(1);
    }
    const QString first = firstWord(sql);
    if (first == u"INSERT") {
        if (ignoreConflicts) {
            text += QStringLiteral(" ON CONFLICT DO NOTHING");
        }
        const QByteArray key = insertKey(insertTable);
        // A RETURNING clause the statement already has is kept as it is. returnsKey is set only
        // when this function added the clause.
        if (!hasReturning && !key.isEmpty()) {
            text += QStringLiteral(" RETURNING ") + QString::fromLatin1(key);
            out.returnsKey = true;
        }
    }
    out.sql = text.toUtf8();
    out.parameters = highest;
    // A statement is read-only only when it starts with a reading word and no write keyword
    // appeared anywhere in it.
    out.readOnly = !writes && (first == u"SELECT" || first == u"WITH" || first == u"EXPLAIN" ||
                               first == u"VALUES");
    return out;
}

Statement::~Statement() {
    // The result is freed when the Statement goes, so the PGresult never outlives its owner.
    clearResult();
}

void Statement::clearResult() {
    if (result) {
        // row = -1 puts the cursor before the first row, and rows = 0 leaves nothing to step
        // through.
        PQclear(result);
        result = nullptr;
    }
    row = -1;
    rows = 0;
}

void Statement::bind(int position, const QVariant& value) {
    // Positions run from 1 to the placeholder count found by translate. Anything else throws
    // before any array is touched.
    if (position < 1 || position > text.parameters) {
        throw StoreError(QStringLiteral("绑定参数失败（位置 %1）").arg(position));
    }
    const auto at = std::size_t(position - 1);
    // The arrays are sized once, the first time bind is called. A position that is never bound
    // stays null.
    if (values.size() < std::size_t(text.parameters)) {
        values.resize(text.parameters);
        types.resize(text.parameters, 0);
        formats.resize(text.parameters, 0);
        nulls.resize(text.parameters, true);
    }
    // Type 0 leaves the type for the server to infer. Format 0 sends the value as text.
    types[at] = 0;
    formats[at] = 0;
    nulls[at] = !value.isValid() || value.isNull();
    if (nulls[at]) {
        values[at].clear();
        return;
    }
    switch (value.typeId()) {
    // Whole numbers go as text of no stated type, so the server reads them as whatever the
    // place asks for: a count, a length, a card number kept as text.
    case QMetaType::Bool:
        // Booleans are sent as the digits 1 and 0, not as true and false.
        values[at] = value.toBool() ? "1" : "0";
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        values[at] = QByteArray::number(value.toLongLong());
        break;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        values[at] = QByteArray::number(storeInteger(value.toULongLong()));
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        // The shortest text that reads back as the same double: 12.34, not 12.339999999999.
        const double d = value.toDouble();
        // Infinities and NaN are refused with a StoreError before anything is sent.
        if (!std::isfinite(d)) {
            throw StoreError(QStringLiteral("数值不是有限的数，没有写入。"));
        }
        // A double is typed as numeric, so it is stored as the decimal text written here and not
        // as a float.
        types[at] = kNumeric;
        values[at] = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        break;
    }
    case QMetaType::QDateTime:
        values[at] = toStoreText(value.toDateTime()).toUtf8();
        break;
    case QMetaType::QDate:
        values[at] = toStoreText(value.toDate()).toUtf8();
        break;
    case QMetaType::QByteArray:
        // Bytes are sent in binary format with the bytea type, so no escaping is needed.
        types[at] = kBytea;
        formats[at] = 1;
        values[at] = value.toByteArray();
        break;
    default:
        values[at] = value.toString().toUtf8();
        break;
    }
}

QString errorText(const QByteArray& state) {
    // The error classes are matched by prefix, and a few states exactly. Any other state gives an
    // empty string.
    if (state.startsWith("08") || state == "57P01" || state == "57P02" || state == "57P03") {
        return QStringLiteral(
            "与共享存储服务器的连接中断，本次数据没有写入。请检查网络和服务器后再试。");
    }
    if (state == "40001" || state == "40P01" || state == "55P03") {
        return QStringLiteral("存储中的数据正被其他收银台占用，本次数据没有写入，请稍后再试。");
    }
    if (state == "53100") {
        return QStringLiteral("存储服务器的磁盘空间已满，本次数据没有写入。");
    }
    if (state.startsWith("53")) {
        return QStringLiteral("存储服务器资源不足，本次数据没有写入，请稍后再试。");
    }
    if (state.startsWith("28")) {
        return QStringLiteral("存储服务器拒绝了登录：用户名或密码不正确。");
    }
    if (state == "42501") {
        return QStringLiteral("没有访问共享存储中数据的权限。");
    }
    if (state == "25006") {
        return QStringLiteral("共享存储当前只能读取，本次数据没有写入。");
    }
    return {};
}

namespace {

// Amounts come back with the column's six decimals; the embedded engine's text has none of the
// trailing zeros ("12.34", "5.0").
QString trimmedNumber(const char* value, int length) {
    // Trailing zeros are trimmed but one decimal is kept after the point: "12.340000" becomes
    // "12.34" and "5.000000" becomes "5.0". Text without a point is returned whole.
    QByteArrayView v(value, length);
    const qsizetype dot = v.indexOf('.');
    if (dot < 0) {
        return QString::fromLatin1(value, length);
    }
    qsizetype end = v.size();
    while (end > dot + 2 && v[end - 1] == '0') {
        --end;
    }
    return QString::fromLatin1(value, int(end));
}

} // namespace

QVariant cell(PGresult* result, int row, int column) {
    // A null gives an invalid QVariant. Integer types and booleans come back as qint64, and a
    // numeric without a point comes back as an integer, so whole amounts read like the embedded
    // engine's integers.
    if (PQgetisnull(result, row, column)) {
        return {};
    }
    const char* value = PQgetvalue(result, row, column);
    const int length = PQgetlength(result, row, column);
    switch (PQftype(result, column)) {
    case kInt2:
    case kInt4:
    case kInt8:
        return QVariant(qint64(std::strtoll(value, nullptr, 10)));
    case kBool:
        return QVariant(qint64(value[0] == 't' ? 1 : 0));
    case kNumeric:
        if (!std::memchr(value, '.', std::size_t(length))) {
            return QVariant(qint64(std::strtoll(value, nullptr, 10)));
        }
        return QVariant(std::strtod(value, nullptr));
    case kFloat4:
    case kFloat8:
        return QVariant(std::strtod(value, nullptr));
    case kBytea: {
        size_t size = 0;
        // Text-format bytea arrives escaped. The unescaped copy is made into a QByteArray before
        // libpq's buffer is freed.
        unsigned char* bytes =
            PQunescapeBytea(reinterpret_cast<const unsigned char*>(value), &size);
        QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return QVariant(out);
    }
    default:
        return QVariant(QString::fromUtf8(value, length));
    }
}

QString cellText(PGresult* result, int row, int column) {
    if (PQgetisnull(result, row, column)) {
        return {};
    }
    const char* value = PQgetvalue(result, row, column);
    const int length = PQgetlength(result, row, column);
    // Only numeric and boolean columns are reshaped. Every other column is returned as its UTF-8
    // text.
    if (PQftype(result, column) == kNumeric) {
        return trimmedNumber(value, length);
    }
    if (PQftype(result, column) == kBool) {
        return value[0] == 't' ? QStringLiteral("1") : QStringLiteral("0");
    }
    return QString::fromUtf8(value, length);
}

double cellReal(PGresult* result, int row, int column) {
    // A null reads as 0, the same as a zero value.
    if (PQgetisnull(result, row, column)) {
        return 0;
    }
    return std::strtod(PQgetvalue(result, row, column), nullptr);
}

qint64 cellInteger(PGresult* result, int row, int column) {
    if (PQgetisnull(result, row, column)) {
        return 0;
    }
    const char* value = PQgetvalue(result, row, column);
    if (PQftype(result, column) == kBool) {
        return value[0] == 't' ? 1 : 0;
    }
    // A number with a fraction is cut toward zero, as the embedded engine does.
    if (std::strpbrk(value, ".eE")) {
        return qint64(std::strtod(value, nullptr));
    }
    return std::strtoll(value, nullptr, 10);
}

} // namespace norvex::pg
