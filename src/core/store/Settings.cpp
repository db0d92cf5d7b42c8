/*
 * Reads and writes named settings, keeping each key either in a per-machine INI file or in the
 * store's sysinfo table. On a shared store, keys that isMachineSetting accepts go through
 * QSettings to the file Database::machineSettingsFile names, and a key never written there reads
 * as its value from defaultSettings. Every other key, and every key on a store file, is a sysinfo
 * row. readSettings splits the keys into those two groups, fetches the store's group with one IN
 * query and keeps the caller's order. settingNumber and settingInteger turn setting text into
 * numbers, giving nothing for text that is not a finite number.
 */
#include "Settings.h"

#include "DataFolder.h"
#include "Database.h"

#include <QHash>
#include <QSettings>
#include <QStringList>

#include <cmath>

namespace norvex {

bool isMachineSetting(const QString& key) {
    // Built once, on the first call; the match is exact and case-sensitive.
    static const QStringList keys = {
        QStringLiteral("klx"),       QStringLiteral("ckh"),     QStringLiteral("bt"),
        QStringLiteral("icpwd"),     QStringLiteral("printer"), QStringLiteral("dyfs"),
        QStringLiteral("boolprint"), QStringLiteral("qxdk"),    QStringLiteral("bkpath"),
        QStringLiteral("exitbk"),    QStringLiteral("ppath"),   QStringLiteral("skin")};
    return keys.contains(key);
}

namespace {

// On a shared store, where this counter keeps `key`: its own file, or empty for the store.
QString machineFileFor(const Database& db, const QString& key) {
    // On a store file every key, machine or not, stays in sysinfo, so empty text comes back.
    return db.isShared() && isMachineSetting(key) ? db.machineSettingsFile() : QString();
}

QString deliveredValue(const QString& key) {
    // Linear search; the first pair with the key wins, and a key with no delivered value gives
    // empty text.
    for (const auto& [k, v] : defaultSettings()) {
        if (k == key) {
            return v;
        }
    }
    return {};
}

} // namespace

QString SettingsReader::readSetting(const QString& key) const {
    if (const QString file = machineFileFor(db_, key); !file.isEmpty()) {
        // A key never written to the machine file reads as its delivered value; for example "bt"
        // gives "9600".
        return QSettings(file, QSettings::IniFormat).value(key, deliveredValue(key)).toString();
    }
    Statement s = db_.query("SELECT keyvalue FROM sysinfo WHERE infokey = ?", {key});
    return s.next() ? s.text("keyvalue") : QString();
}

QStringList SettingsReader::readSettings(const QStringList& keys) const {
    QStringList values;
    QStringList inStore;
    for (const QString& key : keys) {
        const bool own = !machineFileFor(db_, key).isEmpty();
        // Store keys get an empty placeholder, so each position still matches its key once the
        // query fills it in.
        values << (own ? readSetting(key) : QString());
        if (!own) {
            inStore << key;
        }
    }
    // When every key is machine-owned, the store is not queried at all.
    if (inStore.isEmpty()) {
        return values;
    }
    QHash<QString, QString> found;
    Statement s = db_.queryList(
        QStringLiteral("SELECT infokey, keyvalue FROM sysinfo WHERE infokey IN (%1)"), inStore);
    while (s.next()) {
        found.insert(s.text("infokey"), s.text("keyvalue"));
    }
    // A machine's own key is never a row of the store, so only the store's keys are found.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (const auto it = found.constFind(keys[i]); it != found.constEnd()) {
            // A key with no sysinfo row keeps its empty text, the same result readSetting gives
            // it.
            values[i] = *it;
        }
    }
    return values;
}

void Settings::writeSetting(const QString& key, const QString& value) {
    if (const QString file = machineFileFor(db_, key); !file.isEmpty()) {
        QSettings machine(file, QSettings::IniFormat);
        machine.setValue(key, value);
        // sync flushes now, so status() reports a failed write here rather than later.
        machine.sync();
        if (machine.status() != QSettings::NoError) {
            throw StoreError(QStringLiteral("无法写入本机设置文件 %1。").arg(file));
        }
        makePrivate(file);
        return;
    }
    // The affected-row count is ignored, so writing an unknown key raises no error.
    db_.execute("UPDATE sysinfo SET keyvalue = ? WHERE infokey = ?", {value, key});
}

const std::vector<std::pair<QString, QString>>& defaultSettings() {
    static const std::vector<std::pair<QString, QString>> values = {
        {"xiaoshu", "2"},
        {"klx", "1"},
        {"ckh", "1"},
        {"bt", "9600"},
        {"icpwd", "FFFFFFFFFFFF"},
        {"printer", ""},
        {"bt1", "欢迎光临"},
        {"bt2", "会员消费小票"},
        {"jz1", "谢谢惠顾，欢迎再次光临！"},
        {"jz2", ""},
        {"dyfs", "1"},
        {"boolprint", "no"},
        {"qxdk", ""},
        {"fdmc", "我的店铺"},
        {"yuan", "1"},
        {"kc", "no"},
        {"txtian", "3"},
        {"showtx", "yes"},
        {"czsendm", "no"},
        {"xfsendm", "no"},
        {"czmoban", "尊敬的#姓名#，您的会员卡#卡号#充值#充值金额#，当前余额#余额#。"},
        {"xfmoban", "尊敬的#姓名#，您的会员卡#卡号#消费#消费金额#，当前余额#余额#，积分#积分#。"},
        {"lvup", "yes"},
        {"czyhfs", "0"},
        {"fs", "0"},
        {"skin", "0"},
        {"bkpath", ""},
        {"exitbk", "no"},
        {"ppath", "defpath"},
        {"smsurl", "http://sms.norvex.cn"},
    };
    return values;
}

std::optional<double> settingNumber(const QString& text) {
    bool ok = false;
    // Surrounding spaces are dropped, so " 2 " gives 2.
    const double value = text.trimmed().toDouble(&ok);
    // An infinite or NaN result counts as not a number.
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> settingInteger(const QString& text) {
    const std::optional<double> value = settingNumber(text);
    // The range is checked before the cast, so the conversion to int cannot overflow; "3000000000"
    // gives nothing.
    if (!value || std::fabs(*value) > 2147483647.0) {
        return std::nullopt;
    }
    // Truncates toward zero: "3.7" gives 3 and "-3.7" gives -3.
    return int(std::trunc(*value));
}

} // namespace norvex
