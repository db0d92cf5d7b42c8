/*
 * Tests BackupDialog's backup and restore through a Fixture that seeds a store in a temporary
 * folder, with a fixed clock and a TestPrompter. Folder choices and yes/no answers are queued on
 * the prompter before a button is pressed, and prompter.shown records every prompt in order, so
 * each test checks the sequence of prompts as well as the store's content. A backup is expected as
 * nvdbbak.qdb in the chosen folder. A restore that is declined, finds no backup or fails must
 * leave the context on a working store with its current data.
 */
#include "Rows.h"
#include "TempStore.h"
#include "TestPrompter.h"
#include "Widgets.h"

#include "core/Clock.h"
#include "ui/AppContext.h"
#include "ui/maintenance/BackupDialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvex;

namespace {

using Kind = test::TestPrompter::Kind;

// Members are built in declaration order: dir, clock and prompter must exist before ctx, which
// takes all three.
struct Fixture {
    QTemporaryDir dir;
    FixedClock clock{QDateTime(QDate(2026, 3, 14), QTime(18, 0, 0))};
    test::TestPrompter prompter;
    AppContext ctx{dir.path(), "ui-test-key", clock, prompter};
    QTemporaryDir backups;

    // The store is seeded with the same key and the clock's time before the context opens it; the
    // operator name is set after.
    Fixture() {
        test::seedStore(dir.path(), "ui-test-key", clock.now());
        ctx.openStore();
        ctx.session().currentOperator = "admin";
    }
    void addMember(const QString& id) {
        test::addMember(ctx.store(), id,
                        {{"name", "会员" + id}, {"lv", QStringLiteral("普通会员")}});
    }
    // Counts rows with exactly this id, so a member that was added twice would not count as
    // present.
    bool hasMember(const QString& id) {
        return ctx.store().scalar("SELECT count(*) FROM mber WHERE id = ?", {id}).toInt() == 1;
    }
    // A null folder queues no answer; cancelledChoicesDoNothing expects each such press to show
    // its folder prompt and nothing more.
    void press(BackupDialog& screen, const char* name, const QString& folder) {
        if (!folder.isNull()) {
            prompter.texts.enqueue(folder);
        }
        QTest::mouseClick(screen.findChild<QPushButton*>(name), Qt::LeftButton);
    }
    // A null text skips the text comparison, for messages whose wording carries error detail that
    // varies.
    void expectMessage(PromptIcon icon, const QString& title, const QString& text) {
        QVERIFY(!prompter.empty());
        QCOMPARE(prompter.last().kind, Kind::Message);
        QCOMPARE(prompter.last().icon, icon);
        QCOMPARE(prompter.last().title, title);
        if (!text.isNull()) {
            QCOMPARE(prompter.last().text, text);
        }
    }
};

} // namespace

class BackupScreensTest : public QObject {
    Q_OBJECT
private slots:
    void opensWithItsCaptionsAndClosesTheBusyNotice() {
        Fixture f;
        // A busy notice shown before the dialog is built must be closed by the dialog's
        // construction.
        f.ctx.showBusy();
        BackupDialog screen(f.ctx);
        QVERIFY(!f.ctx.busyNotice());
        QCOMPARE(screen.windowTitle(), QString("数据库备份/恢复"));
        const QList<std::pair<const char*, const char*>> captions{
            {"cmdBak", "立即备份(&B)"}, {"cmdR", "立即恢复(&R)"}, {"cmdClose", "关闭(&C)"}};
        for (const auto& [name, caption] : captions) {
            QCOMPARE(screen.findChild<QPushButton*>(name)->text(), QString::fromUtf8(caption));
        }
        QCOMPARE(screen.findChild<QGroupBox*>("Frame1")->title(), QString("数据备份"));
        QCOMPARE(screen.findChild<QGroupBox*>("Frame2")->title(), QString("数据恢复"));
        screen.show();
        test::click(screen, "cmdClose");
        QVERIFY(!screen.isVisible());
    }

    void backupThenRestore() {
        Fixture f;
        f.addMember("BEFORE");
        BackupDialog screen(f.ctx);
        // A backup shows two prompts: the folder choice, then the success message.
        f.press(screen, "cmdBak", f.backups.path());
        QCOMPARE(f.prompter.shown.size(), 2);
        QCOMPARE(f.prompter.shown[0].kind, Kind::Folder);
        QCOMPARE(f.prompter.shown[0].text, QString("请选择备份数据存放的文件夹："));
        f.expectMessage(PromptIcon::Information, "提示", "备份成功！");
        QVERIFY(QFile::exists(f.backups.path() + "/nvdbbak.qdb"));

        f.addMember("AFTER");
        f.prompter.clear();
        f.prompter.yesNo.enqueue(true);
        // The trailing slash on the folder path must still find nvdbbak.qdb.
        f.press(screen, "cmdR", f.backups.path() + "/");
        // A restore shows three prompts: the folder choice, the confirmation, then the result.
        QCOMPARE(f.prompter.shown.size(), 3);
        QCOMPARE(f.prompter.shown[0].text, QString("请选择要恢复的数据存放的文件夹："));
        QCOMPARE(f.prompter.shown[1].kind, Kind::Question);
        QCOMPARE(f.prompter.shown[1].title, QString("数据库还原确认"));
        QCOMPARE(f.prompter.shown[1].text, QString("您确实要恢复数据库吗？"));
        f.expectMessage(PromptIcon::Information, "提示", "数据库恢复成功！");
        QVERIFY(f.ctx.hasStore());
        // The restored store holds what was backed up (BEFORE) and loses what came later (AFTER).
        QVERIFY(f.hasMember("BEFORE"));
        QVERIFY(!f.hasMember("AFTER"));
    }

