/*
 * Builds member queries (a where text, its bound values and a row cap) and serves them as pages or
 * whole tables, alongside the writes that disable, re-enable and delete members. memberLines
 * splices a query's where text into a SELECT over mber. It binds the values in order, then the
 * limit and offset, and formats each row under the list headers. The index-backed search rewrites
 * the plain where text to name rowids first, keeping the original conditions after them.
 */
#include "MemberList.h"

#include "core/members/Ledger.h"
#include "core/members/Member.h"
#include "core/members/MemberAccount.h"
#include "core/members/MemberSearch.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Rights.h"
#include "core/store/Schema.h"

#include <algorithm>

namespace norvex {

namespace {

// A LIKE pattern that matches the typed text anywhere, its own wildcards taken literally.
QString containsPattern(const QString& text) {
    // Backslash is escaped first, so the backslashes added for '%' and '_' are not doubled again.
    // For example, "a_b" becomes "%a\_b%".
    QString literal = text;
    literal.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('%'), QLatin1String("\\%"))
        .replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + literal + QLatin1Char('%');
}

QString numberText(const Statement& row, const char* column) {
    return row.isNull(column) ? QString() : generalFormat(normalizeAmount(row.real(column)));
}

} // namespace

MemberQuery simpleMemberSearch(const QString& text, const QString& level) {
    MemberQuery q;
    q.where = QStringLiteral("(id LIKE ? ESCAPE '\\' OR name LIKE ? ESCAPE '\\')");
    const QString pattern = containsPattern(text);
    q.values << pattern << pattern;
    if (!level.isEmpty()) {
        q.where += QStringLiteral(" AND lv = ?");
        q.values << level;
    }
    q.where += QStringLiteral(" AND st = 0");
    return q;
}

MemberQuery simpleMemberSearch(Database& db, MemberSearchIndex& index, const QString& text,
                               const QString& level) {
    MemberQuery q = simpleMemberSearch(text, level);
    if (text.isEmpty()) {
        return q; // every member matches: the plain query stops after its first rows anyway
    }
    // The index yields matches in store order; ask for more until maxRows usable ones are in
    // hand or the matches run out. Hits on an exact phone number are no part of this search.
    // Many matches of which few are usable (a common name at a rare level) are dense enough for
    // the plain query, which stops at its first maxRows rows.
    std::vector<qint64> rowids;
    // The limit runs at 2, then 8 times maxRows. The next step, 32 times, passes the bound and the
    // plain query is returned instead, so the index is asked at most twice.
    for (int limit = 2 * q.maxRows;; limit *= 4) {
        if (limit > 8 * q.maxRows) {
            return q;
        }
        const std::vector<MemberHit> hits = index.search(text, limit);
        QStringList ids;
        for (const MemberHit& hit : hits) {
            // Each hit is checked again against the text, so only card number or name matches go
            // on to the database check.
            if (hit.id.contains(text, Qt::CaseInsensitive) ||
                hit.name.contains(text, Qt::CaseInsensitive)) {
                ids << hit.id;
            }
        }
        rowids.clear();
        constexpr int kChunk = 500; // well under the engine's limit of bound values
        for (qsizetype first = 0; first < ids.size(); first += kChunk) {
            const QStringList chunk = ids.mid(first, kChunk);
            // One placeholder per card number in the chunk. The level, when given, is bound after
            // them at the next position.
            QStringList places(chunk.size(), QStringLiteral("?"));
            QString sql = QStringLiteral("SELECT rowid FROM mber WHERE id IN (%1) AND st = 0")
                              .arg(places.join(QLatin1Char(',')));
            if (!level.isEmpty()) {
                sql += QStringLiteral(" AND +lv = ?"); // "+": find by card number, not by level
            }
            Statement s = db.prepare(sql);
            int position = 1;
            for (const QString& id : chunk) {
                s.bind(position++, id);
            }
            if (!level.isEmpty()) {
                s.bind(position, level);
            }
            while (s.next()) {
                rowids.push_back(s.integerAt(0));
            }
        }
        // Stops once enough usable members are in hand, or when the index returned fewer hits than
        // asked, since every match has then been seen.
        if (int(rowids.size()) >= q.maxRows || int(hits.size()) < limit) {
            break;
        }
    }
    // Sorted and cut to maxRows, the smallest rowids remain: the members that memberLines' ORDER
    // BY rowid would list first.
    std::sort(rowids.begin(), rowids.end());
    rowids.resize(std::min(rowids.size(), std::size_t(q.maxRows)));
    if (rowids.empty()) {
        // A where that matches nothing, with its values cleared so no bound value is left without
        // a placeholder.
        q.where = QStringLiteral("1 = 0");
        q.values.clear();
        return q;
    }
    QVariantList values;
    for (qint64 rowid : rowids) {
        values << rowid;
    }
    q.where =
        QStringLiteral("rowid IN (%1) AND %2")
            .arg(QStringList(qsizetype(rowids.size()), QStringLiteral("?")).join(QLatin1Char(',')),
                 q.where);
    // Rowid values go first because their placeholders now come before the original conditions.
    q.values = values + q.values;
    return q;
}

MemberQuery disabledMembers() {
    MemberQuery q;
    q.where = QStringLiteral("st = 2");
    return q;
}

int memberListPages(const Database& db, const MemberQuery& query) {
    return memberListPages(countMemberQuery(db, query));
}

int memberListPages(int members) {
    // Ceiling division, with negatives read as zero. 65 members at 32 per page give (65 + 31) / 32
    // = 3 pages; 0 members give 0.
    return (std::max(members, 0) + kMemberListPageSize - 1) / kMemberListPageSize;
}

