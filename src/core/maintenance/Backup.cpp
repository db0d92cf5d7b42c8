#include "Backup.h"

#include "StoreCopy.h"
#include "core/store/Database.h"
#include "core/store/Rights.h"
#include "core/store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace norvex {

QString folderWithSeparator(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) {
        return folder;
    }
    return folder + QLatin1Char('/');
}

QString backupFileIn(const QString& folder) {
    return folderWithSeparator(folder) + QString::fromLatin1(kBackupFileName);
}

namespace {

// A store file with the companions the engine may leave beside it.
void removeStoreFiles(const QString& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        QFile::remove(path + QString::fromLatin1(suffix));
    }
}

// A failed file operation in the operator's words; the system's text goes to the log.
QString fileError(int errnum) {
    qWarning("norvex backup: %s", std::strerror(errnum));
    switch (errnum) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("磁盘空间已满");
    case EROFS:
        return QStringLiteral("磁盘或文件夹只读");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在");
    case EIO:
        return QStringLiteral("磁盘读写出错");
    default:
        return QStringLiteral("系统错误代码 %1").arg(errnum);
    }
}

// So a rename survives a power cut, the folder entry is flushed too.
void syncFolderOf(const QString& path) {
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Replaces `to` by `from` in one step: a reader sees either the old file or the new one.
QString renameOver(const QString& from, const QString& to) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        return fileError(errno);
    }
    syncFolderOf(to);
    return {};
}

// A new empty file only its owner can read; the engine then writes the store into it.
QString createPrivateFile(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fileError(errno);
    }
    ::fchmod(fd, 0600); // a file of that name that was there already
    ::close(fd);
    return {};
}

QString copyFileDurably(const QString& from, const QString& to) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return QStringLiteral("无法读取文件 %1：%2").arg(from, fileError(errno));
    }
    auto closeIn = qScopeGuard([&] { ::close(in); });
    const int out =
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        return QStringLiteral("无法写入文件 %1：%2").arg(to, fileError(errno));
    }
    auto closeOut = qScopeGuard([&] { ::close(out); });
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(in, chunk.data(), size_t(chunk.size()));
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return QStringLiteral("无法读取文件 %1：%2").arg(from, fileError(errno));
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, chunk.constData() + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return QStringLiteral("无法写入文件 %1：%2").arg(to, fileError(errno));
            }
            done += put;
        }
    }
    if (::fsync(out) != 0) {
        return QStringLiteral("无法写入文件 %1：%2").arg(to, fileError(errno));
    }
    return {};
}

// Copies a backup file to `to` and checks the copy opens with the key as a store of this
// program; the operator's text of what failed, empty when it can be restored.
QString copyUsableBackup(const QString& backupFile, const QString& to, const QByteArray& key) {
    const QString error = copyFileDurably(backupFile, to);
    if (!error.isEmpty()) {
        return error;
    }
    const QString check = checkStoreFile(to, key);
    return check.isEmpty() ? QString() : QStringLiteral("备份文件无法使用：%1").arg(check);
}

// Keeps the closed store file under a second name without ever leaving its own name empty:
// a hard link where the disk allows one, a copy otherwise.
QString keepPrevious(const QString& storePath, const QString& previous) {
    removeStoreFiles(previous);
    if (::link(QFile::encodeName(storePath).constData(), QFile::encodeName(previous).constData()) ==
        0) {
        return {};
    }
    return copyFileDurably(storePath, previous);
}

// Copies every page of the open store into a new private file keyed with the same key.
QString copyWithBackupApi(const Database& db, const QByteArray& key, const QString& to) {
    const QString created = createPrivateFile(to);
    if (!created.isEmpty()) {
        return QStringLiteral("无法创建备份文件 %1：%2").arg(to, created);
    }
    return db.backupTo(to, key);
}

