/*
 * Drives the login window end to end through a real AppContext in a temporary data folder, with a
 * fixed clock and a recording prompter in place of message boxes. Most tests build a Fixture, call
 * start() so the first-start choice is taken out of the record, then type a name and password,
 * click the login button, and check the recorded prompts, the session fields and the console
 * window the login creates. Handover and exit go through the console's runHandover hook, so no
 * confirmation screen of its own opens. Other tests open a second context on a folder that already
 * holds a store, to check refusals: a running copy, a read-only folder or store file, and a wrong
 * key.
 */
#include "Faults.h"
#include "TestPrompter.h"

#include "core/Clock.h"
#include "core/store/Schema.h"
#include "ui/AppContext.h"
#include "ui/console/ChangePasswordDialog.h"
#include "ui/console/LoginWindow.h"

#include <QApplication>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvex;

namespace {

// Store key for every fixture unless a test passes another; reopening the same folder with any
// other key fails with a key error, as aStartUpFailureAsksWhetherToEnd shows.
const QByteArray kKey = "ui-test-key";

// Returns an empty array when the file cannot be opened, so a before/after comparison of the store
// bytes still gives a result when nothing can be read.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A data folder with a store made by a first start, left closed for a second start.
struct MadeFolder {
    // The folder is a member and outlives the context built in the constructor, so the made store
    // stays on disk for the second start.
    QTemporaryDir dir;
    QString store() const { return dir.path() + "/nvdb.qdb"; }
    // The context and window are locals of the constructor, so both are destroyed when it returns
    // and the store is closed before a test opens the folder again.
    MadeFolder() {
        FixedClock clock(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
        test::TestPrompter prompter;
        AppContext ctx(dir.path(), kKey, clock, prompter);
        LoginWindow login(ctx);
        login.startUp();
    }
    // Takes hidden files too and leaves out the dot entries; comparing two of these lists shows
    // whether a refused start created or removed any file in the folder.
    QStringList files() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// Members are destroyed in reverse order after the destructor body, so login and ctx go before the
// prompter, clock and folder they were given.
struct Fixture {
    QTemporaryDir dir;
    FixedClock clock{QDateTime(QDate(2026, 5, 20), QTime(9, 0, 0))};
    test::TestPrompter prompter;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<LoginWindow> login;

    // A test may pass another key, such as the delivered default key, to make and open the store
    // with it.
    explicit Fixture(const QByteArray& key = kKey) {
        ctx = std::make_unique<AppContext>(dir.path(), key, clock, prompter);
        login = std::make_unique<LoginWindow>(*ctx);
    }
    // Set by start() when the first recorded prompt was the first-start choice.
    bool firstStartAsked = false;
    // A first start asks for an empty or a demo store (FirstStartTest); these tests take the
    // empty one and look at what follows.
    bool start() {
        const bool started = login->startUp();
        // Only the first recorded prompt is checked and taken out, so any later start-up prompt
        // stays for the test to inspect; on a folder that already holds a store the flag stays
        // false.
        if (!prompter.empty() && prompter.shown.first().kind == test::TestPrompter::Kind::Choice) {
            firstStartAsked = true;
            prompter.shown.removeFirst();
        }
        return started;
    }
    // Writes straight into the name combo's edit text and the password box, then clicks, so the
    // result comes from the click handler reading those two widgets.
    void logIn(const QString& name, const QString& password) {
        login->comCzy->setEditText(name);
        login->txtPwd->setText(password);
        QTest::mouseClick(login->cmdLogin, Qt::LeftButton);
    }
    // The console a login created is deleted here explicitly, before login and ctx are released.
    ~Fixture() {
        if (login && login->console()) {
            delete login->console();
        }
    }
};

} // namespace

class LoginTest : public QObject {
    Q_OBJECT
private slots:
    // After a first start on an empty folder the list holds a single operator, admin, and the
    // session takes two decimals and card mode 1 from the new store.
    void startUpListsOperatorsWithoutComplaint() {
        Fixture f;
        QVERIFY(f.start());
        QVERIFY(f.firstStartAsked);
        // The second argument puts the last prompt's text into the failure log, so an unexpected
        // start-up message is visible.
        QVERIFY2(f.prompter.empty(), qPrintable(f.prompter.empty() ? "" : f.prompter.last().text));
        auto* combo = f.login->findChild<QComboBox*>("comCzy");
        QVERIFY(combo);
        QCOMPARE(combo->count(), 1);
        QCOMPARE(combo->currentText(), QString("admin"));
        QCOMPARE(f.login->windowTitle(), QString("Norvex会员管理系统 - 操作员登陆"));
        QCOMPARE(f.ctx->session().decimals, 2);
        QCOMPARE(f.ctx->session().cardMode, 1);
        QVERIFY(QFile::exists(f.dir.path() + "/nvdb.qdb"));
    }

