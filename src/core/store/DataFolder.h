#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace norvex {

// Where the program writes: NORVEX_DATA_DIR, or ~/.local/share/norvex. Created when missing.
QString dataFolder();

// Held for the life of the process so that a second copy on the same data folder is refused.
class InstanceLock {
public:
    explicit InstanceLock(const QString& folder);
    // False when another running copy holds the lock.
    bool acquire();

private:
    std::unique_ptr<QLockFile> lock_;
};

} // namespace norvex
