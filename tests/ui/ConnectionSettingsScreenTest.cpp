#include "Modal.h"
#include "TempStore.h"
#include "TestPrompter.h"

#include "core/Clock.h"
#include "core/store/Database.h"
#include "core/store/StoreLocation.h"
#include "ui/AppContext.h"
#include "ui/console/ConnectionSettingsDialog.h"
#include "ui/console/LoginWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace norvex;

namespace {

const char* const kUrlVariable = "NORVEX_STORE_URL";
const QString kUnreachable =
    QStringLiteral("postgresql://nobody@127.0.0.1:1/none?connect_timeout=2");

// Sets an environment variable for one test and puts back what was there.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), before_(qgetenv(name)) {
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    ~EnvironmentValue() {
        if (had_) {
            qputenv(name_, before_);
        } else {
            qunsetenv(name_);
        }
    }

private:
    const char* name_;
    bool had_;
    QByteArray before_;
};

struct Fixture {
    QTemporaryDir dir;
    FixedClock clock{QDateTime(QDate(2026, 5, 20), QTime(9, 0, 0))};
    test::TestPrompter prompter;
    // The developer's own shell may name a shared store; these tests start without one.
    EnvironmentValue noUrl{kUrlVariable, QByteArray()};
    AppContext ctx{dir.path(), "ui-test-key", clock, prompter};

