/*
 * Builds the one-line notices the counter posts after a sale, recharge, return, transfer or
 * registration, each amount written by amountText with the caller's decimals. Notices keeps the
 * last line announced and emits it to whoever shows it.
 */
#include "Notices.h"

#include "core/store/Amount.h"
#include "core/store/Schema.h"

namespace norvex {

namespace {

QString withBalance(const QString& what, const Money& balance, int decimals) {
    return what + QStringLiteral("，卡内余额 ") + amountText(balance, decimals);
}

} // namespace

void Notices::announce(const QString& text) {
    // last_ is set before the signal, so a slot calling last() already sees the new text.
    last_ = text;
    emit announced(text);
}

QString saleNotice(const QString& cardNumber, const Money& amount, const Money& balance,
                   int decimals) {
    const QString taken = QStringLiteral("收款 ") + amountText(amount, decimals);
    // The card number is compared whole with kWalkInCardNumber; any other number, even an empty
    // one, gets the balance.
    return cardNumber == QLatin1String(kWalkInCardNumber) ? taken
                                                          : withBalance(taken, balance, decimals);
}

QString rechargeNotice(const Money& credit, const Money& balance, int decimals) {
    return withBalance(QStringLiteral("充值 ") + amountText(credit, decimals), balance, decimals);
}

QString returnNotice(const Money& amount, bool toStoredValue, const Money& balance, int decimals) {
    const QString returned = QStringLiteral("退货 ") + amountText(amount, decimals);
    return toStoredValue ? withBalance(returned, balance, decimals) : returned;
}

QString transferNotice(const Money& amount, int decimals) {
    return QStringLiteral("转账 ") + amountText(amount, decimals);
}

QString registrationNotice(const QString& cardNumber) {
    return QStringLiteral("已登记会员 ") + cardNumber;
}

} // namespace norvex
