/*
 * Exercises store backup and restore on a temporary keyed store whose file never starts with the
 * plain SQLite header. backupStore writes nvdbbak.qdb into a chosen folder. restoreStore checks
 * the chosen file, then closes the store, swaps the file in and reopens it through two callbacks.
 * Restorer supplies those callbacks and counts them, so each test can tell whether the store was
 * touched. The tests cover a round trip, replacement of an earlier backup, failed backups, refusal
 * of foreign or damaged files, refusal while another connection holds the log, and the return to
 * the previous store when the restored file will not open. Every test skips when tests share one
 * store, since these tests copy the store file.
 */
#include "Rows.h"
#include "TempStore.h"

#include "core/maintenance/Backup.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace norvex;

namespace {

// Gives an empty array when the file cannot be opened, so a missing file compares equal to empty
// content.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The assertion ends only this helper, not the calling test.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void addMember(Database& db, const QString& id) {
    test::addMember(db, id, {{"name", "会员" + id}, {"lv", QStringLiteral("普通会员")}});
}

// True only when exactly one row has the card number.
bool hasMember(Database& db, const QString& id) {
    return db.scalar("SELECT count(*) FROM mber WHERE id = ?", {id}).toInt() == 1;
}

// Restores into the test store, closing and reopening its one connection around the swap.
struct Restorer {
    test::TempStore& store;
    int closes = 0;
    int reopens = 0;
    // The close callback runs before the store file is replaced, and the reopen callback runs
    // after it, each counted.
    MaintenanceOutcome operator()(const QString& backupFile) {
        return restoreStore(
            test::actor(), store.path(), backupFile, test::kTestStoreKey,
            [&] {
                ++closes;
                store.close();
            },
            [&] {
                ++reopens;
                store.reopen();
            });
    }
};

// Lists folders as well as files, so a leftover work folder would show up; names are sorted.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(Backup, RoundTripDropsLaterChanges) {
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "backup and restore copy the store file";
    }
    test::TempStore store;
    QTemporaryDir folder;
    addMember(store.db(), "BEFORE");

    const MaintenanceOutcome made = backupStore(store.db(), test::kTestStoreKey, folder.path());
    ASSERT_TRUE(made.done()) << made.message().toStdString();
    // The backup always goes under this one fixed name inside the chosen folder.
    const QString file = folder.path() + "/nvdbbak.qdb";
    EXPECT_EQ(backupFileIn(folder.path()), file);
    EXPECT_EQ(filesIn(folder.path()), QStringList{"nvdbbak.qdb"}); // no work files left
    // The backup does not carry the plain SQLite header, and it passes the store check only with
    // the right key.
    EXPECT_FALSE(readAll(file).startsWith("SQLite format 3"));
    EXPECT_EQ(checkStoreFile(file, test::kTestStoreKey), QString());
    EXPECT_FALSE(checkStoreFile(file, "another-key").isEmpty());

    // A change after the backup sits in the write-ahead log until the store is closed.
    addMember(store.db(), "AFTER");
    // AFTER so far sits only in the log beside the store file, which the restore must not carry
    // over.
    ASSERT_GT(QFileInfo(store.path() + "-wal").size(), 0);

    Restorer restore{store};
    const MaintenanceOutcome restored = restore(file);
    ASSERT_TRUE(restored.done()) << restored.message().toStdString();
    // A successful restore closes and reopens the store exactly once.
    EXPECT_EQ(restore.closes, 1);
    EXPECT_EQ(restore.reopens, 1);
    EXPECT_TRUE(hasMember(store.db(), "BEFORE"));
    EXPECT_FALSE(hasMember(store.db(), "AFTER"));
    // The walk-in member is still present in the restored store.
    EXPECT_TRUE(hasMember(store.db(), kWalkInCardNumber));
    // No restore work file is left next to the store.
    EXPECT_FALSE(QFile::exists(store.path() + ".restore"));
    EXPECT_FALSE(QFile::exists(store.path() + ".previous")); // the old store is let go
    EXPECT_EQ(readAll(file).size(), QFileInfo(file).size()); // the backup is still there

    // The restored store lives on: it takes writes and opens again with the key.
    addMember(store.db(), "LATER");
    store.close();
    // After closing, the restored store file still lacks the plain header.
    EXPECT_FALSE(readAll(store.path()).startsWith("SQLite format 3"));
    store.reopen();
    EXPECT_TRUE(hasMember(store.db(), "LATER"));
    EXPECT_TRUE(hasMember(store.db(), "BEFORE"));
}

