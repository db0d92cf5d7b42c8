#include "DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace norvex {

QString dataFolder() {
    QString folder = qEnvironmentVariable("NORVEX_DATA_DIR");
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                 QStringLiteral("/norvex");
    }
    folder = QDir(folder).absolutePath();
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        QDir().mkdir(folder, kPrivateFolder);
    }
    return folder;
}

bool makePrivate(const QString& path) {
    return QFile::setPermissions(path, kPrivateFile);
}

bool folderAcceptsWrites(const QString& folder) {
    QTemporaryFile probe(folder + QStringLiteral("/.norvex-probe-XXXXXX"));
    if (!probe.open()) {
        return false;
    }
    // A full disk may still accept an empty file; a block of data shows it.
    const QByteArray block(4096, '\0');
    return probe.write(block) == block.size() && probe.flush();
}

InstanceLock::InstanceLock(const QString& folder)
    : folder_(folder), path_(folder + QStringLiteral("/norvex.lock")),
      lock_(std::make_unique<QLockFile>(path_)) {
    lock_->setStaleLockTime(0); // a lock whose process is gone is stale at once
}

InstanceLock::Outcome InstanceLock::acquire() {
    if (lock_->tryLock(0)) {
        makePrivate(path_);
        return Outcome::Acquired;
    }
    // A lock file left in a folder that cannot be written any more looks like a running copy.
    if (lock_->error() == QLockFile::LockFailedError && folderAcceptsWrites(folder_)) {
        return Outcome::HeldByAnotherCopy;
    }
    return Outcome::FolderNotWritable;
}

} // namespace norvex
