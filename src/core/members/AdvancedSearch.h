#pragma once

#include "core/members/Member.h"

#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

namespace norvex {

class Database;

// A member list query kept so the list can be run again page by page: a condition over `mber`
// made of fixed fragments with "?" places, and the values for those places in order. Values
// never become part of the text.
struct MemberQuery {
    QString where = QStringLiteral("st = 0");
    QVariantList values;
    int maxRows = 320; // the member list never shows more than this

    friend bool operator==(const MemberQuery&, const MemberQuery&) = default;
};

// Members of the query in store order, rows [offset, offset + limit) of at most maxRows.
std::vector<Member> runMemberQuery(const Database& db, const MemberQuery& query, int offset,
                                   int limit);
// Rows the query yields, at most maxRows (for the number of pages).
int countMemberQuery(const Database& db, const MemberQuery& query);

// The advanced search's criteria: each one set is an exact match, all must hold. An empty text
// counts as not set, as a ticked box with nothing typed adds no condition.
struct AdvancedSearchCriteria {
    QString id; // card number
    QString name;
    QString phone;
    QString documentNumber; // document number
    std::optional<int> sex; // 0 unknown, 1 male, 2 female
    QString documentType;   // document type
};

// Usable members (state 0) matching every criterion set, texts taken exactly as typed.
MemberQuery buildAdvancedSearch(const AdvancedSearchCriteria& criteria);

} // namespace norvex
