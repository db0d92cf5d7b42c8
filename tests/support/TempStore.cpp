#include "TempStore.h"

#include "core/store/Operators.h"
#include "core/store/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>

namespace norvex::test {

namespace {

// Where a finished template is kept between test programs, when the test run names a folder.
QString sharedTemplate(const QString& name) {
    const QString folder = qEnvironmentVariable("NORVEX_TEST_TEMPLATES");
    if (folder.isEmpty()) {
        return {};
    }
    QDir().mkpath(folder);
    return folder + QStringLiteral("/") + name + QStringLiteral(".qdb");
}

// One store with the delivered rows per key and creation time: hashing the admin password is slow
// on purpose, so it is done once per test run (or once per program when run alone) and copied after
// that.
QString templateStore(const QByteArray& key, const QDateTime& now) {
    static QTemporaryDir dir;
    static QHash<QString, QString> made;
    const QString name =
        QString::fromLatin1(key.toHex()) + QStringLiteral("-%1").arg(now.toSecsSinceEpoch());
    if (const auto found = made.constFind(name); found != made.cend()) {
        return *found;
    }
    QString path = sharedTemplate(name);
    if (path.isEmpty() || !QFile::exists(path)) {
        const QString own = dir.path() + QStringLiteral("/") + name;
        openStore(own, key, now); // closed at once: the WAL is folded into the file
        // Another program may finish the same template first; either copy is the same store.
        if (!path.isEmpty()) {
            const QString part =
                path + QStringLiteral(".%1").arg(QCoreApplication::applicationPid());
            if (QFile::copy(own, part) && !QFile::exists(path)) {
                QFile::rename(part, path);
            }
            QFile::remove(part);
        }
        path = own;
    }
    made.insert(name, path);
    return path;
}

// The delivered admin password, hashed once per program.
const QString& adminHash() {
    static const QString hash = hashPassword(kAdminDefaultPassword);
    return hash;
}

} // namespace

bool sharedStoreTests() {
    return !qEnvironmentVariableIsEmpty("NORVEX_TEST_STORE_URL");
}

QString freshSharedStoreUrl() {
    const QString base = qEnvironmentVariable("NORVEX_TEST_STORE_URL");
    static std::unique_ptr<Database> server = Database::connect(base);
    static int made = 0;
    const QString schema =
        QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
    server->executeScript(QStringLiteral("CREATE SCHEMA %1").arg(schema));
    return base + (base.contains(u'?') ? u'&' : u'?') + QStringLiteral("options=-csearch_path%3D") +
           schema;
}

void seedStore(const QString& folder, const QByteArray& key, const QDateTime& now) {
    QFile::copy(templateStore(key, now),
                folder + QStringLiteral("/") + QString::fromLatin1(kStoreFileName));
}

TempStore::TempStore(const QDateTime& now) : clock_(now) {
    if (sharedStoreTests()) {
        url_ = freshSharedStoreUrl();
        db_ = openSharedStore(url_, now, adminHash());
        return;
    }
    QFile::copy(templateStore(kTestStoreKey, now), path());
    db_ = openStore(path(), kTestStoreKey, now);
}

QString TempStore::path() const {
    return dir_.path() + "/nvdb.qdb";
}

void TempStore::reopen() {
    db_.reset();
    db_ = another();
}

std::unique_ptr<Database> TempStore::another() {
    return url_.isEmpty() ? openStore(path(), kTestStoreKey, clock_.now())
                          : openSharedStore(url_, clock_.now(), adminHash());
}

} // namespace norvex::test
