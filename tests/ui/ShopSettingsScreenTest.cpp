/*
 * Exercises the shop settings dialog on a temporary store file: Fixture combines a test Counter
 * with a fixed list of three quoted printer names and a bare widget whose title stands for the
 * main window. Each test writes stored settings or session fields first, then calls open(),
 * because the screen reads them while it is being built. It then drives child widgets by object
 * name, clicks cmdSave or cmdClose, and checks the stored keys, the session fields, the console
 * title and any prompts. One test adds a database trigger so that the save fails partway.
 */
#include "Counter.h"
#include "TempStore.h"
#include "TestPrompter.h"
#include "Widgets.h"

#include "core/Clock.h"
#include "devices/printer/PrinterList.h"
#include "ui/AppContext.h"
#include "ui/catalogue/ShopSettingsWindow.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

using namespace norvex;

namespace {

// Holds both single and double quotes, so a save and reload that mangled quoting would not give
// back the same text.
const QString kQuoted = "O'Brien's \"小店\"";

struct Fixture : test::Counter {
    // Order matters: index 0, "POS-58 'Counter'", is what the save test picks by index.
    FixedPrinterList printers{{"POS-58 'Counter'", "Office \"Laser\"", "PDF"}};
    QWidget console; // stands in for the main window whose title shows the shop name

    // Returns a fresh Settings from the context on every call, so each read sees what has been
    // stored by then.
    Settings settings() { return ctx.settings(); }
    // showBusy is called before construction so tests can check that building the screen clears
    // the busy notice.
    std::unique_ptr<ShopSettingsWindow> open() {
        ctx.showBusy();
        return std::make_unique<ShopSettingsWindow>(ctx, &console, &printers);
    }
};

// Collects a combo box's item texts in order, so whole lists can be compared in one QCOMPARE.
QStringList items(const QComboBox* box) {
    QStringList list;
    for (int i = 0; i < box->count(); ++i) {
        list << box->itemText(i);
    }
    return list;
}

} // namespace

