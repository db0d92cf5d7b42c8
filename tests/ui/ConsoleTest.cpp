#include "Counter.h"
#include "Modal.h"
#include "Rows.h"
#include "Widgets.h"

#include "core/Version.h"
#include "devices/drawer/CashDrawer.h"
#include "devices/opener/DocumentOpener.h"
#include "ui/AppContext.h"
#include "ui/CardRouting.h"
#include "ui/console/ConsoleWindow.h"
#include "ui/console/ConsumptionArea.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

using namespace norvex;

namespace {

struct Console : test::Counter {
    std::unique_ptr<ConsoleWindow> main;

    explicit Console(const QString& permissions = "111111111111")
        : Counter(permissions, {{"qxdk", "/dev/ttyS0"}}) {
        test::addMember(ctx.store(), QStringLiteral("100000000001"),
                        {{"name", QStringLiteral("张三")},
                         {"lv", QStringLiteral("普通会员")},
                         {"st", 0},
                         {"createtime", clock.now()}});
        main = std::make_unique<ConsoleWindow>(ctx);
        main->show();
    }
    QStringList drawerPorts() {
        return static_cast<SimulatedCashDrawer&>(*ctx.devices().drawer).openedOn;
    }
    void click(const char* name) {
        QTest::mouseClick(main->findChild<QAbstractButton*>(name), Qt::LeftButton);
    }
};

} // namespace

class ConsoleTest : public QObject {
    Q_OBJECT
private slots:
    void workAreasNeedTheirPermissionsAndRouteCards() {
        Console c("1111111111011"); // 11 denied
        QCOMPARE(c.main->workAreas->currentIndex(), 0);
        QCOMPARE(c.ctx.session().cardTarget, int(kCardConsoleSearch));
        c.click("cmdMemtj");
        QCOMPARE(c.prompter.last().text, QString("您没有权限执行此操作！"));
        QCOMPARE(c.prompter.last().icon, PromptIcon::Warning);
        QCOMPARE(c.main->workAreas->currentIndex(), 0);
        QVERIFY(c.main->cmdMemxf->isChecked());
        QVERIFY(!c.main->cmdMemtj->isChecked());

        c.click("cmdMemgl");
        QCOMPARE(c.main->workAreas->currentIndex(), 1);
        QCOMPARE(c.ctx.session().cardTarget, int(kCardMemberList));
        c.click("cmdSysz");
        QCOMPARE(c.main->workAreas->currentIndex(), 3);
        QCOMPARE(c.ctx.session().cardTarget, int(kCardNowhere));
        c.click("cmdMemxf");
        QCOMPARE(c.ctx.session().cardTarget, int(kCardConsoleSearch));

        Console noSettings("111011101000");
        noSettings.click("cmdSysz");
        QCOMPARE(noSettings.prompter.last().text, QString("您没有权限执行此操作！"));
        QCOMPARE(noSettings.main->workAreas->currentIndex(), 0);
    }

    void everyReportLauncherOpensItsScreen() {
        Console c;
        c.click("cmdMemtj");
        const char* const screens[] = {"FrmMemXf", "FrmGoodsXf", "FrmYyqk",     "FrmCzjl",
                                       "FrmYuee",  "FrmRizhi",   "FrmJfcx",     "FrmZgjl",
                                       "FrmThjl",  "FrmJbgl",    "LedgerReport"};
        for (int i = 0; i < 11; ++i) {
            QString opened;
            test::whenModal([&](QWidget* w) {
                opened = w->objectName();
                static_cast<QDialog*>(w)->reject();
            });
            c.click(qPrintable(QStringLiteral("ImgReport%1").arg(i)));
            QCOMPARE(opened, QString::fromLatin1(screens[i]));
            // Each screen gives the card reader back to the console when it closes.
            QCOMPARE(c.ctx.session().cardTarget, int(kCardNowhere));
        }
    }

    void operatorAndBackupLaunchersNeedPermission12() {
        Console c("111111111110");
        int opened = 0;
        for (int i : {2, 6, 0}) {
            c.main->settingsScreens[i] = [&] { ++opened; };
        }
        c.click("cmdSysz");
        for (const char* name : {"Imgsz2", "Imgsz6"}) {
            c.prompter.clear();
            c.click(name);
            QCOMPARE(c.prompter.shown.size(), 1);
            QCOMPARE(c.prompter.last().text, QString("您没有权限执行此操作！"));
            QVERIFY(!c.ctx.busyNotice());
        }
        QCOMPARE(opened, 0);
        c.click("Imgsz0");
        QCOMPARE(opened, 1);
        QVERIFY(!c.ctx.busyNotice());

        c.prompter.clear();
        c.click("Imgsz8");
        QCOMPARE(c.prompter.last().title, QString("提示信息"));
        QCOMPARE(c.prompter.last().text, QString("是否初始化本系统"));
    }