    QString confPath() const { return dir.filePath(QString::fromLatin1(kStoreConfFileName)); }
    bool confExists() const { return QFile::exists(confPath()); }
    QByteArray conf() const {
        QFile f(confPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeConf(const QByteArray& text) const {
        QFile f(confPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
};

// The dialog as the operator sees it, driven through its controls.
struct Screen {
    std::unique_ptr<ConnectionSettingsDialog> dialog;
    explicit Screen(AppContext& ctx) : dialog(std::make_unique<ConnectionSettingsDialog>(ctx)) {
        dialog->show();
    }
    template <class T> T* get(const char* name) const {
        T* control = dialog->findChild<T*>(QString::fromLatin1(name));
        if (!control) {
            qFatal("no control %s", name);
        }
        return control;
    }
    QRadioButton* local() const { return get<QRadioButton>("optLocal"); }
    QRadioButton* shared() const { return get<QRadioButton>("optShared"); }
    QLineEdit* url() const { return get<QLineEdit>("txtStoreUrl"); }
    void click(const char* name) const {
        QTest::mouseClick(get<QPushButton>(name), Qt::LeftButton);
    }
    // On the round mark, where the operator clicks: a radio stretched across the layout does
    // not answer at its middle.
    static void pick(QRadioButton* option) {
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
    }
    void chooseShared(const QString& text) const {
        pick(shared());
        url()->setText(text);
    }
};

} // namespace

class ConnectionSettingsScreenTest : public QObject {
    Q_OBJECT
private slots:
    void opensOnTheCurrentSetting() {
        {
            Fixture f;
            Screen s(f.ctx);
            QCOMPARE(s.dialog->objectName(), QString("frmConnection"));
            QCOMPARE(s.dialog->windowTitle(), QString("连接设置"));
            QCOMPARE(s.local()->text(), QString("本机存储文件"));
            QCOMPARE(s.shared()->text(), QString("共享存储（PostgreSQL）"));
            QVERIFY(s.local()->isChecked());
            QVERIFY(!s.url()->isEnabled());
            QVERIFY(s.url()->text().isEmpty());
            QVERIFY(!s.get<QLabel>("lblEnvironment")->isVisible());
            QVERIFY(s.get<QLabel>("lblPassword")->text().contains("~/.pgpass"));
            QVERIFY(s.get<QLabel>("lblPassword")->text().contains("PGPASSWORD"));

            Screen::pick(s.shared());
            QVERIFY(s.url()->isEnabled());
            Screen::pick(s.local());
            QVERIFY(!s.url()->isEnabled());
        }
        {
            Fixture f;
            f.writeConf("# the shop's server\npostgresql://kasse@10.0.0.5/laden\n");
            Screen s(f.ctx);
            QVERIFY(s.shared()->isChecked());
            QVERIFY(s.url()->isEnabled());
            QCOMPARE(s.url()->text(), QString("postgresql://kasse@10.0.0.5/laden"));
        }
    }

    void theEnvironmentVariableIsPointedOutAndTheFileStillEdited() {
        Fixture f;
        f.writeConf("postgresql://kasse@10.0.0.5/laden\n");
        {
            EnvironmentValue env(kUrlVariable, "postgresql://other@10.0.0.9/elsewhere");
            Screen s(f.ctx);
            auto* note = s.get<QLabel>("lblEnvironment");
            QVERIFY(note->isVisible());
            QVERIFY(note->text().contains("NORVEX_STORE_URL"));
            QVERIFY(note->text().contains("postgresql://other@10.0.0.9/elsewhere"));
            // The fields show what this dialog would save over, not the variable.
            QCOMPARE(s.url()->text(), QString("postgresql://kasse@10.0.0.5/laden"));
            s.url()->setText("postgresql://kasse@10.0.0.6/laden");
            s.click("btnSave");
            QCOMPARE(f.conf(), QByteArray("postgresql://kasse@10.0.0.6/laden\n"));
        }
        for (const char* withPassword : {"postgresql://other:geheim@10.0.0.9/elsewhere",
                                         "host=10.0.0.9 password=geheim dbname=elsewhere"}) {
            EnvironmentValue env(kUrlVariable, withPassword);
            Screen s(f.ctx);
            auto* note = s.get<QLabel>("lblEnvironment");
            QVERIFY(note->isVisible());
            QVERIFY(note->text().contains("NORVEX_STORE_URL"));
            QVERIFY2(!note->text().contains("geheim"), qPrintable(note->text()));
        }
    }

    void savingWritesExactlyTheUrlAndLocalRemovesIt() {
        Fixture f;
        const QString url = "postgresql://收银员@192.168.1.10:5432/norvex?sslmode=prefer";
        {
            Screen s(f.ctx);
            s.chooseShared("  " + url + " ");
            s.click("btnSave");
            QCOMPARE(f.prompter.shown.size(), 1);
            QCOMPARE(f.prompter.last().icon, PromptIcon::Information);
            QCOMPARE(f.prompter.last().text, QString("设置已保存，登录时使用新设置的存储。"));
            QVERIFY(!s.dialog->isVisible());
            QCOMPARE(s.dialog->result(), int(QDialog::Accepted));
        }
        QCOMPARE(f.conf(), url.toUtf8() + '\n');
        QCOMPARE(sharedStoreUrl(f.dir.path()), url);
        QCOMPARE(f.ctx.sharedStoreUrl(), url);

        f.prompter.clear();
        {
            Screen s(f.ctx);
            QCOMPARE(s.url()->text(), url);
            Screen::pick(s.local());
            s.click("btnSave");
            QCOMPARE(f.prompter.last().text, QString("设置已保存，登录时使用新设置的存储。"));
            QVERIFY(!s.dialog->isVisible());
        }
        QVERIFY(!f.confExists());
        QVERIFY(f.ctx.sharedStoreUrl().isEmpty());

        // Cancelling leaves the setting as it was.
        Screen s(f.ctx);
        s.chooseShared(url);
        s.click("btnCancel");
        QVERIFY(!s.dialog->isVisible());
        QVERIFY(!f.confExists());
    }

    void refusedUrlsWriteNothingAndKeepTheDialogOpen_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("told");
        QTest::newRow("password in the address") << "postgresql://kasse:geheim@10.0.0.5/laden"
                                                 << "不能包含密码";
        QTest::newRow("password as a keyword") << "host=10.0.0.5 dbname=laden password=geheim"
                                               << "不能包含密码";
        QTest::newRow("password as a parameter")
            << "postgresql://kasse@10.0.0.5/laden?password=geheim"
            << "不能包含密码";
        QTest::newRow("unreadable") << "postgresql://kasse@10.0.0.5/laden?nosuchoption=1"
                                    << "连接地址的格式不对";
        QTest::newRow("empty") << "   "
                               << "请输入共享存储的连接地址！";
    }
    void refusedUrlsWriteNothingAndKeepTheDialogOpen() {
        QFETCH(QString, url);
        QFETCH(QString, told);
        Fixture f;
        const QByteArray before = "postgresql://kasse@10.0.0.5/laden\n";
        f.writeConf(before);
        Screen s(f.ctx);
        s.chooseShared(url);
        s.click("btnSave");
        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.prompter.last().icon, PromptIcon::Warning);
        QVERIFY2(f.prompter.last().text.contains(told), qPrintable(f.prompter.last().text));
        QVERIFY(s.dialog->isVisible());
        QCOMPARE(f.conf(), before);
    }

    void testingAnUnreachableServerSaysSoAndWritesNothing() {
        Fixture f;
        Screen s(f.ctx);
        QVERIFY(!s.get<QPushButton>("btnTest")->isEnabled()); // nothing to test on the file
        s.chooseShared(kUnreachable);
        QVERIFY(s.get<QPushButton>("btnTest")->isEnabled());
        QCOMPARE(s.get<QPushButton>("btnTest")->text(), QString("测试连接"));
        s.click("btnTest");
        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.prompter.last().icon, PromptIcon::Warning);
        QVERIFY2(f.prompter.last().text.startsWith("无法连接到存储服务器"),
                 qPrintable(f.prompter.last().text));
        QVERIFY(!QApplication::overrideCursor()); // the wait cursor is gone again
        QVERIFY(s.dialog->isVisible());
        QVERIFY(!f.confExists());
    }

