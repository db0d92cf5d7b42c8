/*
 * Drives the member registration, referrer picker, photo capture and photo viewer dialogs against
 * a seeded temporary store, a fixed clock and a recording prompter. It then checks the stored
 * member rows, the prompts shown and where card reads are routed. Each test builds its own
 * Fixture, whose AppContext owns the store, session, settings and devices that all the dialogs
 * share. Modal child dialogs are reached through whenModalOpens, which is armed before the click
 * that opens them. Answers to file and folder requests are queued in the prompter's texts before
 * the click that asks for them.
 */
#include "Faults.h"
#include "TempStore.h"
#include "TestPrompter.h"
#include "Widgets.h"

#include "core/members/Member.h"
#include "core/members/Registration.h"
#include "core/store/Operators.h"
#include "devices/camera/FakeCamera.h"
#include "devices/reader/CardReader.h"
#include "ui/AppContext.h"
#include "ui/CardRouting.h"
#include "ui/members/MemberDialog.h"
#include "ui/members/PhotoCaptureDialog.h"
#include "ui/members/PhotoViewer.h"
#include "ui/members/ReferrerPicker.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace norvex;
using test::child;

namespace {

// A camera that is there and previews, but yields no still picture.
class BlindCamera : public Camera {
public:
    bool isAvailable() const override { return true; }
    bool start() override { return true; }
    void stop() override {}
    // The null QImage from here is what the no-picture test row expects to be reported as a failed
    // capture.
    QImage capture() override { return QImage(); }
};

// Members are built in declaration order, so dir, clock and prompter exist before ctx is
// constructed from them.
struct Fixture {
    QTemporaryDir dir;
    // Fixed at 2026-05-20 09:00:00, so creation times, default expiry dates and list timestamps in
    // the tests are exact values.
    FixedClock clock{QDateTime(QDate(2026, 5, 20), QTime(9, 0, 0))};
    test::TestPrompter prompter;
    AppContext ctx{dir.path(), "ui-test-key", clock, prompter};