class ShopSettingsScreenTest : public QObject {
    Q_OBJECT
private slots:
    // Loading shows stored values in the widgets; fields the test never wrote show the fresh
    // store's initial settings.
    void loadingShowsTheStoredSettingsAndTheInstalledPrinters() {
        Fixture f;
        Settings s = f.settings();
        s.writeSetting("printer", "Office \"Laser\"");
        s.writeSetting("boolprint", "yes");
        // Stored as upper case, and the box must stay unticked below, so the match is
        // case-sensitive.
        s.writeSetting("kc", "YES"); // only "yes" ticks a box
        s.writeSetting("xfsendm", "yes");
        s.writeSetting("qxdk", "COM4");
        s.writeSetting("xiaoshu", "1");
        // LPT1 is set in the session, but after opening it must read COM4, the stored qxdk value.
        f.ctx.session().drawerPort = "LPT1";
        auto screen = f.open();

        QCOMPARE(screen->windowTitle(), QString("其它设置"));
        QCOMPARE(screen->printerList(), &f.printers);
        auto* printer = screen->findChild<QComboBox*>("comPrinter");
        QVERIFY(printer);
        QCOMPARE(items(printer), f.printers.names);
        QCOMPARE(printer->currentText(), QString("Office \"Laser\""));
        QCOMPARE(items(screen->findChild<QComboBox*>("comQx")),
                 (QStringList{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7"}));
        QCOMPARE(screen->findChild<QComboBox*>("comQx")->currentText(), QString("COM4"));
        QCOMPARE(items(screen->findChild<QComboBox*>("comXiaoshu")), (QStringList{"0", "1", "2"}));
        QCOMPARE(screen->findChild<QComboBox*>("comXiaoshu")->currentText(), QString("1"));
        QVERIFY(screen->findChild<QCheckBox*>("chPrint")->isChecked());
        QVERIFY(!screen->findChild<QCheckBox*>("chkKc")->isChecked());
        QVERIFY(screen->findChild<QCheckBox*>("chkXfSend")->isChecked());
        QVERIFY(!screen->findChild<QCheckBox*>("chkCzSend")->isChecked());
        // The shop name, title, copy count, yuan and day fields come from the store's initial
        // settings, since this test never writes them.
        QCOMPARE(screen->findChild<QLineEdit*>("txtShopName")->text(), QString("我的店铺"));
        QCOMPARE(screen->findChild<QLineEdit*>("txtBt1")->text(), QString("欢迎光临"));
        QCOMPARE(screen->findChild<QLineEdit*>("txtNum")->text(), QString("1"));
        QCOMPARE(screen->findChild<QLineEdit*>("txtYuan")->text(), QString("1"));
        QCOMPARE(screen->findChild<QLineEdit*>("txtTian")->text(), QString("3"));
        // On a store file every setting is this machine's: no note says which.
        QVERIFY(test::child<QLabel>(*screen, "lblMachineBasic")->isHidden());
        QVERIFY(test::child<QLabel>(*screen, "lblMachineReceipt")->isHidden());
        // Loading alone puts the stored drawer port in force.
        QCOMPARE(f.ctx.session().drawerPort, QString("COM4"));
        // The basic page, Picture2, is the one shown first.
        QCOMPARE(test::child<QStackedWidget>(*screen, "pages")->currentWidget(),
                 screen->findChild<QWidget*>("Picture2"));
        QVERIFY(!f.ctx.busyNotice());
        QVERIFY(f.prompter.empty());
    }

    // dcButton2 opens the basic page and dcButton1 the receipt page; the active tab is the one
    // whose style sheet contains "blue".
    void theTabsSwitchPagesAndMarkTheActiveOne() {
        Fixture f;
        auto screen = f.open();
        auto* basic = screen->findChild<QPushButton*>("dcButton2");
        auto* receipt = screen->findChild<QPushButton*>("dcButton1");
        QCOMPARE(basic->text(), QString("基本设置"));
        QCOMPARE(receipt->text(), QString("小票设置"));
        QVERIFY(basic->styleSheet().contains("blue"));
        QVERIFY(!receipt->styleSheet().contains("blue"));
        QTest::mouseClick(receipt, Qt::LeftButton);
        QCOMPARE(test::child<QStackedWidget>(*screen, "pages")->currentWidget(),
                 screen->findChild<QWidget*>("Picture1"));
        QVERIFY(receipt->styleSheet().contains("blue"));
        QVERIFY(!basic->styleSheet().contains("blue"));
        QTest::mouseClick(basic, Qt::LeftButton);
        QCOMPARE(test::child<QStackedWidget>(*screen, "pages")->currentWidget(),
                 screen->findChild<QWidget*>("Picture2"));
    }

    // All fifteen stored keys are written from the widgets, then the session, the console title
    // and value() reflect them.
    void savingStoresEveryFieldUnchangedAndRefreshesTheSession() {
        Fixture f;
        auto screen = f.open();
        // The receipt page stays hidden: every key is written whichever page is shown.
        screen->findChild<QCheckBox*>("chPrint")->setChecked(true);
        screen->findChild<QComboBox*>("comPrinter")->setCurrentIndex(0);
        screen->findChild<QLineEdit*>("txtNum")->setText("2");
        screen->findChild<QLineEdit*>("txtBt1")->setText(kQuoted + "1");
        screen->findChild<QLineEdit*>("txtBt2")->setText(kQuoted + "2");
        // SQL-like text must be stored and read back literally.
        screen->findChild<QLineEdit*>("txtJz1")->setText("x' OR '1'='1");
        screen->findChild<QLineEdit*>("txtJz2")->setText(kQuoted + "4");
        screen->findChild<QLineEdit*>("txtShopName")->setText(kQuoted);
        // A number followed by a unit is stored as just the number, so "10元" becomes "10".
        screen->findChild<QLineEdit*>("txtYuan")->setText("10元");
        screen->findChild<QLineEdit*>("txtTian")->setText("7");
        screen->findChild<QComboBox*>("comXiaoshu")->setCurrentIndex(0);
        // setEditText puts a path that is not in the COM1–COM7 list into the editable box, and it
        // is stored as typed.
        screen->findChild<QComboBox*>("comQx")->setEditText("/dev/usb/lp0");
        screen->findChild<QCheckBox*>("chkKc")->setChecked(true);
        screen->findChild<QCheckBox*>("chkXfSend")->setChecked(true);
        screen->findChild<QCheckBox*>("chkCzSend")->setChecked(true);
        QTest::mouseClick(screen->findChild<QPushButton*>("cmdSave"), Qt::LeftButton);

        QVERIFY(f.prompter.empty());
        QCOMPARE(screen->result(), int(QDialog::Accepted));
        Settings s = f.settings();
        const QList<QPair<QString, QString>> expected = {
            {"boolprint", "yes"},   {"printer", "POS-58 'Counter'"},
            {"dyfs", "2"},          {"bt1", kQuoted + "1"},
            {"bt2", kQuoted + "2"}, {"jz1", "x' OR '1'='1"},
            {"jz2", kQuoted + "4"}, {"fdmc", kQuoted},
            {"kc", "yes"},          {"qxdk", "/dev/usb/lp0"},
            {"txtian", "7"},        {"xiaoshu", "0"},
            {"yuan", "10"},         {"czsendm", "yes"},
            {"xfsendm", "yes"},
        };
        // The key name is the failure message, so a mismatch says which setting went wrong.
        for (const auto& [key, value] : expected) {
            QVERIFY2(s.readSetting(key) == value, qPrintable(key));
        }
        const Session& session = f.ctx.session();
        // Index 0 of comXiaoshu is "0", so the session's decimals drop to 0.
        QCOMPARE(session.decimals, 0);
        QCOMPARE(session.receiptPrinter, QString("POS-58 'Counter'"));
        QCOMPARE(session.receiptCopies, 2);
        QCOMPARE(session.receiptTitle1, kQuoted + "1");
        QCOMPARE(session.receiptTitle2, kQuoted + "2");
        QCOMPARE(session.receiptFooter1, QString("x' OR '1'='1"));
        QCOMPARE(session.receiptFooter2, kQuoted + "4");
        QCOMPARE(session.drawerPort, QString("/dev/usb/lp0"));
        QCOMPARE(session.yuanPerPoint, 10.0);
        // The console title becomes the fixed program name followed by the shop name in square
        // brackets.
        QCOMPARE(f.console.windowTitle(), "Norvex会员管理系统 - [" + kQuoted + "]");
        // The dialog gives back the settings as stored.
        QVERIFY(screen->value());
        QCOMPARE(screen->value()->shopName, kQuoted);
        QCOMPARE(screen->value()->yuanPerPoint, QString("10"));

        // Opened again, the screen shows what was typed.
        auto again = f.open();
        QCOMPARE(again->findChild<QLineEdit*>("txtShopName")->text(), kQuoted);
        QCOMPARE(again->findChild<QLineEdit*>("txtBt2")->text(), kQuoted + "2");
        QCOMPARE(again->findChild<QLineEdit*>("txtJz1")->text(), QString("x' OR '1'='1"));
        QCOMPARE(again->findChild<QComboBox*>("comPrinter")->currentText(),
                 QString("POS-58 'Counter'"));
        QCOMPARE(again->findChild<QComboBox*>("comQx")->currentText(), QString("/dev/usb/lp0"));
        QVERIFY(again->findChild<QCheckBox*>("chkCzSend")->isChecked());
    }

    // Empty text or text with no number is stored as "0", a number with a unit keeps only the
    // number, and a decimal is kept as written.
    void numberFieldsAreNormalisedOnSave_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("yuanPerPoint");
        QTest::newRow("empty") << ""
                               << "0" << 0.0;
        QTest::newRow("not a number") << "无"
                                      << "0" << 0.0;
        QTest::newRow("number and unit") << "10元"
                                         << "10" << 10.0;
        QTest::newRow("decimal") << "0.5"
                                 << "0.5" << 0.5;
    }
    void numberFieldsAreNormalisedOnSave() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(double, yuanPerPoint);
        Fixture f;
        // 99 is a sentinel: the check below proves that the save overwrote it, even when the
        // expected value is 0.
        f.ctx.session().yuanPerPoint = 99;
        auto screen = f.open();
        screen->findChild<QLineEdit*>("txtYuan")->setText(typed);
        // The same text goes into three number fields, so one row checks how each is normalised.
        screen->findChild<QLineEdit*>("txtTian")->setText(typed);
        screen->findChild<QLineEdit*>("txtNum")->setText(typed);
        QTest::mouseClick(screen->findChild<QPushButton*>("cmdSave"), Qt::LeftButton);
        QVERIFY(f.prompter.empty());
        Settings s = f.settings();
        QCOMPARE(s.readSetting("yuan"), stored);
        QCOMPARE(s.readSetting("txtian"), stored);
        QCOMPARE(f.ctx.session().yuanPerPoint, yuanPerPoint);
        // After the save, the field itself shows the normalised text instead of what was typed.
        QCOMPARE(screen->findChild<QLineEdit*>("txtYuan")->text(), stored);
        // Copies keep a number as typed; a unit after it is dropped so the next start reads it.
        QCOMPARE(s.readSetting("dyfs"), stored);
    }

    // A stored printer missing from the installed list selects nothing (index -1), and saving then
    // stores an empty name in both the settings and the session.
    void aPrinterNoLongerInstalledIsSavedAsNone() {
        Fixture f;
        f.settings().writeSetting("printer", "Gone 'old'");
        f.ctx.session().receiptPrinter = "Gone 'old'";
        auto screen = f.open();
        QCOMPARE(screen->findChild<QComboBox*>("comPrinter")->currentIndex(), -1);
        QTest::mouseClick(screen->findChild<QPushButton*>("cmdSave"), Qt::LeftButton);
        QCOMPARE(f.settings().readSetting("printer"), QString());
        QCOMPARE(f.ctx.session().receiptPrinter, QString());
    }

    // Closing returns Rejected and leaves the stored keys, the session and the console title as
    // they were before the edits.
    void closingWithoutSavingChangesNothing() {
        Fixture f;
        // The title is preset so that an unwanted rewrite on close would show.
        f.console.setWindowTitle("Norvex会员管理系统 - [我的店铺]");
        f.ctx.session().receiptTitle1 = "欢迎光临";
        auto screen = f.open();
        QSignalSpy finished(screen.get(), &QDialog::finished);
        screen->findChild<QLineEdit*>("txtShopName")->setText("新店");
        screen->findChild<QLineEdit*>("txtBt1")->setText("新标题");
        screen->findChild<QComboBox*>("comQx")->setEditText("COM2");
        QTest::mouseClick(screen->findChild<QPushButton*>("cmdClose"), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
        QCOMPARE(f.settings().readSetting("fdmc"), QString("我的店铺"));
        QCOMPARE(f.settings().readSetting("bt1"), QString("欢迎光临"));
        QCOMPARE(f.ctx.session().receiptTitle1, QString("欢迎光临"));
        // The drawer port stays empty even though COM2 was typed, because nothing is applied
        // without a save.
        QCOMPARE(f.ctx.session().drawerPort, QString());
        QCOMPARE(f.console.windowTitle(), QString("Norvex会员管理系统 - [我的店铺]"));
    }

    // The trigger aborts any UPDATE of the 'yuan' row in sysinfo, so the save fails partway
    // through writing keys.
    void aStoreFailureOnSaveIsShownAndChangesNothing() {
        Fixture f;
        f.ctx.store().executeScript(
            "CREATE TRIGGER refuse BEFORE UPDATE ON sysinfo WHEN NEW.infokey = 'yuan' "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
        // Decimals are preset to 2 while the combo is set to index 0, so the check below shows the
        // session was not refreshed.
        f.ctx.session().decimals = 2;
        auto screen = f.open();
        QSignalSpy finished(screen.get(), &QDialog::finished);
        screen->findChild<QLineEdit*>("txtShopName")->setText("新店");
        screen->findChild<QComboBox*>("comXiaoshu")->setCurrentIndex(0);
        QTest::mouseClick(screen->findChild<QPushButton*>("cmdSave"), Qt::LeftButton);
        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.prompter.last().icon, PromptIcon::Critical);
        QCOMPARE(f.prompter.last().title, QString("错误提示"));
        QCOMPARE(finished.count(), 0); // stays open for another try
        // fdmc must keep its old value although it was edited, so a failure on one key leaves the
        // other keys unchanged too.
        QCOMPARE(f.settings().readSetting("fdmc"), QString("我的店铺"));
        QCOMPARE(f.ctx.session().decimals, 2);
        // The console title was never set and must stay empty.
        QCOMPARE(f.console.windowTitle(), QString());
    }

    // A stored "2.7" is shown, saved and applied as 2, its whole-number part, matching how
    // start-up reads it.
    void decimalsOutsideTheListShowAsStartUpReadsThem() {
        Fixture f;
        f.settings().writeSetting("xiaoshu", "2.7");
        auto screen = f.open();
        QCOMPARE(screen->findChild<QComboBox*>("comXiaoshu")->currentText(), QString("2"));
        QTest::mouseClick(screen->findChild<QPushButton*>("cmdSave"), Qt::LeftButton);
        QCOMPARE(f.settings().readSetting("xiaoshu"), QString("2"));
        QCOMPARE(f.ctx.session().decimals, 2);
    }
};

QTEST_MAIN(ShopSettingsScreenTest)
#include "ShopSettingsScreenTest.moc"
