#pragma once

#include "core/reports/ReportTable.h"
#include "core/store/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace norvex {

class Database;

// What moved a member's balance or points; the kind also names the table of the record.
namespace LedgerKind {
inline const QString Opening = QStringLiteral("期初");        // store upgrade: today's figures
inline const QString Registration = QStringLiteral("开户");   // mber
inline const QString GoodsSale = QStringLiteral("商品消费");  // con
inline const QString DirectSale = QStringLiteral("直接消费"); // con
inline const QString Recharge = QStringLiteral("充值");       // czjl
inline const QString Return = QStringLiteral("退货");         // thjl (rowid)
inline const QString TransferOut = QStringLiteral("转出");    // zzjl (rowid)
inline const QString TransferIn = QStringLiteral("转入");     // zzjl (rowid)
inline const QString Redemption = QStringLiteral("积分兑换"); // dhjl
inline const QString RedemptionDeleted = QStringLiteral("删除兑换"); // dhjl
inline const QString CardReissue = QStringLiteral("补卡");           // mber
inline const QString MemberDeleted = QStringLiteral("删除会员");     // mber
} // namespace LedgerKind

// One change of a member's balance or points, as a posting hands it to the ledger.
struct LedgerChange {
    QString cardNumber;
    QString kind;
    qint64 recordId = 0;
    QString operatorName;
    QDateTime time;
    Money balanceChange;
    qint64 pointsChange = 0;
    QString relatedCard; // the other side of a transfer; the previous number of a reissued card
};

// Appends the ledger row of a change already made to the member row, inside the caller's
// transaction; the balance and points after are read from that row. A change of nothing is not
// recorded unless `always` (markers such as a registration or a card reissue).
void recordLedger(Database& db, const LedgerChange& change, bool always = false);

// The ledger of whole days, oldest first; an empty card lists every member.
ReportTable queryLedger(const Database& db, const QString& card, const QDate& from,
                        const QDate& to);
QStringList ledgerHeaders();

} // namespace norvex