TEST(Backup, ReplacesTheEarlierBackupAndCreatesTheFolder) {
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "backup and restore copy the store file";
    }
    test::TempStore store;
    QTemporaryDir root;
    const QString folder = root.path() + "/备份/每日"; // missing, two levels deep, no separator
    addMember(store.db(), "FIRST");
    ASSERT_TRUE(backupStore(store.db(), test::kTestStoreKey, folder).done());
    addMember(store.db(), "SECOND");
    // A trailing separator names the same folder and the same backup file.
    ASSERT_TRUE(backupStore(store.db(), test::kTestStoreKey, folder + "/").done());

    // FIRST and SECOND both being in the backup shows that the second run replaced the first file.
    std::unique_ptr<Database> copy = Database::open(backupFileIn(folder), test::kTestStoreKey);
    EXPECT_TRUE(hasMember(*copy, "FIRST"));
    EXPECT_TRUE(hasMember(*copy, "SECOND"));
    // The copy is closed before listing, so only the backup file is expected.
    copy.reset();
    EXPECT_EQ(filesIn(folder), QStringList{"nvdbbak.qdb"});
}

TEST(Backup, FailureReportsAndKeepsTheOlderBackup) {
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "backup and restore copy the store file";
    }
    test::TempStore store;
    QTemporaryDir root;
    addMember(store.db(), "OLD");
    ASSERT_TRUE(backupStore(store.db(), test::kTestStoreKey, root.path()).done());
    const QByteArray older = readAll(backupFileIn(root.path()));
    addMember(store.db(), "NEW");

    // The work file's place is taken by a folder that cannot be removed.
    ASSERT_TRUE(QDir(root.path()).mkpath("nvdbbak.qdb.part/inside"));
    const MaintenanceOutcome blocked = backupStore(store.db(), test::kTestStoreKey, root.path());
    EXPECT_FALSE(blocked.done());
    EXPECT_FALSE(blocked.message().isEmpty());
    // The earlier backup is byte for byte unchanged after the blocked attempt.
    EXPECT_EQ(readAll(backupFileIn(root.path())), older);

    // A folder that cannot be created: its parent is a file.
    writeAll(root.path() + "/plain.txt", "x");
    const MaintenanceOutcome noFolder =
        backupStore(store.db(), test::kTestStoreKey, root.path() + "/plain.txt/sub");
    EXPECT_FALSE(noFolder.done());
    // The failure message names the folder that could not be made.
    EXPECT_TRUE(noFolder.message().contains("plain.txt/sub")) << noFolder.message().toStdString();

    // Nothing chosen.
    EXPECT_FALSE(backupStore(store.db(), test::kTestStoreKey, QString()).done());
    // A failed backup leaves the live store as it was.
    EXPECT_TRUE(hasMember(store.db(), "NEW"));
}

