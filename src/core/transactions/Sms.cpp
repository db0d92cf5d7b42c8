/*
 * Builds SMS notice texts and gateway requests, and reads the gateway's login answer. Notices come
 * from a stored template with each placeholder replaced. Requests are a path and percent-encoded
 * query joined to the configured gateway address, with the password sent only as its MD5 digest.
 * saveSmsTemplates writes the two template settings in one transaction, committed after both
 * writes.
 */
#include "Sms.h"

#include "core/store/Database.h"
#include "core/store/Settings.h"

#include <QCryptographicHash>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace norvex {

namespace {

// Replaces every occurrence of each placeholder, one placeholder after another in list order, each
// pass working on the text the previous one produced; a placeholder missing from the template is
// simply skipped.
QString fill(QString text,
             std::initializer_list<std::pair<const QString&, const QString&>> values) {
    for (const auto& [placeholder, value] : values) {
        text.replace(placeholder, value);
    }
    return text;
}

// "/path/?key=value&..." with every value percent-encoded: only letters, digits and "-._~"
// travel as they are, so no value can end a field or start a fragment.
QByteArray target(const char* path,
                  std::initializer_list<std::pair<const char*, const QString&>> fields) {
    QByteArray out(path);
    char separator = '?';
    for (const auto& [key, value] : fields) {
        out += separator;
        out += key;
        out += '=';
        out += QUrl::toPercentEncoding(value);
        // Every field after the first is joined with "&": login with id "a b" and pwd "x" gives
        // "/login/?id=a%20b&pwd=x".
        separator = '&';
    }
    return out;
}

} // namespace

QString consumptionMessage(const QString& templateText, const QString& name,
                           const QString& cardNumber, const QString& amountText,
                           const QString& balanceText, const QString& pointsText) {
    return fill(templateText, {{kSmsName, name},
                               {kSmsCard, cardNumber},
                               {kSmsAmount, amountText},
                               {kSmsBalance, balanceText},
                               {kSmsPoints, pointsText}});
}

QString rechargeMessage(const QString& templateText, const QString& name, const QString& cardNumber,
                        const QString& creditText, const QString& balanceText) {
    return fill(templateText, {{kSmsName, name},
                               {kSmsCard, cardNumber},
                               {kSmsCredit, creditText},
                               {kSmsBalance, balanceText}});
}

QString smsPasswordDigest(const QString& password) {
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
}

QByteArray smsSendTarget(const QString& account, const QString& passwordDigest,
                         const QString& phone, const QString& message) {
    return target("/send/",
                  {{"id", account}, {"pwd", passwordDigest}, {"num", phone}, {"con", message}});
}

QByteArray smsLoginTarget(const QString& account, const QString& passwordDigest) {
    return target("/login/", {{"id", account}, {"pwd", passwordDigest}});
}

QByteArray smsChangePasswordTarget(const QString& account) {
    return target("/chpwd/", {{"id", account}});
}

std::optional<QUrl> smsRequestUrl(const QString& gatewayAddress, const QByteArray& target) {
    // Strict mode rejects a malformed address instead of repairing it, so a mistyped setting
    // yields nothing rather than a guessed URL.
    const QUrl base(gatewayAddress.trimmed(), QUrl::StrictMode);
    const QString scheme = base.scheme().toLower();
    if (!base.isValid() || base.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return std::nullopt;
    }
    QByteArray prefix =
        base.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash)
            .toEncoded();
    while (prefix.endsWith('/')) {
        prefix.chop(1);
    }
    // The joined bytes are parsed again strictly, since a target could make an otherwise valid
    // address invalid.
    QUrl url = QUrl::fromEncoded(prefix + target, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

SmsLoginAnswer parseSmsLoginAnswer(const std::optional<QByteArray>& body) {
    if (!body) {
        // A missing body keeps the default kind, NetworkFailure.
        return {};
    }
    const QString answer = QString::fromUtf8(*body).trimmed();
    if (answer == QLatin1String("p")) {
        return {SmsLoginAnswer::Kind::WrongAccount, {}};
    }
    bool isNumber = false;
    // Any decimal number is accepted, such as "120" or "12.5". Texts like "inf" or "nan" parse as
    // numbers but are not finite, so they count as a network failure. The remaining count is kept
    // as the trimmed text.
    const double count = answer.toDouble(&isNumber);
    if (!isNumber || !std::isfinite(count)) {
        return {};
    }
    return {SmsLoginAnswer::Kind::Accepted, answer};
}

void saveSmsTemplates(Database& db, const QString& rechargeTemplate,
                      const QString& consumptionTemplate) {
    // Both settings are written inside one transaction that is committed only after the second
    // write.
    Transaction transaction(db);
    Settings settings(db);
    settings.writeSetting(QStringLiteral("czmoban"), rechargeTemplate);
    settings.writeSetting(QStringLiteral("xfmoban"), consumptionTemplate);
    transaction.commit();
}

} // namespace norvex
