#pragma once

#include "core/Outcome.h"
#include "core/store/Operators.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

namespace norvex {

class Database;

// The backup file's name in its folder; one per folder, replaced by every backup.
inline constexpr const char* kBackupFileName = "nvdbbak.qdb";

// The folder text with a trailing separator, so a file name can be appended.
QString folderWithSeparator(const QString& folder);
// The backup file of a folder.
QString backupFileIn(const QString& folder);

// Why a backup or restore did not happen. StoreLost: no store could be reopened after a
// restore, not even the one from before, and the program has to end.
enum class MaintenanceRefusal { None, Failed, StoreLost };
using MaintenanceOutcome = Outcome<MaintenanceRefusal>;

// Empty text when the file is a store of this program, whole pages long, that opens with the
// key and reads whole; otherwise why not. The file is opened for writing, so check a copy of a file
// that must stay as it is.
QString checkStoreFile(const QString& path, const QByteArray& key);

// Copies the open store, as one consistent snapshot and encrypted with the key, to
// folder/nvdbbak.qdb; the folder is created when missing. The copy is made under a temporary
// name and replaces an earlier backup only once it is complete and opens with the key. A shared
// store is backed up as a store file of its rows (see copyStore), usable on its own; its counts
// and sums are checked again in the closed file. Nothing is written to the store.
MaintenanceOutcome backupStore(Database& db, const QByteArray& key, const QString& folder);

// Replaces the store file with a copy of a backup file. The backup is copied beside the store
// and checked to open with the key before anything else happens; only then closeStore is
// called (it must close every connection to the store), the copy is renamed over the store
// file, and reopenStore is called, also when the swap failed. The store from before is kept
// until the restored one has opened; when it does not open, the one from before is put back
// and reopened. A refused or failed restore leaves the store as it was. Only an operator with
// the operator right may restore (RightDenied); a backup needs none, since the handover makes one.
MaintenanceOutcome restoreStore(const Operator& actor, const QString& storePath,
                                const QString& backupFile, const QByteArray& key,
                                const std::function<void()>& closeStore,
                                const std::function<void()>& reopenStore);

// Restores a shared store from a backup file: the file is checked as above (a copy of it, made
// in a temporary folder, is brought to this version), then every row of the shared store is
// replaced by the file's in one server transaction, verified by counts and sums before it
// commits. A refused or failed restore leaves the shared store as it was; the other counters
// go on with the restored rows. Needs the operator right (RightDenied).
MaintenanceOutcome restoreSharedStore(const Operator& actor, Database& shared,
                                      const QString& backupFile, const QByteArray& key,
                                      const QDateTime& now);

} // namespace norvex
