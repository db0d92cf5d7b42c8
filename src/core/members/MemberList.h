#pragma once

#include "core/members/AdvancedSearch.h"
#include "core/reports/ReportTable.h"
#include "core/store/Operators.h"

#include <QDateTime>
#include <QString>

namespace norvex {

class Database;
class MemberSearchIndex;

// The console's member list shows its query page by page.
inline constexpr int kMemberListPageSize = 32;

// Usable members whose card number or name contains the text as typed ("%" and "_" included),
// of one level when `level` is not empty.
MemberQuery simpleMemberSearch(const QString& text, const QString& level);
// The same search, its members found through the in-memory index instead of a scan of every
// member: the query names them by rowid (at most maxRows) and keeps the conditions, so running
// it again later still drops members that no longer match.
MemberQuery simpleMemberSearch(Database& db, MemberSearchIndex& index, const QString& text,
                               const QString& level);
// Every disabled member.
MemberQuery disabledMembers();

// Pages of the query's result (0 when it is empty), and of a result of so many members.
int memberListPages(const Database& db, const MemberQuery& query);
int memberListPages(int members);
// The lines of one page (from 1), under the list's headers; no lines past the last page.
ReportTable memberListPage(const Database& db, const MemberQuery& query, int page);
// Every line of the query (at most its maxRows), for export.
ReportTable memberListTable(const Database& db, const MemberQuery& query);
QStringList memberListHeaders();

// Makes the member usable again, whatever its state; nothing happens for an unknown card.
void reenableMember(Database& db, const QString& cardNumber);

enum class DisableOutcome { Disabled, AlreadyUnusable, NotFound };
// Disables a usable member; a member already lost or disabled stays as it is.
// The actor needs the right to disable members (RightDenied).
DisableOutcome disableMember(Database& db, const Operator& actor, const QString& cardNumber);

// Why the list refuses to recharge or transfer from a member; empty when it may.
enum class MemberMoneyAction { Recharge, Transfer };
QString moneyActionRefusal(const Database& db, const QString& cardNumber, MemberMoneyAction action,
                           const QDateTime& now);

struct MemberDeletion {
    bool deleted = false;
    QString refusal; // the message shown when nothing was deleted
};
// Removes the member with its consumptions and their detail lines, redemptions, returns and
// recharges in one transaction; its events and transfers stay. The walk-in member is refused.
// The actor needs the right to delete members (RightDenied); the ledger closes on zero.
MemberDeletion deleteMember(Database& db, const Operator& actor, const QString& cardNumber,
                            const QDateTime& now);

} // namespace norvex
