#pragma once

#include "ui/CardRouting.h"
#include "ui/widgets/ReportList.h"

#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <array>
#include <functional>
#include <memory>

namespace norvex {

class AppContext;

// The console's consumption area: find a member, show the account and its four record tabs,
// and start the counter operations on the member shown.
class ConsumptionArea : public QWidget {
    Q_OBJECT
public:
    explicit ConsumptionArea(AppContext& ctx, QWidget* parent = nullptr);
    ~ConsumptionArea() override;

    // The member shown: card number (empty when none) and state (0 usable; 3 expired).
    QString nowMberId;
    int NowMberSt = 0;

    void showMber(const QString& cardNumber);
    void showDetail(qint64 consumptionId);
    // Starts routing IC card reads here; held while this area is the active one.
    void activateCardTarget();
    void deactivateCardTarget();

    // Screens of other parts of the counter, opened after this area's checks pass. Each returns
    // true when something changed and the member should be shown again.
    std::function<bool()> openRecharge;      // 充值
    std::function<bool()> openRedeem;        // 兑换积分
    std::function<void()> openGoodsSale;     // 商品消费
    std::function<void()> openDirectSale;    // 直接消费
    std::function<void()> openReturn;        // 退货 (the consumption selected in lvInfo)
    std::function<bool(bool add)> openEvent; // 添加 / 修改 a member event
    std::function<void()> printRecharges;    // 打印充值记录
    std::function<void(const QString& photo)> showPhoto;

    QLabel* Label1;
    QLineEdit* txtMber;
    QPushButton* cmdFind;
    QFrame* picSel;
    ReportList* lvSel;
    QPushButton* cmdSelOK;
    QPushButton* cmdSelCC;

    QLabel *lblID, *lblName, *lblSex, *lblLv, *lblXfje, *lblXfcs, *lblKnye, *lblJf, *lblTel,
        *lblJrsj, *lblDqsj, *lblCzje, *lblLastJe, *lblLastTime, *lblPs;
    QPushButton* cmdShowPho;
    QPushButton* cmdNotMber;
    QPushButton* cmdCls;

    std::array<QPushButton*, 4> ButXf{};
    QStackedWidget* PicMem;
    ReportList* lvInfo;
    ReportList* lvXiangxi;
    QLabel* picShowXX;
    ReportList* lvCz;
    ReportList* lvTx;
    ReportList* lvDh;
    QPushButton *dcButton11, *dcButton12, *cmdTuihuo;
    QPushButton *cmdChongzhi, *cmdPrintCz;
    QPushButton *cmdAddsj, *cmdEditsj, *cmdDelsj;
    QPushButton *cmdDhjf, *cmdDelDhjl;

    // The four counter operations of the hot keys; each runs the button's checks.
    void recharge();
    void redeem();
    void goodsSale();
    void directSale();

private:
    QButtonGroup* tabs_ = nullptr; // ButXf as one exclusive choice
    void search();
    void pickSelected();
    void showTab(int index);
    void clearMember();
    void showPhotoOfMember();
    void returnGoods();
    void addEvent();
    void editEvent();
    void deleteEvent();
    void deleteRedemption();
    void printRechargeList();
    // The shared checks of a tab action; false after showing the first refusal.
    bool allowed(int permission, bool missing, const QString& missingText, const QString& action);

    AppContext& ctx_;
    std::unique_ptr<CardTargetScope> cardScope_;
};

} // namespace norvex
