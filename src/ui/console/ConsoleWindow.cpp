/*
 * Builds the main console: a side column of buttons, a stack of four work areas and a status bar
 * below. The work areas are the consumption area, the member list, a grid of report launchers and
 * a grid of settings launchers. The two member areas get callbacks that open transaction dialogs
 * and then refresh themselves; the launcher grids run reportScreens and settingsScreens entries by
 * index. showArea checks permissions and moves the card target to the chosen area, and the
 * destructor releases the same state. Leaving runs a handover through runHandover, either from the
 * operator-change button or on close.
 */
#include "ConsoleWindow.h"

#include "ChangePasswordDialog.h"
#include "ConsumptionArea.h"
#include "HandoverDialog.h"
#include "HelpWindow.h"
#include "HotKeys.h"
#include "MemberListArea.h"
#include "core/Version.h"
#include "devices/drawer/CashDrawer.h"
#include "devices/opener/DocumentOpener.h"
#include "ui/AppContext.h"
#include "ui/CardRouting.h"
#include "ui/Guard.h"
#include "ui/Skins.h"
#include "ui/catalogue/CardSettingsDialog.h"
#include "ui/catalogue/GoodsWindow.h"
#include "ui/catalogue/LevelsWindow.h"
#include "ui/catalogue/OperatorsWindow.h"
#include "ui/catalogue/ReaderLink.h"
#include "ui/catalogue/RechargeRulesWindow.h"
#include "ui/catalogue/ShopSettingsWindow.h"
#include "ui/maintenance/BackupDialog.h"
#include "ui/members/MemberDialog.h"
#include "ui/members/PhotoViewer.h"
#include "ui/members/ReminderDialog.h"
#include "ui/members/RemindersWindow.h"
#include "ui/reports/BalanceReport.h"
#include "ui/reports/ExportList.h"
#include "ui/reports/GoodsStatisticsReport.h"
#include "ui/reports/HandoverRecordsReport.h"
#include "ui/reports/LedgerReport.h"
#include "ui/reports/MemberConsumptionReport.h"
#include "ui/reports/OperationLogReport.h"
#include "ui/reports/RechargeRecordsReport.h"
#include "ui/reports/RedemptionRecordsReport.h"
#include "ui/reports/ReturnRecordsReport.h"
#include "ui/reports/TransferRecordsReport.h"
#include "ui/reports/TurnoverReport.h"
#include "ui/transactions/DirectSaleDialog.h"
#include "ui/transactions/GoodsSaleDialog.h"
#include "ui/transactions/LevelUpgradeDialog.h"
#include "ui/transactions/RechargeDialog.h"
#include "ui/transactions/RedemptionDialog.h"
#include "ui/transactions/ReturnDialog.h"
#include "ui/transactions/SmsAccountDialog.h"
#include "ui/transactions/SmsTemplatesDialog.h"
#include "ui/transactions/TransferDialog.h"
#include "ui/widgets/Controls.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QStatusBar>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace norvex {

namespace {

// Makes a flat tool button with a 40 pixel icon from the resource path :/icons/<icon>.png and the
// caption under it; the fixed minimum size keeps all launchers the same size in the grid.
QToolButton* launcher(QWidget* parent, const QString& name, const QString& caption,
                      const char* icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setIcon(QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(icon))));
    b->setIconSize(QSize(40, 40));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumSize(120, 84);
    return b;
}

// The program's version as the about box shows it.
QString versionText() {
    return QString::fromLatin1(kVersion);
}

} // namespace

