#pragma once

#include <QFileDevice>
#include <QLockFile>
#include <QString>

#include <memory>

namespace norvex {

// Everything the program writes may be read by its owner only: members' data, photos, exports.
inline constexpr QFileDevice::Permissions kPrivateFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions kPrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Where the program writes: NORVEX_DATA_DIR, or ~/.local/share/norvex. Created, private, when
// missing.
QString dataFolder();

// Narrows a file the program wrote to its owner; false when that did not work.
bool makePrivate(const QString& path);

// True when a file can be created and written in the folder (it is not read-only and the disk
// is not full).
bool folderAcceptsWrites(const QString& folder);

// Held for the life of the process so that a second copy on the same data folder is refused.
class InstanceLock {
public:
    enum class Outcome {
        Acquired,
        HeldByAnotherCopy,
        FolderNotWritable, // read-only, no right to write, or disk full
    };

    explicit InstanceLock(const QString& folder);
    Outcome acquire();

private:
    QString folder_;
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

} // namespace norvex
