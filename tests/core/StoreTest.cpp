/*
 * These tests check the store's groundwork, each on a fresh temporary store. They cover the tables
 * and rows a new store is delivered with, the key that encrypts the file, and the refusal of wrong
 * keys, damaged files and newer versions. They also check that an older file upgrades to the
 * current schema with its rows kept, and that values are bound as parameters, including unsigned
 * integers up to the signed 64-bit limit. Further tests cover how a const Database, column-name
 * lookup, date ranges, LIKE, nested transactions, level discounts, deleting a sale and a key
 * change behave. Tests that look at the file itself are skipped when the tests run against a
 * shared server store.
 */
#include "TempStore.h"

#include "core/store/Schema.h"
#include "core/store/Settings.h"
#include "core/store/StoreProcedures.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <limits>

#include <gtest/gtest.h>

using namespace norvex;

namespace {

// Collects the first column of every row as text, in the order the statement returns them; no rows
// gives an empty list.
QStringList column(Database& db, const QString& sql, std::initializer_list<QVariant> values = {}) {
    QStringList out;
    Statement s = db.query(sql, values);
    while (s.next()) {
        out << s.value(0).toString();
    }
    return out;
}

// Runs a command-line SQL shell on the file with the given input; returns what it printed.
QString runShell(const QString& program, const QString& path, const QString& input) {
    // Errors are merged into the output so that a shell's error text can be matched like any other
    // output.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, {path});
    p.waitForStarted();
    p.write(input.toUtf8());
    // Closing the input lets the shell end after the last command. The wait is limited to 30
    // seconds, and whatever was printed by then is returned even if the shell never finished.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAll());
}

} // namespace

TEST(Store, NewStoreHoldsTheTablesAndDeliveredRows) {
    test::TempStore store;
    Database& db = store.db();
    // On a shared store the table list comes from the server catalogue for the current schema;
    // otherwise it comes from sqlite_master.
    const QStringList tables = column(
        db, db.isShared()
                ? "SELECT tablename AS name FROM pg_tables WHERE schemaname = current_schema()"
                : "SELECT name FROM sqlite_master WHERE type = 'table'");
    for (const char* t : {"mber", "con", "xiangxi", "czjl", "sjtx", "dhjl", "thjl", "zzjl", "lv",
                          "czy", "sp", "splb", "spdz", "czgz", "jbjl", "syslog", "sysinfo"}) {
        EXPECT_TRUE(tables.contains(t)) << t;
    }
    EXPECT_EQ(db.schemaVersion(), kSchemaVersion);

    // The walk-in member is delivered as an mber row whose id is the walk-in card number, with st
    // 0 and a zero ye.
    Statement walkIn = db.query("SELECT * FROM mber WHERE id = ?", {QString(kWalkInCardNumber)});
    ASSERT_TRUE(walkIn.next());
    EXPECT_EQ(walkIn.text("name"), QString("无卡用户"));
    EXPECT_EQ(walkIn.integer("st"), 0);
    EXPECT_EQ(walkIn.real("ye"), 0.0);

    EXPECT_EQ(column(db, "SELECT name FROM czy"), QStringList{"admin"});
    const QString adminPwd = db.scalar("SELECT pwd FROM czy WHERE name = 'admin'").toString();
    EXPECT_FALSE(adminPwd.contains("480257"));
    EXPECT_EQ(db.scalar("SELECT per FROM czy WHERE name = 'admin'").toString(), "111111111111");

    // Checking both the row count and the distinct-key count against defaultSettings shows that
    // every default is written exactly once.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sysinfo").toInt(), int(defaultSettings().size()));
    EXPECT_EQ(db.scalar("SELECT count(DISTINCT infokey) FROM sysinfo").toInt(),
              int(defaultSettings().size()));
    EXPECT_EQ(Settings(db).readSetting("ppath"), "defpath");
    // A new store holds a single level, and the walk-in member is placed on it.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM lv").toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT lv FROM mber WHERE id = ?", {QString(kWalkInCardNumber)}),
              db.scalar("SELECT name FROM lv"));
}

