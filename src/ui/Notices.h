#pragma once

#include "core/store/Money.h"

#include <QObject>
#include <QString>

namespace norvex {

// What the counter just posted, in one line for the console's status bar; no box to click.
// The last line is kept, so a screen's work can be checked without a console.
class Notices : public QObject {
    Q_OBJECT
public:
    void announce(const QString& text);
    const QString& last() const { return last_; }

signals:
    void announced(const QString& text);

private:
    QString last_;
};

// "收款 34.47元，卡内余额 65.53元"; the walk-in customer has no balance to name.
QString saleNotice(const QString& cardNumber, const Money& amount, const Money& balance,
                   int decimals);
// "充值 100元，卡内余额 165.53元"
QString rechargeNotice(const Money& credit, const Money& balance, int decimals);
// "退货 10元", naming the balance when the money went back onto the card.
QString returnNotice(const Money& amount, bool toStoredValue, const Money& balance, int decimals);
// "转账 20元"
QString transferNotice(const Money& amount, int decimals);
// "已登记会员 100001"
QString registrationNotice(const QString& cardNumber);

} // namespace norvex
