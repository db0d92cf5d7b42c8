// Copies a whole store: a store file to a shared store on a PostgreSQL server when a shop adds
// counters, a shared store back to a file, or a file to a file.
//   norvex-store copy FROM TO
// FROM and TO are store file paths (key from NORVEX_STORE_KEY, or the delivered key) or
// connection texts (postgresql://... or postgres://...). Exits 0 when the copy is made and its
// counts and sums equal the source's, 1 when it failed, 2 for wrong arguments.
#include "core/maintenance/StoreCopy.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

#include <iostream>
#include <sys/stat.h>

namespace {

using namespace norvex;

bool isServer(const QString& where) {
    return where.startsWith(QLatin1String("postgresql://")) ||
           where.startsWith(QLatin1String("postgres://"));
}

// The passwords a connection text carries, in every form a message could repeat them.
QStringList passwordsIn(const QString& where) {
    QStringList out;
    if (!isServer(where)) {
        return out;
    }
    const QUrl url(where);
    QStringList found{url.password(QUrl::FullyDecoded), url.password(QUrl::FullyEncoded)};
    const QUrlQuery query(url);
    found << query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded)
          << query.queryItemValue(QStringLiteral("password"), QUrl::FullyEncoded);
    // The raw text between "://user:" and "@", in case the parser did not take the text apart.
    const qsizetype scheme = where.indexOf(QLatin1String("://")) + 3;
    const qsizetype at = where.indexOf(u'@', scheme);
    const qsizetype colon = where.indexOf(u':', scheme);
    if (at > 0 && colon > 0 && colon < at) {
        found << where.mid(colon + 1, at - colon - 1);
    }
    for (const QString& p : found) {
        if (!p.isEmpty() && !out.contains(p)) {
            out << p;
        }
    }
    return out;
}

QStringList secrets;

// Every text printed goes through here: no password reaches the terminal or a log.
std::string shown(QString text) {
    for (const QString& s : secrets) {
        text.replace(s, QStringLiteral("***"));
    }
    return text.toStdString();
}

// The engine's warnings go through the same filter.
void printWarning(QtMsgType, const QMessageLogContext&, const QString& text) {
    std::cerr << shown(text) << '\n';
}

void removeStoreFiles(const QString& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        QFile::remove(path + QString::fromLatin1(suffix));
    }
}

std::unique_ptr<Database> openSource(const QString& where) {
    if (isServer(where)) {
        return Database::connect(where);
    }
    if (!QFileInfo(where).isFile()) {
        throw StoreError(QStringLiteral("没有找到存储文件：%1").arg(where));
    }
    return Database::open(where, storeKey());
}

// `created` is set once a new file is made for the copy.
std::unique_ptr<Database> openDestination(const QString& where, bool& created) {
    if (isServer(where)) {
        std::unique_ptr<Database> db = Database::connect(where);
        if (!db->isEmpty()) {
            throw StoreError(QStringLiteral("数据库 %1 中已有数据：只能复制到空的数据库或模式。")
                                 .arg(db->path()));
        }
        return db;
    }
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        if (QFileInfo::exists(where + QString::fromLatin1(suffix))) {
            throw StoreError(QStringLiteral("文件 %1 已存在，不会覆盖它。")
                                 .arg(where + QString::fromLatin1(suffix)));
        }
    }
    created = true;
    return Database::open(where, storeKey());
}

void printFigures(const StoreFigures& figures) {
    for (const TableFigures& t : figures.tables) {
        QString line = QStringLiteral("  %1：%2 行").arg(t.table, -10).arg(t.rows);
        for (const auto& [column, sum] : t.sums) {
            if (column != QLatin1String("rowid")) {
                line += QStringLiteral("，%1 合计 %2").arg(column, millionthsText(sum));
            }
        }
        std::cout << shown(line) << '\n';
    }
}

int copy(const QString& fromText, const QString& toText) {
    QElapsedTimer timer;
    timer.start();
    bool created = false;
    try {
        std::unique_ptr<Database> from = openSource(fromText);
        std::unique_ptr<Database> to = openDestination(toText, created);
        std::cerr << shown(QStringLiteral("复制 %1 → %2\n").arg(from->path(), to->path()));
        QString lastTable;
        const StoreCopyResult result = copyStore(
            *from, *to, QDateTime::currentDateTime(),
            [&](const QString& table, qint64 copied, qint64 rows) {
                std::cerr
                    << shown(QStringLiteral("\r  %1：%2 / %3 行").arg(table).arg(copied).arg(rows))
                    << (copied == rows ? "\n" : "") << std::flush;
            });
        const double copySeconds = double(timer.elapsed()) / 1000.0;
        from.reset();
        to.reset();
        // A connection of its own reads the copy again, as the next program to open it will.
        std::unique_ptr<Database> again =
            isServer(toText) ? Database::connect(toText) : Database::open(toText, storeKey());
        const QString differences = compareFigures(result.figures, storeFigures(*again));
        if (!differences.isEmpty()) {
            throw StoreError(QStringLiteral("重新打开副本后核对不符：\n%1").arg(differences));
        }
        std::cout << shown(
            QStringLiteral("复制完成：%1 行，用时 %2 秒；副本的行数与合计核对一致：\n")
                .arg(result.rows)
                .arg(copySeconds, 0, 'f', 1));
        printFigures(result.figures);
        std::cout << "  day_totals：" << result.figures.dayTotals.size() << " 天逐行一致\n";
        return 0;
    } catch (const StoreError& e) {
        std::cerr << '\n' << shown(e.message()) << '\n';
        if (!e.detail().isEmpty()) {
            std::cerr << shown(e.detail()) << '\n';
        }
        if (created) {
            removeStoreFiles(toText); // a copy that is not whole is not left to be opened
            std::cerr << "没有留下目标文件。\n";
        }
        return 1;
    }
}

} // namespace

int main(int argc, char* argv[]) {
    umask(077); // the copy and its journal stay private
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3 || args[0] != QLatin1String("copy")) {
        std::cerr << "用法：norvex-store copy 源 目标\n"
                     "  源和目标是存储文件的路径（密钥取 NORVEX_STORE_KEY，未设置时为出厂密钥），\n"
                     "  或共享存储的连接地址（postgresql://...）。目标文件不能已存在，\n"
                     "  目标数据库必须是空的。\n";
        return 2;
    }
    secrets = passwordsIn(args[1]) + passwordsIn(args[2]);
    qInstallMessageHandler(printWarning);
    if (args[1] == args[2]) {
        std::cerr << "源和目标相同。\n";
        return 2;
    }
    return copy(args[1], args[2]);
}