TEST(Backup, RestoreRefusesFilesThatAreNotThisStore) {
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "backup and restore copy the store file";
    }
    test::TempStore store;
    QTemporaryDir folder;
    ASSERT_TRUE(backupStore(store.db(), test::kTestStoreKey, folder.path()).done());
    const QByteArray good = readAll(backupFileIn(folder.path()));
    // At least four pages of 4096 bytes, so page index 3 exists for the damage below.
    ASSERT_GT(good.size(), 4 * 4096);

    // A store made with another key, backed up with that key.
    QTemporaryDir otherFolder;
    {
        std::unique_ptr<Database> other =
            openStore(otherFolder.path() + "/nvdb.qdb", "another-key", store.clock().now());
        ASSERT_TRUE(backupStore(*other, "another-key", otherFolder.path()).done());
    }
    const QByteArray otherKey = readAll(backupFileIn(otherFolder.path()));

    QByteArray damagedPage = good;
    // XORs 64 bytes with 0x5a, starting at byte 100 of page 3, which is offset 3 × 4096 + 100 =
    // 12388.
    for (int i = 0; i < 64; ++i) {
        damagedPage[3 * 4096 + 100 + i] = char(damagedPage[3 * 4096 + 100 + i] ^ 0x5a);
    }
    struct Case {
        std::string name;
        QByteArray bytes;
    };
    std::vector<Case> cases = {
        {"another key", otherKey},
        {"a damaged page", damagedPage},
        {"cut short", good.left(good.size() / 2 + 17)},
        {"plain text", QByteArray("这不是数据库\n").repeated(500)},
        {"empty", QByteArray()},
    };
    // The last page's padding: the engine reads a page cut by so little as whole.
    for (int missing = 1; missing <= 12; ++missing) {
        // Drops 1 to 12 bytes from the end of the good backup.
        cases.push_back({"short by " + std::to_string(missing), good.chopped(missing)});
    }
    addMember(store.db(), "KEEP");
    // The comma operator closes the store before reading its file, so the bytes are those left on
    // close.
    const QByteArray storeBefore = (store.close(), readAll(store.path()));
    store.reopen();
    // Each bad file gets its own folder, so a stray work file from that case would be seen by the
    // folder listing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir bad;
        const QString file = bad.path() + "/nvdbbak.qdb";
        writeAll(file, c.bytes);
        Restorer restore{store};
        const MaintenanceOutcome result = restore(file);
        EXPECT_FALSE(result.done());
        EXPECT_FALSE(result.message().isEmpty());
        EXPECT_EQ(restore.closes, 0); // refused before the store was touched
        EXPECT_TRUE(hasMember(store.db(), "KEEP"));
        EXPECT_EQ(readAll(file), c.bytes); // the chosen file is left as it was
        EXPECT_EQ(filesIn(bad.path()), QStringList{"nvdbbak.qdb"});
        EXPECT_FALSE(QFile::exists(store.path() + ".restore"));
    }
    store.close();
    // After every refusal the store file is byte for byte the same as before.
    EXPECT_EQ(readAll(store.path()), storeBefore);
    store.reopen();
    EXPECT_TRUE(hasMember(store.db(), "KEEP"));

    Restorer missing{store};
    // A file that does not exist is refused before the store is closed.
    EXPECT_FALSE(missing(folder.path() + "/nothing.qdb").done());
    EXPECT_EQ(missing.closes, 0);
}

TEST(Backup, RestoreRefusedWhileAnotherConnectionHoldsTheLog) {
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "backup and restore copy the store file";
    }
    test::TempStore store;
    QTemporaryDir folder;
    ASSERT_TRUE(backupStore(store.db(), test::kTestStoreKey, folder.path()).done());
    // A second connection to the same store file writes a member that stays in the log while it is
    // open.
    std::unique_ptr<Database> other = Database::open(store.path(), test::kTestStoreKey);
    addMember(*other, "UNFOLDED"); // lives in the log the other connection keeps open

    Restorer restore{store};
    const MaintenanceOutcome result = restore(backupFileIn(folder.path()));
    EXPECT_FALSE(result.done());
    // Here the refusal comes only after closing, and the store is reopened once with the other
    // connection's member intact.
    EXPECT_EQ(restore.closes, 1);
    EXPECT_EQ(restore.reopens, 1);
    EXPECT_TRUE(hasMember(store.db(), "UNFOLDED"));
    other.reset();
    // Once the other connection is gone, the member is still in the store after a reopen.
    store.close();
    store.reopen();
    EXPECT_TRUE(hasMember(store.db(), "UNFOLDED"));
}

