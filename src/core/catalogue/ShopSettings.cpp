/*
 * Reads, normalises and saves the shop's general settings and the card reader settings as named
 * keys. Saving the general settings normalises the number fields, writes every key in one
 * transaction, and only after commit copies the converted values into the Session. A throwing
 * write therefore leaves the session as it was. Card settings check the IC password before
 * anything is written. Both saves first require the Settings right.
 */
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
    // Switches are stored as "yes"/"no" and read back through isYes.
    return yes ? QStringLiteral("yes") : QStringLiteral("no");
}

// A field whose leading number is 0 reads "0"; otherwise it keeps its text.
QString zeroWhenNoNumber(const QString& text) {
    // For example, "abc" and "" both give "0", while "3份" keeps its text because its leading
    // number is 3.
    return leadingNumber(text) == 0 ? QStringLiteral("0") : text;
}

} // namespace

ShopSettings readShopSettings(const Settings& settings) {
    ShopSettings v;
    v.printReceipt = settings.isYes("boolprint");
    v.printer = settings.readSetting("printer");
    v.copies = settings.readSetting("dyfs");
    v.title1 = settings.readSetting("bt1");
    v.title2 = settings.readSetting("bt2");
    v.footer1 = settings.readSetting("jz1");
    v.footer2 = settings.readSetting("jz2");
    v.shopName = settings.readSetting("fdmc");
    v.sellBeyondStock = settings.isYes("kc");
    v.drawerPort = settings.readSetting("qxdk");
    v.birthdayDays = settings.readSetting("txtian");
    v.decimals = settings.readSetting("xiaoshu");
    v.yuanPerPoint = settings.readSetting("yuan");
    v.smsOnRecharge = settings.isYes("czsendm");
    v.smsOnConsumption = settings.isYes("xfsendm");
    return v;
}

ShopSettings normalizeShopSettings(ShopSettings v) {
    v.copies = zeroWhenNoNumber(v.copies);
    // Example: for "3份", settingNumber fails, trunc(3) is 3, and generalFormat(3) is stored. A
    // copies text that already reads as a number is kept as typed.
    if (!settingNumber(v.copies)) {
        // Text after the number would make the stored value unreadable at the next start.
        const double whole = std::trunc(leadingNumber(v.copies));
        // A whole number beyond what a 32-bit int holds is stored as "0" instead, so the later
        // settingInteger can read it.
        v.copies = std::fabs(whole) > 2147483647.0 ? QStringLiteral("0") : generalFormat(whole);
    }
    // These two keep only their leading number, so trailing text is dropped: "2元" becomes
    // generalFormat(2).
    v.yuanPerPoint = generalFormat(leadingNumber(zeroWhenNoNumber(v.yuanPerPoint)));
    v.birthdayDays = generalFormat(leadingNumber(zeroWhenNoNumber(v.birthdayDays)));
    return v;
}

ShopSettings saveShopSettings(Database& db, const Operator& actor, const ShopSettings& values,
                              Session& session) {
    requireRight(actor, Right::Settings);
    const ShopSettings v = normalizeShopSettings(values);
    Settings settings(db);
    {
        // The transaction lives in its own scope so it is committed, or rolled back by a throw,
        // before the session is touched.
        Transaction transaction(db);
        settings.writeSetting("boolprint", yesNo(v.printReceipt));
        settings.writeSetting("dyfs", v.copies);
        settings.writeSetting("printer", v.printer);
        settings.writeSetting("bt1", v.title1);
        settings.writeSetting("bt2", v.title2);
        settings.writeSetting("jz1", v.footer1);
        settings.writeSetting("jz2", v.footer2);
        settings.writeSetting("fdmc", v.shopName);
        settings.writeSetting("kc", yesNo(v.sellBeyondStock));
        settings.writeSetting("qxdk", v.drawerPort);
        settings.writeSetting("txtian", v.birthdayDays);
        settings.writeSetting("xiaoshu", v.decimals);
        settings.writeSetting("yuan", v.yuanPerPoint);
        settings.writeSetting("czsendm", yesNo(v.smsOnRecharge));
        settings.writeSetting("xfsendm", yesNo(v.smsOnConsumption));
        transaction.commit();
    }

    // The same conversions as at start-up and login, so a restart changes nothing.
    session.receiptCopies = settingInteger(v.copies).value_or(0);
    session.receiptPrinter = v.printer;
    session.receiptTitle1 = v.title1;
    session.receiptTitle2 = v.title2;
    session.receiptFooter1 = v.footer1;
    session.receiptFooter2 = v.footer2;
    session.drawerPort = v.drawerPort;
    // Negative decimals or points rates are held at 0.
    session.decimals = std::max(0, settingInteger(v.decimals).value_or(0));
    session.yuanPerPoint = std::max(0.0, settingNumber(v.yuanPerPoint).value_or(0.0));
    return v;
}

bool isValidIcPassword(const QString& password) {
    // The length is checked first, so the character loop sees exactly 12 characters.
    if (password.size() != 12) {
        return false;
    }
    for (const QChar c : password) {
        // Only ASCII digits and letters pass, so full-width digits are refused.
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
    v.kind = settingInteger(settings.readSetting("klx")).value_or(0) == 0
                 ? CardKind::IcCard
                 : CardKind::MagneticStripe;
    v.port = settings.readSetting("ckh");
    v.baudRate = settings.readSetting("bt");
    v.password = settings.readSetting("icpwd");
    return v;
}

CardSettingsSave saveCardSettings(Database& db, const Operator& actor, CardSettings v) {
    requireRight(actor, Right::Settings);
    if (v.kind == CardKind::IcCard) {
        if (!isValidIcPassword(v.password)) {
            // The refusal returns the values unchanged and writes nothing.
            return {kIcPasswordRefusal, v};
        }
        // Upper-cased after validation: "a1b2c3d4e5f6" is stored as "A1B2C3D4E5F6". A magnetic
        // stripe password skips both steps.
        v.password = v.password.toUpper();
    }
    v.port = zeroWhenNoNumber(v.port);
    v.baudRate = zeroWhenNoNumber(v.baudRate);
    Settings settings(db);
    Transaction transaction(db);
    settings.writeSetting("klx",
                          v.kind == CardKind::IcCard ? QStringLiteral("0") : QStringLiteral("1"));
    settings.writeSetting("ckh", v.port);
    settings.writeSetting("bt", v.baudRate);
    settings.writeSetting("icpwd", v.password);
    transaction.commit();
    return {QString(), v};
}

} // namespace norvex