    void adminLogsInAndTheConsoleOpens() {
        Fixture f;
        QVERIFY(f.start());
        f.login->show();
        // The shop name is written after start-up and before the login, which shows the console
        // title is built from the setting at login time.
        f.ctx->settings().writeSetting("fdmc", "阿芳美发");
        f.logIn("admin", "480257");
        QVERIFY(f.prompter.empty());
        QVERIFY(f.login->console());
        QVERIFY(f.login->isHidden());
        QVERIFY(f.login->console()->isMaximized());
        QCOMPARE(f.login->console()->windowTitle(), QString("Norvex会员管理系统 - [阿芳美发]"));
        QCOMPARE(f.ctx->session().currentOperator, QString("admin"));
        // Admin holds all twelve rights, one character each.
        QCOMPARE(f.ctx->session().currentPermissions, QString("111111111111"));
        // The session takes its login time from the fixed clock, so an exact comparison holds.
        QCOMPARE(f.ctx->session().loginTime, f.clock.now());
        QCOMPARE(f.ctx->session().yuanPerPoint, 1.0);
        auto* panel = f.login->console()->findChild<QLabel*>("StatusBar1Panel2");
        QVERIFY(panel);
        QCOMPARE(panel->text(), QString("操作员：admin"));
        QCOMPARE(f.login->console()->findChild<QLabel*>("StatusBar1Panel3")->text(),
                 QString("磁条卡模式"));
        QVERIFY(!f.ctx->busyNotice());
    }