// A backup of an older version whose upgrade cannot run: it passes the check (which does not
// upgrade) and fails only when the restored store is opened for work.
QString backupThatFailsToOpen(test::TempStore& store, const QString& folder) {
    addMember(store.db(), "IN-BACKUP");
    EXPECT_TRUE(backupStore(store.db(), test::kTestStoreKey, folder).done());
    {
        std::unique_ptr<Database> older = Database::open(backupFileIn(folder), test::kTestStoreKey);
        // Setting user_version to 1 marks the backup as the older version whose upgrade fails. The
        // store check below still passes it, because the check does not upgrade.
        older->execute("PRAGMA user_version = 1");
    }
    EXPECT_EQ(checkStoreFile(backupFileIn(folder), test::kTestStoreKey), QString());
    return backupFileIn(folder);
}

TEST(Backup, ARestoredFileThatDoesNotOpenGivesBackThePreviousStore) {
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "backup and restore copy the store file";
    }
    test::TempStore store;
    QTemporaryDir folder;
    const QString file = backupThatFailsToOpen(store, folder.path());
    addMember(store.db(), "CURRENT");
    store.close();
    // Keeps the exact bytes of the store from before the restore, to compare with what gets put
    // back.
    const QByteArray before = readAll(store.path());
    store.reopen();

    Restorer restore{store};
    const MaintenanceOutcome result = restore(file);
    EXPECT_FALSE(result.done());
    // The outcome is Failed, not StoreLost, because the previous store opened again, and the
    // message says the earlier file was put back.
    EXPECT_EQ(result.refusal(), MaintenanceRefusal::Failed);
    EXPECT_TRUE(result.message().contains("已改回恢复前的存储文件"))
        << result.message().toStdString();
    EXPECT_EQ(restore.reopens, 2); // the restored file, then the one from before
    EXPECT_TRUE(hasMember(store.db(), "CURRENT"));
    store.close();
    EXPECT_EQ(readAll(store.path()), before); // the very file from before
    EXPECT_FALSE(QFile::exists(store.path() + ".previous"));
    EXPECT_FALSE(QFile::exists(store.path() + ".restore"));
    store.reopen();
    addMember(store.db(), "AFTER"); // in working order
    EXPECT_TRUE(hasMember(store.db(), "AFTER"));
}

TEST(Backup, WhenNoStoreReopensTheRestoreSaysTheStoreIsLostAndKeepsTheOldFile) {
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "backup and restore copy the store file";
    }
    test::TempStore store;
    QTemporaryDir folder;
    const QString file = backupThatFailsToOpen(store, folder.path());
    addMember(store.db(), "CURRENT");
    int reopens = 0;
    // The reopen callback always throws, so opening both the restored file and the previous one
    // fails; that counts two reopens and gives StoreLost.
    const MaintenanceOutcome result = restoreStore(
        test::actor(), store.path(), file, test::kTestStoreKey, [&] { store.close(); },
        [&] {
            ++reopens;
            throw StoreError(QStringLiteral("存储文件无法打开。"));
        });
    EXPECT_FALSE(result.done());
    EXPECT_EQ(result.refusal(), MaintenanceRefusal::StoreLost);
    EXPECT_EQ(reopens, 2);
    // The file in the store's place is the one from before, whole.
    store.reopen();
    EXPECT_TRUE(hasMember(store.db(), "CURRENT"));
}

TEST(Backup, FolderTexts) {
    // A separator is appended only when missing, so "/" stays "/", and the backup file name joins
    // onto it without a doubled separator.
    EXPECT_EQ(folderWithSeparator("/srv/bak"), "/srv/bak/");
    EXPECT_EQ(folderWithSeparator("/srv/bak/"), "/srv/bak/");
    EXPECT_EQ(folderWithSeparator("/"), "/");
    EXPECT_EQ(backupFileIn("/"), "/nvdbbak.qdb");
}