TEST(Store, FileIsEncryptedAndOpensWithTheKeyOnly) {
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "the encryption of the store file";
    }
    test::TempStore store;
    store.db().execute("INSERT INTO splb(name) VALUES (?)", {QString("饮料")});
    // Closing must fold the write-ahead log into the main file. The assertion allows the -wal file
    // to be absent or empty, so the byte checks below read a file that holds the new row.
    store.close();
    ASSERT_FALSE(QFile(store.path() + "-wal").exists() && QFile(store.path() + "-wal").size() > 0);

    QFile file(store.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A plain SQLite file starts with this header and keeps table names and text readable. The
    // encrypted file must show neither the header, a table name nor the inserted text.
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    EXPECT_FALSE(bytes.contains("sysinfo"));
    EXPECT_FALSE(bytes.contains(QString("饮料").toUtf8()));
    file.close();

    // The shell checks run only where the tools are installed. The plain sqlite3 shell must fail
    // to read the file, while sqlcipher, given the test key and a 4096-byte page size, must read
    // the row back.
    if (!QStandardPaths::findExecutable("sqlite3").isEmpty()) {
        const QString plain = runShell("sqlite3", store.path(), "select count(*) from czy;\n");
        EXPECT_TRUE(plain.contains("not a database")) << plain.toStdString();
    }
    if (!QStandardPaths::findExecutable("sqlcipher").isEmpty()) {
        const QString keyed = runShell(
            "sqlcipher", store.path(),
            QString("PRAGMA key = '%1';\nPRAGMA cipher_page_size = 4096;\nselect name from splb;\n")
                .arg(QString::fromLatin1(test::kTestStoreKey)));
        EXPECT_TRUE(keyed.contains("饮料")) << keyed.toStdString();
    }

    // The store's own open, with the right key, must still succeed after the external shells have
    // touched the file.
    EXPECT_NO_THROW(openStore(store.path(), test::kTestStoreKey, store.clock().now()));
}

TEST(Store, RefusesWrongKeyDamagedFileAndNewerVersion) {
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "the key and damage of the store file";
    }
    test::TempStore store;
    // A user_version above kSchemaVersion makes the file look like one written by a newer program,
    // and the refusal message must name that version.
    store.db().executeScript("PRAGMA user_version = 99");
    store.close();
    try {
        openStore(store.path(), test::kTestStoreKey, store.clock().now());
        FAIL() << "a newer store was opened";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains("99")) << e.what();
    }
    // The same intact file opened with another key must fail with a message that differs from the
    // version refusal.
    try {
        openStore(store.path(), "not-the-key", store.clock().now());
        FAIL() << "opened with a wrong key";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains("密钥错误")) << e.what();
    }

    const QString damaged = store.folder() + "/damaged.qdb";
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Eight kilobytes of one repeated byte give no valid header, either in plain form or under the
    // key.
    f.write(QByteArray(8192, '\x5a'));
    f.close();
    EXPECT_THROW(openStore(damaged, test::kTestStoreKey, store.clock().now()), StoreError);
    // The refused file is left as it was.
    EXPECT_EQ(QFile(damaged).size(), 8192);
}

TEST(Store, AnOlderStoreIsUpgradedKeepingItsRows) {
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "upgrades of older store files";
    }
    test::TempStore store;
    // Lists every table and index with its CREATE text, sorted. Two stores compare equal only if
    // an upgrade rebuilt exactly what a new store holds.
    const auto schemaOf = [](Database& db) {
        QStringList sql;
        Statement s = db.query("SELECT type, name, sql FROM sqlite_master WHERE "
                               "sql IS NOT NULL ORDER BY type, name");
        while (s.next()) {
            sql << s.text("type") + " " + s.text("name") + ": " + s.text("sql");
        }
        return sql;
    };
    const QStringList current = schemaOf(store.db());
    // A store as version 1 made it.
    test::makeVersion3(store.db());
    // The script removes the ledger table and the jbjl_login index, recreates xiangxi_conid as a
    // plain index on conid, adds a detail row that must survive, and marks the file as version 1.
    // The schema comparison then holds only if the upgrade restores all three.
    store.db().executeScript("DROP TABLE ledger; DROP INDEX xiangxi_conid; DROP INDEX jbjl_login; "
                             "CREATE INDEX xiangxi_conid ON xiangxi(conid); "
                             "INSERT INTO xiangxi(conid, spid) VALUES (7, 'A'); "
                             "PRAGMA user_version = 1");
    store.close();

    // Opening the file runs the upgrade.
    std::unique_ptr<Database> db =
        openStore(store.path(), test::kTestStoreKey, store.clock().now());
    EXPECT_EQ(db->scalar("PRAGMA user_version").toInt(), kSchemaVersion);
    EXPECT_EQ(schemaOf(*db), current);
    EXPECT_EQ(db->scalar("SELECT spid FROM xiangxi WHERE conid = 7").toString(), "A");
}

TEST(Store, ValuesAreBoundNotPasted) {
    test::TempStore store;
    Database& db = store.db();
    // The text closes a quote and appends a delete statement. Bound as a value, it is stored
    // exactly as written, and mber keeps its single delivered row.
    const QString tricky = "O'Brien'); DELETE FROM mber; --";
    db.execute("INSERT INTO splb(name) VALUES (?)", {tricky});
    EXPECT_EQ(column(db, "SELECT name FROM splb WHERE name = ?", {tricky}), QStringList{tricky});
    EXPECT_EQ(db.scalar("SELECT count(*) FROM mber").toInt(), 1);
}