// If reading the setting fails, shopName stays empty and the title shows empty brackets. The title
// pattern is the one ShopSettingsWindow::confirm writes after a save.
ConsoleWindow::ConsoleWindow(AppContext& ctx, QWidget* parent) : QMainWindow(parent), ctx_(ctx) {
    setObjectName("FrmMain");
    QString shopName;
    runGuarded(ctx_, this, [&] { shopName = ctx_.settings().readSetting("fdmc"); });
    setWindowTitle(QStringLiteral("Norvex会员管理系统 - [%1]").arg(shopName));

    // Work areas.
    PicXf = new ConsumptionArea(ctx_, this);
    // With add set, a new reminder is opened for the member on screen; otherwise the event whose
    // id is in the first column of lvTx's selected row is opened. Returns whether the dialog gave
    // back a value.
    PicXf->openEvent = [this](bool add) {
        if (add) {
            return ReminderDialog::run(ctx_, ReminderDialog::NewEvent{PicXf->nowMberId}, this)
                .has_value();
        }
        const qint64 selected = PicXf->lvTx->selectedCell(0).toLongLong();
        return ReminderDialog::run(ctx_, ReminderDialog::ExistingEvent{selected}, this).has_value();
    };
    PicXf->showPhoto = [this](const QString& path) { PhotoViewer::showPhoto(ctx_, this, path); };
    PicXf->openRecharge = [this] {
        return RechargeDialog::run(ctx_, PicXf->nowMberId, this).has_value();
    };
    PicXf->openRedeem = [this] {
        return runDialog<RedemptionDialog>(ctx_, PicXf->nowMberId, this).has_value();
    };
    // When setId refuses the member the sale dialog is never shown; the member is redisplayed only
    // when the sale produced a value.
    PicXf->openGoodsSale = [this] {
        GoodsSaleDialog screen(ctx_, this);
        if (!screen.setId(PicXf->nowMberId)) {
            return;
        }
        screen.exec();
        if (screen.value()) {
            PicXf->showMber(PicXf->nowMberId);
        }
    };
    PicXf->openDirectSale = [this] {
        if (runDialog<DirectSaleDialog>(ctx_, PicXf->nowMberId, this)) {
            PicXf->showMber(PicXf->nowMberId);
        }
    };
    // The selected row of lvInfo supplies the record to return; the member is redisplayed only
    // when the return went back to stored value.
    PicXf->openReturn = [this] {
        const auto returned = runDialog<ReturnDialog>(
            ctx_, PicXf->nowMberId, PicXf->lvInfo->selectedCell(0).toLongLong(), this);
        if (returned && returned->toStoredValue) {
            PicXf->showMber(PicXf->nowMberId);
        }
    };
    // The export is titled with the member's card number in front of the recharge-record caption.
    PicXf->printRecharges = [this] {
        exportReport(ctx_, this, PicXf->lvCz,
                     QStringLiteral("卡号：") + PicXf->nowMberId + QStringLiteral(" 充值记录报表"),
                     true);
    };

    PicGl = new MemberListArea(ctx_, this);
    PicGl->setObjectName("PicGl");
    // The member list reloads only after the recharge or transfer dialog gave a result.
    PicGl->openRecharge = [this](const QString& card) {
        if (RechargeDialog::run(ctx_, card, this)) {
            PicGl->reloadList();
        }
    };
    PicGl->openTransfer = [this](const QString& card) {
        if (TransferDialog::run(ctx_, card, this)) {
            PicGl->reloadList();
        }
    };

    PicTj = new QWidget(this);
    PicTj->setObjectName("PicTj");
    const QString reportCaptions[11] = {
        QStringLiteral("会员消费报表"), QStringLiteral("商品消费统计"),
        QStringLiteral("营业情况统计"), QStringLiteral("会员充值记录"),
        QStringLiteral("会员余额查询"), QStringLiteral("系统日志"),
        QStringLiteral("积分兑换记录"), QStringLiteral("会员转账记录"),
        QStringLiteral("会员退货记录"), QStringLiteral("交班记录"),
        QStringLiteral("余额积分明细")};
    // Each launcher its own picture, so a cashier finds a report by sight.
    const char* const reportIcons[11] = {"x-office-spreadsheet",
                                         "package-x-generic",
                                         "x-office-presentation",
                                         "accessories-calculator",
                                         "system-search",
                                         "text-x-generic",
                                         "trophy-gold",
                                         "mail-send-receive",
                                         "edit-undo",
                                         "x-office-calendar",
                                         "x-office-document"};
    auto* reportGrid = new QGridLayout(PicTj);
    // Index i ties caption, icon, object name and reportScreens[i] together. With four per row, i
    // = 10 lands at row 2, column 2, and the stretch on row 3 keeps the rows at the top.
    for (int i = 0; i < 11; ++i) {
        ImgReport[i] = launcher(PicTj, QStringLiteral("ImgReport%1").arg(i), reportCaptions[i],
                                reportIcons[i]);
        reportGrid->addWidget(ImgReport[i], i / 4, i % 4);
        connect(ImgReport[i], &QToolButton::clicked, this, [this, i] { launchReport(i); });
    }
    reportGrid->setRowStretch(3, 1);

    PicSz = new QWidget(this);
    PicSz->setObjectName("PicSz");
    const QString settingCaptions[9] = {
        QStringLiteral("商品管理"),        QStringLiteral("会员类别设置"),
        QStringLiteral("操作员管理"),      QStringLiteral("充值规则"),
        QStringLiteral("会员卡设置"),      QStringLiteral("其他设置"),
        QStringLiteral("数据库备份/恢复"), QStringLiteral("修改密码"),
        QStringLiteral("系统初始化")};
    const char* const settingIcons[9] = {"emblem-package",
                                         "system-users",
                                         "avatar-default",
                                         "document-properties",
                                         "preferences-desktop-peripherals",
                                         "preferences-system",
                                         "drive-harddisk",
                                         "dialog-password",
                                         "view-refresh"};
    auto* settingGrid = new QGridLayout(PicSz);
    // Same layout as the reports: nine launchers fill rows 0 and 1 and one cell of row 2, and
    // button i runs launchSetting(i).
    for (int i = 0; i < 9; ++i) {
        Imgsz[i] =
            launcher(PicSz, QStringLiteral("Imgsz%1").arg(i), settingCaptions[i], settingIcons[i]);
        settingGrid->addWidget(Imgsz[i], i / 4, i % 4);
        connect(Imgsz[i], &QToolButton::clicked, this, [this, i] { launchSetting(i); });
    }
    settingGrid->setRowStretch(3, 1);

    // Each settings screen runs modally on the stack and is destroyed when exec returns; slots 0
    // to 7 are filled here.
    settingsScreens[0] = [this] {
        GoodsWindow screen(ctx_, this);
        // The goods window is the parent of the export. The callback is only called while exec
        // runs, so the captured screen still exists.
        screen.exportList = [this, &screen](const ReportTable& goods) {
            exportReport(ctx_, &screen, goods, QStringLiteral("商品信息报表"), false);
        };
        screen.exec();
    };
    settingsScreens[1] = [this] {
        LevelsWindow screen(ctx_, this);
        screen.openUpgradeSettings = [this, &screen] {
            LevelUpgradeDialog upgrade(ctx_, &screen);
            upgrade.exec();
        };
        screen.exec();
    };
    settingsScreens[2] = [this] {
        OperatorsWindow screen(ctx_, this);
        screen.exec();
    };
    settingsScreens[3] = [this] {
        RechargeRulesWindow screen(ctx_, this);
        screen.exec();
    };
    settingsScreens[4] = [this] {
        CardSettingsDialog screen(ctx_, this);
        screen.exec();
    };
    settingsScreens[5] = [this] {
        ShopSettingsWindow screen(ctx_, this);
        screen.exec();
    };
    settingsScreens[6] = [this] {
        BackupDialog screen(ctx_, this);
        screen.exec();
    };
    settingsScreens[7] = [this] {
        ChangePasswordDialog screen(ctx_, this);
        screen.exec();
    };

    // Slots follow the order of reportCaptions, so launcher i opens the report at index i.
    reportScreens[0] = [this] { openModal<MemberConsumptionReport>(); };
    reportScreens[1] = [this] { openModal<GoodsStatisticsReport>(); };
    reportScreens[2] = [this] { openModal<TurnoverReport>(); };
    reportScreens[3] = [this] { openModal<RechargeRecordsReport>(); };
    reportScreens[4] = [this] { openModal<BalanceReport>(); };
    reportScreens[5] = [this] { openModal<OperationLogReport>(); };
    reportScreens[6] = [this] { openModal<RedemptionRecordsReport>(); };
    reportScreens[7] = [this] { openModal<TransferRecordsReport>(); };
    reportScreens[8] = [this] { openModal<ReturnRecordsReport>(); };
    reportScreens[9] = [this] { openModal<HandoverRecordsReport>(); };
    reportScreens[10] = [this] { openModal<LedgerReport>(); };

    // Stacking order fixes the indices showArea uses: 0 consumption, 1 member list, 2 reports, 3
    // settings.
    workAreas = new QStackedWidget(this);
    workAreas->setObjectName("workAreas");
    for (QWidget* area :
         {static_cast<QWidget*>(PicXf), static_cast<QWidget*>(PicGl), PicTj, PicSz}) {
        workAreas->addWidget(area);
    }

    // Area buttons and side buttons.
    cmdMemxf = namedButton(this, "cmdMemxf", QStringLiteral("会员消费"));
    cmdMemgl = namedButton(this, "cmdMemgl", QStringLiteral("会员管理"));
    cmdMemtj = namedButton(this, "cmdMemtj", QStringLiteral("统计报表"));
    cmdSysz = namedButton(this, "cmdSysz", QStringLiteral("系统设置"));
    int areaIndex = 0;
    for (QPushButton* b : {cmdMemxf, cmdMemgl, cmdMemtj, cmdSysz}) {
        b->setCheckable(true);
        b->setMinimumHeight(40);
        // areaIndex is captured by value at each turn, so the k-th button shows area k.
        connect(b, &QPushButton::clicked, this, [this, areaIndex] { showArea(areaIndex); });
        ++areaIndex;
    }
    dcButton6 = namedButton(this, "dcButton6", QStringLiteral("新增会员"));
    dcButton5 = namedButton(this, "dcButton5", QStringLiteral("会员提醒"));
    dcButton7 = namedButton(this, "dcButton7", QStringLiteral("更改操作员"));
    cmdHelp = namedButton(this, "cmdHelp", QStringLiteral("软件帮助"));
    cmdAbout = namedButton(this, "cmdAbout", QStringLiteral("关于本软件"));
    cmdExit = namedButton(this, "cmdExit", QStringLiteral("退出系统"));
    cmdConnect = namedButton(this, "cmdConnect", QStringLiteral("连接IC卡刷卡器(&C)"));
    // The reader-connect button is shown only when the session's cardMode is 0, the same case in
    // which status panel 2 shows the reader state.
    cmdConnect->setVisible(ctx_.session().cardMode == 0);
    cmdSkin = namedButton(this, "cmdSkin", QStringLiteral("操作界面(&U)"));
    cmdDxMoban = namedButton(this, "cmdDxMoban", QStringLiteral("短信模版(&M)"));
    cmdDxpt = namedButton(this, "cmdDxpt", QStringLiteral("短信平台(&S)"));

    mnuSkinList = new QMenu(QStringLiteral("换肤"), this);
    mnuSkinList->setObjectName("mnuSkinList");
    // One checkable action for each entry of skinTable; chooseSkin keeps exactly one of them
    // checked.
    for (int i = 0; i < kSkinCount; ++i) {
        mnuSkin[i] = mnuSkinList->addAction(QString::fromUtf8(skinTable()[i].caption));
        mnuSkin[i]->setObjectName(QStringLiteral("mnuSkin%1").arg(i));
        mnuSkin[i]->setCheckable(true);
        connect(mnuSkin[i], &QAction::triggered, this, [this, i] { chooseSkin(i); });
    }
    connect(cmdSkin, &QPushButton::clicked, this,
            [this] { mnuSkinList->popup(cmdSkin->mapToGlobal(QPoint(0, cmdSkin->height()))); });

    connect(dcButton6, &QPushButton::clicked, this, [this] {
        // Adding a member needs permission 1; without it only the denial message shows.
        if (!ctx_.session().hasPermission(1)) {
            ctx_.denyMessage(this);
            return;
        }
        MemberDialog screen(ctx_, this);
        screen.exec();
    });
    connect(dcButton5, &QPushButton::clicked, this, [this] {
        RemindersWindow screen(ctx_, this);
        screen.exec();
    });
    connect(dcButton7, &QPushButton::clicked, this, &ConsoleWindow::handOver);
    connect(cmdConnect, &QPushButton::clicked, this,
            [this] { connectReader(ctx_, StatusBar1[2], cmdConnect); });
    connect(cmdDxMoban, &QPushButton::clicked, this, [this] {
        SmsTemplatesDialog screen(ctx_, this);
        screen.exec();
    });
    connect(cmdDxpt, &QPushButton::clicked, this, [this] {
        SmsAccountDialog screen(ctx_, *ctx_.devices().sms, this);
        screen.exec();
    });
    connect(cmdHelp, &QPushButton::clicked, this, &ConsoleWindow::showHelp);
    connect(cmdAbout, &QPushButton::clicked, this, &ConsoleWindow::showAbout);
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {cmdMemxf, cmdMemgl, cmdMemtj, cmdSysz}) {
        side->addWidget(b);
    }
    side->addSpacing(16);
    for (QPushButton* b : {dcButton6, dcButton5, dcButton7, cmdConnect, cmdSkin, cmdDxMoban,
                           cmdDxpt, cmdHelp, cmdAbout, cmdExit}) {
        side->addWidget(b);
    }
    side->addStretch();
    auto* central = new QWidget(this);
    central->setObjectName("PicMain");
    auto* layout = new QHBoxLayout(central);
    layout->addLayout(side);
    layout->addWidget(workAreas, 1);
    setCentralWidget(central);

    // Status bar.
    auto* bar = new QStatusBar(this);
    bar->setObjectName("StatusBar1");
    setStatusBar(bar);
    const Session& session = ctx_.session();
    // Panels in order: 0 notices (the only one that stretches), 1 operator, 2 reader or card mode,
    // 3 clock, 4 drawer hint, 5 a fixed web address.
    const QString texts[6] = {
        QStringLiteral("欢迎使用Norvex软件"),
        QStringLiteral("操作员：") + session.currentOperator,
        session.cardMode != 0 ? QStringLiteral("磁条卡模式") : QStringLiteral("读卡器状态：未连接"),
        QString(),
        QStringLiteral("按下Home键打开钱箱"),
        QStringLiteral("www.norvex.cn"),
    };
    for (int i = 0; i < 6; ++i) {
        StatusBar1[i] = new QLabel(texts[i], bar);
        StatusBar1[i]->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i + 1));
        bar->addWidget(StatusBar1[i], i == 0 ? 1 : 0);
    }
    // Every announced notice replaces the text of panel 0.
    connect(&ctx_.notices(), &Notices::announced, StatusBar1[0], &QLabel::setText);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    connect(Timer1, &QTimer::timeout, this, &ConsoleWindow::showTime);
    // The timer refreshes the clock panel each second; showTime is also called at once so the
    // panel is not blank for the first second.
    Timer1->start(1000);
    showTime();

    // Kept as a callable shared by handOver and closeEvent; exitMode is false for an operator
    // change and true when the window closes.
    runHandover = [this](bool exitMode) { return HandoverDialog::run(ctx_, this, exitMode); };

    // The guard flags start clear for every console.
    ctx_.session().rechargeOpen = false;
    ctx_.session().goodsSaleOpen = false;
    ctx_.session().directSaleOpen = false;
    ctx_.session().redeemOpen = false;

    // Area 0 needs no permission, so this always succeeds and activates the consumption area's
    // card target.
    showArea(0);
    int skin = 0;
    runGuarded(ctx_, this,
               [&] { skin = settingInteger(ctx_.settings().readSetting("skin")).value_or(0); });
    // A stored skin number outside 0 to kSkinCount - 1 leaves no menu item checked.
    for (int i = 0; i < kSkinCount; ++i) {
        mnuSkin[i]->setChecked(i == skin);
    }
    PicXf->txtMber->setFocus(); // ready for the first swipe
    resize(1000, 700);          // restored size; within 1024x768 with the window frame
    // The hot keys are created last, after every widget they may reach exists.
    hotKeys_ = std::make_unique<HotKeys>(ctx_, *this);
}

