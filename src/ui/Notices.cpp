#include "Notices.h"

#include "core/store/Amount.h"
#include "core/store/Schema.h"

namespace norvex {

namespace {

QString yuan(const Money& amount) {
    return generalFormat(amount) + QStringLiteral("元");
}

QString withBalance(const QString& what, const Money& balance) {
    return what + QStringLiteral("，卡内余额 ") + yuan(balance);
}

} // namespace

void Notices::announce(const QString& text) {
    last_ = text;
    emit announced(text);
}

QString saleNotice(const QString& cardNumber, const Money& amount, const Money& balance) {
    const QString taken = QStringLiteral("收款 ") + yuan(amount);
    return cardNumber == QLatin1String(kWalkInCardNumber) ? taken : withBalance(taken, balance);
}

QString rechargeNotice(const Money& credit, const Money& balance) {
    return withBalance(QStringLiteral("充值 ") + yuan(credit), balance);
}

QString returnNotice(const Money& amount, bool toStoredValue, const Money& balance) {
    const QString returned = QStringLiteral("退货 ") + yuan(amount);
    return toStoredValue ? withBalance(returned, balance) : returned;
}

QString transferNotice(const Money& amount) {
    return QStringLiteral("转账 ") + yuan(amount);
}

QString registrationNotice(const QString& cardNumber) {
    return QStringLiteral("已登记会员 ") + cardNumber;
}

} // namespace norvex