TEST(Store, UnsignedValuesBindAsIntegersWithinTheStoresRange) {
    test::TempStore store;
    Database& db = store.db();
    // The top of the signed 64-bit range is the largest unsigned value the store's integers can
    // hold.
    const quint64 largest = quint64(std::numeric_limits<qint64>::max());
    const struct {
        QVariant value;
        qint64 stored;
    } cases[] = {
        {QVariant::fromValue(quint64(42)), 42},
        {QVariant::fromValue(largest), std::numeric_limits<qint64>::max()},
        {QVariant::fromValue(quint32(4000000000u)), 4000000000},
        {QVariant::fromValue(quint16(65535)), 65535},
        {QVariant::fromValue(quint8(200)), 200},
        {QVariant::fromValue(qulonglong(7)), 7},
    };
    // The server is sent whole numbers without a type, for the place to read them as it needs:
    // there the number read as the widest integer must be the same.
    const char* const sql =
        db.isShared() ? "SELECT CAST(?1 AS BIGINT) AS v" : "SELECT typeof(?1) AS t, ?1 AS v";
    // On SQLite, typeof shows that each unsigned type bound as an integer and not as real or text.
    // On the server, the CAST reads it as BIGINT. Either way, the value read back equals the
    // signed number in the case.
    for (const auto& c : cases) {
        Statement s = db.query(sql, {c.value});
        ASSERT_TRUE(s.next()) << c.value.typeName();
        if (!db.isShared()) {
            EXPECT_EQ(s.text("t"), "integer") << c.value.typeName();
        }
        EXPECT_EQ(s.integer("v"), c.stored) << c.value.typeName();
    }

    // One past the qint64 maximum, and the quint64 maximum, cannot be held as signed 64-bit
    // integers. Binding either must throw, and the final count shows no syslog row was written.
    for (const quint64 tooLarge : {largest + 1, std::numeric_limits<quint64>::max()}) {
        EXPECT_THROW(db.execute("INSERT INTO syslog(czy, czlx, cznr, createtime) "
                                "VALUES ('a', 'b', ?, 'c')",
                                {QVariant::fromValue(tooLarge)}),
                     StoreError)
            << tooLarge;
        EXPECT_THROW(db.scalar("SELECT ?", {QVariant::fromValue(tooLarge)}), StoreError);
    }
    EXPECT_EQ(db.scalar("SELECT count(*) FROM syslog").toInt(), 0);
}

TEST(Store, ReadersCannotWrite) {
    test::TempStore store;
    // The same store is reached through a const reference. Through it, query and scalar must both
    // refuse statements that change data or schema, and the counts afterwards show nothing
    // changed.
    const Database& reader = store.db();
    EXPECT_EQ(reader.scalar("SELECT count(*) FROM mber").toInt(), 1);
    EXPECT_EQ(reader.schemaVersion(), kSchemaVersion);
    for (const char* sql :
         {"DELETE FROM mber", "UPDATE mber SET name = 'x'", "INSERT INTO splb(name) VALUES ('x')",
          "CREATE TABLE t(a)", "DROP TABLE splb"}) {
        EXPECT_THROW(reader.query(sql), StoreError) << sql;
        EXPECT_THROW(reader.scalar(sql), StoreError) << sql;
    }
    EXPECT_EQ(reader.scalar("SELECT count(*) FROM mber").toInt(), 1);
    EXPECT_EQ(reader.scalar("SELECT count(*) FROM splb").toInt(),
              store.db().scalar("SELECT count(*) FROM splb").toInt());
}

TEST(Store, ColumnsAreMatchedWithoutRegardToCase) {
    test::TempStore store;
    Database& db = store.db();
    // The insert spells the column MberID and the query spells it mberid. The row is then read
    // back by several spellings of each column name, and a name that does not exist throws.
    db.execute("INSERT INTO con(MberID, czkfk, xjfk, createtime) VALUES (?, 1.5, 2, ?)",
               {QString("100001"), store.clock().now()});
    Statement s = db.query("SELECT * FROM con WHERE mberid = ?", {QString("100001")});
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.text("MBERID"), "100001");
    EXPECT_EQ(s.text("MberID"), "100001");
    // 1.5 stored value plus 2 cash gives 3.5.
    EXPECT_DOUBLE_EQ(s.real("CZKFK") + s.real("Xjfk"), 3.5);
    EXPECT_THROW(s.text("nosuchcolumn"), StoreError);
}

