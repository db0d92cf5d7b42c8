#include "Backup.h"

#include "core/store/Database.h"
#include "core/store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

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

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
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
        return systemError();
    }
    syncFolderOf(to);
    return {};
}

QString copyFileDurably(const QString& from, const QString& to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        return QStringLiteral("无法读取文件 %1：%2").arg(from, in.errorString());
    }
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return QStringLiteral("无法写入文件 %1：%2").arg(to, out.errorString());
    }
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            return QStringLiteral("无法写入文件 %1：%2").arg(to, out.errorString());
        }
    }
    if (in.error() != QFileDevice::NoError) {
        return QStringLiteral("无法读取文件 %1：%2").arg(from, in.errorString());
    }
    if (!out.flush() || ::fsync(out.handle()) != 0) {
        return QStringLiteral("无法写入文件 %1：%2").arg(to, out.errorString());
    }
    return {};
}

QString engineError(sqlite3* db, int rc) {
    const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    return text.isEmpty() ? QString::fromUtf8(sqlite3_errstr(rc)) : text;
}

// Copies every page of the open store into a new file keyed with the same key. The engine
// encrypts with the destination's key, so the destination is keyed before the first page.
QString copyWithBackupApi(Database& db, const QByteArray& key, const QString& to) {
    sqlite3* dest = nullptr;
    auto closeDest = qScopeGuard([&] { sqlite3_close(dest); });
    int rc = sqlite3_open_v2(to.toUtf8().constData(), &dest,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_key(dest, key.constData(), int(key.size()));
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(dest, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        return QStringLiteral("无法创建备份文件 %1：%2").arg(to, engineError(dest, rc));
    }
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", db.handle(), "main");
    if (!backup) {
        return QStringLiteral("无法开始备份：%1").arg(engineError(dest, sqlite3_errcode(dest)));
    }
    // One step over every page: the copy is a single snapshot of the store.
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE) {
        return QStringLiteral("备份失败：%1").arg(QString::fromUtf8(sqlite3_errstr(stepped)));
    }
    if (finished != SQLITE_OK) {
        return QStringLiteral("备份失败：%1").arg(engineError(dest, finished));
    }
    closeDest.dismiss();
    rc = sqlite3_close(dest);
    if (rc != SQLITE_OK) {
        return QStringLiteral("备份失败：%1").arg(QString::fromUtf8(sqlite3_errstr(rc)));
    }
    return {};
}

} // namespace

QString checkStoreFile(const QString& path, const QByteArray& key) {
    if (!QFileInfo(path).isFile()) {
        return QStringLiteral("文件不存在：%1").arg(path);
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

MaintenanceResult backupStore(Database& db, const QByteArray& key, const QString& folder) {
    if (folder.isEmpty()) {
        return {QStringLiteral("没有选择备份文件夹。")};
    }
    if (db.inTransaction()) {
        return {QStringLiteral("存储正在写入，请稍后再备份。")};
    }
    const QString dir = folderWithSeparator(folder);
    if (!QDir().mkpath(dir)) {
        return {QStringLiteral("无法创建文件夹 %1").arg(dir)};
    }
    const QString target = backupFileIn(dir);
    const QString partial = target + QStringLiteral(".part");
    removeStoreFiles(partial);

    QString error = copyWithBackupApi(db, key, partial);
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
    return {error};
}

MaintenanceResult restoreStore(const QString& storePath, const QString& backupFile,
                               const QByteArray& key, const std::function<void()>& closeStore,
                               const std::function<void()>& reopenStore) {
    if (!QFileInfo(backupFile).isFile()) {
        return {QStringLiteral("备份文件不存在：%1").arg(backupFile)};
    }
    // The backup itself is never opened: opening switches a file's journal mode.
    const QString incoming = storePath + QStringLiteral(".restore");
    removeStoreFiles(incoming);
    QString error = copyFileDurably(backupFile, incoming);
    if (error.isEmpty()) {
        const QString check = checkStoreFile(incoming, key);
        if (!check.isEmpty()) {
            error = QStringLiteral("备份文件无法使用：%1").arg(check);
        }
    }
    if (!error.isEmpty()) {
        removeStoreFiles(incoming);
        return {error};
    }

    // Closing the last connection folds the write-ahead log into the store file and removes
    // it. A log still holding pages belongs to a connection that is still open: it would be
    // replayed into the restored file, so the swap is refused.
    closeStore();
    const QString wal = storePath + QStringLiteral("-wal");
    if (QFileInfo(wal).exists() && QFileInfo(wal).size() > 0) {
        error = QStringLiteral("存储文件仍被其他连接使用，无法恢复。");
    } else {
        QFile::remove(wal);
        QFile::remove(storePath + QStringLiteral("-shm"));
        const QString renamed = renameOver(incoming, storePath);
        if (!renamed.isEmpty()) {
            error = QStringLiteral("无法替换存储文件：%1").arg(renamed);
        }
    }
    removeStoreFiles(incoming);

    try {
        reopenStore();
    } catch (const StoreError& e) {
        const QString reopened = QStringLiteral("存储文件无法重新打开：%1").arg(e.message());
        error = error.isEmpty() ? reopened : error + QStringLiteral("\n") + reopened;
    }
    return {error};
}

} // namespace norvex
