// The store under real faults: a full disk, files and folders that cannot be written. Nothing
// may change on a refusal, and the operator reads why in Chinese.
#include "Faults.h"
#include "TempStore.h"

#include "core/maintenance/Backup.h"
#include "core/store/DataFolder.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"
#include "core/store/StoreKey.h"
#include "core/transactions/Recharge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace norvex;

namespace {

// The card every recharge here posts to; the disk-full test inserts a member row with this id
// before posting.
const QString kCard = "100000000001";

// The one posting these tests make.
RechargeOutcome rechargeCard(Database& db, const QString& card) {
    // Paid, credit and time are fixed, so each call posts the same recharge. The outcome is tested
    // as a boolean at the end of the disk-full test to show the store still takes a posting.
    Recharge r;
    r.cardNumber = card;
    r.paid = Money::yuan(100);
    r.credit = Money::yuan(100);
    r.now = QDateTime(QDate(2026, 3, 14), QTime(10, 30, 5));
    return postRecharge(db, test::actor(), r);
}

// Every row a recharge could change, as text.
QStringList rechargeState(Database& db) {
    // Rows of both tables are read in id order and flattened value by value into one list. Two
    // snapshots are equal only if every value is unchanged, which is all a before-and-after
    // comparison needs.
    QStringList state;
    for (const char* sql : {"SELECT * FROM mber ORDER BY id", "SELECT * FROM czjl ORDER BY id"}) {
        Statement s = db.query(sql);
        while (s.next()) {
            for (int i = 0; i < s.columnCount(); ++i) {
                state << s.value(i).toString();
            }
        }
    }
    return state;
}

// Shown to the operator: Chinese, without the engine's English.
bool isOperatorText(const QString& text) {
    // The text fails if it is empty or holds any run of three or more Latin letters. For example,
    // a message containing "disk I/O error" fails on "disk", while a lone "I" or "O" would pass.
    return !text.isEmpty() && !text.contains(QRegularExpression("[A-Za-z]{3,}"));
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A missing or unreadable file yields an empty array, so comparing it with bytes read earlier
    // fails instead of throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets the process umask for the life of the object, so a test proves the modes the program
// sets itself and not those of the shell running it.
class Umask {
public:
    // ::umask returns the previous mask, which is kept here and put back by the destructor. The
    // mask is process-wide, so it applies to every file created while the object lives.
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

// A store of its own in a folder of its own, closed, for tests that spoil the folder or file.
struct ClosedStore {
    QTemporaryDir dir;
    // Members are initialised in declaration order, so dir exists before path is built from it.
    QString path = dir.path() + "/" + kStoreFileName;
    const QDateTime now{QDate(2026, 3, 14), QTime(10, 30)};

    // openStore creates the store, and its returned handle is dropped at once. This leaves the
    // file closed, ready for the test to change its mode or its folder's.
    ClosedStore() { openStore(path, test::kTestStoreKey, now); }
    // Hidden is included so dot-files are listed too. The list is compared before and after a
    // refused open to show nothing was created or removed.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

} // namespace

TEST(StoreFault, DiskFullDuringARechargeLeavesTheStoreWhole) {
    // The disk-full fault is not used when store tests run shared, so the test is skipped then.
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "a full disk under the store file";
    }
    test::TempStore store;
    Database& db = store.db();
    db.execute("INSERT INTO mber(id, name, lv, ye, ljczje) VALUES (?, '张三', '普通会员', 50, 0)",
               {kCard});
    // The snapshot is taken before the fault, so the later comparison shows the failed posting
    // left no trace.
    const QStringList before = rechargeState(db);
    {
        // The fault lasts only for this block, and room returns when full is destroyed at the
        // closing brace.
        test::DiskFull full;
        ASSERT_TRUE(full.active());
        try {
            rechargeCard(db, kCard);
            // This is reached only if the posting returned instead of throwing.
            ADD_FAILURE() << "the recharge was posted on a full disk";
        } catch (const StoreError& e) {
            EXPECT_TRUE(isOperatorText(e.message())) << e.what();
            EXPECT_TRUE(e.message().contains("磁盘空间")) << e.what();
            EXPECT_FALSE(e.detail().isEmpty()); // the engine's own words, for the log
        }
    }
    // The state is checked first on the same connection and then again after reopening, so both
    // the live connection and the file on disk are shown unchanged.
    EXPECT_EQ(rechargeState(db), before);
    EXPECT_EQ(db.scalar("PRAGMA integrity_check").toString(), "ok");
    store.reopen();
    EXPECT_EQ(rechargeState(store.db()), before);
    // The store is still in working order once there is room again.
    EXPECT_TRUE(rechargeCard(store.db(), kCard));
}

TEST(StoreFault, DiskFullDuringABackupLeavesNoCopyAndTheStoreWhole) {
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "a full disk under a copy of the store file";
    }
    test::TempStore store;
    QTemporaryDir folder;
    // The schema entry count is compared after the fault to show that the failed backup changed
    // nothing in the live store's schema.
    const QString before = store.db().scalar("SELECT count(*) FROM sqlite_master").toString();
    MaintenanceOutcome result;
    {
        test::DiskFull full;
        ASSERT_TRUE(full.active());
        // backupStore reports failure in its outcome rather than throwing, so the result is taken
        // inside the fault's scope and checked after it.
        result = backupStore(store.db(), test::kTestStoreKey, folder.path());
    }
    EXPECT_FALSE(result.done());
    // The folder path is removed first, because its Latin letters would otherwise fail
    // isOperatorText.
    EXPECT_TRUE(isOperatorText(QString(result.message()).remove(folder.path())))
        << result.message().toStdString();
    EXPECT_TRUE(result.message().contains("磁盘空间")) << result.message().toStdString();
    // No partial copy may remain in the target folder.
    EXPECT_TRUE(QDir(folder.path()).isEmpty(QDir::Files | QDir::Hidden));
    EXPECT_EQ(store.db().scalar("SELECT count(*) FROM sqlite_master").toString(), before);
    EXPECT_EQ(store.db().scalar("PRAGMA integrity_check").toString(), "ok");
    // Once the fault is gone, a backup to the same folder succeeds.
    EXPECT_TRUE(backupStore(store.db(), test::kTestStoreKey, folder.path()).done());
}

TEST(StoreFault, AStoreFileThatCannotBeWrittenIsRefusedAsSuchAndLeftAlone) {
    ClosedStore closed;
    const QByteArray bytes = readAll(closed.path);
    const QStringList files = closed.files();
    // The bytes and file list are taken before the file is made read-only, so they describe the
    // store as it was before the refused open.
    test::ReadOnly readOnly(closed.path);
    // When the mode cannot be applied there is no fault to check, so the test is skipped.
    if (!readOnly.active()) {
        GTEST_SKIP() << "this file system cannot make a file read-only for this user";
    }
    try {
        openStore(closed.path, test::kTestStoreKey, closed.now);
        ADD_FAILURE() << "a store that cannot be written was opened";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains("存储文件")) << e.what();
        EXPECT_TRUE(e.message().contains("不能写入")) << e.what();
        EXPECT_FALSE(e.message().contains("密钥")) << e.what(); // not taken for a wrong key
    }
    // Byte equality and an unchanged file list show that the refusal neither wrote into the store
    // nor left side files behind.
    EXPECT_EQ(readAll(closed.path), bytes);
    EXPECT_EQ(closed.files(), files);
}

