/*
 * Checks each member's stored balance and points against two separate reckonings: the ledger rows
 * summed per card, and the opening amount plus the recharge, payment, return and transfer records.
 * Every amount becomes whole millionths before it is added, so all comparisons are exact integers.
 * The ledger pass also records card reissues, so transfers made under an older number count for
 * the current card. Each disagreement becomes one text per card, followed, for a store file only,
 * by the engine's integrity check.
 */
#include "StoreCheck.h"

#include "core/members/Ledger.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"

#include <QHash>

#include <cmath>

namespace norvex {

namespace {

// Amounts compared in whole millionths, the store's precision.
qint64 units(double yuan) {
    // Example: 0.1 becomes 100000 and 0.2 becomes 200000, so their sum is exactly 300000, with no
    // binary fraction error.
    return std::llround(yuan * 1e6);
}

QString yuanText(qint64 u) {
    // Converts back to yuan only for display: 1500000 units shows as the formatted 1.5 followed by
    // 元.
    return generalFormat(double(u) / 1e6) + QStringLiteral("元");
}

// Rows arrive in id order and each one overwrites the last* fields, so these end up holding the
// after-values of the card's final row.
struct LedgerSums {
    qint64 balance = 0;
    qint64 points = 0;
    qint64 lastBalance = 0;
    qint64 lastPoints = 0;
    // Tells a card with no ledger rows apart from one whose rows add up to zero.
    bool any = false;
};

// Sum of an amount column per card number, from "SELECT card, amount ..."; added row by row in
// millionths, so a long history cannot gather rounding of its own.
QHash<QString, qint64> sumsBy(const Database& db, const QString& sql) {
    QHash<QString, qint64> sums;
    Statement s = db.query(sql);
    while (s.next()) {
        sums[s.value(0).toString()] += units(s.realAt(1));
    }
    return sums;
}

} // namespace

QList<StoreDifference> checkStore(const Database& db) {
    QList<StoreDifference> found;

    QHash<QString, LedgerSums> ledger;
    QHash<QString, QString> reissuedAs; // earlier card number -> the number it was reissued as
    {
        Statement s = db.query("SELECT MberID, balance_change, points_change, balance_after, "
                               "points_after, kind, related_card FROM ledger ORDER BY id");
        while (s.next()) {
            const QString card = s.value(0).toString();
            LedgerSums& l = ledger[card];
            l.balance += units(s.realAt(1));
            l.points += s.integerAt(2);
            l.lastBalance = units(s.realAt(3));
            l.lastPoints = s.integerAt(4);
            l.any = true;
            if (s.value(5).toString() == LedgerKind::CardReissue) {
                // QHash::insert replaces an existing key, so if one old number appears in several
                // reissue rows, the latest row wins.
                reissuedAs.insert(s.value(6).toString(), card);
            }
        }
    }
    // Records from before a member's registration belong to an earlier holder of the number.
    const QString since =
        QStringLiteral(" JOIN mber m ON m.id = r.%1 AND r.createtime >= m.createtime");
    const QHash<QString, qint64> recharged =
        sumsBy(db, "SELECT r.MberID, r.czje FROM czjl r" + since.arg("MberID"));
    const QHash<QString, qint64> paid =
        sumsBy(db, "SELECT r.MberID, r.czkfk FROM con r" + since.arg("MberID"));
    const QHash<QString, qint64> refunded =
        sumsBy(db, "SELECT r.MberID, r.je FROM (SELECT * FROM thjl WHERE thfs <> 0) r" +
                       since.arg("MberID"));

    // Transfers keep the card number they moved under; follow it through every reissue.
    QHash<QString, qint64> transferred;
    {
        auto current = [&](QString card) {
            // The cap ends a cycle of reissues (A to B, then B to A) after 1000 steps; whichever
            // card it stops on is then used.
            for (int hops = 0; hops < 1000 && reissuedAs.contains(card); ++hops) {
                card = reissuedAs.value(card);
            }
            return card;
        };
        Statement s = db.query("SELECT r.zcid, r.zrid, r.je, r.createtime FROM zzjl r");
        Statement created = db.prepare("SELECT createtime FROM mber WHERE id = ?");
        // A transfer counts for a card only when that member exists and was created no later than
        // the transfer, compared as text. This matches the registration filter used for the other
        // records.
        auto counts = [&](const QString& card, const QString& when) {
            created.bind(1, card);
            const bool known = created.next() && when >= created.value(0).toString();
            created.run(); // resets for the next card
            return known;
        };
        while (s.next()) {
            const qint64 amount = units(s.realAt(2));
            const QString when = s.value(3).toString();
            const QString payer = current(s.value(0).toString());
            const QString receiver = current(s.value(1).toString());
            if (counts(payer, when)) {
                transferred[payer] -= amount;
            }
            if (counts(receiver, when)) {
                transferred[receiver] += amount;
            }
        }
    }

    Statement m = db.query("SELECT id, ye, jf, csje FROM mber ORDER BY rowid");
    while (m.next()) {
        const QString card = m.value(0).toString();
        const qint64 balance = units(m.realAt(1));
        const qint64 points = m.integerAt(2);
        // A member with no ledger rows gets zeroed sums, so any non-zero balance or points is
        // reported.
        const LedgerSums l = ledger.value(card);
        auto differ = [&](const QString& text) { found.append({card, text}); };
        if (l.balance != balance) {
            differ(
                QStringLiteral("余额 %1，明细合计 %2").arg(yuanText(balance), yuanText(l.balance)));
        }
        if (l.points != points) {
            differ(QStringLiteral("积分 %1，明细合计 %2").arg(points).arg(l.points));
        }
        // Skipped when the card has no ledger rows, since there is no last row to compare.
        if (l.any && (l.lastBalance != balance || l.lastPoints != points)) {
            differ(QStringLiteral("最后一条明细的变动后余额 %1、积分 %2，与会员的 %3、%4 不符")
                       .arg(yuanText(l.lastBalance))
                       .arg(l.lastPoints)
                       .arg(yuanText(balance))
                       .arg(points));
        }
        // Example: opening 100, recharged 50, paid 30, refunded 5 and a net transfer of -20 give
        // 105. A stored balance of 105 passes.
        const qint64 byRecords = units(m.realAt(3)) + recharged.value(card) - paid.value(card) +
                                 refunded.value(card) + transferred.value(card);
        if (byRecords != balance) {
            differ(QStringLiteral("余额 %1，按充值、消费、退货和转账记录应为 %2")
                       .arg(yuanText(balance), yuanText(byRecords)));
        }
    }

    if (db.isShared()) {
        return found; // the server keeps its own pages whole
    }
    // The engine returns a single row "ok" when the file is whole; otherwise it returns one row
    // per problem, and each is reported with an empty card number.
    Statement integrity = db.query("PRAGMA integrity_check");
    while (integrity.next()) {
        const QString line = integrity.value(0).toString();
        if (line != QLatin1String("ok")) {
            found.append({QString(), QStringLiteral("存储文件损坏：") + line});
        }
    }
    return found;
}

} // namespace norvex
