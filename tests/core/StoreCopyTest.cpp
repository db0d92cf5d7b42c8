/*
 * Checks copyStore, which moves every row of a store into an empty destination, whether a file or
 * a shared server, and the figures that show a copy matches. storeFigures sums each table,
 * compareFigures names every table and figure that differ, and a copy whose figures disagree is
 * rolled back. One demo source store is built once and shared; each test copies it into a fresh
 * temporary destination. Further tests cover backup and restore of a shared store and, when the
 * build names a store program, its command-line copy. Shared-server tests run only when
 * test::sharedStoreTests() reports a test server.
 */
#include "Rows.h"
#include "TempStore.h"

#include "core/demo/DemoStore.h"
#include "core/maintenance/Backup.h"
#include "core/maintenance/StoreCopy.h"
#include "core/store/Database.h"
#include "core/store/Rights.h"
#include "core/store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace norvex;

namespace {

// A fixed clock is passed to every store creation and copy, so the times written are the same in
// every run.
const QDateTime kNow(QDate(2026, 3, 14), QTime(10, 30, 0));

// Every table a copy carries, the per-day totals last.
const QStringList kTables = {"sysinfo", "czy",  "lv",      "splb",   "sp",        "spdz", "czgz",
                             "mber",    "con",  "xiangxi", "czjl",   "sjtx",      "dhjl", "thjl",
                             "zzjl",    "jbjl", "syslog",  "ledger", "day_totals"};
// These tables take their ids from their own sqlite_sequence entry. A copy must carry those
// counters so that a new row never takes the id of a deleted one.
const QStringList kOwnIdTables = {"con", "czjl", "sjtx", "dhjl", "ledger"};

// A demo shop with a row in every table, a day whose only consumption was deleted (its totals
// stay as a row of zeros) and a consumption sequence past the highest id; made once per run.
QString sourceStore() {
    // The directory and the path are function statics, so the demo store is built on the first
    // call and kept until the test program ends. Tests that change the source first copy its file.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath("source.qdb");
        createDemoStore(p, test::kTestStoreKey, kNow);
        std::unique_ptr<Database> db = Database::open(p, test::kTestStoreKey);
        // These rows make sure every table in kTables has at least one row, which the first copy
        // test checks.
        test::insertRow(*db, "sjtx",
                        {{"MberID", "reminder"}, {"txsj", "2026-03-20 00:00:00"}, {"lx", "生日"}});
        test::insertRow(*db, "dhjl", {{"MberID", "X1"}, {"jf", 120}, {"createtime", kNow}});
        test::insertRow(*db, "jbjl",
                        {{"czy", "admin"},
                         {"logintime", kNow},
                         {"yyje", 123.45},
                         {"ssxj", 0.01},
                         {"thfhcz", -7.5}});
        // This consumption is inserted and then deleted. Its day keeps a totals row of zeros, and
        // the con sequence stays above the highest remaining id, which the id checks below rely
        // on.
        test::insertRow(
            *db, "con",
            {{"MberID", "gone"}, {"czkfk", 5.5}, {"createtime", "2020-01-01 08:00:00"}});
        db->execute("DELETE FROM con WHERE MberID = 'gone'");
        return p;
    }();
    return path;
}

// Every row of a table as text, in the order of its key, with its rowid.
QStringList rowsOf(const Database& db, const QString& table) {
    // A query that matches no rows still gives the table's column names.
    Statement shape = db.prepare(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
    QStringList columns;
    for (int i = 0; i < shape.columnCount(); ++i) {
        // Any column named rowid is dropped here and rowid is put first, so each row carries its
        // rowid once, whether or not the table declares one.
        if (shape.columnName(i).compare("rowid", Qt::CaseInsensitive) != 0) {
            columns << shape.columnName(i);
        }
    }
    // day_totals is ordered by day and compared without rowid, because its rows are built by the
    // destination's triggers rather than copied.
    const bool byDay = table == "day_totals";
    if (!byDay) {
        columns.prepend("rowid");
    }
    Statement s = db.query(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                               .arg(columns.join(", "), table, byDay ? "day" : "rowid"));
    QStringList rows;
    while (s.next()) {
        QStringList cells;
        for (int i = 0; i < int(columns.size()); ++i) {
            // Null is written as <null> so that it can be told apart from an empty text.
            cells << (s.isNullAt(i) ? QStringLiteral("<null>") : s.value(i).toString());
        }
        rows << cells.join(" | ");
    }
    return rows;
}

void expectSameRows(const Database& source, const Database& copy) {
    for (const QString& table : kTables) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(rowsOf(copy, table), rowsOf(source, table));
    }
}