TEST(StoreFault, ADataFolderThatCannotBeWrittenIsRefusedAsSuch) {
    ClosedStore closed;
    const QByteArray bytes = readAll(closed.path);
    const QStringList files = closed.files();
    // Here the folder is read-only, not the file.
    test::ReadOnly readOnly(closed.dir.path());
    if (!readOnly.active()) {
        GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
    }
    // The lock, the writability probe and openStore each have to name the folder as the cause.
    EXPECT_EQ(InstanceLock(closed.dir.path()).acquire(), InstanceLock::Outcome::FolderNotWritable);
    EXPECT_FALSE(folderAcceptsWrites(closed.dir.path()));
    try {
        openStore(closed.path, test::kTestStoreKey, closed.now);
        ADD_FAILURE() << "a store in a folder that cannot be written was opened";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains("数据文件夹")) << e.what();
        EXPECT_FALSE(e.message().contains("密钥")) << e.what();
    }
    EXPECT_EQ(readAll(closed.path), bytes);
    EXPECT_EQ(closed.files(), files);
}

TEST(StoreFault, TheLockTellsARunningCopyFromAFolderThatCannotBeWritten) {
    QTemporaryDir dir;
    InstanceLock first(dir.path());
    ASSERT_EQ(first.acquire(), InstanceLock::Outcome::Acquired);
    // A second lock on the same folder sees the first one still held.
    EXPECT_EQ(InstanceLock(dir.path()).acquire(), InstanceLock::Outcome::HeldByAnotherCopy);

    // A lock file that stays behind in a folder that has become read-only is no running copy.
    test::ReadOnly readOnly(dir.path());
    if (!readOnly.active()) {
        GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
    }
    // The first lock is still held, yet the outcome is FolderNotWritable rather than
    // HeldByAnotherCopy, so the folder check decides first.
    EXPECT_EQ(InstanceLock(dir.path()).acquire(), InstanceLock::Outcome::FolderNotWritable);
}