QStringList memberListHeaders() {
    return {QStringLiteral("卡号"),
            QStringLiteral("姓名"),
            QStringLiteral("性别"),
            QStringLiteral("会员类型"),
            QStringLiteral("消费总额（元）"),
            QStringLiteral("消费次数"),
            QStringLiteral("余额（元）"),
            QStringLiteral("积分"),
            QStringLiteral("累计充值金额（元）"),
            QStringLiteral("联系电话"),
            QStringLiteral("备注")};
}

namespace {

// Lines [offset, offset + limit) of the query under the list's headers, its numbers marked.
ReportTable memberLines(const Database& db, const MemberQuery& query, int offset, int limit) {
    using K = ColumnKind;
    ReportTable table{memberListHeaders(),
                      {},
                      {K::Text, K::Text, K::Text, K::Text, K::Amount, K::Count, K::Amount, K::Count,
                       K::Amount, K::Text, K::Text}};
    // The cap keeps paging inside maxRows. If maxRows were 100, page 4 would start at 96 and get
    // min(32, 4) = 4 lines. A page starting at or past maxRows gets none.
    limit = std::min(limit, query.maxRows - offset);
    if (offset < 0 || limit <= 0) {
        return table;
    }
    Statement s = db.prepare(QStringLiteral("SELECT * FROM mber WHERE ") + query.where +
                             QStringLiteral(" ORDER BY rowid LIMIT ? OFFSET ?"));
    int position = 1;
    for (const QVariant& v : query.values) {
        s.bind(position++, v);
    }
    // Limit and offset are bound after the query's own values, matching where their placeholders
    // sit at the end of the statement.
    s.bind(position++, limit);
    s.bind(position, offset);
    while (s.next()) {
        table.rows.append({s.text("id"), s.text("name"), sexText(s.integer("sex")), s.text("lv"),
                           numberText(s, "ljxfje"), numberText(s, "ljxfcs"), numberText(s, "ye"),
                           numberText(s, "jf"), numberText(s, "ljczje"), s.text("tel"),
                           s.text("ps")});
    }
    return table;
}

} // namespace

ReportTable memberListPage(const Database& db, const MemberQuery& query, int page) {
    // Pages below 1 yield only the headers.
    if (page < 1) {
        return memberLines(db, query, 0, 0);
    }
    return memberLines(db, query, (page - 1) * kMemberListPageSize, kMemberListPageSize);
}

ReportTable memberListTable(const Database& db, const MemberQuery& query) {
    return memberLines(db, query, 0, query.maxRows);
}

void reenableMember(Database& db, const QString& cardNumber) {
    // No right check and no state test: any stored state, disabled or otherwise, becomes 0.
    db.execute("UPDATE mber SET st = 0 WHERE id = ?", {cardNumber});
}

DisableOutcome disableMember(Database& db, const Operator& actor, const QString& cardNumber) {
    requireRight(actor, Right::DisableMember);
    // Conditional, so a member lost at another counter meanwhile is not turned into disabled.
    if (db.execute("UPDATE mber SET st = 2 WHERE id = ? AND st = 0", {cardNumber}) == 1) {
        return DisableOutcome::Disabled;
    }
    // No row updated means either no such card or one whose state is already not 0. The existence
    // check tells them apart.
    return db.scalar("SELECT 1 FROM mber WHERE id = ?", {cardNumber}).isNull()
               ? DisableOutcome::NotFound
               : DisableOutcome::AlreadyUnusable;
}

QString moneyActionRefusal(const Database& db, const QString& cardNumber, MemberMoneyAction action,
                           const QDateTime& now) {
    const std::optional<Member> m = findMember(db, cardNumber);
    // An unknown card gets no refusal here. An expired card counts as unusable through
    // memberState.
    if (!m || memberState(*m, now) == 0) {
        return {};
    }
    return action == MemberMoneyAction::Recharge
               ? QStringLiteral("当前会员的状态处于不可用状态，不能进行充值！")
               : QStringLiteral("当前会员的状态处于不可用状态，不能进行转账！");
}

MemberDeletion deleteMember(Database& db, const Operator& actor, const QString& cardNumber,
                            const QDateTime& now) {
    requireRight(actor, Right::EditMember);
    // The walk-in card is refused before the transaction opens, so nothing is touched.
    if (cardNumber == QLatin1String(kWalkInCardNumber)) {
        return {false, QStringLiteral("无卡用户不允许被删除！")};
    }
    Transaction tx(db);
    Statement held = db.query("SELECT ye, jf FROM mber WHERE id = ?", {cardNumber});
    if (held.next()) {
        const Money balance = Money::fromReal(held.real("ye"));
        const qint64 points = held.integer("jf");
        // The ledger closes on zero, so a later member under the same number starts afresh.
        db.execute("UPDATE mber SET ye = 0, jf = 0 WHERE id = ?", {cardNumber});
        // The ledger row takes the negated balance and points, cancelling what the member held.
        recordLedger(db,
                     {cardNumber, LedgerKind::MemberDeleted, 0, actor.name, now, -balance, -points},
                     true);
    }
    // These deletes run whether or not the member row was found, so rows left under an unknown
    // card number are removed as well.
    db.execute("DELETE FROM mber WHERE id = ?", {cardNumber});
    // Detail lines go before consumptions because their subquery finds them through con ids.
    db.execute("DELETE FROM xiangxi WHERE conid IN (SELECT id FROM con WHERE MberID = ?)",
               {cardNumber});
    db.execute("DELETE FROM con WHERE MberID = ?", {cardNumber});
    db.execute("DELETE FROM dhjl WHERE MberID = ?", {cardNumber});
    db.execute("DELETE FROM thjl WHERE MberID = ?", {cardNumber});
    db.execute("DELETE FROM czjl WHERE MberID = ?", {cardNumber});
    tx.commit();
    return {true, {}};
}

} // namespace norvex
