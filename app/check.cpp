// Checks the store without changing it: every member's ledger against its balance and points,
// the records against the balance, and the file's own integrity. Exits 0 when all agree, 1 when
// a difference was found, 2 when the store could not be checked.
#include "core/maintenance/StoreCheck.h"
#include "core/store/DataFolder.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <iostream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString path = norvex::dataFolder() + "/" + norvex::kStoreFileName;
    if (!QFileInfo::exists(path)) {
        std::cerr << "没有找到存储文件：" << path.toStdString() << '\n';
        return 2;
    }
    try {
        auto db = norvex::Database::open(path, norvex::storeKey());
        const int version = db->scalar("PRAGMA user_version").toInt();
        if (version != norvex::kSchemaVersion) {
            std::cerr << "存储文件的版本（" << version << "）与本程序（" << norvex::kSchemaVersion
                      << "）不同，请先用同一版本的程序打开一次。\n";
            return 2;
        }
        const QList<norvex::StoreDifference> found = norvex::checkStore(*db);
        for (const norvex::StoreDifference& d : found) {
            if (d.cardNumber.isEmpty()) {
                std::cout << d.text.toStdString() << '\n';
            } else {
                std::cout << "会员 " << d.cardNumber.toStdString() << "：" << d.text.toStdString()
                          << '\n';
            }
        }
        const qint64 members = db->scalar("SELECT count(*) FROM mber").toLongLong();
        if (found.isEmpty()) {
            std::cout << "检查完毕：" << members << " 位会员，没有发现差异。\n";
            return 0;
        }
        std::cout << "检查完毕：" << members << " 位会员，发现 " << found.size() << " 处差异。\n";
        return 1;
    } catch (const norvex::StoreError& e) {
        std::cerr << e.what() << '\n';
        return 2;
    }
}
