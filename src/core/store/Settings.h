#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace norvex {

class Database;

// One row per key in sysinfo, read only; Settings below also writes them.
class SettingsReader {
public:
    explicit SettingsReader(const Database& db) : db_(db) {}

    // The value, or empty text for a missing row or a null value.
    QString readSetting(const QString& key) const;
    // Only the exact text "yes" is true.
    bool isYes(const QString& key) const { return readSetting(key) == QLatin1String("yes"); }
    // Several keys' values, in their order, as readSetting gives each, in one read of the store.
    QStringList readSettings(const QStringList& keys) const;

private:
    const Database& db_;
};

// Writing a key that has no row changes nothing.
class Settings : public SettingsReader {
public:
    explicit Settings(Database& db) : SettingsReader(db), db_(db) {}

    void writeSetting(const QString& key, const QString& value);
    void writeYes(const QString& key, bool yes) { writeSetting(key, yes ? "yes" : "no"); }

private:
    Database& db_;
};

// Keys that belong to one machine: its card reader, receipt printer, cash drawer, backup and
// photo folders, and look. On a shared store each counter keeps them in its own data folder
// (Database::machineSettingsFile); on the store file they stay in the store.
bool isMachineSetting(const QString& key);

// The delivered value of every key.
const std::vector<std::pair<QString, QString>>& defaultSettings();

// A setting's decimal text as a number; nothing when it is empty or not a number.
std::optional<double> settingNumber(const QString& text);
// The integer part of a setting's number; nothing when it cannot be converted.
std::optional<int> settingInteger(const QString& text);

} // namespace norvex
