#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace norvex {

struct Session;
class Settings;

// The rule printed above and below the body of every receipt (28 hyphens).
inline const QString kReceiptSeparator = QStringLiteral("----------------------------");

// How the date and time stand on a receipt.
inline const QString kReceiptDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The shop's own lines around every receipt body; an empty one is left out.
struct ReceiptFrame {
    QString title1;
    QString title2;
    QString footer1;
    QString footer2;
};

// The frame as loaded into the session from "bt1", "bt2", "jz1" and "jz2".
ReceiptFrame receiptFrame(const Session& session);

// True when the shop prints a receipt after each posting ("boolprint" is exactly "yes"); the
// posting screens ask this before they print.
bool receiptPrintingOn(const Settings& settings);

// The receipt in print order: titles, separator, body, separator, date and time, footers and
// three empty lines to feed the paper past the tear-off edge.
QStringList composeReceipt(const ReceiptFrame& frame, const QStringList& body,
                           const QDateTime& now);

// One goods line of a sale.
struct ReceiptGoodsLine {
    QString name;
    double quantity = 0;
    double amount = 0; // the line amount in yuan
};

// What the goods checkout prints.
struct GoodsSaleReceipt {
    QString memberName;
    QString cardNumber;
    QString level;
    std::vector<ReceiptGoodsLine> goods;
    double total = 0;
    qint64 points = 0; // earned by this sale; not printed when 0
    double balance = 0;
};

// What a direct (plain amount) consumption prints.
struct DirectSaleReceipt {
    QString cardNumber;
    QString memberName;
    double amount = 0;
    double balance = 0;
};

// What a recharge prints.
struct RechargeReceipt {
    QString memberName;
    QString cardNumber;
    double paid = 0;     // cash taken
    double credited = 0; // put on the card, bonus included
    double balance = 0;
};

// The body lines of each kind of receipt. The goods sale and the recharge show the card number
// only when cards are swiped (cardMode not 0); the direct sale always shows it.
QStringList goodsSaleReceiptBody(const GoodsSaleReceipt& sale, int cardMode);
QStringList directSaleReceiptBody(const DirectSaleReceipt& sale);
QStringList rechargeReceiptBody(const RechargeReceipt& recharge, int cardMode);

} // namespace norvex
