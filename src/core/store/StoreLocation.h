#pragma once

#include <QString>

namespace norvex {

// The file in the data folder that names a shared store: one line, a libpq connection text
// (postgresql://user@host:port/database?sslmode=require). Without it the store file is used.
inline constexpr const char* kStoreConfFileName = "store.conf";

// The shared store this machine uses: NORVEX_STORE_URL when set, else the data folder's
// store.conf; empty for the store file.
QString sharedStoreUrl(const QString& dataFolder);
// What the data folder's store.conf names, whatever the environment says.
QString storeConfUrl(const QString& dataFolder);

// True when the connection text carries a password, which is never kept in the data folder:
// libpq takes it from PGPASSWORD or ~/.pgpass.
bool urlHasPassword(const QString& url);

// Writes (or, for an empty url, removes) the data folder's store.conf. Returns the operator's
// text of what failed, empty when done. A url with a password, or one libpq cannot read, is
// refused.
QString writeSharedStoreUrl(const QString& dataFolder, const QString& url);

// Connects to a shared store and checks that this program can use it: the server answers, the
// login is accepted, the database exists, and it is empty or a store of a version this program
// knows. Returns the operator's text of what failed, empty when it can be used. Writes nothing.
QString checkSharedStore(const QString& url);

} // namespace norvex