// A shared store's rows into a new private store file keyed with the key, then read again from
// the closed file and compared.
QString copyRowsToFile(Database& db, const QByteArray& key, const QString& to) {
    const QString created = createPrivateFile(to);
    if (!created.isEmpty()) {
        return QStringLiteral("无法创建备份文件 %1：%2").arg(to, created);
    }
    try {
        StoreFigures figures;
        {
            std::unique_ptr<Database> file = Database::open(to, key);
            figures = copyStore(db, *file, QDateTime::currentDateTime()).figures;
        }
        std::unique_ptr<Database> again = Database::open(to, key);
        const QString differences = compareFigures(figures, storeFigures(*again));
        if (!differences.isEmpty()) {
            return QStringLiteral("备份文件与共享存储不符：%1").arg(differences);
        }
    } catch (const StoreError& e) {
        return QStringLiteral("备份失败：%1").arg(e.message());
    }
    return {};
}

} // namespace

QString checkStoreFile(const QString& path, const QByteArray& key) {
    if (!QFileInfo(path).isFile()) {
        return QStringLiteral("文件不存在：%1").arg(path);
    }
    // The engine reads a last page cut short as whole; a store is always whole pages long.
    if (QFileInfo(path).size() % kStorePageSize != 0) {
        return QStringLiteral("文件不完整：大小不是 %1 字节的整数倍。").arg(kStorePageSize);
    }
    try {
        std::unique_ptr<Database> store = Database::open(path, key);
        const int version = store->scalar("PRAGMA user_version").toInt();
        if (version > kSchemaVersion) {
            return QStringLiteral("存储文件的版本（%1）比本程序支持的版本（%2）新。")
                .arg(version)
                .arg(kSchemaVersion);
        }
        if (version < 1) {
            return QStringLiteral("该文件不是本系统的数据库。");
        }
        // Every page is read, so a damaged page shows now and not after the swap.
        const QString check = store->scalar("PRAGMA quick_check").toString();
        if (check != QLatin1String("ok")) {
            return QStringLiteral("存储文件已损坏：%1").arg(check);
        }
    } catch (const StoreError& e) {
        return e.message();
    }
    return {};
}

namespace {

MaintenanceOutcome failed(const QString& error) {
    return MaintenanceOutcome::refused(MaintenanceRefusal::Failed, error);
}

// Done when nothing went wrong on the way.
MaintenanceOutcome finished(const QString& error) {
    return error.isEmpty() ? MaintenanceOutcome::ok() : failed(error);
}

} // namespace

MaintenanceOutcome backupStore(Database& db, const QByteArray& key, const QString& folder) {
    if (folder.isEmpty()) {
        return failed(QStringLiteral("没有选择备份文件夹。"));
    }
    if (db.inTransaction()) {
        return failed(QStringLiteral("存储正在写入，请稍后再备份。"));
    }
    const QString dir = folderWithSeparator(folder);
    if (!QDir().mkpath(dir)) {
        return failed(QStringLiteral("无法创建文件夹 %1").arg(dir));
    }
    const QString target = backupFileIn(dir);
    const QString partial = target + QStringLiteral(".part");
    removeStoreFiles(partial);

    QString error =
        db.isShared() ? copyRowsToFile(db, key, partial) : copyWithBackupApi(db, key, partial);
    if (error.isEmpty()) {
        const QString check = checkStoreFile(partial, key);
        if (!check.isEmpty()) {
            error = QStringLiteral("备份文件校验失败：%1").arg(check);
        }
    }
    if (error.isEmpty()) {
        const QString renamed = renameOver(partial, target);
        if (!renamed.isEmpty()) {
            error = QStringLiteral("无法写入备份文件 %1：%2").arg(target, renamed);
        }
    }
    removeStoreFiles(partial); // nothing left of the copy when it failed
    return finished(error);
}

