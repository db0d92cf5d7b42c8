/*
 * Tests CardSettingsDialog and connectReader on a Counter context. The dialog loads the settings
 * klx, ckh, bt and icpwd. Choosing Op0 (klx 0) enables the port, baud and password fields, and Op1
 * (klx 1) disables them. For the Op0 kind, saving refuses any password that is not twelve hex
 * characters and stores valid ones in upper case, then reports that a restart is needed.
 * connectReader passes the stored settings to the reader, shows each step in the console's status
 * panel and hides the connect button on success. Losing the link shows the button again.
 */
#include "Counter.h"
#include "TempStore.h"
#include "TestPrompter.h"
#include "Widgets.h"

#include "core/Clock.h"
#include "devices/reader/CardReader.h"
#include "ui/AppContext.h"
#include "ui/catalogue/CardSettingsDialog.h"
#include "ui/catalogue/ReaderLink.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

using namespace norvex;

namespace {

const QString kRefusal = "IC卡密码必须是12位字符组成，且每位字符只能使用0-9和A-F！";
const QString kSaved = "卡操作参数已保存，您需要重新启动软件才能生效！";

// open() shows the busy notice first, so tests can check that building the dialog closes it.
struct Fixture : test::Counter {
    Settings settings() { return ctx.settings(); }
    SimulatedCardReader& reader() {
        return static_cast<SimulatedCardReader&>(*ctx.devices().reader);
    }
    std::unique_ptr<CardSettingsDialog> open() {
        ctx.showBusy();
        return std::make_unique<CardSettingsDialog>(ctx);
    }
};

// The console's reader controls: status panel 3 and the connect button.
struct ConsoleControls {
    // The window is shown so that isVisible() on the button can be true; a child of a hidden
    // window never is.
    QWidget window;
    // These starting texts are what connectReader must replace.
    QLabel* panel = new QLabel("读卡器状态：未连接", &window);
    QPushButton* cmdConnect = new QPushButton("连接IC卡刷卡器(&C)", &window);
    ConsoleControls() { window.show(); }
};

} // namespace

class CardSettingsScreenTest : public QObject {
    Q_OBJECT
private slots:
    void loadingShowsTheSettingsAndTheKindEnablesTheFields() {
        Fixture f;
        Settings s = f.settings();
        // klx 0 is the kind shown by Op0, the IC card option.
        s.writeSetting("klx", "0");
        s.writeSetting("ckh", "3");
        s.writeSetting("bt", "38400");
        s.writeSetting("icpwd", "A1B2C3D4E5F6");
        auto screen = f.open();
        QCOMPARE(screen->windowTitle(), QString("卡操作参数设置"));
        auto* ic = screen->findChild<QRadioButton*>("Op0");
        auto* magnetic = screen->findChild<QRadioButton*>("Op1");
        QCOMPARE(ic->text(), QString("非接触式IC卡(M1)"));
        QCOMPARE(magnetic->text(), QString("磁条卡"));
        QVERIFY(ic->isChecked());
        auto* port = screen->findChild<QComboBox*>("comPort");
        auto* baud = screen->findChild<QComboBox*>("comBt");
        auto* password = screen->findChild<QLineEdit*>("txtPwd");
        QCOMPARE(port->currentText(), QString("3"));
        // Seven ports are offered; baud index 5 is 115200.
        QCOMPARE(port->count(), 7);
        QCOMPARE(baud->currentText(), QString("38400"));
        QCOMPARE(baud->itemText(5), QString("115200"));
        QCOMPARE(password->text(), QString("A1B2C3D4E5F6"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(password->maxLength(), 12); // a 13th character cannot be typed
        QVERIFY(port->isEnabled() && baud->isEnabled() && password->isEnabled());
        QVERIFY(!f.ctx.busyNotice());

        // The magnetic kind disables all three IC fields; choosing IC again enables them.
        magnetic->setChecked(true);
        QVERIFY(!port->isEnabled() && !baud->isEnabled() && !password->isEnabled());
        ic->setChecked(true);
        QVERIFY(port->isEnabled() && baud->isEnabled() && password->isEnabled());

        // The delivered store is in magnetic stripe mode.
        Fixture fresh;
        auto delivered = fresh.open();
        QVERIFY(delivered->findChild<QRadioButton*>("Op1")->isChecked());
        QVERIFY(!delivered->findChild<QLineEdit*>("txtPwd")->isEnabled());
    }

    void anIcPasswordOfTwelveHexCharactersIsStoredInUpperCase_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("lower case") << "0123456789ab";
        QTest::newRow("upper case") << "ABCDEF012345";
        QTest::newRow("mixed case") << "aBcDeF0a1B2c";
        // Twelve zeros are valid hex and are accepted.
        QTest::newRow("all zero") << "000000000000";
    }
    void anIcPasswordOfTwelveHexCharactersIsStoredInUpperCase() {
        QFETCH(QString, typed);
        Fixture f;
        // cardMode is set to 1 here to show that saving leaves the session's mode unchanged.
        f.ctx.session().cardMode = 1;
        auto screen = f.open();
        QSignalSpy finished(screen.get(), &QDialog::finished);
        test::child<QRadioButton>(*screen, "Op0")->setChecked(true);
        test::child<QComboBox>(*screen, "comPort")->setEditText("5");
        // Index 1 of the baud list is stored as "19200".
        test::child<QComboBox>(*screen, "comBt")->setCurrentIndex(1);
        test::child<QLineEdit>(*screen, "txtPwd")->setText(typed);
        test::click(*screen, "cmdSave");

        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.prompter.last().icon, PromptIcon::Information);
        QCOMPARE(f.prompter.last().title, QString("提示"));
        QCOMPARE(f.prompter.last().text, kSaved);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        Settings s = f.settings();
        // Every case is stored as typed.toUpper(): "0123456789ab" becomes "0123456789AB".
        QCOMPARE(s.readSetting("icpwd"), typed.toUpper());
        QCOMPARE(s.readSetting("klx"), QString("0"));
        QCOMPARE(s.readSetting("ckh"), QString("5"));
        QCOMPARE(s.readSetting("bt"), QString("19200"));
        // The dialog gives back the settings as stored.
        QVERIFY(screen->value());
        QCOMPARE(screen->value()->kind, CardKind::IcCard);
        QCOMPARE(screen->value()->password, typed.toUpper());
        QCOMPARE(screen->value()->baudRate, QString("19200"));
        QCOMPARE(test::child<QPushButton>(*screen, "cmdSave")->text(), QString("保存(&S)"));
        QVERIFY(test::child<QPushButton>(*screen, "cmdSave")->isEnabled());
        // The new kind counts from the next start only.
        QCOMPARE(f.ctx.session().cardMode, 1);
    }

