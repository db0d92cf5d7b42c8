#include "TempStore.h"

#include "core/store/Schema.h"

#include <QFile>

namespace norvex::test {

namespace {

QString templateStore(const QDateTime& now) {
    static QTemporaryDir dir;
    static const QString path = [&] {
        const QString p = dir.path() + "/template.qdb";
        openStore(p, kTestStoreKey, now); // closed at once: the WAL is folded into the file
        return p;
    }();
    return path;
}

} // namespace

TempStore::TempStore(const QDateTime& now) : clock_(now) {
    QFile::copy(templateStore(now), path());
    db_ = openStore(path(), kTestStoreKey, now);
}

QString TempStore::path() const { return dir_.path() + "/nvdb.qdb"; }

void TempStore::reopen() { db_ = openStore(path(), kTestStoreKey, clock_.now()); }

} // namespace norvex::test