std::unique_ptr<Database> openSource() {
    return Database::open(sourceStore(), test::kTestStoreKey);
}

qint64 count(const Database& db, const QString& table) {
    return db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toLongLong();
}

// The temporary directory lives as long as the database inside it. Members are destroyed in
// reverse order, so db is closed before dir removes the folder.
struct Copy {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    StoreCopyResult result;
    QString path() const { return dir.filePath("copy.qdb"); }
};

std::unique_ptr<Copy> copyToFile(Database& from) {
    auto copy = std::make_unique<Copy>();
    // The file does not exist yet, so copyStore meets the empty destination it requires.
    copy->db = Database::open(copy->path(), test::kTestStoreKey);
    copy->result = copyStore(from, *copy->db, kNow);
    return copy;
}

} // namespace

TEST(StoreCopy, FileToFileKeepsEveryRowOfEveryTableAndContinuesTheIds) {
    std::unique_ptr<Database> source = openSource();
    for (const QString& table : kTables) {
        EXPECT_GT(count(*source, table), 0) << table.toStdString() << " has no row to copy";
    }
    // The source must hold the zero-sales totals row for the deleted consumption's day, or the
    // copy's handling of such a row goes unchecked.
    ASSERT_TRUE(source
                    ->scalar("SELECT count(*) FROM day_totals WHERE day = '2020-01-01' AND "
                             "sales = 0 AND stored_cents = 0")
                    .toBool());

    std::vector<QString> progressed;
    auto copy = std::make_unique<Copy>();
    copy->db = Database::open(copy->path(), test::kTestStoreKey);
    const StoreCopyResult result =
        copyStore(*source, *copy->db, kNow, [&](const QString& table, qint64 done, qint64 rows) {
            if (done == rows) {
                progressed.push_back(table);
            }
        });
    expectSameRows(*source, *copy->db);
    EXPECT_EQ(progressed.size(), std::size_t(kTables.size() - 1)); // every table but the totals
    // result.rows counts only copied rows, so day_totals rows, which the destination builds, are
    // left out of this sum.
    qint64 rows = 0;
    for (const TableFigures& t : result.figures.tables) {
        rows += t.table == "day_totals" ? 0 : t.rows;
    }
    EXPECT_EQ(result.rows, rows);
    // An empty text from compareFigures means no figure differs.
    EXPECT_EQ(compareFigures(result.figures, storeFigures(*copy->db)), QString());
    // A fresh member change feed; the copy is a store of this version.
    EXPECT_EQ(count(*copy->db, "mber_change"), 0);
    EXPECT_EQ(copy->db->schemaVersion(), kSchemaVersion);

    // New records continue after the source's sequences, never reusing a deleted id.
    for (const QString& table : kOwnIdTables) {
        SCOPED_TRACE(table.toStdString());
        const qint64 sequence =
            source->scalar("SELECT seq FROM sqlite_sequence WHERE name = ?", {table}).toLongLong();
        EXPECT_EQ(copy->db->scalar("SELECT seq FROM sqlite_sequence WHERE name = ?", {table})
                      .toLongLong(),
                  sequence);
    }
    const qint64 deletedId =
        source->scalar("SELECT seq FROM sqlite_sequence WHERE name = 'con'").toLongLong();
    // The sequence is above the highest remaining id only because of the deleted row. A next id of
    // deletedId + 1 therefore shows that the counter itself was copied, not merely derived from
    // max(id).
    ASSERT_GT(deletedId, source->scalar("SELECT max(id) FROM con").toLongLong());
    copy->db->execute("INSERT INTO con(MberID, czkfk, createtime) VALUES ('next', 1, ?)", {kNow});
    EXPECT_EQ(copy->db->lastInsertId(), deletedId + 1);

    // The copy is a store the program opens and keeps working on: its triggers are in place.
    copy->db.reset();
    std::unique_ptr<Database> reopened = openStore(copy->path(), test::kTestStoreKey, kNow);
    test::addMember(*reopened, "NEW-AFTER-COPY");
    // One new member gives exactly one change-feed row, which shows the trigger that writes
    // mber_change exists in the copy.
    EXPECT_EQ(count(*reopened, "mber_change"), 1);
}