    // cardMode defaults to 1, under which the registration card field starts enabled. Tests that
    // pass 0 expect that field disabled and filled by card reads instead. The store is seeded
    // before openStore opens it, and the session is filled only after that.
    explicit Fixture(int cardMode = 1) {
        test::seedStore(dir.path(), "ui-test-key", clock.now());
        ctx.openStore();
        ctx.session().currentOperator = "admin"; // logged in with every right
        ctx.session().currentPermissions = "111111111111";
        ctx.session().cardMode = cardMode;
    }
    Database& db() { return ctx.store(); }
    // The cast relies on the context's reader being a SimulatedCardReader; its presentCard is how
    // the tests inject card reads.
    SimulatedCardReader& reader() {
        return static_cast<SimulatedCardReader&>(*ctx.devices().reader);
    }
    // Used only as a before and after count, so rows already present from seeding do not affect
    // the checks.
    qint64 members() { return db().scalar("SELECT count(*) FROM mber").toLongLong(); }
    // Inserts a level with the given csje and csjf and the other columns fixed; the first test
    // expects registering at such a level to give csje as balance and csjf as points.
    void addLevel(const QString& name, double csje, qint32 csjf) {
        db().execute("INSERT INTO lv(name, csje, csjf, zk, czbl, jf) VALUES (?, ?, ?, 100, 0, 0)",
                     {name, csje, csjf});
    }
    // Registers through registerMember rather than the dialog, passing the password as both
    // entries. A failing QVERIFY here returns only from this helper, so the failure is recorded
    // but the calling test carries on.
    void addMember(const QString& id, const QString& name, const QString& password = "") {
        Member m;
        m.id = id;
        m.name = name;
        m.level = QStringLiteral("普通会员");
        QVERIFY(registerMember(db(), test::actor(), m, password, password, clock.now()).done());
    }
};

// Runs `drive` on the modal dialog the code under test is about to open, then makes sure the
// dialog is closed so a failed check cannot leave the test waiting.
void whenModalOpens(std::function<void(QDialog*)> drive) {
    // A zero-delay timer fires on the next pass of an event loop, which is the modal exec()
    // started by the caller's click; arming it first is what lets the callback find the dialog.
    QTimer::singleShot(0, [drive] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // If no modal dialog is up when the timer fires, nothing is driven; callers notice this
        // through their own drove or opened flags.
        if (!dialog) {
            return;
        }
        drive(dialog);
        // A failed check inside drive returns from it early and may leave the dialog open;
        // rejecting it ends the modal loop so the test can go on and report the failure.
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
}

QImage loadRgb(const QString& path) {
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

} // namespace

class RegistrationScreensTest : public QObject {
    Q_OBJECT
private slots:
    // Saves a member through the add-mode dialog and expects the chosen level's opening amounts,
    // the sex, the expiry and the hashed password to be stored.
    void registersWithTheLevelsOpeningAmounts() {
        Fixture f;
        f.addLevel(QStringLiteral("金卡"), 100, 50);
        MemberDialog screen(f.ctx);
        screen.show();
        QCOMPARE(screen.windowTitle(), QStringLiteral("增加会员"));
        auto* level = screen.findChild<QComboBox*>("comHylx");
        // Two entries: the level the seeded store already holds, and the one added above.
        QCOMPARE(level->count(), 2);
        QCOMPARE(level->currentText(), QStringLiteral("普通会员"));
        QCOMPARE(screen.findChild<QDateEdit*>("dtCsny")->date(), QDate(1985, 1, 1));
        // The expected default expiry is the fixed clock date plus two years less one day:
        // 2026-05-20 gives 2028-05-19. The field stays disabled until chkJzrq is ticked.
        QCOMPARE(screen.findChild<QDateEdit*>("dtJzrq")->date(), QDate(2028, 5, 19));
        QVERIFY(!screen.findChild<QDateEdit*>("dtJzrq")->isEnabled());
        QVERIFY(screen.findChild<QLineEdit*>("txtID")->isEnabled());

        screen.findChild<QLineEdit*>("txtID")->setText("A1");
        // The name and password contain apostrophes, so the save is exercised with quote
        // characters in its values.
        screen.findChild<QLineEdit*>("txtName")->setText("O'Neil");
        level->setCurrentIndex(1);
        screen.findChild<QLineEdit*>("txtPwd1")->setText("12'3");
        screen.findChild<QLineEdit*>("txtPwd2")->setText("12'3");
        screen.findChild<QComboBox*>("comSex")->setCurrentIndex(2);
        screen.findChild<QCheckBox*>("chkJzrq")->click();
        QVERIFY(screen.findChild<QDateEdit*>("dtJzrq")->isEnabled());
        test::click(screen, "cmdSave");

        // The failure message shows the last prompt's text, so an unexpected refusal names itself.
        QVERIFY2(f.prompter.empty(), qPrintable(f.prompter.empty() ? "" : f.prompter.last().text));
        QCOMPARE(screen.result(), int(QDialog::Accepted));
        QVERIFY(!screen.isVisible());
        const std::optional<Member> m = findMember(f.db(), "A1");
        QVERIFY(m);
        QCOMPARE(m->name, QString("O'Neil"));
        QCOMPARE(m->level, QStringLiteral("金卡"));
        // Balance 100 and points 50 match the csje and csjf given to addLevel for the chosen
        // level.
        QCOMPARE(m->balance, Money::yuan(100));
        QCOMPARE(m->points, 50);
        QCOMPARE(m->sex, 2);
        QVERIFY(m->hasExpiry);
        QCOMPARE(m->expiry.date(), QDate(2028, 5, 19));
        QCOMPARE(m->createdAt, f.clock.now());
        QVERIFY(verifyPassword(m->password, "12'3"));
        // The opening balance adds no row to czjl.
        QCOMPARE(f.db().scalar("SELECT count(*) FROM czjl").toInt(), 0);
    }

    // With chkCon ticked, a save keeps the dialog open and clears it for the next member, but
    // leaves the QQ and Fetion boxes as they were.
    void continuedRegistrationKeepsQqAndFetionOnly() {
        Fixture f;
        const QString picture = f.dir.path() + "/chosen.bmp";
        QVERIFY(FakeCamera::testPattern().save(picture, "BMP"));
        MemberDialog screen(f.ctx);
        screen.show();
        screen.findChild<QCheckBox*>("chkCon")->setChecked(true);
        child<QLineEdit>(screen, "txtID")->setText("C1");
        child<QLineEdit>(screen, "txtName")->setText(QStringLiteral("甲"));
        child<QLineEdit>(screen, "txtTel")->setText("1");
        child<QLineEdit>(screen, "txtQQ")->setText("qq1");
        child<QLineEdit>(screen, "txtFx")->setText("fx1");
        child<QLineEdit>(screen, "txtPs")->setText("ps");
        child<QComboBox>(screen, "comZjlx")->setCurrentIndex(3);
        child<QComboBox>(screen, "comSex")->setCurrentIndex(1);
        child<QCheckBox>(screen, "chkJzrq")->setChecked(true);
        // The queued path is the answer the prompter gives to the open-file request that cmdXzzp
        // makes.
        f.prompter.texts.enqueue(picture);
        test::click(screen, "cmdXzzp");
        QCOMPARE(f.prompter.last().kind, test::TestPrompter::Kind::OpenFile);
        QCOMPARE(f.prompter.last().title, QStringLiteral("选择照片"));
        QCOMPARE(screen.photoPath(), picture);
        f.prompter.clear();
        test::click(screen, "cmdSave");

        QVERIFY(f.prompter.empty());
        // The dialog stays visible after a continued save instead of being accepted, and
        // savedCount counts the saves made through it.
        QVERIFY(screen.isVisible());
        QCOMPARE(findMember(f.db(), "C1")->photo, picture);
        QCOMPARE(findMember(f.db(), "C1")->documentType, QStringLiteral("学生证"));
        QCOMPARE(screen.savedCount(), 1);
        QCOMPARE(f.ctx.notices().last(), QStringLiteral("已登记会员 C1"));
        // Each of these boxes is emptied; the document type, sex and expiry checkbox go back to
        // their first state, and the photo is cleared too.
        for (const char* name : {"txtID", "txtName", "txtTel", "txtPs"}) {
            QLineEdit* box = child<QLineEdit>(screen, name);
            QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName()));
        }
        QCOMPARE(child<QLineEdit>(screen, "txtQQ")->text(), QString("qq1"));
        QCOMPARE(child<QLineEdit>(screen, "txtFx")->text(), QString("fx1"));
        QVERIFY(screen.photoPath().isEmpty());
        QCOMPARE(child<QComboBox>(screen, "comZjlx")->currentIndex(), 0);
        QCOMPARE(child<QComboBox>(screen, "comSex")->currentIndex(), 0);
        QVERIFY(!child<QCheckBox>(screen, "chkJzrq")->isChecked());
        QVERIFY(child<QPushButton>(screen, "cmdSave")->isEnabled());
        QCOMPARE(child<QPushButton>(screen, "cmdSave")->text(), QStringLiteral("确定(&O)"));

        // The second save reuses the kept QQ value but gets no photo, because the photo was
        // cleared with the other fields.
        child<QLineEdit>(screen, "txtID")->setText("C2");
        test::click(screen, "cmdSave");
        QCOMPARE(f.ctx.notices().last(), QStringLiteral("已登记会员 C2"));
        QCOMPARE(findMember(f.db(), "C2")->qq, QString("qq1"));
        QCOMPARE(findMember(f.db(), "C2")->photo, QString(""));
    }