    // Prompt counts: no backup gives folder plus warning (2); answering no gives folder plus
    // question (2); a damaged backup gives folder, question and error (3).
    void restoreStopsWithoutChangingTheStore_data() {
        QTest::addColumn<QString>("content"); // of nvdbbak.qdb in the chosen folder; null: none
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("prompts");
        QTest::newRow("no backup in the folder") << QString() << true << 2;
        QTest::newRow("answered no") << QString("good") << false << 2;
        // "not a store" repeated 1000 times makes an 11000-byte file with the backup's name but
        // not a store's content.
        QTest::newRow("damaged backup") << QString("not a store") << true << 3;
    }
    void restoreStopsWithoutChangingTheStore() {
        QFETCH(QString, content);
        QFETCH(bool, answer);
        QFETCH(int, prompts);
        Fixture f;
        BackupDialog screen(f.ctx);
        QTemporaryDir chosen;
        // An empty file under another name, so that only nvdbbak.qdb can count as a backup.
        QFile other(chosen.path() + "/other.qdb");
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        // "good" makes a real backup before KEEP is added, so a restore would lose KEEP; the test
        // answers no instead.
        if (content == "good") {
            f.press(screen, "cmdBak", chosen.path());
        } else if (!content.isNull()) {
            QFile bad(chosen.path() + "/nvdbbak.qdb");
            QVERIFY(bad.open(QIODevice::WriteOnly));
            bad.write(content.toUtf8().repeated(1000));
        }
        f.addMember("KEEP");
        f.prompter.clear();
        f.prompter.yesNo.enqueue(answer);
        f.press(screen, "cmdR", chosen.path());

        QCOMPARE(f.prompter.shown.size(), prompts);
        if (content.isNull()) {
            f.expectMessage(PromptIcon::Warning, "提示", "该文件夹不存在本软件的数据库！");
        } else if (answer) {
            f.expectMessage(PromptIcon::Critical, "错误", QString());
            QVERIFY(!f.prompter.last().text.isEmpty());
        }
        // In every case the context keeps its store and KEEP is still there.
        QVERIFY(f.ctx.hasStore());
        QVERIFY(f.hasMember("KEEP"));
    }

    void aRestoredStoreThatDoesNotOpenLeavesTheContextWorkingOnTheStoreFromBefore() {
        Fixture f;
        BackupDialog screen(f.ctx);
        f.addMember("IN-BACKUP");
        f.press(screen, "cmdBak", f.backups.path());
        {
            // Marked as an older version whose upgrade cannot run: it passes the check, which
            // does not upgrade, and fails when opened for work.
            auto older = Database::open(f.backups.path() + "/nvdbbak.qdb", "ui-test-key");
            older->execute("PRAGMA user_version = 1");
        }
        f.addMember("CURRENT");
        f.prompter.clear();
        f.prompter.yesNo.enqueue(true);
        // The altered backup is restored and fails when it is opened for work; the context must go
        // back to the file it had before the restore.
        f.press(screen, "cmdR", f.backups.path());

        f.expectMessage(PromptIcon::Critical, "错误", QString());
        QVERIFY2(f.prompter.last().text.contains("已改回恢复前的存储文件"),
                 qPrintable(f.prompter.last().text));
        QVERIFY(f.ctx.hasStore());
        QVERIFY(f.hasMember("CURRENT"));
        // A member can still be added afterwards, so the reverted store is open for writing and
        // not only for reading.
        f.addMember("AFTER"); // the context still works
        QVERIFY(f.hasMember("AFTER"));
        // Settings read through the context still give the expected value after the revert.
        QCOMPARE(f.ctx.settings().readSetting("xiaoshu"), QString("2"));
    }

    void withoutAStoreTheContextRefusesInsteadOfFailing() {
        Fixture f;
        // Once the store is closed, store() and settings() throw StoreError.
        f.ctx.closeStore();
        QVERIFY_THROWS_EXCEPTION(StoreError, f.ctx.store());
        QVERIFY_THROWS_EXCEPTION(StoreError, f.ctx.settings());
    }

    void cancelledChoicesDoNothing() {
        Fixture f;
        BackupDialog screen(f.ctx);
        f.press(screen, "cmdBak", QString());
        f.press(screen, "cmdR", QString());
        // Both presses queued no folder, so only the two folder prompts appear and nothing is
        // written or restored.
        QCOMPARE(f.prompter.shown.size(), 2);
        QCOMPARE(f.prompter.shown[0].kind, Kind::Folder);
        QCOMPARE(f.prompter.shown[1].kind, Kind::Folder);
    }

    void aFailedBackupIsReported() {
        Fixture f;
        BackupDialog screen(f.ctx);
        QFile plain(f.backups.path() + "/plain.txt");
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // A path below a regular file cannot become a folder; the warning titled 错误 must name that
        // path.
        f.press(screen, "cmdBak", f.backups.path() + "/plain.txt/sub");
        f.expectMessage(PromptIcon::Warning, "错误", QString());
        QVERIFY(f.prompter.last().text.contains("plain.txt/sub"));
    }
};

QTEST_MAIN(BackupScreensTest)
#include "BackupScreensTest.moc"
