#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

namespace norvex {

class Database;

inline constexpr int kSchemaVersion = 4;
inline constexpr const char* kWalkInCardNumber = "000000000000";
inline constexpr const char* kWalkInName = "无卡用户";
inline constexpr const char* kAdminName = "admin";
inline constexpr const char* kAdminDefaultPassword = "480257";
inline constexpr const char* kAdminPermissions = "111111111111";
inline constexpr const char* kDefaultLevelName = "普通会员";
inline constexpr const char* kDefaultStoreKey = "qrvtmk517";
inline constexpr const char* kStoreFileName = "nvdb.qdb";

// The store key: NORVEX_STORE_KEY when set, the delivered key otherwise.
QByteArray storeKey();

// Opens the store file, creating it with every table and the delivered rows when it does not
// exist yet. Throws StoreError for a wrong key, a damaged file or a store of a newer version.
std::unique_ptr<Database> openStore(const QString& path, const QByteArray& key,
                                    const QDateTime& now);

// Creates tables, indexes and the delivered rows on an empty store.
void createSchema(Database& db, const QDateTime& now);

} // namespace norvex