TEST(Store, LikeAndDateRangesBehaveAsTheScreensExpect) {
    test::TempStore store;
    Database& db = store.db();
    const QDate day(2026, 3, 1);
    // Five times around a two-day window: the last second before it, its first second, midday, its
    // last second and the first second after it. BETWEEN with the end at 23:59:59 must count the
    // middle three.
    const QList<QDateTime> times = {QDateTime(day.addDays(-1), QTime(23, 59, 59)),
                                    QDateTime(day, QTime(0, 0, 0)), QDateTime(day, QTime(12, 0)),
                                    QDateTime(day.addDays(1), QTime(23, 59, 59)),
                                    QDateTime(day.addDays(2), QTime(0, 0, 0))};
    for (const QDateTime& t : times) {
        db.execute("INSERT INTO syslog(czy, czlx, cznr, createtime) VALUES ('a', 'b', 'c', ?)",
                   {t});
    }
    const int inRange =
        db.scalar("SELECT count(*) FROM syslog WHERE createtime BETWEEN ? AND ?",
                  {QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(23, 59, 59))})
            .toInt();
    EXPECT_EQ(inRange, 3);

    // The empty QString must bind as empty text, so the pattern becomes '%' and matches every row.
    // Bound as NULL, the concatenation would be NULL and would match nothing.
    const int all =
        db.scalar("SELECT count(*) FROM syslog WHERE cznr LIKE '%' || ? || '%'", {QString()})
            .toInt();
    EXPECT_EQ(all, times.size());
}

TEST(Store, TransactionsLandWholeOrNotAtAll) {
    test::TempStore store;
    Database& db = store.db();
    // The second insert breaks the unique name and throws before commit. Leaving the scope must
    // then undo the first insert too, and no transaction may stay open.
    try {
        Transaction tx(db);
        db.execute("INSERT INTO splb(name) VALUES ('a')");
        db.execute("INSERT INTO splb(name) VALUES ('a')"); // unique: refused
        tx.commit();
    } catch (const StoreError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_EQ(db.scalar("SELECT count(*) FROM splb").toInt(), 0);
    EXPECT_FALSE(db.inTransaction());

    {
        // The outer transaction must still be open after the inner scope unwinds, and its commit
        // keeps the outer row.
        Transaction outer(db);
        db.execute("INSERT INTO splb(name) VALUES ('outer')");
        {
            Transaction inner(db);
            db.execute("INSERT INTO splb(name) VALUES ('inner')");
        } // not committed: only the inner work is undone
        outer.commit();
    }
    EXPECT_EQ(column(db, "SELECT name FROM splb"), QStringList{"outer"});
}

TEST(Store, LevelDiscountAndDeleteConsumption) {
    test::TempStore store;
    Database& db = store.db();
    // levelDiscount reads zk for the named level. An unknown name, an empty name and a name
    // carrying a quoted OR clause all give 100.
    db.execute("INSERT INTO lv(name, zk) VALUES ('金卡', 88.5)");
    EXPECT_FLOAT_EQ(levelDiscount(db, "金卡"), 88.5f);
    EXPECT_FLOAT_EQ(levelDiscount(db, "没有这个"), 100.0f);
    EXPECT_FLOAT_EQ(levelDiscount(db, ""), 100.0f);
    EXPECT_FLOAT_EQ(levelDiscount(db, "金卡' OR '1'='1"), 100.0f);

    // Two sales, each with two detail lines and one return record. Deleting the first sale removes
    // it and its two detail lines, while both return records stay.
    for (int i = 0; i < 2; ++i) {
        db.execute("INSERT INTO con(MberID, boolsp, czkfk, xjfk) VALUES ('1', 1, 5, 0)");
        const qint64 id = db.lastInsertId();
        db.execute("INSERT INTO xiangxi(conid, spid, je) VALUES (?, 'g1', 2)", {id});
        db.execute("INSERT INTO xiangxi(conid, spid, je) VALUES (?, 'g2', 3)", {id});
        db.execute("INSERT INTO thjl(conid, MberID, je) VALUES (?, '1', 1)", {id});
    }
    const qint64 first = db.scalar("SELECT min(id) FROM con").toLongLong();
    deleteConsumption(db, first);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM con").toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM xiangxi WHERE conid = ?", {first}).toInt(), 0);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM xiangxi").toInt(), 2);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM thjl").toInt(), 2);
}

TEST(Store, RekeyChangesTheKeyAndKeepsTheData) {
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "the key of the store file";
    }
    test::TempStore store;
    store.db().execute("INSERT INTO splb(name) VALUES ('茶')");
    // The new key holds a space and a quote, and it must be kept intact: the old key is refused
    // afterwards and only the new one opens the file.
    store.db().rekey("new key'1");
    store.close();
    EXPECT_THROW(openStore(store.path(), test::kTestStoreKey, store.clock().now()), StoreError);
    auto db = openStore(store.path(), "new key'1", store.clock().now());
    EXPECT_EQ(db->scalar("SELECT name FROM splb").toString(), "茶");
    // The reopened store must still be in WAL journal mode after the key change.
    EXPECT_EQ(db->scalar("PRAGMA journal_mode").toString(), "wal");
}
