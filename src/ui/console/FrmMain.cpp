/*
 * Builds the operator's main window around a ConsumptionArea and wires that area's member-event
 * and photo hooks to dialogs. It also sets up a six-panel status bar whose fourth panel is a clock
 * that Timer1 refreshes each second. NowMberID and ShowMber forward to the area.
 */
#include "FrmMain.h"

#include "ConsumptionArea.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/members/FrmAddremind.h"
#include "ui/members/frmVP.h"

#include <QStatusBar>

namespace norvex {

FrmMain::FrmMain(AppContext& ctx, QWidget* parent) : QMainWindow(parent), ctx_(ctx) {
    setObjectName("FrmMain");
    QString shopName;
    // If reading the shop name fails, the guard handles the error and the title shows empty
    // brackets.
    runGuarded(ctx_, this, [&] { shopName = ctx_.settings().ReadSetting("fdmc"); });
    setWindowTitle(QStringLiteral("Norvex会员管理系统 - [%1]").arg(shopName));

    PicXf = new ConsumptionArea(ctx_, this);
    setCentralWidget(PicXf);
    PicXf->openEvent = [this](bool add) {
        FrmAddremind dialog(ctx_, this);
        dialog.SetMember(PicXf->NowMberID);
        if (!add) {
            // When editing, the event to change is the first column of the row selected in lvTx.
            dialog.SetEventID(PicXf->lvTx->selectedCell(0).toLongLong());
        }
        dialog.SetMode(add);
        dialog.exec();
        // IsOK tells the area whether the member should be shown again.
        return dialog.IsOK;
    };
    PicXf->showPhoto = [this](const QString& path) { frmVP::showPhoto(ctx_, this, path); };
    PicXf->activateCardTarget();
    PicXf->txtMber->setFocus(); // ready for the first swipe

    auto* bar = new QStatusBar(this);
    bar->setObjectName("StatusBar1");
    setStatusBar(bar);
    const Session& session = ctx_.session();
    const QString texts[6] = {
        QStringLiteral("欢迎使用Norvex软件"),
        QStringLiteral("操作员：") + session.CurrentOperator,
        session.CardMode != 0 ? QStringLiteral("磁条卡模式") : QStringLiteral("读卡器状态：未连接"),
        QString(),
        QStringLiteral("按下Home键打开钱箱"),
        QStringLiteral("www.norvex.cn"),
    };
    for (int i = 0; i < 6; ++i) {
        StatusBar1[i] = new QLabel(texts[i], bar);
        StatusBar1[i]->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i + 1));
        // Only the welcome panel stretches; the other panels keep the width of their text.
        bar->addWidget(StatusBar1[i], i == 0 ? 1 : 0);
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    connect(Timer1, &QTimer::timeout, this, &FrmMain::showTime);
    Timer1->start(1000);
    // Filled at once so the clock panel is not blank during the first second.
    showTime();
    resize(1024, 700);
}

const QString& FrmMain::NowMberID() const {
    return PicXf->NowMberID;
}

void FrmMain::ShowMber(const QString& cardNumber) {
    PicXf->ShowMber(cardNumber);
}

void FrmMain::showTime() {
    StatusBar1[3]->setText(ctx_.clock().now().toString("yyyy-MM-dd HH:mm:ss"));
}

} // namespace norvex