    void hotKeysRespectTheirGuardFlags() {
        Console c;
        c.main->showMber("100000000001");
        int carts = 0;
        int recharges = 0;
        // A stand-in goods cart: marks itself open while it runs, as the real one does.
        c.main->PicXf->openGoodsSale = [&] {
            ++carts;
            c.ctx.session().goodsSaleOpen = true;
            QDialog cart(c.main.get());
            QTimer::singleShot(0, &cart, [&] {
                QTest::keyClick(&cart, Qt::Key_F5); // ignored: the cart is open
                QTest::keyClick(&cart, Qt::Key_F4); // opens the recharge over the cart
                QTest::keyClick(&cart, Qt::Key_Home);
                cart.accept();
            });
            cart.exec();
            c.ctx.session().goodsSaleOpen = false;
        };
        c.main->PicXf->openRecharge = [&] {
            ++recharges;
            return false;
        };
        QTest::keyClick(c.main->PicXf->txtMber, Qt::Key_F5);
        QCOMPARE(carts, 1);
        QCOMPARE(recharges, 1);
        QCOMPARE(c.drawerPorts(), QStringList{"/dev/ttyS0"});
        QCOMPARE(c.main->StatusBar1[4]->text(), QString("按下Home键打开钱箱"));

        QTest::keyClick(c.main->PicXf->txtMber, Qt::Key_F5);
        QCOMPARE(carts, 2); // the cart closed: F5 works again
        QCOMPARE(recharges, 2);

        c.ctx.session().rechargeOpen = true;
        QTest::keyClick(c.main->PicXf->txtMber, Qt::Key_F4);
        QCOMPARE(recharges, 2);

        // The key runs the button's own checks.
        c.main->PicXf->findChild<QPushButton*>("cmdCls")->click();
        QTest::keyClick(c.main->PicXf->txtMber, Qt::Key_F3);
        QCOMPARE(c.prompter.last().text, QString("请先指定会员！"));
    }

    void theMemberIsShownAgainOnlyAfterAPostingThatChangedIt() {
        Console c;
        c.main->showMber("100000000001");
        auto* name = c.main->PicXf->findChild<QLabel*>("lblName");
        QVERIFY(name);
        QCOMPARE(name->text(), QString("张三"));
        // Renamed behind the console's back: the panel shows it only when it reads the member.
        const auto rename = [&](const QString& to) {
            c.ctx.store().execute("UPDATE mber SET name = ? WHERE id = '100000000001'", {to});
        };
        const auto directSale = [&](bool post) {
            test::whenModal([post](QWidget* dialog) {
                QCOMPARE(dialog->objectName(), QString("FrmZhijieXf"));
                test::child<QRadioButton>(dialog, "optXj")->setChecked(true);
                test::child<QLineEdit>(dialog, "txtXfje")->setText("5");
                test::click(*dialog, post ? "cmdOK" : "cmdCC");
            });
            c.click("dcButton12");
        };
        const auto giveBack = [&](bool toStoredValue) {
            c.main->PicXf->lvInfo->selectRow(0);
            test::whenModal([toStoredValue](QWidget* dialog) {
                QCOMPARE(dialog->objectName(), QString("FrmTuihuo"));
                test::child<QRadioButton>(dialog, toStoredValue ? "Opt1" : "Opt2")
                    ->setChecked(true);
                test::child<QLineEdit>(dialog, "txtThje")->setText("1");
                test::click(*dialog, "cmdOK");
            });
            c.click("cmdTuihuo");
        };

        rename("李四");
        directSale(false);
        QCOMPARE(name->text(), QString("张三"));
        directSale(true);
        QCOMPARE(name->text(), QString("李四"));
        QCOMPARE(c.main->PicXf->lvInfo->table().rowCount(), 1);

        rename("王五");
        giveBack(false); // cash changes no amount of the member
        QCOMPARE(name->text(), QString("李四"));
        giveBack(true);
        QCOMPARE(name->text(), QString("王五"));
        QVERIFY2(c.prompter.empty(), qPrintable(c.prompter.empty() ? "" : c.prompter.last().text));
    }

