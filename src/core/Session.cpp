/*
 * Copies settings into the session: the start-up values through a helper that parses each integer
 * setting and collects a message for every one that fails, and at login the operator, the time and
 * the "yuan" points rate. Negative decimals and negative rates are clamped to 0.
 */
#include "Session.h"

#include "core/store/Settings.h"

namespace norvex {

QStringList Session::loadStartupValues(const Settings& settings) {
    QStringList failures;
    // Writes the parsed value, or 0 when the text is no integer, before recording the failure, so
    // the target always holds a usable number.
    auto integer = [&](const char* key, int& target) {
        const QString text = settings.readSetting(key);
        const std::optional<int> value = settingInteger(text);
        target = value.value_or(0);
        if (!value) {
            failures << QStringLiteral("设置项“%1”的值“%2”不是有效的数字").arg(key, text);
        }
    };
    integer("xiaoshu", decimals);
    // Clamped after reading, so a negative "xiaoshu" never reaches roundAmount.
    if (decimals < 0) {
        decimals = 0;
    }
    integer("klx", cardMode);
    receiptPrinter = settings.readSetting("printer");
    receiptTitle1 = settings.readSetting("bt1");
    receiptTitle2 = settings.readSetting("bt2");
    receiptFooter1 = settings.readSetting("jz1");
    receiptFooter2 = settings.readSetting("jz2");
    integer("dyfs", receiptCopies);
    drawerPort = settings.readSetting("qxdk");
    integer("skin", skinIndex);
    return failures;
}

void Session::recordLogin(const Operator& op, const QDateTime& now, const Settings& settings) {
    currentOperator = op.name;
    currentPermissions = op.permissions;
    loginTime = now;
    yuanPerPoint = settingNumber(settings.readSetting("yuan")).value_or(0.0);
    if (yuanPerPoint < 0) {
        yuanPerPoint = 0;
    }
}

} // namespace norvex