ConsoleWindow::~ConsoleWindow() {
    // Tear-down runs in the same order showArea uses when leaving an area: hot keys first, then
    // any card target scope, the member list and the consumption area's card target.
    hotKeys_.reset();
    areaTarget_.reset();
    PicGl->leave();
    PicXf->deactivateCardTarget();
}

const QString& ConsoleWindow::nowMberId() const {
    return PicXf->nowMberId;
}

void ConsoleWindow::showMber(const QString& cardNumber) {
    PicXf->showMber(cardNumber);
}

void ConsoleWindow::showArea(int index) {
    // 0 means no permission is needed; the reports area needs permission 11 and the settings area
    // needs permission 4.
    static const int permissions[4] = {0, 0, 11, 4};
    QPushButton* buttons[4] = {cmdMemxf, cmdMemgl, cmdMemtj, cmdSysz};
    if (permissions[index] != 0 && !ctx_.session().hasPermission(permissions[index])) {
        // Clicking a checkable button toggles it, so on denial its check is reset to whether its
        // area is really shown. Example: denied reports while on area 0 leaves cmdMemtj unchecked.
        buttons[index]->setChecked(workAreas->currentIndex() == index);
        ctx_.denyMessage(this);
        return;
    }
    // Before switching, the reader restarts and the previous area's card target is released, so
    // the new area takes the target alone.
    restartReader(ctx_);
    areaTarget_.reset();
    PicXf->deactivateCardTarget();
    PicGl->leave();
    workAreas->setCurrentIndex(index);
    for (int i = 0; i < 4; ++i) {
        buttons[i]->setChecked(i == index);
    }
    if (index == 0) {
        PicXf->activateCardTarget();
    } else if (index == 1) {
        PicGl->enter();
    } else {
        // The report and settings areas hold a scope aimed at kCardNowhere until the next switch
        // or destruction.
        areaTarget_ = std::make_unique<CardTargetScope>(ctx_, kCardNowhere);
    }
}

