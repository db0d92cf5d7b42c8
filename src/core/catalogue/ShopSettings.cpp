#include "ShopSettings.h"

#include "core/Session.h"
#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Settings.h"

#include "core/store/Rights.h"
#include <cmath>

namespace norvex {

namespace {

QString yesNo(bool yes) {
    return yes ? QStringLiteral("yes") : QStringLiteral("no");
}

// A field whose leading number is 0 reads "0"; otherwise it keeps its text.
QString zeroWhenNoNumber(const QString& text) {
    return LeadingNumber(text) == 0 ? QStringLiteral("0") : text;
}

} // namespace

ShopSettings readShopSettings(const Settings& settings) {
    ShopSettings v;
    v.printReceipt = settings.isYes("boolprint");
    v.printer = settings.ReadSetting("printer");
    v.copies = settings.ReadSetting("dyfs");
    v.title1 = settings.ReadSetting("bt1");
    v.title2 = settings.ReadSetting("bt2");
    v.footer1 = settings.ReadSetting("jz1");
    v.footer2 = settings.ReadSetting("jz2");
    v.shopName = settings.ReadSetting("fdmc");
    v.sellBeyondStock = settings.isYes("kc");
    v.drawerPort = settings.ReadSetting("qxdk");
    v.birthdayDays = settings.ReadSetting("txtian");
    v.decimals = settings.ReadSetting("xiaoshu");
    v.yuanPerPoint = settings.ReadSetting("yuan");
    v.smsOnRecharge = settings.isYes("czsendm");
    v.smsOnConsumption = settings.isYes("xfsendm");
    return v;
}

ShopSettings normalizeShopSettings(ShopSettings v) {
    v.copies = zeroWhenNoNumber(v.copies);
    if (!settingNumber(v.copies)) {
        // Text after the number would make the stored value unreadable at the next start.
        const double whole = std::trunc(LeadingNumber(v.copies));
        v.copies = std::fabs(whole) > 2147483647.0 ? QStringLiteral("0") : GeneralFormat(whole);
    }
    v.yuanPerPoint = GeneralFormat(LeadingNumber(zeroWhenNoNumber(v.yuanPerPoint)));
    v.birthdayDays = GeneralFormat(LeadingNumber(zeroWhenNoNumber(v.birthdayDays)));
    return v;
}

ShopSettings saveShopSettings(Database& db, const Operator& actor, const ShopSettings& values,
                              Session& session) {
    requireRight(actor, Right::Settings);
    const ShopSettings v = normalizeShopSettings(values);
    Settings settings(db);
    {
        Transaction transaction(db);
        settings.WriteSetting("boolprint", yesNo(v.printReceipt));
        settings.WriteSetting("dyfs", v.copies);
        settings.WriteSetting("printer", v.printer);
        settings.WriteSetting("bt1", v.title1);
        settings.WriteSetting("bt2", v.title2);
        settings.WriteSetting("jz1", v.footer1);
        settings.WriteSetting("jz2", v.footer2);
        settings.WriteSetting("fdmc", v.shopName);
        settings.WriteSetting("kc", yesNo(v.sellBeyondStock));
        settings.WriteSetting("qxdk", v.drawerPort);
        settings.WriteSetting("txtian", v.birthdayDays);
        settings.WriteSetting("xiaoshu", v.decimals);
        settings.WriteSetting("yuan", v.yuanPerPoint);
        settings.WriteSetting("czsendm", yesNo(v.smsOnRecharge));
        settings.WriteSetting("xfsendm", yesNo(v.smsOnConsumption));
        transaction.commit();
    }

    // The same conversions as at start-up and login, so a restart changes nothing.
    session.ReceiptCopies = settingInteger(v.copies).value_or(0);
    session.ReceiptPrinter = v.printer;
    session.ReceiptTitle1 = v.title1;
    session.ReceiptTitle2 = v.title2;
    session.ReceiptFooter1 = v.footer1;
    session.ReceiptFooter2 = v.footer2;
    session.DrawerPort = v.drawerPort;
    session.Decimals = std::max(0, settingInteger(v.decimals).value_or(0));
    session.YuanPerPoint = std::max(0.0, settingNumber(v.yuanPerPoint).value_or(0.0));
    return v;
}

bool isValidIcPassword(const QString& password) {
    if (password.size() != 12) {
        return false;
    }
    for (const QChar c : password) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) {
            return false;
        }
    }
    return true;
}

CardSettings readCardSettings(const Settings& settings) {
    CardSettings v;
    // As at start-up: anything but a number other than 0 means IC cards.
    v.kind = settingInteger(settings.ReadSetting("klx")).value_or(0) == 0
                 ? CardKind::IcCard
                 : CardKind::MagneticStripe;
    v.port = settings.ReadSetting("ckh");
    v.baudRate = settings.ReadSetting("bt");
    v.password = settings.ReadSetting("icpwd");
    return v;
}

CardSettingsSave saveCardSettings(Database& db, const Operator& actor, CardSettings v) {
    requireRight(actor, Right::Settings);
    if (v.kind == CardKind::IcCard) {
        if (!isValidIcPassword(v.password)) {
            return {kIcPasswordRefusal, v};
        }
        v.password = v.password.toUpper();
    }
    v.port = zeroWhenNoNumber(v.port);
    v.baudRate = zeroWhenNoNumber(v.baudRate);
    Settings settings(db);
    Transaction transaction(db);
    settings.WriteSetting("klx",
                          v.kind == CardKind::IcCard ? QStringLiteral("0") : QStringLiteral("1"));
    settings.WriteSetting("ckh", v.port);
    settings.WriteSetting("bt", v.baudRate);
    settings.WriteSetting("icpwd", v.password);
    transaction.commit();
    return {QString(), v};
}

} // namespace norvex
