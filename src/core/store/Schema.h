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

// Connects to a shared store on a PostgreSQL server, creating its tables and delivered rows in
// an empty database. Throws StoreError saying what failed (no server, login refused, no such
// database, a database holding something else, a store of a newer version).
std::unique_ptr<Database> openSharedStore(const QString& url, const QDateTime& now,
                                          const QString& adminHash = {});

// Creates tables, indexes and the delivered rows on an empty store. The admin's password is
// hashed anew unless a hash of the delivered one is given.
void createSchema(Database& db, const QDateTime& now, const QString& adminHash = {});

} // namespace norvex