TEST(StoreFault, TheDataFolderAndEveryFileInItArePrivate) {
    // A mask of 022 leaves new files readable by group and others. The 0700 and 0600 modes checked
    // below can therefore only come from the program setting them.
    Umask everyoneMayRead(022);
    QTemporaryDir root;
    const QString folderSetting = root.path() + "/home/norvex";
    qputenv("NORVEX_DATA_DIR", folderSetting.toUtf8());
    const QString folder = dataFolder();
    // The variable is cleared right after dataFolder() reads it, so it does not reach later tests.
    qunsetenv("NORVEX_DATA_DIR");
    ASSERT_EQ(folder, folderSetting);
    // The folder under root did not exist before, so dataFolder() created it, and with owner-only
    // access.
    EXPECT_EQ(test::fileMode(folder), 0700);

    InstanceLock lock(folder);
    ASSERT_EQ(lock.acquire(), InstanceLock::Outcome::Acquired);
    const QString path = folder + "/" + kStoreFileName;
    {
        std::unique_ptr<Database> db =
            openStore(path, test::kTestStoreKey, QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
        db->execute("INSERT INTO mber(id, name, lv) VALUES ('PRIVATE', '李四', '普通会员')");
        // The backup is taken while the connection is open, so the -wal and -shm files are present
        // for the mode loop.
        ASSERT_TRUE(backupStore(*db, test::kTestStoreKey, folder + "/backup").done());
        // Checked while open: the log files exist only as long as the connection does.
        for (const QString& file : {path, path + "-wal", path + "-shm", folder + "/norvex.lock",
                                    backupFileIn(folder + "/backup")}) {
            EXPECT_EQ(test::fileMode(file), 0600) << file.toStdString();
        }
    }
    // A restored store is as private as the one it replaces.
    std::unique_ptr<Database> db;
    // restoreStore gets two callbacks: one closes the open handle, the other opens the store again
    // at path.
    const MaintenanceOutcome restored = restoreStore(
        test::actor(), path, backupFileIn(folder + "/backup"), test::kTestStoreKey,
        [&] { db.reset(); }, [&] { db = Database::open(path, test::kTestStoreKey); });
    ASSERT_TRUE(restored.done()) << restored.message().toStdString();
    EXPECT_EQ(test::fileMode(path), 0600);
}

TEST(StoreFault, AStoreLeftReadableByOthersIsMadePrivateWhenItOpens) {
    ClosedStore closed;
    // 0644 makes the store readable by group and others, and opening it must narrow that back to
    // 0600.
    ASSERT_EQ(::chmod(QFile::encodeName(closed.path).constData(), 0644), 0);
    std::unique_ptr<Database> db = openStore(closed.path, test::kTestStoreKey, closed.now);
    EXPECT_EQ(test::fileMode(closed.path), 0600);
    EXPECT_EQ(test::fileMode(closed.path + "-wal"), 0600);
}

TEST(StoreKeyRule, ShortBlankAndDeliveredKeysAreRefused) {
    struct Case {
        const char* key;
        bool accepted;
    };
    // The limit is counted in characters. Both "1234567" and the seven Chinese characters (21
    // UTF-8 bytes) are refused, while eight digits and nine characters pass. Whitespace-only keys
    // of any kind are refused, but a key that merely contains spaces is accepted.
    const Case cases[] = {
        {"", false},
        {"a", false},
        {"1234567", false},
        {"        ", false},
        {"\t \t \t \t ", false},
        {"　　　　　　　　", false}, // ideographic spaces
        {"qrvtmk517", false},        // the delivered key itself
        {"12345678", true},
        {"会员卡店铺密钥甲乙", true}, // characters count, not bytes
        {"会员卡店铺密钥", false},
        {" pass word ", true},
    };
    for (const Case& c : cases) {
        // An empty problem means the key is accepted. Otherwise the problem is the operator
        // message, and it must pass isOperatorText itself.
        const QString problem = newStoreKeyProblem(QString::fromUtf8(c.key));
        EXPECT_EQ(problem.isEmpty(), c.accepted) << c.key;
        if (!c.accepted) {
            EXPECT_TRUE(isOperatorText(problem)) << problem.toStdString();
        }
    }
    EXPECT_TRUE(isDeliveredStoreKey(kDefaultStoreKey));
    EXPECT_FALSE(isDeliveredStoreKey(test::kTestStoreKey));
}