void ConsoleWindow::launchSetting(int index) {
    // The busy state opens first and is closed on every path, the denial included; several
    // settings screens close it earlier themselves.
    ctx_.showBusy();
    restartReader(ctx_);
    // Operator management (2) and backup/restore (6) need permission 12.
    if ((index == 2 || index == 6) && !ctx_.session().hasPermission(12)) {
        ctx_.closeBusy();
        ctx_.denyMessage(this);
        return;
    }
    if (index == 8) {
        ctx_.prompter().question(this, PromptIcon::Question, QStringLiteral("提示信息"),
                                 QStringLiteral("是否初始化本系统"), true);
    } else if (settingsScreens[index]) {
        settingsScreens[index]();
    }
    ctx_.closeBusy();
}

void ConsoleWindow::launchReport(int index) {
    ctx_.showBusy();
    restartReader(ctx_);
    if (reportScreens[index]) {
        reportScreens[index]();
    }
    ctx_.closeBusy();
}

void ConsoleWindow::chooseSkin(int index) {
    // A failed write still checks the menu and applies the skin for this session.
    runGuarded(ctx_, this, [&] { ctx_.settings().writeSetting("skin", QString::number(index)); });
    for (int i = 0; i < kSkinCount; ++i) {
        mnuSkin[i]->setChecked(i == index);
    }
    applySkin(index);
    // Skins 1 and 2 give the console a light blue ground, the others a light grey one.
    const QColor ground =
        (index == 1 || index == 2) ? QColor(153, 204, 245) : QColor(224, 224, 224);
    centralWidget()->setStyleSheet(
        QStringLiteral("#PicMain { background-color: %1; }").arg(ground.name()));
}

