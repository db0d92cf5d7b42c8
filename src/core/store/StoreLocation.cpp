/*
 * Finds, records and checks the libpq connection text of a shared PostgreSQL store.
 * NORVEX_STORE_URL takes precedence over the data folder's store.conf. writeSharedStoreUrl
 * validates the text with PQconninfoParse and refuses one carrying a password before saving it
 * through QSaveFile. checkSharedStore connects and compares the schema version with
 * kSchemaVersion, returning the operator's message instead of throwing.
 */
#include "StoreLocation.h"

#include "DataFolder.h"
#include "Database.h"
#include "Schema.h"

#include <QFile>
#include <QSaveFile>

#include <libpq-fe.h>

namespace norvex {

QString sharedStoreUrl(const QString& dataFolder) {
    // A variable holding only spaces counts as unset.
    const QString fromEnv = qEnvironmentVariable("NORVEX_STORE_URL").trimmed();
    return fromEnv.isEmpty() ? storeConfUrl(dataFolder) : fromEnv;
}

QString storeConfUrl(const QString& dataFolder) {
    QFile conf(dataFolder + u'/' + QString::fromLatin1(kStoreConfFileName));
    // A missing or unreadable file gives empty text, which means the store file.
    if (!conf.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    // The first line that is not blank or a comment.
    while (!conf.atEnd()) {
        // Lines are trimmed first, so an indented "#" line is also skipped; "# note", a blank
        // line, then the URL returns the URL.
        const QString line = QString::fromUtf8(conf.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#')) {
            return line;
        }
    }
    return {};
}

bool urlHasPassword(const QString& url) {
    // No error pointer is passed, so text libpq cannot parse simply counts as having no password.
    PQconninfoOption* options = PQconninfoParse(url.toUtf8().constData(), nullptr);
    if (!options) {
        return false;
    }
    bool found = false;
    // libpq ends the option array with an entry whose keyword is null.
    for (const PQconninfoOption* o = options; o->keyword; ++o) {
        // A password keyword with an empty value does not count.
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val) {
            found = true;
        }
    }
    PQconninfoFree(options);
    return found;
}

QString writeSharedStoreUrl(const QString& dataFolder, const QString& url) {
    const QString path = dataFolder + u'/' + QString::fromLatin1(kStoreConfFileName);
    const QString trimmed = url.trimmed();
    // An empty url returns the machine to the store file; a conf that is already missing is not an
    // error.
    if (trimmed.isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path)) {
            return QStringLiteral("无法删除连接设置文件 %1。").arg(path);
        }
        return {};
    }
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(trimmed.toUtf8().constData(), &error);
    if (!options) {
        const QString why = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        return QStringLiteral("连接地址的格式不对：%1").arg(why);
    }
    // Parsed only to validate the text; the options are freed at once.
    PQconninfoFree(options);
    if (urlHasPassword(trimmed)) {
        return QStringLiteral("连接地址中不能包含密码：密码请写在 ~/.pgpass 文件或 PGPASSWORD "
                              "环境变量中，本程序不保存密码。");
    }
    // QSaveFile writes a temporary file and replaces the old one only on commit, so a failed write
    // leaves the previous store.conf intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return QStringLiteral("无法写入连接设置文件 %1。").arg(path);
    }
    file.setPermissions(kPrivateFile);
    // One newline-terminated line, which storeConfUrl reads back as the first non-blank line.
    file.write(trimmed.toUtf8() + '\n');
    if (!file.commit()) {
        return QStringLiteral("无法写入连接设置文件 %1：磁盘可能已满。").arg(path);
    }
    return {};
}

QString checkSharedStore(const QString& url) {
    try {
        const std::unique_ptr<Database> db = Database::connect(url);
        const int version = db->schemaVersion();
        if (version > kSchemaVersion) {
            return QStringLiteral(
                       "共享存储的版本（%1）比本程序支持的版本（%2）新，请使用新版程序。")
                .arg(version)
                .arg(kSchemaVersion);
        }
        // Version 0 with no tables is accepted, because openSharedStore creates the schema in an
        // empty database; version 0 with other tables is refused.
        if (version == 0 && !db->isEmpty()) {
            return QStringLiteral("数据库 %1 中已有其他数据，不是本系统的共享存储。")
                .arg(db->path());
        }
        // An older version is refused because nothing here upgrades a shared store.
        if (version > 0 && version < kSchemaVersion) {
            return QStringLiteral("共享存储的版本（%1）较旧，本程序不能升级它。").arg(version);
        }
    } catch (const StoreError& e) {
        return e.message();
    }
    return {};
}

} // namespace norvex
