#include "Session.h"

#include "core/store/Settings.h"

namespace norvex {

QStringList Session::loadStartupValues(const Settings& settings) {
    QStringList failures;
    auto integer = [&](const char* key, int& target) {
        const QString text = settings.ReadSetting(key);
        const std::optional<int> value = settingInteger(text);
        target = value.value_or(0);
        if (!value) {
            failures << QStringLiteral("设置项“%1”的值“%2”不是有效的数字").arg(key, text);
        }
    };
    integer("xiaoshu", Decimals);
    if (Decimals < 0) {
        Decimals = 0;
    }
    integer("klx", CardMode);
    ReceiptPrinter = settings.ReadSetting("printer");
    ReceiptTitle1 = settings.ReadSetting("bt1");
    ReceiptTitle2 = settings.ReadSetting("bt2");
    ReceiptFooter1 = settings.ReadSetting("jz1");
    ReceiptFooter2 = settings.ReadSetting("jz2");
    integer("dyfs", ReceiptCopies);
    DrawerPort = settings.ReadSetting("qxdk");
    integer("skin", SkinIndex);
    return failures;
}

void Session::recordLogin(const Operator& op, const QDateTime& now, const Settings& settings) {
    CurrentOperator = op.name;
    CurrentPermissions = op.permissions;
    LoginTime = now;
    YuanPerPoint = settingNumber(settings.ReadSetting("yuan")).value_or(0.0);
    if (YuanPerPoint < 0) {
        YuanPerPoint = 0;
    }
}

} // namespace norvex