    // Each row gives a card number and two passwords that the dialog must refuse with one warning.
    // The taken-card rows rely on DUP being registered in the test and on the walk-in card number
    // already being in the seeded store.
    void refusalsShowTheirMessageAndKeepTheScreen_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("pwd1");
        QTest::addColumn<QString>("pwd2");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty card") << ""
                                    << ""
                                    << "" << QStringLiteral("会员卡号不能为空！");
        // Passwords that differ only in letter case count as different.
        QTest::newRow("passwords differ") << "N1"
                                          << "abc"
                                          << "Abc" << QStringLiteral("两次输入的密码不一致！");
        QTest::newRow("card taken") << "DUP"
                                    << ""
                                    << "" << QStringLiteral("此卡号已存在！");
        QTest::newRow("walk-in card") << "000000000000"
                                      << ""
                                      << "" << QStringLiteral("此卡号已存在！");
    }
    void refusalsShowTheirMessageAndKeepTheScreen() {
        QFETCH(QString, card);
        QFETCH(QString, pwd1);
        QFETCH(QString, pwd2);
        QFETCH(QString, message);
        Fixture f;
        f.addMember("DUP", QStringLiteral("已有"));
        const qint64 before = f.members();
        MemberDialog screen(f.ctx);
        screen.show();
        child<QLineEdit>(screen, "txtID")->setText(card);
        child<QLineEdit>(screen, "txtName")->setText(QStringLiteral("新会员"));
        child<QLineEdit>(screen, "txtPwd1")->setText(pwd1);
        child<QLineEdit>(screen, "txtPwd2")->setText(pwd2);
        test::click(screen, "cmdSave");

        // Exactly one prompt is expected per refusal: a warning with the same title, whatever the
        // reason.
        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.prompter.last().icon, PromptIcon::Warning);
        QCOMPARE(f.prompter.last().title, QStringLiteral("提示"));
        QCOMPARE(f.prompter.last().text, message);
        // Nothing is saved, and the dialog stays open with its save button usable and labelled as
        // before.
        QCOMPARE(f.members(), before);
        QVERIFY(screen.isVisible());
        QVERIFY(child<QPushButton>(screen, "cmdSave")->isEnabled());
        QCOMPARE(child<QPushButton>(screen, "cmdSave")->text(), QStringLiteral("确定(&O)"));
        // The selected-text check applies only to the taken-card rows; the empty-card and
        // password-mismatch rows skip it.
        if (!card.isEmpty() && pwd1 == pwd2) {
            QCOMPARE(child<QLineEdit>(screen, "txtID")->selectedText(),
                     card); // ready to be typed over
        }
        // The existing DUP row keeps its name, so a refused save does not overwrite it.
        QCOMPARE(findMember(f.db(), "DUP")->name, QStringLiteral("已有"));
    }

    // While the registration dialog is open, a card read goes to its card field instead of the
    // console. Closing the dialog hands reads back to the console target it saved.
    void aCardReadFillsTheCardNumberAndNothingElse() {
        Fixture f(0);
        QLineEdit console;
        int searches = 0;
        // The scope makes the console the card target with a search callback; searches counts how
        // many reads reach it.
        CardTargetScope consoleScope(f.ctx, kCardConsoleSearch, &console, [&] { ++searches; });
        const qint64 before = f.members();
        {
            MemberDialog screen(f.ctx);
            screen.show();
            QVERIFY(!child<QLineEdit>(screen, "txtID")->isEnabled());
            QCOMPARE(f.ctx.session().cardTarget, int(kCardRegistration));
            QCOMPARE(f.ctx.session().savedCardTarget, int(kCardConsoleSearch));
            // The test expects the card field to receive the read without its first four
            // characters. It expects no other field filled, no prompt, no save and no console
            // search.
            f.reader().presentCard("FFFF123456789012");
            QCOMPARE(child<QLineEdit>(screen, "txtID")->text(), QString("123456789012"));
            QVERIFY(child<QLineEdit>(screen, "txtName")->text().isEmpty());
            QVERIFY(screen.isVisible());
            QVERIFY(f.prompter.empty());
            QCOMPARE(f.members(), before);
            QVERIFY(console.text().isEmpty());
            QCOMPARE(searches, 0);
            test::click(screen, "cmdClose");
            // The close button restores the saved target while the dialog object still exists.
            QCOMPARE(f.ctx.session().cardTarget, int(kCardConsoleSearch));
        }
        // With the dialog gone, a read reaches the console and runs its search once.
        f.reader().presentCard("999988887777");
        QCOMPARE(console.text(), QString("999988887777"));
        QCOMPARE(searches, 1);
    }

    // While the referrer picker is open it takes card reads into its search box. When it closes,
    // reads go back to the registration dialog, with the console still the saved target
    // underneath.
    void theIntroducerPickerTakesCardsAndGivesThemBack() {
        Fixture f(0);
        f.addMember("880001", QStringLiteral("张三"));
        QLineEdit console;
        CardTargetScope consoleScope(f.ctx, kCardConsoleSearch, &console);
        MemberDialog screen(f.ctx);
        screen.show();
        bool drove = false;
        whenModalOpens([&](QDialog* dialog) {
            auto* picker = qobject_cast<ReferrerPicker*>(dialog);
            QVERIFY(picker);
            drove = true;
            QCOMPARE(f.ctx.session().cardTarget, int(kCardIntroducer));
            QCOMPARE(f.ctx.session().savedCardTarget, int(kCardConsoleSearch));
            auto* found = child<QTreeWidget>(picker, "lvJsr");
            // A read fills the picker's search box as presented and searches straight away,
            // without cmdFind.
            f.reader().presentCard("0000880001");
            QCOMPARE(child<QLineEdit>(picker, "txtIDName")->text(), QString("0000880001"));
            QCOMPARE(found->topLevelItemCount(), 0); // nobody's number contains it
            f.reader().presentCard("880001");
            QCOMPARE(found->topLevelItemCount(), 1);
            // cmdOK succeeds here without an explicit row choice, so the single found row is what
            // gets returned.
            test::click(*picker, "cmdOK");
        });
        test::click(screen, "cmdAddJsr");
        QVERIFY(drove);
        // The chosen card number lands in the referrer box of the registration dialog.
        QCOMPARE(child<QLineEdit>(screen, "txtJsr")->text(), QString("880001"));
        QCOMPARE(f.ctx.session().cardTarget, int(kCardRegistration));
        QCOMPARE(f.ctx.session().savedCardTarget, int(kCardConsoleSearch));
        // Back on the registration screen a card fills its card number again.
        f.reader().presentCard("777766665555");
        QCOMPARE(child<QLineEdit>(screen, "txtID")->text(), QString("777766665555"));
        // cmdClJsr empties the referrer box again.
        test::click(screen, "cmdClJsr");
        QVERIFY(child<QLineEdit>(screen, "txtJsr")->text().isEmpty());
    }

    // Without a chosen row, cmdOK warns and keeps the picker open. cmdFind matches card or name,
    // and the mixed-case name is found by the lower-case search. An empty search lists the two
    // added members and the walk-in one.
    void thePickerListsFindsAndInsistsOnARow() {
        Fixture f;
        f.addMember("880001", QStringLiteral("张三"));
        f.addMember("990002", QStringLiteral("O'Hara"));
        ReferrerPicker picker(f.ctx);
        picker.show();
        QCOMPARE(picker.windowTitle(), QStringLiteral("选择介绍人"));
        QVERIFY(!picker.value());
        test::click(picker, "cmdOK");
        QCOMPARE(f.prompter.last().text, QStringLiteral("您还没有选择介绍人！"));
        QCOMPARE(f.prompter.last().icon, PromptIcon::Warning);
        QVERIFY(picker.isVisible());
        QVERIFY(!picker.value());

        auto* search = child<QLineEdit>(picker, "txtIDName");
        auto* found = child<QTreeWidget>(picker, "lvJsr");
        search->setText("o'h");
        test::click(picker, "cmdFind");
        QCOMPARE(found->topLevelItemCount(), 1);
        const QTreeWidgetItem* row = found->topLevelItem(0);
        QCOMPARE(row->text(0), QString("990002"));
        QCOMPARE(row->text(1), QString("O'Hara"));
        QCOMPARE(row->text(2), QStringLiteral("普通会员"));
        // The fourth column shows the creation time, which comes from the fixed clock.
        QCOMPARE(row->text(3), QString("2026-05-20 09:00:00"));
        search->clear();
        test::click(picker, "cmdFind");
        QCOMPARE(found->topLevelItemCount(), 3); // with the walk-in member
        // Row 1 of the empty search holds 880001, as the returned value confirms.
        found->setCurrentItem(found->topLevelItem(1));
        test::click(picker, "cmdOK");
        QCOMPARE(picker.value(), std::optional<QString>("880001"));
        QVERIFY(!picker.isVisible());

        // A picker closed with cmdCC after a search returns no value.
        ReferrerPicker cancelled(f.ctx);
        cancelled.show();
        test::click(cancelled, "cmdFind");
        test::click(cancelled, "cmdCC");
        QVERIFY(!cancelled.value());
    }

    // Editing an existing member keeps the stored values the dialog does not change: a level that
    // is not offered, the state, the balance and the password hash while the password boxes stay
    // empty.
    void editingKeepsWhatTheScreenDoesNotShow() {
        Fixture f(0);
        f.addMember("E1", QStringLiteral("原名"), "secret");
        // The level is set to a name that is not among the offered levels, and the document type
        // to one that is.
        f.db().execute("UPDATE mber SET lv = ?, st = 1, ye = 5, zjlx = ? WHERE id = 'E1'",
                       {QStringLiteral("旧等级"), QStringLiteral("护照")});
        const QString hash = findMember(f.db(), "E1")->password;
        CardTargetScope consoleScope(f.ctx, kCardMemberList);
        {
            // An unknown id gives a dialog with no member; creating and destroying it leaves the
            // card target as it was.
            MemberDialog missing(f.ctx, "NOPE");
            QVERIFY(!missing.hasMember());
        }
        QCOMPARE(f.ctx.session().cardTarget, int(kCardMemberList));

        MemberDialog screen(f.ctx, "E1");
        QVERIFY(screen.hasMember());
        screen.show();
        // An edit dialog routes card reads nowhere, so the read below leaves the card field as it
        // is.
        QCOMPARE(f.ctx.session().cardTarget, int(kCardNowhere));
        QCOMPARE(screen.windowTitle(), QStringLiteral("修改会员信息"));
        QVERIFY(!screen.isAdd());
        QVERIFY(!child<QLineEdit>(screen, "txtID")->isEnabled());
        QCOMPARE(child<QLineEdit>(screen, "txtID")->text(), QString("E1"));
        QVERIFY(child<QCheckBox>(screen, "chkCon")->isHidden());
        // No level row is current because the stored level is not offered; saving still keeps it,
        // as checked below.
        QCOMPARE(child<QComboBox>(screen, "comHylx")->currentIndex(), -1);
        QCOMPARE(child<QComboBox>(screen, "comZjlx")->currentText(), QStringLiteral("护照"));
        QVERIFY(child<QLineEdit>(screen, "txtPwd1")->text().isEmpty());
        QVERIFY(child<QLineEdit>(screen, "txtPwd2")->text().isEmpty());
        f.reader().presentCard("111122223333"); // dropped while editing
        QCOMPARE(child<QLineEdit>(screen, "txtID")->text(), QString("E1"));

        child<QLineEdit>(screen, "txtName")->setText(QStringLiteral("新名"));
        test::click(screen, "cmdSave");
        QVERIFY(f.prompter.empty());
        QVERIFY(!screen.isVisible());
        // Accepting the edit restores the member-list target that the scope set.
        QCOMPARE(f.ctx.session().cardTarget, int(kCardMemberList));
        const Member m = *findMember(f.db(), "E1");
        QCOMPARE(m.name, QStringLiteral("新名"));
        QCOMPARE(m.level, QStringLiteral("旧等级"));
        QCOMPARE(m.documentType, QStringLiteral("护照"));
        QCOMPARE(m.state, 1);
        QCOMPARE(m.balance, Money::yuan(5));
        QCOMPARE(m.password, hash);
        QVERIFY(f.ctx.notices().last().isEmpty()); // an edit registers nobody

        // A second edit picks the first offered level and a new password, and both replace the
        // stored ones.
        MemberDialog again(f.ctx, "E1");
        QVERIFY(again.hasMember());
        child<QComboBox>(again, "comHylx")->setCurrentIndex(0);
        child<QLineEdit>(again, "txtPwd1")->setText("neu");
        child<QLineEdit>(again, "txtPwd2")->setText("neu");
        test::click(again, "cmdSave");
        QCOMPARE(findMember(f.db(), "E1")->level, QStringLiteral("普通会员"));
        QVERIFY(verifyPassword(findMember(f.db(), "E1")->password, "neu"));
    }

    // Taking a photo needs a card number first. The capture dialog then saves the picture as the
    // trimmed card number plus .bmp under the photo folder, records that folder in the ppath
    // setting, and stops the camera when it closes.
    void aPhotoTakenWithTheCameraBecomesTheMembersPhoto() {
        Fixture f;
        // reset hands ownership of the camera to the devices; the raw pointer is kept only to ask
        // started().
        auto* camera = new FakeCamera();
        f.ctx.devices().camera.reset(camera);
        MemberDialog screen(f.ctx);
        screen.show();
        test::click(screen, "cmdPz");
        QCOMPARE(f.prompter.last().text, QStringLiteral("请先输入卡号！"));

        // The spaces are dropped from the file name, P1.bmp, but the member is saved under the
        // card number as typed, spaces included.
        child<QLineEdit>(screen, "txtID")->setText(" P1 ");
        // The default photo folder the test expects is photo/ under the store directory.
        const QString folder = f.dir.path() + "/photo/";
        bool drove = false;
        whenModalOpens([&](QDialog* dialog) {
            auto* p = qobject_cast<PhotoCaptureDialog*>(dialog);
            QVERIFY(p);
            drove = true;
            QCOMPARE(p->windowTitle(), QStringLiteral("会员拍照"));
            QCOMPARE(p->photoFolder(), folder);
            QCOMPARE(child<QLabel>(p, "lblPath")->text(),
                     QStringLiteral("照片保存路径：") + folder);
            QVERIFY(camera->started());
            QVERIFY(
                !child<QLabel>(p, "P1")->pixmap().isNull()); // the preview shows the camera's frame
            test::click(*p, "cmdOK");
            QCOMPARE(f.prompter.last().text, QStringLiteral("请先拍照！"));
            QVERIFY(p->isVisible());
            // Two captures leave only one file, as the directory listing below checks.
            test::click(*p, "cmdPz");
            test::click(*p, "cmdPz"); // the second photo replaces the first
            QVERIFY(!child<QLabel>(p, "P2")->pixmap().isNull());
            test::click(*p, "cmdOK");
        });
        // Prompts from before this point are cleared, so the count below covers only what happened
        // during the capture.
        f.prompter.clear();
        test::click(screen, "cmdPz");
        QVERIFY(drove);
        // The camera is stopped once the capture dialog has closed.
        QVERIFY(!camera->started());
        QCOMPARE(f.prompter.shown.size(), 1); // only the early confirm above
        QCOMPARE(f.ctx.settings().readSetting("ppath"), folder);
        QCOMPARE(screen.photoPath(), folder + "P1.bmp");
        QCOMPARE(loadRgb(folder + "P1.bmp"), FakeCamera::testPattern());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"P1.bmp"});
        QCOMPARE(test::fileMode(folder + "P1.bmp"), 0600); // a member's face: the owner only

        test::click(screen, "cmdSave");
        QCOMPARE(findMember(f.db(), " P1 ")->photo, folder + "P1.bmp");
    }

    // cmdB stores the chosen folder in ppath with a trailing slash added and shows it in lblPath.
    // A photo already taken keeps its path when the folder changes afterwards.
    void aFolderChosenOnThePhotoScreenIsStoredAndUsed() {
        Fixture f;
        f.ctx.devices().camera = std::make_unique<FakeCamera>();
        const QString chosen = f.dir.path() + "/my pics";
        // Built directly for card Q1 and never shown; clicks still drive its buttons.
        PhotoCaptureDialog p(f.ctx, "Q1");
        f.prompter.texts.enqueue(chosen);
        test::click(p, "cmdB");
        QCOMPARE(f.prompter.last().kind, test::TestPrompter::Kind::Folder);
        QCOMPARE(f.prompter.last().text, QStringLiteral("请选择会员照片保存路径："));
        QCOMPARE(p.photoFolder(), chosen + "/");
        QCOMPARE(f.ctx.settings().readSetting("ppath"), chosen + "/");
        QCOMPARE(child<QLabel>(p, "lblPath")->text(),
                 QStringLiteral("照片保存路径：") + chosen + "/");
        test::click(p, "cmdPz");
        // The capture is written to the chosen folder under the card number.
        QVERIFY(QFile::exists(chosen + "/Q1.bmp"));
        QCOMPARE(p.savedPhoto(), chosen + "/Q1.bmp");

        // Changing the folder after the photo was taken does not lose the file taken.
        f.prompter.texts.enqueue(f.dir.path() + "/other");
        test::click(p, "cmdB");
        test::click(p, "cmdOK");
        QCOMPARE(p.value(), std::optional<QString>(chosen + "/Q1.bmp"));
        QCOMPARE(p.savedPhoto(), chosen + "/Q1.bmp");
    }

    // Four ways a capture fails: no camera, a camera that returns a null image, a photo folder
    // that cannot be made, and a file path already taken by a directory. The icon column holds the
    // int value of PromptIcon.
    void failedPhotosAreReportedAndNotCounted_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("messageStart");
        QTest::newRow("no camera")
            << "none" << int(PromptIcon::Warning) << QStringLiteral("没有可用的摄像头，不能拍照！");
        QTest::newRow("no picture") << "blind" << int(PromptIcon::Warning)
                                    << QStringLiteral("拍照失败，没有取得摄像头的图像！");
        QTest::newRow("folder not creatable")
            << "folder" << int(PromptIcon::Critical) << QStringLiteral("无法创建照片保存路径：");
        QTest::newRow("file not writable")
            << "file" << int(PromptIcon::Critical) << QStringLiteral("照片保存失败：");
    }
    void failedPhotosAreReportedAndNotCounted() {
        QFETCH(QString, failure);
        QFETCH(int, icon);
        QFETCH(QString, messageStart);
        Fixture f;
        QString folder = f.dir.path() + "/photo/";
        if (failure == "blind") {
            f.ctx.devices().camera = std::make_unique<BlindCamera>();
        } else if (failure != "none") {
            f.ctx.devices().camera = std::make_unique<FakeCamera>();
        }
        if (failure == "folder") {
            // The plain file named plain means plain/photo/ cannot be created, because the path
            // would have to pass through a file.
            QFile plain(f.dir.path() + "/plain");
            QVERIFY(plain.open(QIODevice::WriteOnly));
            folder = f.dir.path() + "/plain/photo/";
            f.ctx.settings().writeSetting("ppath", folder);
        }
        if (failure == "file") {
            QVERIFY(QDir().mkpath(folder + "F1.bmp")); // a folder where the file should go
        }
        f.addMember("F1", QStringLiteral("甲"));
        // The existing photo path that a failed capture must leave in place.
        f.db().execute("UPDATE mber SET photo = '/old/F1.jpg' WHERE id = 'F1'");

        MemberDialog screen(f.ctx, "F1");
        QVERIFY(screen.hasMember());
        screen.show();
        bool drove = false;
        whenModalOpens([&](QDialog* dialog) {
            auto* p = qobject_cast<PhotoCaptureDialog*>(dialog);
            QVERIFY(p);
            drove = true;
            if (failure == "none") {
                QCOMPARE(child<QLabel>(p, "P1")->text(), QStringLiteral("没有可用的摄像头"));
            }
            test::click(*p, "cmdPz");
            // Each failure shows exactly one prompt, with the row's icon and a message starting
            // with the row's text.
            QCOMPARE(f.prompter.shown.size(), 1);
            QCOMPARE(int(f.prompter.last().icon), icon);
            QVERIFY2(f.prompter.last().text.startsWith(messageStart),
                     qPrintable(f.prompter.last().text));
            // Nothing counts as taken, so the P2 preview stays empty and cmdOK asks for a photo
            // first.
            QVERIFY(!p->photoTaken());
            QVERIFY(child<QLabel>(p, "P2")->pixmap().isNull());
            test::click(*p, "cmdOK");
            QCOMPARE(f.prompter.last().text, QStringLiteral("请先拍照！"));
            test::click(*p, "cmdCC");
        });
        test::click(screen, "cmdPz");
        QVERIFY(drove);
        // No file appears where the photo would go, and the member's old photo path survives both
        // the dialog and a save.
        QVERIFY(!QFileInfo(folder + "F1.bmp").isFile());
        QCOMPARE(screen.photoPath(), QString("/old/F1.jpg"));
        test::click(screen, "cmdSave");
        QCOMPARE(findMember(f.db(), "F1")->photo, QString("/old/F1.jpg"));
    }

    // A card number with path separators or parent steps is refused before the capture dialog
    // opens. The capture dialog refuses the same card number on its own.
    void cardNumbersThatWouldLeaveThePhotoFolderAreRefused() {
        Fixture f;
        f.ctx.devices().camera = std::make_unique<FakeCamera>();
        MemberDialog screen(f.ctx);
        screen.show();
        child<QLineEdit>(screen, "txtID")->setText("../../escape");
        bool opened = false;
        // The timer stays armed; a modal dialog open when it fires would set opened.
        whenModalOpens([&](QDialog*) { opened = true; });
        test::click(screen, "cmdPz");
        QCOMPARE(f.prompter.last().text,
                 QStringLiteral("卡号中含有不能用于文件名的字符，不能拍照！"));
        QVERIFY(screen.photoPath().isEmpty());

        // The photo screen refuses on its own too, whoever opens it.
        PhotoCaptureDialog p(f.ctx, "a/b");
        test::click(p, "cmdPz");
        QCOMPARE(f.prompter.last().text,
                 QStringLiteral("卡号中含有不能用于文件名的字符，不能拍照！"));
        QVERIFY(!p.photoTaken());
        // Nothing is created under the photo folder for the card a/b.
        QVERIFY(!QFileInfo::exists(f.dir.path() + "/photo/a"));
        // Running pending events lets the armed timer fire; opened staying false shows that no
        // modal dialog was up at that point.
        QCoreApplication::processEvents();
        QVERIFY(!opened);
    }

    // cmdVP opens the viewer on the stored picture. A missing file or a cleared photo each give a
    // prompt instead of a viewer, and a cancelled file choice leaves no photo.
    void theStoredPhotoIsShown() {
        Fixture f;
        const QString picture = f.dir.path() + "/V1.bmp";
        QVERIFY(FakeCamera::testPattern().save(picture, "BMP"));
        f.addMember("V1", QStringLiteral("乙"));
        f.db().execute("UPDATE mber SET photo = ? WHERE id = 'V1'", {picture});

        MemberDialog screen(f.ctx, "V1");
        QVERIFY(screen.hasMember());
        screen.show();
        bool drove = false;
        whenModalOpens([&](QDialog* dialog) {
            auto* viewer = qobject_cast<PhotoViewer*>(dialog);
            QVERIFY(viewer);
            drove = true;
            QCOMPARE(viewer->windowTitle(), QStringLiteral("查看照片"));
            // The shown pixmap is converted to RGB32 so that its pixels can be compared with the
            // test pattern.
            QCOMPARE(child<QLabel>(viewer, "Pic")
                         ->pixmap()
                         .toImage()
                         .convertToFormat(QImage::Format_RGB32),
                     FakeCamera::testPattern());
            test::click(*viewer, "cmdOK");
            QVERIFY(!viewer->isVisible());
        });
        test::click(screen, "cmdVP");
        QVERIFY(drove);
        QVERIFY(f.prompter.empty());

        // A photo file that has gone is reported instead of an empty window.
        QVERIFY(QFile::remove(picture));
        bool opened = false;
        whenModalOpens([&](QDialog*) { opened = true; });
        test::click(screen, "cmdVP");
        QCOMPARE(f.prompter.last().icon, PromptIcon::Warning);
        QCOMPARE(f.prompter.last().text, QStringLiteral("照片文件不存在或无法打开：") + picture);

        // cmdQczp clears the photo path, after which viewing reports the photo as empty.
        test::click(screen, "cmdQczp");
        test::click(screen, "cmdVP");
        QCOMPARE(f.prompter.last().text, QStringLiteral("照片为空！"));

        // A cancelled file choice leaves no photo.
        f.prompter.texts.enqueue(picture);
        test::click(screen, "cmdXzzp");
        QCOMPARE(screen.photoPath(), picture);
        // The prompter has no queued answer this time, which the dialog takes as a cancelled
        // choice.
        test::click(screen, "cmdXzzp");
        QVERIFY(screen.photoPath().isEmpty());
        // This lets the timer armed above fire; it must find no viewer open from either click.
        QCoreApplication::processEvents();
        QVERIFY(!opened);
    }
};

// QTEST_MAIN supplies a main that creates the application object and runs every private slot of
// the test class.
QTEST_MAIN(RegistrationScreensTest)
#include "RegistrationScreensTest.moc"
