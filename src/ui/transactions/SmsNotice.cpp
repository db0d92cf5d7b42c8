#include "SmsNotice.h"

#include "core/members/Member.h"
#include "core/store/Amount.h"
#include "core/transactions/Sms.h"
#include "devices/sms/SmsGateway.h"
#include "ui/AppContext.h"

#include <QUrl>

namespace norvex {

namespace {

// The member's phone and points; both empty when the card is not in the store.
struct Recipient {
    QString phone;
    QString points;
};

Recipient recipient(AppContext& ctx, const QString& cardNumber) {
    const std::optional<Member> member = findMember(ctx.store(), cardNumber);
    if (!member) {
        return {};
    }
    return {member->phone.trimmed(), QString::number(member->points)};
}

void sendTo(AppContext& ctx, SmsGateway& gateway, const QString& phone, const QString& message) {
    const Session& session = ctx.session();
    if (session.smsAccount.isEmpty() || phone.isEmpty()) {
        return;
    }
    // SmsPassword holds the digest, never the password itself.
    const std::optional<QUrl> url =
        smsGatewayUrl(ctx, smsSendTarget(session.smsAccount, session.smsPassword, phone, message));
    if (url) {
        gateway.send(*url);
    }
}

} // namespace

std::optional<QUrl> smsGatewayUrl(AppContext& ctx, const QByteArray& target) {
    return smsRequestUrl(ctx.settings().readSetting(QStringLiteral("smsurl")), target);
}

void sendConsumptionSms(AppContext& ctx, SmsGateway& gateway, const QString& name,
                        const QString& cardNumber, const QString& amountText,
                        const QString& balanceText) {
    // The sale is stored before this runs; a store hiccup here must not read as a failed sale.
    try {
        Settings settings = ctx.settings();
        if (!settings.isYes(QStringLiteral("xfsendm")) || ctx.session().smsAccount.isEmpty()) {
            return;
        }
        const Recipient to = recipient(ctx, cardNumber);
        const QString message =
            consumptionMessage(settings.readSetting(QStringLiteral("xfmoban")), name, cardNumber,
                               amountText, balanceText, to.points);
        sendTo(ctx, gateway, to.phone, message);
    } catch (const StoreError&) {
    }
}

void sendRechargeSms(AppContext& ctx, SmsGateway& gateway, const QString& name,
                     const QString& cardNumber, const QString& creditText, double newBalance) {
    try {
        // "czsendm" gates the recharge notice as "xfsendm" gates the consumption one.
        if (!ctx.settings().isYes(QStringLiteral("czsendm")) ||
            ctx.session().smsAccount.isEmpty()) {
            return;
        }
        const Recipient to = recipient(ctx, cardNumber);
        const QString yuan = QStringLiteral("元");
        const QString message =
            rechargeMessage(ctx.settings().readSetting(QStringLiteral("czmoban")), name, cardNumber,
                            creditText + yuan, generalFormat(newBalance) + yuan);
        sendTo(ctx, gateway, to.phone, message);
    } catch (const StoreError&) {
    }
}

} // namespace norvex
