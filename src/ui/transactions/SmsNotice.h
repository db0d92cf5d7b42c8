#pragma once

#include <QString>

#include <optional>

class QUrl;

namespace norvex {

class AppContext;
class SmsGateway;

// The notice after a consumption, when "xfsendm" is "yes", a gateway account is logged in and
// the member has a phone. Goes out in the background and reports nothing, whatever happens:
// the consumption is already stored. Amount and balance texts as shown, ending in "元".
void sendConsumptionSms(AppContext& ctx, SmsGateway& gateway, const QString& name,
                        const QString& cardNumber, const QString& amountText,
                        const QString& balanceText);

// The notice after a recharge, when "czsendm" is "yes", a gateway account is logged in and the
// member has a phone.
// creditText is the credited amount as typed; "元" is added to it and to the new balance.
void sendRechargeSms(AppContext& ctx, SmsGateway& gateway, const QString& name,
                     const QString& cardNumber, const QString& creditText, double newBalance);

// Where a request to the gateway goes: the setting "smsurl" joined with the target. Nothing when
// the setting holds no usable address. May throw StoreError.
std::optional<QUrl> smsGatewayUrl(AppContext& ctx, const QByteArray& target);

} // namespace norvex