TEST(StoreCopy, ADestinationThatIsNotEmptyIsRefusedAndLeftAlone) {
    std::unique_ptr<Database> source = openSource();
    struct Case {
        std::string name;
        std::function<void(Database&)> fill;
    };
    // Any one table, even an unrelated or empty one, makes the destination count as holding data.
    const std::vector<Case> cases = {
        {"a store of this program", [](Database& db) { createSchema(db, kNow, "-"); }},
        {"a table of something else",
         [](Database& db) { db.executeScript("CREATE TABLE notes(x TEXT)"); }},
        {"an empty table", [](Database& db) { db.executeScript("CREATE TABLE mber(id TEXT)"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("taken.qdb");
        {
            std::unique_ptr<Database> taken = Database::open(path, test::kTestStoreKey);
            c.fill(*taken);
        }
        std::unique_ptr<Database> taken = Database::open(path, test::kTestStoreKey);
        const QString before =
            taken->scalar("SELECT group_concat(name, ',') FROM sqlite_master").toString();
        try {
            copyStore(*source, *taken, kNow);
            ADD_FAILURE() << "copied into a store that holds something";
        } catch (const StoreError& e) {
            EXPECT_TRUE(e.message().contains("已有数据")) << e.message().toStdString();
        }
        EXPECT_EQ(taken->scalar("SELECT group_concat(name, ',') FROM sqlite_master").toString(),
                  before);
        EXPECT_FALSE(taken->inTransaction());
    }
}

// Each tamper leaves the copy's rows and day totals otherwise as the copy made them.
TEST(StoreCopy, TheFiguresNameEveryTableAndFigureThatDiffer) {
    std::unique_ptr<Database> source = openSource();
    struct Case {
        const char* sql;
        QStringList named; // what the difference names
    };
    // Each case lists every difference one tamper must produce. A change as small as 0.000001 in a
    // balance is caught, and a changed con amount also shows in the day totals. Deleting one
    // ledger row changes its row count, its rowids and each summed figure.
    const std::vector<Case> cases = {
        {"UPDATE mber SET ye = ye + 0.000001 WHERE rowid = (SELECT max(rowid) FROM mber)",
         {"mber 的 ye"}},
        {"UPDATE mber SET jf = jf - 1 WHERE rowid = 1", {"mber 的 jf"}},
        {"DELETE FROM ledger WHERE id = (SELECT max(id) FROM ledger)",
         {"ledger 的行数", "ledger 的 rowid", "ledger 的 balance_change", "ledger 的 points_change",
          "ledger 的 balance_after", "ledger 的 points_after"}},
        {"UPDATE con SET xjfk = xjfk + 0.01 WHERE id = (SELECT min(id) FROM con)",
         {"con 的 xjfk", "day_totals 的 cash_cents", "day_totals 的 sales_magnitude",
          "day_totals 的第"}},
        {"UPDATE xiangxi SET je = je * 2 WHERE rowid = 3", {"xiangxi 的 je"}},
        {"UPDATE czjl SET ssje = -ssje WHERE id = 1", {"czjl 的 ssje"}},
        {"UPDATE jbjl SET thfhcz = 0", {"jbjl 的 thfhcz"}},
        {"UPDATE sjtx SET id = id + 1000", {"sjtx 的 rowid"}},
        {"UPDATE day_totals SET odd = 1 WHERE day = '2020-01-01'",
         {"day_totals 的 odd", "day_totals 的第 1 行"}},
        {"INSERT INTO syslog(czy, cznr) VALUES ('x', 'y')", {"syslog 的行数", "syslog 的 rowid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        std::unique_ptr<Copy> copy = copyToFile(*source);
        // The copy must agree before the tamper, so every difference seen afterwards comes from
        // the one statement.
        EXPECT_EQ(compareFigures(storeFigures(*source), storeFigures(*copy->db)), QString());
        copy->db->execute(c.sql);
        const QString differences = compareFigures(storeFigures(*source), storeFigures(*copy->db));
        for (const QString& named : c.named) {
            EXPECT_TRUE(differences.contains(named)) << differences.toStdString();
        }
        // compareFigures writes one difference per line, so the line count must equal the number
        // of names, which rules out extra differences.
        EXPECT_EQ(differences.count(u'\n') + 1, c.named.size()) << differences.toStdString();
    }
}

// The totals are built by the destination's triggers and must equal the source's: a source whose
// totals do not agree with its records is not copied, and nothing is left behind.
TEST(StoreCopy, ACopyThatDoesNotAgreeWithTheSourceIsRolledBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("odd.qdb");
    // The test works on a copy of the shared source file, so its tamper does not reach the other
    // tests.
    QFile::copy(sourceStore(), path);
    std::unique_ptr<Database> source = Database::open(path, test::kTestStoreKey);
    // Raising sales on the latest day makes the source's stored totals differ from what its
    // records give.
    source->execute("UPDATE day_totals SET sales = sales + 1 WHERE day = (SELECT max(day) FROM "
                    "day_totals)");
    QTemporaryDir out;
    std::unique_ptr<Database> to = Database::open(out.filePath("copy.qdb"), test::kTestStoreKey);
    try {
        copyStore(*source, *to, kNow);
        ADD_FAILURE() << "copied totals that differ";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains("day_totals 的 sales")) << e.message().toStdString();
    }
    // After the rollback the destination holds nothing, and the source has no transaction left
    // open.
    EXPECT_TRUE(to->isEmpty());
    EXPECT_FALSE(source->inTransaction());
}

TEST(StoreCopy, MillionthsTexts) {
    // millionthsText writes a count of millionths with exactly six decimals and keeps the sign
    // below one; for example, 12345678 gives 12.345678. The last case expects a thousand times
    // qint64's maximum to be printed exactly.
    EXPECT_EQ(millionthsText(0), "0.000000");
    EXPECT_EQ(millionthsText(12345678), "12.345678");
    EXPECT_EQ(millionthsText(-5), "-0.000005");
    EXPECT_EQ(millionthsText(Millionths(std::numeric_limits<qint64>::max()) * 1000),
              "9223372036854775.807000");
}

TEST(SharedStoreCopy, FileToServerToFileKeepsEveryRowAndSum) {
    if (!test::sharedStoreTests()) {
        GTEST_SKIP() << "no test server named";
    }
    std::unique_ptr<Database> source = openSource();
    std::unique_ptr<Database> server = Database::connect(test::freshSharedStoreUrl());
    // Copying up to the server and then back to a file checks both directions against the same
    // source rows and figures.
    const StoreCopyResult up = copyStore(*source, *server, kNow);
    EXPECT_EQ(compareFigures(up.figures, storeFigures(*server)), QString());
    EXPECT_EQ(count(*server, "mber_change"), 0);

    std::unique_ptr<Copy> back = copyToFile(*server);
    expectSameRows(*source, *back->db);
    EXPECT_EQ(compareFigures(up.figures, back->result.figures), QString());

    // The server's sequences go on after the source's: the deleted consumption's id is not
    // given again, and a table without an id of its own continues its rowids.
    const qint64 deletedId =
        source->scalar("SELECT seq FROM sqlite_sequence WHERE name = 'con'").toLongLong();
    server->execute("INSERT INTO con(MberID, czkfk, createtime) VALUES ('next', 1, ?)", {kNow});
    EXPECT_EQ(server->lastInsertId(), deletedId + 1);
    test::addMember(*server, "NEW-ON-SERVER");
    // A member added on the server takes the rowid after the source's highest, so rowids continue
    // even on a table keyed by text.
    EXPECT_EQ(server->scalar("SELECT rowid FROM mber WHERE id = 'NEW-ON-SERVER'").toLongLong(),
              source->scalar("SELECT max(rowid) FROM mber").toLongLong() + 1);
}

TEST(SharedStoreCopy, AValueTheServerRefusesLeavesItEmpty) {
    if (!test::sharedStoreTests()) {
        GTEST_SKIP() << "no test server named";
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("odd.qdb");
    QFile::copy(sourceStore(), path);
    std::unique_ptr<Database> source = Database::open(path, test::kTestStoreKey);
    // The file keeps text in an amount column; the server's exact number does not take it.
    source->execute("UPDATE zzjl SET je = 'abc' WHERE rowid = (SELECT max(rowid) FROM zzjl)");
    std::unique_ptr<Database> server = Database::connect(test::freshSharedStoreUrl());
    EXPECT_THROW(copyStore(*source, *server, kNow), StoreError);
    // The refused value leaves no rows on the server.
    EXPECT_TRUE(server->isEmpty());
}

TEST(SharedStoreCopy, BackupAndRestoreOfASharedStore) {
    if (!test::sharedStoreTests()) {
        GTEST_SKIP() << "no test server named";
    }
    std::unique_ptr<Database> source = openSource();
    std::unique_ptr<Database> server = Database::connect(test::freshSharedStoreUrl());
    copyStore(*source, *server, kNow);
    // This member is added after the copy, so the backup holds something the demo source does not.
    test::addMember(*server, "IN-BACKUP");

    QTemporaryDir folder;
    const MaintenanceOutcome made = backupStore(*server, test::kTestStoreKey, folder.path());
    ASSERT_TRUE(made.done()) << made.message().toStdString();
    const QString file = backupFileIn(folder.path());
    // The backup writes exactly one file, with this fixed name, into the folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"nvdbbak.qdb"});
    // checkStoreFile returns empty text when it finds nothing wrong with the file.
    EXPECT_EQ(checkStoreFile(file, test::kTestStoreKey), QString());
    {
        std::unique_ptr<Database> backup = Database::open(file, test::kTestStoreKey);
        expectSameRows(*server, *backup);
    }
    // These are the server's rows at backup time, which a successful restore must bring back.
    QStringList before;
    for (const QString& table : kTables) {
        before << rowsOf(*server, table);
    }

    // Changes after the backup; the restore takes them back.
    test::addMember(*server, "AFTER");
    server->execute("DELETE FROM con WHERE id = (SELECT max(id) FROM con)");
    // highestCon is one above the highest id left after the delete. After the restore, new
    // consumption ids must go beyond it.
    const qint64 highestCon = server->scalar("SELECT max(id) FROM con").toLongLong() + 1;
    // The restore must add change-feed entries beyond this number, because it changes the members.
    const qint64 feedBefore = server->scalar("SELECT max(seq) FROM mber_change").toLongLong();

    // Refused: no right, a damaged file, a file whose totals disagree with its records. The
    // server is left as it was each time.
    Operator noRight = test::actor();
    // A permissions text of all zeros grants no right, so the restore throws RightDenied.
    noRight.permissions = "000000000000";
    EXPECT_THROW(restoreSharedStore(noRight, *server, file, test::kTestStoreKey, kNow),
                 RightDenied);
    QTemporaryDir bad;
    const QString damaged = bad.filePath("nvdbbak.qdb");
    QFile::copy(file, damaged);
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Cutting off the last 100 bytes damages the backup file.
        f.resize(f.size() - 100);
    }
    const QString disagrees = bad.filePath("disagrees.qdb");
    QFile::copy(file, disagrees);
    // Changing returns in every totals row makes this file's totals disagree with its records.
    Database::open(disagrees, test::kTestStoreKey)->execute("UPDATE day_totals SET returns = 7");
    const auto everything = [&] {
        QStringList rows;
        for (const QString& table : kTables) {
            rows << rowsOf(*server, table);
        }
        return rows;
    };
    // This snapshot follows the post-backup changes; each refused restore must leave the server
    // exactly like this.
    const QStringList changed = everything();
    for (const QString& refused : {damaged, disagrees}) {
        SCOPED_TRACE(refused.toStdString());
        const MaintenanceOutcome result =
            restoreSharedStore(test::actor(), *server, refused, test::kTestStoreKey, kNow);
        EXPECT_FALSE(result.done());
        EXPECT_FALSE(result.message().isEmpty());
        EXPECT_EQ(everything(), changed);
        EXPECT_FALSE(server->inTransaction());
    }

    const MaintenanceOutcome restored =
        restoreSharedStore(test::actor(), *server, file, test::kTestStoreKey, kNow);
    ASSERT_TRUE(restored.done()) << restored.message().toStdString();
    // A successful restore brings back every row as it was at the backup, undoing the added member
    // and the deleted consumption.
    EXPECT_EQ(everything(), before);
    // Every counter's search index sees the members change, and no id is given out again.
    EXPECT_GT(server->scalar("SELECT max(seq) FROM mber_change").toLongLong(), feedBefore);
    server->execute("INSERT INTO con(MberID, czkfk, createtime) VALUES ('next', 1, ?)", {kNow});
    EXPECT_GT(server->lastInsertId(), highestCon);
}

#ifdef NORVEX_STORE_PROGRAM
namespace {

// Holds the exit code and the output and error text of one run of the store program; exitCode
// stays -1 until a run fills it.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun runStoreProgram(const QStringList& args) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program takes the store key from its environment.
    env.insert("NORVEX_STORE_KEY", QString::fromLatin1(test::kTestStoreKey));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(NORVEX_STORE_PROGRAM), args);
    // The test waits up to two minutes for the program to finish.
    EXPECT_TRUE(program.waitForFinished(120000));
    return {program.exitCode(), QString::fromUtf8(program.readAllStandardOutput()),
            QString::fromUtf8(program.readAllStandardError())};
}

} // namespace

TEST(StoreProgram, CopiesAFileAndRefusesToOverwrite) {
    QTemporaryDir dir;
    const QString to = dir.filePath("copy.qdb");
    const ProgramRun made = runStoreProgram({"copy", sourceStore(), to});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_TRUE(made.out.contains("复制完成")) << made.out.toStdString();
    EXPECT_TRUE(made.out.contains("ye 合计")) << made.out.toStdString();
    // The copy must not be readable by group or by others.
    EXPECT_EQ(QFileInfo(to).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    {
        std::unique_ptr<Database> source = openSource();
        std::unique_ptr<Database> copy = Database::open(to, test::kTestStoreKey);
        expectSameRows(*source, *copy);
    }
    // The copy's bytes are kept, to show that a second copy onto the same path leaves the file
    // unchanged.
    const QByteArray copied = [&] {
        QFile f(to);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    const ProgramRun again = runStoreProgram({"copy", sourceStore(), to});
    // A refused copy, an existing target here or a missing source below, exits with 1 and leaves
    // no file behind.
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("已存在")) << again.err.toStdString();
    QFile f(to);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), copied);

    const ProgramRun missing =
        runStoreProgram({"copy", dir.filePath("none.qdb"), dir.filePath("x.qdb")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("x.qdb")));
    // A copy given only one path exits with 2, unlike the refusals, which exit with 1.
    EXPECT_EQ(runStoreProgram({"copy", sourceStore()}).exitCode, 2);
}

TEST(StoreProgram, CopiesToAServerWithoutShowingThePassword) {
    if (!test::sharedStoreTests()) {
        GTEST_SKIP() << "no test server named";
    }
    // The test server trusts its socket, so it ignores the password the text carries.
    const QString url = test::freshSharedStoreUrl() + "&password=Pw-n0t-shown";
    const ProgramRun made = runStoreProgram({"copy", sourceStore(), url});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const ProgramRun refused = runStoreProgram({"copy", sourceStore(), url});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("已有数据")) << refused.err.toStdString();
    QTemporaryDir dir;
    const ProgramRun back = runStoreProgram({"copy", url, dir.filePath("back.qdb")});
    ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
    // The password carried in the address must not appear in the output or error text of any of
    // the three runs.
    for (const ProgramRun& r : {made, refused, back}) {
        EXPECT_FALSE((r.out + r.err).contains("Pw-n0t-shown"));
    }
    std::unique_ptr<Database> source = openSource();
    std::unique_ptr<Database> copy = Database::open(dir.filePath("back.qdb"), test::kTestStoreKey);
    expectSameRows(*source, *copy);
}
#endif