    void skinMenuStoresAndTicksTheChoice() {
        Console c;
        c.main->mnuSkin[2]->trigger();
        QCOMPARE(c.ctx.settings().readSetting("skin"), QString("2"));
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(c.main->mnuSkin[i]->isChecked(), i == 2);
        }
        QVERIFY(c.main->centralWidget()->styleSheet().contains("#99ccf5"));
        QVERIFY(!qApp->styleSheet().isEmpty());
        c.main->mnuSkin[5]->trigger();
        QCOMPARE(c.ctx.settings().readSetting("skin"), QString("5"));
        QVERIFY(c.main->centralWidget()->styleSheet().contains("#e0e0e0"));
        QCOMPARE(c.main->mnuSkinList->actions().size(), 20);
        QCOMPARE(c.main->mnuSkin[13]->text(), QString("Aero"));
    }

    void helpAndAbout() {
        Console c;
        c.click("cmdHelp");
        auto* help = c.main->findChild<QDialog*>("FrmHelp");
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QCOMPARE(help->windowTitle(), QString("软件帮助"));
        auto* txtHelp = help->findChild<QTextBrowser*>("txtHelp");
        QVERIFY(txtHelp);
        QVERIFY(txtHelp->toPlainText().contains("软件帮助"));
        QVERIFY(txtHelp->toPlainText().contains("快捷键"));
        auto& opener = static_cast<RecordingDocumentOpener&>(*c.ctx.devices().opener);
        QVERIFY(opener.opened.isEmpty()); // no browser asked

        // A second click brings back the same window.
        help->close();
        c.click("cmdHelp");
        QCOMPARE(c.main->findChildren<QDialog*>("FrmHelp").size(), 1);
        QVERIFY(help->isVisible());

        // Links within the page stay in the window; outside addresses go to the opener.
        emit txtHelp->anchorClicked(QUrl("#top"));
        QVERIFY(opener.opened.isEmpty());
        QCOMPARE(txtHelp->source().toString(QUrl::RemoveFragment), QString("qrc:/help/index.html"));
        emit txtHelp->anchorClicked(QUrl("https://www.norvex.cn/"));
        QCOMPARE(opener.opened, QList<QUrl>{QUrl("https://www.norvex.cn/")});
        help->close();

        QString shown;
        test::whenModal([&](QWidget* about) {
            shown = about->objectName();
            static_cast<QDialog*>(about)->accept();
        });
        c.click("cmdAbout");
        QCOMPARE(shown, QString("frmAbout"));
        QCOMPARE(c.drawerPorts(), QStringList{"/dev/ttyS0"}); // the drawer opens first
    }

    void exitAsksAndCanBeCancelled() {
        Console c;
        QList<bool> modes;
        bool confirm = false;
        c.main->runHandover = [&](bool exitMode) {
            modes << exitMode;
            return confirm;
        };
        c.click("cmdExit");
        QVERIFY(c.main->isVisible());
        QCOMPARE(modes, QList<bool>{true});
        // Hot keys still work after the cancelled exit.
        QTest::keyClick(c.main->PicXf->txtMber, Qt::Key_Home);
        QCOMPARE(c.drawerPorts().size(), 1);

        QSignalSpy handedOver(c.main.get(), &ConsoleWindow::handedOver);
        confirm = true;
        c.click("dcButton7");
        QCOMPARE(modes, (QList<bool>{true, false}));
        QCOMPARE(handedOver.size(), 1);
        QVERIFY(!c.main->isVisible());
        QVERIFY(c.main->isJiaoban);
    }

    void theAboutBoxShowsTheProgramsVersion() {
        Console c;
        QStringList labels;
        test::whenModal([&](QWidget* about) {
            for (const QLabel* label : about->findChildren<QLabel*>()) {
                labels << label->text();
            }
            static_cast<QDialog*>(about)->accept();
        });
        c.click("cmdAbout");
        QVERIFY2(labels.contains(QStringLiteral("版本：") + QString::fromLatin1(kVersion)),
                 qPrintable(labels.join(" | ")));
    }
};

QTEST_MAIN(ConsoleTest)
#include "ConsoleTest.moc"