    // Every row must give the same single message, so a wrong name and a wrong password look
    // alike; the case row shows the name comparison is case sensitive.
    void wrongPasswordsAndNamesAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << "admin"
                                        << "480258";
        QTest::newRow("case counts") << "ADMIN"
                                     << "480257";
        QTest::newRow("unknown operator") << "O'Brien"
                                          << "480257";
        QTest::newRow("empty password") << "admin"
                                        << "";
    }
    void wrongPasswordsAndNamesAreRefused() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        Fixture f;
        QVERIFY(f.start());
        f.login->show();
        f.logIn(name, password);
        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.prompter.last().icon, PromptIcon::Warning);
        QCOMPARE(f.prompter.last().title, QString("提示"));
        QCOMPARE(f.prompter.last().text, QString("您输入的用户名或密码错误！"));
        QVERIFY(!f.login->console());
        QVERIFY(f.login->isVisible());
        // A refused password stays in its box as typed.
        QCOMPARE(f.login->txtPwd->text(), password);
        QVERIFY(!f.ctx->busyNotice());
    }

    void afterAHandoverTheLoginWindowAsksForThePasswordAgain() {
        Fixture f;
        QVERIFY(f.start());
        f.login->show();
        f.logIn("admin", "480257");
        QPointer<ConsoleWindow> console = f.login->console();
        QVERIFY(console);
        // The hook is replaced to confirm at once, so the handover button goes straight through.
        console->runHandover = [](bool) { return true; };
        QTest::mouseClick(console->dcButton7, Qt::LeftButton);
        QVERIFY(f.login->isVisible());
        QCOMPARE(f.login->comCzy->currentText(), QString("admin"));
        QVERIFY(f.login->txtPwd->text().isEmpty());

        // Enter in the emptied box does not let the previous operator back in.
        QTest::keyClick(f.login->txtPwd, Qt::Key_Return);
        // The successful login recorded no prompt, so exactly one warning here means Enter in the
        // emptied box ran a login attempt with an empty password and refused it.
        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.prompter.last().text, QString("您输入的用户名或密码错误！"));
        QVERIFY(f.login->isVisible());
        // The console held before the handover is still the one login reports, so the refused
        // attempt made no new console.
        QCOMPARE(f.login->console(), console.data());
    }

    // The window is never shown here; an empty name is caught with its own warning even though the
    // password is right.
    void anEmptyNameIsAskedFor() {
        Fixture f;
        QVERIFY(f.start());
        f.logIn("", "480257");
        QCOMPARE(f.prompter.last().text, QString("请输入操作员名称！"));
        QCOMPARE(f.prompter.last().icon, PromptIcon::Warning);
        QVERIFY(!f.login->console());
    }

    // Apostrophes in both name and password must go through the store unchanged.
    void anOperatorWithAnApostropheLogsIn() {
        Fixture f;
        QVERIFY(f.start());
        QVERIFY(f.ctx->operators().add("O'Brien", "pw'1"));
        f.logIn("O'Brien", "pw'1");
        QVERIFY(f.prompter.empty());
        QVERIFY(f.login->console());
        QCOMPARE(f.ctx->session().currentOperator, QString("O'Brien"));
        // Rights an operator gets when added through operators().add; the comparison checks the
        // session copies them from the store.
        QCOMPARE(f.ctx->session().currentPermissions, QString("111011101000"));
    }

    // The first fixture keeps its store open while a second context starts on the same folder.
    void aSecondCopyIsRefused() {
        Fixture first;
        QVERIFY(first.start());
        test::TestPrompter prompter;
        AppContext second(first.dir.path(), kKey, first.clock, prompter);
        LoginWindow login(second);
        QVERIFY(!login.startUp());
        QCOMPARE(prompter.shown.size(), 1);
        QCOMPARE(prompter.last().text, QString("Norvex会员管理系统已经启动！"));
        QCOMPARE(prompter.last().title, QString("提示"));
        QCOMPARE(prompter.last().icon, PromptIcon::Warning);
        // The refused copy never opens the store.
        QVERIFY(!second.hasStore());
    }

    void aDataFolderThatCannotBeWrittenIsToldAndEndsTheProgram() {
        MadeFolder made;
        const QByteArray before = readAll(made.store());
        const QStringList files = made.files();
        // The folder is read-only only while readOnly lives; where the file system cannot do that
        // for the current user the test is skipped rather than failed.
        test::ReadOnly readOnly(made.dir.path());
        if (!readOnly.active()) {
            QSKIP("this file system cannot make a folder read-only for this user");
        }
        FixedClock clock(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
        test::TestPrompter prompter;
        AppContext ctx(made.dir.path(), kKey, clock, prompter);
        LoginWindow login(ctx);
        QVERIFY(!login.startUp());
        QCOMPARE(prompter.shown.size(), 1);
        QCOMPARE(prompter.last().icon, PromptIcon::Critical);
        QVERIFY2(prompter.last().text.contains("数据文件夹"), qPrintable(prompter.last().text));
        QVERIFY(prompter.last().text.contains("不能写入"));
        // The message must be the folder one and not the one for an already running copy.
        QVERIFY(!prompter.last().text.contains("已经启动"));
        QVERIFY(!ctx.hasStore());
        // A refused start must leave the store bytes and the list of files in the folder exactly
        // as they were.
        QCOMPARE(readAll(made.store()), before);
        QCOMPARE(made.files(), files);
    }

    void aStoreFileThatCannotBeWrittenIsToldAsSuch() {
        MadeFolder made;
        const QByteArray before = readAll(made.store());
        const QStringList files = made.files();
        {
            // The inner block ends the read-only state before the contents are compared and before
            // the folder is removed.
            test::ReadOnly readOnly(made.store());
            if (!readOnly.active()) {
                QSKIP("this file system cannot make a file read-only for this user");
            }
            FixedClock clock(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
            test::TestPrompter prompter;
            // A yes is queued in case the start asks whether to end, so the program ends rather
            // than going on.
            prompter.yesNo.enqueue(true);
            AppContext ctx(made.dir.path(), kKey, clock, prompter);
            LoginWindow login(ctx);
            QVERIFY(!login.startUp());
            QCOMPARE(prompter.shown.size(), 1);
            // The error title differs from the warning title the folder case uses.
            QCOMPARE(prompter.last().title, QString("错误提示"));
            const QString text = prompter.last().text;
            QVERIFY2(text.contains("存储文件") && text.contains("不能写入"), qPrintable(text));
            QVERIFY(!text.contains("密钥")); // not to be taken for a wrong key or a damaged file
            QVERIFY(!text.contains("数据文件夹"));
            QVERIFY(!ctx.hasStore());
        }
        QCOMPARE(readAll(made.store()), before);
        QCOMPARE(made.files(), files);
    }

    void theDeliveredKeyIsPointedOutToMaintainersAtEachLogin() {
        // The store is made and opened with the delivered default key.
        Fixture f(kDefaultStoreKey);
        QVERIFY(f.start());
        // The apostrophe operator's permissions include no right 12, so no key notice is expected
        // at its login.
        QVERIFY(f.ctx->operators().add("O'Brien", "pw'1")); // without right 12
        f.login->show();
        f.logIn("admin", "480257");
        QVERIFY(f.login->console());
        // Admin holds right 12, so its first login brings exactly one information prompt about the
        // default key.
        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.prompter.last().icon, PromptIcon::Information);
        QCOMPARE(f.prompter.last().title, QString("提示"));
        QVERIFY(f.prompter.last().text.contains("默认密钥"));
        QVERIFY(f.prompter.last().text.contains("norvex-rekey"));
        QVERIFY(f.prompter.last().text.contains("NORVEX_STORE_KEY"));

        // Each round hands over from the current console, clears the record, logs in as the named
        // operator and counts prompts: 0 for the operator without right 12, 1 for admin.
        for (const auto& [name, password, told] :
             {std::tuple{"O'Brien", "pw'1", false}, std::tuple{"admin", "480257", true}}) {
            QPointer<ConsoleWindow> console = f.login->console();
            console->runHandover = [](bool) { return true; };
            QTest::mouseClick(console->findChild<QPushButton*>("dcButton7"), Qt::LeftButton);
            // The console is removed after the click returns, so the test waits on events until
            // the guarded pointer clears.
            QTRY_VERIFY(!console);
            f.prompter.clear();
            f.logIn(name, password);
            QVERIFY(f.login->console());
            QCOMPARE(f.prompter.shown.size(), told ? 1 : 0);
        }
    }

    void aStartUpFailureAsksWhetherToEnd() {
        {
            Fixture made;
            QVERIFY(made.start()); // a store with the test key
            // Resetting the context and window closes the store while the folder is kept; with
            // auto-remove off the folder goes only through the removeRecursively call at the end
            // of the block.
            made.dir.setAutoRemove(false);
            made.ctx.reset();
            made.login.reset();
            const QString folder = made.dir.path();

            for (bool end : {true, false}) {
                FixedClock clock(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
                test::TestPrompter prompter;
                // A yes answer ends the program, so startUp returns false; a no lets it go on and
                // return true.
                prompter.yesNo.enqueue(end);
                AppContext ctx(folder, "another-key", clock, prompter);
                LoginWindow login(ctx);
                QCOMPARE(login.startUp(), !end);
                QCOMPARE(prompter.shown.size(), 1);
                QCOMPARE(prompter.last().icon, PromptIcon::Critical);
                QCOMPARE(prompter.last().title, QString("错误提示"));
                QVERIFY(prompter.last().text.startsWith("出现错误，错误描述为：["));
                QVERIFY(prompter.last().text.endsWith("]，是否终止程序运行？"));
                QVERIFY(prompter.last().text.contains("密钥错误"));
                // With the wrong key no operators are read, so the list is empty whichever answer
                // was given.
                QCOMPARE(login.comCzy->count(), 0);
                if (!end) {
                    login.comCzy->setEditText("admin");
                    login.txtPwd->setText("480257");
                    QTest::mouseClick(login.cmdLogin, Qt::LeftButton);
                    // Going on without a store, a login attempt brings another critical prompt and
                    // no console.
                    QCOMPARE(prompter.last().icon, PromptIcon::Critical);
                    QVERIFY(!login.console());
                }
            }
            QDir(folder).removeRecursively();
        }
    }

    void aHandoverBringsBackTheLoginWindowAndExitEndsIt() {
        Fixture f;
        QVERIFY(f.start());
        f.login->show();
        f.logIn("admin", "480257");
        QPointer<ConsoleWindow> console = f.login->console();
        QVERIFY(console);
        console->runHandover = [](bool) { return true; };
        QTest::mouseClick(console->findChild<QPushButton*>("dcButton7"), Qt::LeftButton);
        QVERIFY(f.login->isVisible());
        // The last texts are kept; the password box is emptied, as the earlier handover test
        // shows.
        QCOMPARE(f.login->comCzy->currentText(), QString("admin")); // last texts kept
        QTRY_VERIFY(!console);                                      // unloaded

        f.logIn("admin", "480257");
        console = f.login->console();
        QVERIFY(console);
        QVERIFY(console->isVisible());
        bool exitConfirmed = false;
        // The hook gets true in exit mode; the lambda records and returns it, so the exit goes
        // through only when asked in exit mode.
        console->runHandover = [&](bool exitMode) { return exitConfirmed = exitMode; };
        QTest::mouseClick(console->findChild<QPushButton*>("cmdExit"), Qt::LeftButton);
        QVERIFY(exitConfirmed);
        QTRY_VERIFY(!console);
        // After the exit the login window is not shown again.
        QVERIFY(!f.login->isVisible());
    }

    void passwordChange() {
        Fixture f;
        QVERIFY(f.start());
        f.logIn("admin", "480257");
        QVERIFY(f.login->console());

        {
            // The dialog fills its read-only name box with the operator who is logged in.
            ChangePasswordDialog dialog(*f.ctx);
            QCOMPARE(dialog.findChild<QLineEdit*>("txtCzy")->text(), QString("admin"));
        }
        // Opens a fresh dialog each time, fills the three password boxes, clicks change and
        // reports whether the dialog is still open.
        auto changeWith = [&](const QString& old, const QString& n1, const QString& n2) {
            ChangePasswordDialog dialog(*f.ctx);
            dialog.show();
            dialog.findChild<QLineEdit*>("txtOldPwd")->setText(old);
            dialog.findChild<QLineEdit*>("txtNewPwd1")->setText(n1);
            dialog.findChild<QLineEdit*>("txtNewPwd2")->setText(n2);
            QTest::mouseClick(dialog.findChild<QPushButton*>("cmdCh"), Qt::LeftButton);
            return dialog.isVisible();
        };

        // Mismatched new passwords keep the dialog open for another try; a wrong old password
        // closes it without changing anything.
        QVERIFY(changeWith("480257", "abc", "abd")); // stays open
        QCOMPARE(f.prompter.last().text, QString("新密码两次输入的不一致！"));
        QVERIFY(!changeWith("wrong", "abc", "abc")); // closes without a change
        QCOMPARE(f.prompter.last().text, QString("您输入的旧密码错误！"));
        QCOMPARE(f.prompter.last().icon, PromptIcon::Warning);
        QVERIFY(f.ctx->operators().authenticate("admin", "480257"));
        // A new password with a space and a capital is stored exactly as typed, and the old one
        // stops working.
        QVERIFY(!changeWith("480257", "Neu 1", "Neu 1"));
        QCOMPARE(f.prompter.last().text, QString("密码修改成功！"));
        QCOMPARE(f.prompter.last().icon, PromptIcon::Information);
        QVERIFY(!f.ctx->operators().authenticate("admin", "480257"));
        QVERIFY(f.ctx->operators().authenticate("admin", "Neu 1"));
    }
};

QTEST_MAIN(LoginTest)
#include "LoginTest.moc"
