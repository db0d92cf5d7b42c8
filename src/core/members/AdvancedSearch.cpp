/*
 * Turns advanced-search criteria into a MemberQuery and runs such a query against the member
 * table, either as one page of rows or as a capped count. buildAdvancedSearch appends one fixed
 * fragment and one value for each criterion that is set. runMemberQuery and countMemberQuery then
 * add their own limit values after the query's values, so the "?" places are bound in the order
 * they appear in the text.
 */
#include "AdvancedSearch.h"

#include "core/store/Database.h"

#include <algorithm>

namespace norvex {

namespace {

// Binds each value to its 1-based place in order, so the list must hold exactly one value for each
// "?" in the SQL, including the trailing LIMIT and OFFSET places.
Statement prepared(const Database& db, const QString& sql, const QVariantList& values) {
    Statement s = db.prepare(sql);
    for (int i = 0; i < values.size(); ++i) {
        s.bind(i + 1, values.at(i));
    }
    return s;
}

} // namespace

std::vector<Member> runMemberQuery(const Database& db, const MemberQuery& query, int offset,
                                   int limit) {
    std::vector<Member> rows;
    offset = std::max(offset, 0);
    // Keeps the page inside maxRows. With maxRows 320, offset 300 and limit 50, the limit becomes
    // min(50, 20) = 20. An offset at or past maxRows gives 0 and returns empty without touching
    // the store.
    limit = std::min(std::max(limit, 0), std::max(query.maxRows - offset, 0));
    if (limit == 0) {
        return rows;
    }
    // The query's own values come first, then limit and offset, matching the order of the places
    // in the text built below.
    QVariantList values = query.values;
    values << limit << offset;
    // rowid keeps store order stable, so the same page reads the same members twice.
    Statement s = prepared(db,
                           QStringLiteral("SELECT * FROM mber WHERE ") + query.where +
                               QStringLiteral(" ORDER BY rowid LIMIT ? OFFSET ?"),
                           values);
    rows.reserve(std::size_t(limit));
    while (s.next()) {
        rows.push_back(memberFromRow(s));
    }
    return rows;
}

int countMemberQuery(const Database& db, const MemberQuery& query) {
    if (query.maxRows <= 0) {
        return 0;
    }
    QVariantList values = query.values;
    // The inner LIMIT caps the count at maxRows, so the scan stops once that many matches are
    // found.
    values << query.maxRows;
    Statement s = prepared(db,
                           QStringLiteral("SELECT count(*) AS n FROM (SELECT 1 FROM mber WHERE ") +
                               query.where + QStringLiteral(" LIMIT ?) AS found"),
                           values);
    return s.next() ? int(s.integer("n")) : 0;
}

MemberQuery buildAdvancedSearch(const AdvancedSearchCriteria& criteria) {
    MemberQuery q;
    q.where = QStringLiteral("st = 0");
    const auto addText = [&q](const char* fragment, const QString& value) {
        if (!value.isEmpty()) {
            q.where += QLatin1String(fragment);
            q.values << value;
        }
    };
    addText(" AND id = ?", criteria.id);
    addText(" AND name = ?", criteria.name);
    addText(" AND tel = ?", criteria.phone);
    addText(" AND zjhm = ?", criteria.documentNumber);
    if (criteria.sex) {
        q.where += QStringLiteral(" AND sex = ?");
        q.values << *criteria.sex;
    }
    addText(" AND zjlx = ?", criteria.documentType);
    return q;
}

} // namespace norvex