void ConsoleWindow::openDrawer() {
    StatusBar1[4]->setText(QStringLiteral("正在打开钱箱..."));
    // Lets the new panel text paint before the drawer call while keeping keystrokes and clicks
    // queued.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Without a drawer device only the panel text changes.
    if (ctx_.devices().drawer) {
        ctx_.devices().drawer->openDrawer(ctx_.session().drawerPort); // a failure says nothing
    }
    StatusBar1[4]->setText(QStringLiteral("按下Home键打开钱箱"));
}

void ConsoleWindow::showHelp() {
    // One help window, read inside the program: no browser needed.
    auto* help = findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (!help) {
        // The window is a direct child of the console, so the lookup finds it again on the next
        // click; the opener may be null.
        help = new HelpWindow(ctx_.devices().opener.get(), this);
    }
    help->show();
    help->raise();
    help->activateWindow();
}

void ConsoleWindow::showAbout() {
    openDrawer();
    QDialog about(this);
    about.setObjectName("frmAbout");
    about.setWindowTitle(QStringLiteral("关于本软件"));
    auto* title = new QLabel(QStringLiteral("Norvex会员管理系统"), &about);
    auto* version = new QLabel(QStringLiteral("版本：") + versionText(), &about);
    auto* web = new QPushButton(QStringLiteral("www.norvex.cn"), &about);
    web->setObjectName("cmdWeb");
    auto* mail = new QPushButton(QStringLiteral("service@norvex.cn"), &about);
    mail->setObjectName("cmdMail");
    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), &about);
    ok->setObjectName("cmdOK");
    ok->setDefault(true);
    // The link buttons do nothing when no opener device exists.
    connect(web, &QPushButton::clicked, &about, [this] {
        if (ctx_.devices().opener) {
            ctx_.devices().opener->open(QUrl(QStringLiteral("https://www.norvex.cn")));
        }
    });
    connect(mail, &QPushButton::clicked, &about, [this] {
        if (ctx_.devices().opener) {
            ctx_.devices().opener->open(QUrl(QStringLiteral("mailto:service@norvex.cn")));
        }
    });
    connect(ok, &QPushButton::clicked, &about, &QDialog::accept);
    auto* layout = new QVBoxLayout(&about);
    layout->addWidget(title);
    layout->addWidget(version);
    layout->addWidget(web);
    layout->addWidget(mail);
    layout->addWidget(ok, 0, Qt::AlignRight);
    about.exec();
}

void ConsoleWindow::handOver() {
    // isJiaoban is set only after a successful handover, so the close that follows skips
    // closeEvent's own exit handover.
    if (runHandover && runHandover(false)) {
        isJiaoban = true;
        emit handedOver();
        close();
    }
}

void ConsoleWindow::closeEvent(QCloseEvent* event) {
    if (isJiaoban) {
        event->accept();
        return;
    }
    // Closing runs the exit-mode handover; declining it keeps the window open. An empty
    // runHandover lets the window close.
    const bool leave = runHandover ? runHandover(true) : true;
    if (!leave) {
        event->ignore();
        return;
    }
    // The hot keys are released before the window closes.
    hotKeys_.reset();
    event->accept();
}

void ConsoleWindow::showTime() {
    // Time comes from the context's clock, shown to the second.
    StatusBar1[3]->setText(ctx_.clock().now().toString("yyyy-MM-dd HH:mm:ss"));
}

} // namespace norvex