    void aBadIcPasswordIsRefusedAndSelected_data() {
        QTest::addColumn<QString>("typed");
        // Too short, a non-hex G, empty, quote characters, and twelve characters ending in a blank
        // are all refused.
        QTest::newRow("11 characters") << "0123456789A";
        QTest::newRow("a G") << "0123456789AG";
        QTest::newRow("empty") << "";
        QTest::newRow("quotes") << "'12345678\"ab";
        QTest::newRow("blank") << "0123456789A ";
    }
    void aBadIcPasswordIsRefusedAndSelected() {
        QFETCH(QString, typed);
        Fixture f;
        auto screen = f.open();
        screen->show();
        QSignalSpy finished(screen.get(), &QDialog::finished);
        test::child<QRadioButton>(*screen, "Op0")->setChecked(true);
        test::child<QComboBox>(*screen, "comPort")->setEditText("6");
        test::child<QLineEdit>(*screen, "txtPwd")->setText(typed);
        test::click(*screen, "cmdSave");

        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.prompter.last().icon, PromptIcon::Warning);
        QCOMPARE(f.prompter.last().title, QString("提示"));
        QCOMPARE(f.prompter.last().text, kRefusal);
        QCOMPARE(finished.count(), 0);
        QVERIFY(!screen->value());
        // The whole bad text is selected and has the focus, so typing replaces it.
        QCOMPARE(test::child<QLineEdit>(*screen, "txtPwd")->selectedText(), typed);
        QCOMPARE(screen->focusWidget(), test::child<QLineEdit>(*screen, "txtPwd"));
        QCOMPARE(test::child<QPushButton>(*screen, "cmdSave")->text(), QString("保存(&S)"));
        QVERIFY(test::child<QPushButton>(*screen, "cmdSave")->isEnabled());
        Settings s = f.settings();
        // Nothing is written: the edited port 6 and the IC kind leave the seeded klx 1, ckh 1 and
        // password unchanged.
        QCOMPARE(s.readSetting("klx"), QString("1"));
        QCOMPARE(s.readSetting("ckh"), QString("1"));
        QCOMPARE(s.readSetting("icpwd"), QString("FFFFFFFFFFFF"));
    }

    void magneticStripeSavesTheKindAndKeepsThePasswordText() {
        Fixture f;
        Settings s = f.settings();
        s.writeSetting("klx", "0");
        // The magnetic kind skips the password check; text with quotes is kept as it was.
        s.writeSetting("icpwd", "o'k\"pw");
        auto screen = f.open();
        QCOMPARE(test::child<QLineEdit>(*screen, "txtPwd")->text(), QString("o'k\"pw"));
        test::child<QRadioButton>(*screen, "Op1")->setChecked(true);
        // A baud text that is not a number is stored as "0".
        test::child<QComboBox>(*screen, "comBt")->setEditText("快");
        test::click(*screen, "cmdSave");
        QCOMPARE(f.prompter.last().text, kSaved);
        QCOMPARE(s.readSetting("klx"), QString("1"));
        QCOMPARE(s.readSetting("icpwd"), QString("o'k\"pw"));
        QCOMPARE(s.readSetting("bt"), QString("0"));
    }

    void closingWithoutSavingWritesNothing() {
        Fixture f;
        auto screen = f.open();
        test::child<QRadioButton>(*screen, "Op0")->setChecked(true);
        test::child<QLineEdit>(*screen, "txtPwd")->setText("0123456789AB");
        // Close prompts nothing, gives no value and writes none of the edits.
        test::click(*screen, "cmdClose");
        QVERIFY(f.prompter.empty());
        QVERIFY(!screen->value());
        QCOMPARE(f.settings().readSetting("klx"), QString("1"));
        QCOMPARE(f.settings().readSetting("icpwd"), QString("FFFFFFFFFFFF"));
    }

    void connectingConfiguresTheReaderAndHidesTheButton() {
        Fixture f;
        Settings s = f.settings();
        s.writeSetting("icpwd", "A1B2C3D4E5F6");
        s.writeSetting("ckh", "4");
        s.writeSetting("bt", "57600");
        SimulatedCardReader& reader = f.reader();
        // The reader is set to mode 0 first, so the 2 checked below can only come from connecting.
        reader.readerMode = 0;
        ConsoleControls console;
        QVERIFY(connectReader(f.ctx, console.panel, console.cmdConnect));
        QCOMPARE(console.panel->text(), QString("IC卡刷卡器连接成功。"));
        QVERIFY(console.cmdConnect->isHidden());
        QVERIFY(reader.connected);
        QCOMPARE(reader.readerMode, 2);
        QCOMPARE(reader.cardKey, QString("A1B2C3D4E5F6"));
        // The port is held as a double: setting "4" becomes 4.0.
        QCOMPARE(reader.portNumber, 4.0);
        QCOMPARE(reader.baudRate, 57600);
        QCOMPARE(reader.signals_, QList<qint32>{10});
        QVERIFY(f.prompter.empty());

        // A lost link updates the panel and shows the connect button again.
        reader.breakLink();
        QCOMPARE(console.panel->text(), QString("IC卡刷卡器连接已断开。"));
        QVERIFY(console.cmdConnect->isVisible());

        // Settings changed since are used by the next connect; a second loss is shown again.
        s.writeSetting("ckh", "2");
        QVERIFY(connectReader(f.ctx, console.panel, console.cmdConnect));
        QCOMPARE(reader.portNumber, 2.0);
        QVERIFY(console.cmdConnect->isHidden());
        reader.breakLink();
        QVERIFY(console.cmdConnect->isVisible());
        QCOMPARE(console.panel->text(), QString("IC卡刷卡器连接已断开。"));
    }

    void aFailedConnectLeavesTheButtonForAnotherTry() {
        Fixture f;
        SimulatedCardReader& reader = f.reader();
        // With connectResult false, connecting fails: the panel reports it, the button stays and
        // no signal is recorded.
        reader.connectResult = false;
        ConsoleControls console;
        QVERIFY(!connectReader(f.ctx, console.panel, console.cmdConnect));
        QCOMPARE(console.panel->text(), QString("IC卡刷卡器连接失败！"));
        QVERIFY(console.cmdConnect->isVisible());
        QVERIFY(reader.signals_.isEmpty());
        QVERIFY(f.prompter.empty());

        reader.connectResult = true;
        QVERIFY(connectReader(f.ctx, console.panel, console.cmdConnect));
        QCOMPARE(console.panel->text(), QString("IC卡刷卡器连接成功。"));
        QVERIFY(console.cmdConnect->isHidden());
    }

    void theStatusPanelShowsEachStepWhileConnecting() {
        // A reader that notes what the panel read when it was asked to connect.
        struct WatchingReader : SimulatedCardReader {
            QLabel* panel = nullptr;
            QString seen;
            bool connectLink() override {
                seen = panel->text();
                return SimulatedCardReader::connectLink();
            }
        };
        Fixture f;
        ConsoleControls console;
        auto watching = std::make_unique<WatchingReader>();
        watching->panel = console.panel;
        // The raw pointer stays usable after ownership moves into the context through setReader.
        WatchingReader* reader = watching.get();
        f.ctx.setReader(std::move(watching));
        QVERIFY(connectReader(f.ctx, console.panel, console.cmdConnect));
        QCOMPARE(reader->seen, QString("正在连接IC卡刷卡器..."));
        // With no icpwd written, the seeded FFFFFFFFFFFF is passed as the card key.
        QCOMPARE(reader->cardKey, QString("FFFFFFFFFFFF"));
    }
};

QTEST_MAIN(CardSettingsScreenTest)
#include "CardSettingsScreenTest.moc"