MaintenanceOutcome restoreStore(const Operator& actor, const QString& storePath,
                                const QString& backupFile, const QByteArray& key,
                                const std::function<void()>& closeStore,
                                const std::function<void()>& reopenStore) {
    requireRight(actor, Right::Operators);
    if (!QFileInfo(backupFile).isFile()) {
        return failed(QStringLiteral("备份文件不存在：%1").arg(backupFile));
    }
    // The backup itself is never opened: opening switches a file's journal mode.
    const QString incoming = storePath + QStringLiteral(".restore");
    removeStoreFiles(incoming);
    QString error = copyUsableBackup(backupFile, incoming, key);
    if (!error.isEmpty()) {
        removeStoreFiles(incoming);
        return finished(error);
    }

    // Closing the last connection folds the write-ahead log into the store file and removes
    // it. A log still holding pages belongs to a connection that is still open: it would be
    // replayed into the restored file, so the swap is refused.
    closeStore();
    const QString previous = storePath + QStringLiteral(".previous");
    bool swapped = false;
    const QString wal = storePath + QStringLiteral("-wal");
    if (QFileInfo(wal).exists() && QFileInfo(wal).size() > 0) {
        error = QStringLiteral("存储文件仍被其他连接使用，无法恢复。");
    } else {
        QFile::remove(wal);
        QFile::remove(storePath + QStringLiteral("-shm"));
        const QString kept = keepPrevious(storePath, previous);
        if (!kept.isEmpty()) {
            error = QStringLiteral("无法保留恢复前的存储文件：%1").arg(kept);
        } else {
            const QString renamed = renameOver(incoming, storePath);
            if (!renamed.isEmpty()) {
                error = QStringLiteral("无法替换存储文件：%1").arg(renamed);
            }
            swapped = renamed.isEmpty();
        }
    }
    removeStoreFiles(incoming);

    try {
        reopenStore();
        removeStoreFiles(previous);
        return finished(error);
    } catch (const StoreError& e) {
        const QString reopened = QStringLiteral("存储文件无法重新打开：%1").arg(e.message());
        error = error.isEmpty() ? reopened : error + QStringLiteral("\n") + reopened;
    }
    if (swapped) {
        // The restored file did not open: the store from before goes back in its place.
        closeStore();
        QFile::remove(storePath + QStringLiteral("-wal"));
        QFile::remove(storePath + QStringLiteral("-shm"));
        const QString putBack = renameOver(previous, storePath);
        if (putBack.isEmpty()) {
            try {
                reopenStore();
                return failed(
                    QStringLiteral("%1\n已改回恢复前的存储文件，数据没有任何变化。").arg(error));
            } catch (const StoreError& e) {
                error += QStringLiteral("\n恢复前的存储文件也无法打开：%1").arg(e.message());
            }
        } else {
            error += QStringLiteral("\n无法放回恢复前的存储文件（保存在 %1）：%2")
                         .arg(previous, putBack);
        }
    }
    return MaintenanceOutcome::refused(MaintenanceRefusal::StoreLost, error);
}

MaintenanceOutcome restoreSharedStore(const Operator& actor, Database& shared,
                                      const QString& backupFile, const QByteArray& key,
                                      const QDateTime& now) {
    requireRight(actor, Right::Operators);
    if (!QFileInfo(backupFile).isFile()) {
        return failed(QStringLiteral("备份文件不存在：%1").arg(backupFile));
    }
    if (shared.inTransaction()) {
        return failed(QStringLiteral("存储正在写入，请稍后再恢复。"));
    }
    // The backup itself is never opened: opening switches a file's journal mode, and an older
    // one is upgraded before its rows are read.
    const QTemporaryDir work;
    if (!work.isValid()) {
        return failed(QStringLiteral("无法创建临时文件夹：%1").arg(work.errorString()));
    }
    const QString incoming = work.filePath(QString::fromLatin1(kBackupFileName));
    const QString error = copyUsableBackup(backupFile, incoming, key);
    if (!error.isEmpty()) {
        return failed(error);
    }
    try {
        std::unique_ptr<Database> file = openStore(incoming, key, now);
        replaceStoreRows(*file, shared);
    } catch (const StoreError& e) {
        return failed(QStringLiteral("恢复失败：%1").arg(e.message()));
    }
    return MaintenanceOutcome::ok();
}

} // namespace norvex