    void testingAThrowawayServerSucceeds() {
        if (!test::sharedStoreTests()) {
            QSKIP("NORVEX_TEST_STORE_URL names no throwaway server");
        }
        const QString url = test::freshSharedStoreUrl();
        Fixture f;
        Screen s(f.ctx);
        s.chooseShared(url);
        s.click("btnTest");
        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.prompter.last().text, QString("连接成功，可以使用。"));
        QCOMPARE(f.prompter.last().icon, PromptIcon::Information);
        QVERIFY(!f.confExists());
    }

    void savingFromTheLoginWindowOpensTheNamedStore() {
        if (!test::sharedStoreTests()) {
            QSKIP("NORVEX_TEST_STORE_URL names no throwaway server");
        }
        const QString url = test::freshSharedStoreUrl();
        Fixture f;
        f.ctx.openStore(); // the store file, as the program starts
        QVERIFY(!f.ctx.store().isShared());
        LoginWindow login(f.ctx);
        login.show();
        test::whenModal([&](QWidget* w) {
            w->findChild<QRadioButton*>("optShared")->click();
            w->findChild<QLineEdit*>("txtStoreUrl")->setText(url);
            w->findChild<QPushButton*>("btnSave")->click();
        });
        QTest::mouseClick(login.findChild<QPushButton*>("btnConnection"), Qt::LeftButton);
        QVERIFY(f.ctx.store().isShared());
        QCOMPARE(f.ctx.store().scalar("SELECT count(*) FROM czy").toLongLong(), 1LL);
        auto* operators = login.findChild<QComboBox*>("comCzy");
        QVERIFY(operators);
        QCOMPARE(operators->currentText(), QString("admin"));
    }

    void theLoginWindowOpensTheDialog() {
        Fixture f;
        f.writeConf("postgresql://kasse@10.0.0.5/laden\n");
        LoginWindow login(f.ctx);
        login.show();
        auto* button = login.findChild<QPushButton*>("btnConnection");
        QVERIFY(button);
        QCOMPARE(button->text(), QString("连接设置"));
        QString seenName, seenUrl;
        bool modal = false;
        test::whenModal([&](QWidget* w) {
            seenName = w->objectName();
            modal = w->isModal();
            if (auto* url = w->findChild<QLineEdit*>("txtStoreUrl")) {
                seenUrl = url->text();
            }
            if (auto* cancel = w->findChild<QPushButton*>("btnCancel")) {
                cancel->click();
            }
        });
        QTest::mouseClick(button, Qt::LeftButton); // returns once the dialog is closed
        QCOMPARE(seenName, QString("frmConnection"));
        QVERIFY(modal);
        QCOMPARE(seenUrl, QString("postgresql://kasse@10.0.0.5/laden"));
        QVERIFY(f.prompter.empty());
    }
};

QTEST_MAIN(ConnectionSettingsScreenTest)
#include "ConnectionSettingsScreenTest.moc"
