#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace norvex {

class Database;

// The placeholders of the notice templates ("xfmoban", "czmoban"), exact and case-sensitive.
inline const QString kSmsName = QStringLiteral("#姓名#");
inline const QString kSmsCard = QStringLiteral("#卡号#");
inline const QString kSmsAmount = QStringLiteral("#消费金额#");
inline const QString kSmsBalance = QStringLiteral("#余额#");
inline const QString kSmsPoints = QStringLiteral("#积分#");
inline const QString kSmsCredit = QStringLiteral("#充值金额#");

// The consumption notice: name, card, amount, balance and points replaced everywhere, in that
// order. The amount and balance texts come as the caller shows them (ending in "元").
QString consumptionMessage(const QString& templateText, const QString& name,
                           const QString& cardNumber, const QString& amountText,
                           const QString& balanceText, const QString& pointsText);
// The recharge notice: name, card, credited amount and new balance replaced everywhere; the
// texts come as shown (ending in "元").
QString rechargeMessage(const QString& templateText, const QString& name, const QString& cardNumber,
                        const QString& creditText, const QString& balanceText);

// The gateway only ever sees this digest of the password: MD5 of its UTF-8 bytes, 32 lower-case
// hexadecimal digits.
QString smsPasswordDigest(const QString& password);

// Request targets (path and query) of the gateway. Every value is percent-encoded as UTF-8, so
// "&", "#", "+", blanks and Chinese arrive as typed.
QByteArray smsSendTarget(const QString& account, const QString& passwordDigest,
                         const QString& phone, const QString& message);
QByteArray smsLoginTarget(const QString& account, const QString& passwordDigest);
QByteArray smsChangePasswordTarget(const QString& account);

// The gateway's address (setting "smsurl", e.g. "http://sms.norvex.cn") joined with a target;
// any path of the address is kept in front. Nothing when the address is not an http(s) URL.
std::optional<QUrl> smsRequestUrl(const QString& gatewayAddress, const QByteArray& target);

// What the gateway's answer to a login means.
struct SmsLoginAnswer {
    enum class Kind { Accepted, WrongAccount, NetworkFailure };
    Kind kind = Kind::NetworkFailure;
    QString remaining; // messages left, as the gateway wrote it, when accepted
};
// "p": account or password wrong; a number: messages left; anything else, or no answer at all
// (a failed request), a network failure.
SmsLoginAnswer parseSmsLoginAnswer(const std::optional<QByteArray>& body);

// Saves both templates together.
void saveSmsTemplates(Database& db, const QString& rechargeTemplate,
                      const QString& consumptionTemplate);

} // namespace norvex
