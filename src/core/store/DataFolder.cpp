#include "DataFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace norvex {

QString dataFolder() {
    QString folder = qEnvironmentVariable("NORVEX_DATA_DIR");
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                 QStringLiteral("/norvex");
    }
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

InstanceLock::InstanceLock(const QString& folder)
    : lock_(std::make_unique<QLockFile>(folder + QStringLiteral("/norvex.lock"))) {
    lock_->setStaleLockTime(0); // a lock whose process is gone is stale at once
}

bool InstanceLock::acquire() {
    return lock_->tryLock(0);
}

} // namespace norvex
