#pragma once

#include "core/store/Database.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

namespace norvex::test {

// Column values of a row a test puts straight into the store, bypassing the rules the code
// under test applies; column names are the test's own text, values are bound.
using Columns = std::vector<std::pair<QString, QVariant>>;

inline void insertRow(Database& db, const QString& table, const Columns& columns) {
    QStringList names;
    QStringList marks;
    for (const auto& column : columns) {
        names << column.first;
        marks << QStringLiteral("?");
    }
    Statement insert = db.prepare(
        QStringLiteral("INSERT INTO %1(%2) VALUES (%3)")
            .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    int position = 1;
    for (const auto& column : columns) {
        insert.bind(position++, column.second);
    }
    insert.run();
}

// A member row with card number `id` and the columns given; the store's defaults fill the rest.
inline void addMember(Database& db, const QString& id, Columns columns = {}) {
    columns.insert(columns.begin(), {QStringLiteral("id"), id});
    insertRow(db, QStringLiteral("mber"), columns);
}

// A goods row with code `code` and the columns given.
inline void addGoods(Database& db, const QString& code, Columns columns = {}) {
    columns.insert(columns.begin(), {QStringLiteral("spid"), code});
    insertRow(db, QStringLiteral("sp"), columns);
}

// A sale of member C1 paid in cash and from stored value, written as it stands in the store.
inline void consume(Database& db, double cash, double storedValue, const QDateTime& when) {
    db.execute(
        "INSERT INTO con(MberID, xjfk, czkfk, createtime, czy) VALUES ('C1', ?, ?, ?, 'admin')",
        {cash, storedValue, when});
}

// A return of member C1's first sale.
inline void giveBack(Database& db, double amount, const QDateTime& when) {
    db.execute(
        "INSERT INTO thjl(conid, MberID, je, createtime, czy) VALUES (1, 'C1', ?, ?, 'admin')",
        {amount, when});
}

} // namespace norvex::test
