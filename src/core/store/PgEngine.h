#pragma once

// The shared store's engine (PostgreSQL through libpq), used by Database: the operations write
// one SQL text for both engines and this turns it into the server's dialect.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

struct pg_conn;
struct pg_result;

namespace norvex::pg {

// A statement text in the server's dialect, and what running it needs to know.
struct Translated {
    QByteArray sql;
    int parameters = 0;
    bool readOnly = false;
    // An INSERT gets "RETURNING <key>" so the new row's key can be read as the embedded engine's
    // last insert id; empty for other statements.
    bool returnsKey = false;
};

// "?" and "?N" placeholders become "$N"; functions and clauses only the embedded engine knows
// become the server's equivalents. Text inside quotes is left alone.
Translated translate(const QString& sql);

// One prepared text with its bound values and, once run, its whole result.
struct Statement {
    Translated text;
    std::vector<QByteArray> values;
    std::vector<unsigned int> types; // the server's type ids; 0 lets the server infer it
    std::vector<int> formats;        // 1 for binary values (bytes)
    std::vector<bool> nulls;
    pg_result* result = nullptr;
    int row = -1;
    int rows = 0;
    // A text the connection keeps is prepared on the server once, under `name`, for the types
    // of its first run; other runs go with their text.
    bool mayPrepare = false;
    QByteArray name;
    std::vector<unsigned int> preparedTypes;

    ~Statement();
    void bind(int position, const QVariant& value);
    void clearResult();
};

// The operator's text for a failure of the server, from its SQLSTATE (empty when the failure
// can only come from a fault of this program).
QString errorText(const QByteArray& sqlState);

// A cell in the embedded engine's form: whole numbers as integers, numbers with a fraction as
// reals, text as text.
QVariant cell(pg_result* result, int row, int column);
// The text of a cell as the embedded engine gives it (amounts without trailing zeros).
QString cellText(pg_result* result, int row, int column);
double cellReal(pg_result* result, int row, int column);
qint64 cellInteger(pg_result* result, int row, int column);

} // namespace norvex::pg
