/*
 * Builds the consumption work area: a search row that finds a member by card number or name, a
 * pick list for several hits, a grid of member fields, and four paged record lists with their
 * action buttons. A search ends in showMber, which loads the whole account inside runGuarded and
 * fills every label and list. nowMberId and NowMberSt record the member shown and gate the actions
 * through allowed(). Actions call optional callbacks such as openRecharge or openEvent, and those
 * that return true make showMber reload the same member. activateCardTarget binds card input to
 * the search box through a CardTargetScope, and deactivateCardTarget drops that binding.
 */
#include "ConsumptionArea.h"

#include "core/members/MemberAccount.h"
#include "core/members/MemberSearch.h"
#include "core/members/Reminders.h"
#include "core/reports/ReportTotals.h"
#include "core/store/Amount.h"
#include "core/store/Schema.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace norvex {

namespace {

// Creates a named ReportList that has the given column headers and no rows; search later copies
// these headers to build a hit table that fits the pick list.
ReportList* list(QWidget* parent, const char* name, const QStringList& headers) {
    auto* l = new ReportList(parent);
    l->setObjectName(name);
    l->setTable(ReportTable{headers, {}});
    return l;
}

} // namespace

ConsumptionArea::ConsumptionArea(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName("PicXf");
    // With cardMode 0 the text box and find button are hidden, leaving only the prompt to swipe an
    // IC card; any other mode lets the operator type a number or a name.
    const bool magnetic = ctx_.session().cardMode != 0;

    // Search row and pick list.
    Label1 = new QLabel(
        magnetic ? QStringLiteral("请输入会员编号或姓名：") : QStringLiteral("请刷会员IC卡"), this);
    Label1->setObjectName("Label1");
    txtMber = new QLineEdit(this);
    txtMber->setObjectName("txtMber");
    cmdFind = namedButton(this, "cmdFind", QStringLiteral("查询"));
    txtMber->setVisible(magnetic);
    cmdFind->setVisible(magnetic);
    cmdNotMber = namedButton(this, "cmdNotMber", QStringLiteral("非会员消费(&N)"));
    cmdCls = namedButton(this, "cmdCls", QStringLiteral("清除当前信息(&C)"));

    picSel = new QFrame(this);
    picSel->setObjectName("picSel");
    picSel->setFrameShape(QFrame::StyledPanel);
    lvSel = list(picSel, "lvSel", {"卡号", "姓名", "会员类型"});
    cmdSelOK = namedButton(picSel, "cmdSelOK", QStringLiteral("确定"));
    cmdSelCC = namedButton(picSel, "cmdSelCC", QStringLiteral("取消"));
    auto* selButtons = buttonRow({cmdSelOK, cmdSelCC});
    auto* selLayout = new QVBoxLayout(picSel);
    selLayout->addWidget(lvSel);
    selLayout->addLayout(selButtons);
    picSel->hide();

    // Member panel.
    auto* panel = new QGridLayout;
    // Each field uses two grid columns: the caption, right aligned, at column*2 and the selectable
    // value at column*2+1. A field in column 2 therefore lands in grid columns 4 and 5.
    auto field = [&](const char* name, const QString& caption, int row, int column) {
        auto* value = new QLabel(this);
        value->setObjectName(name);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        panel->addWidget(new QLabel(caption, this), row, column * 2, Qt::AlignRight);
        panel->addWidget(value, row, column * 2 + 1);
        return value;
    };
    lblID = field("lblID", QStringLiteral("会员卡号："), 0, 0);
    lblName = field("lblName", QStringLiteral("会员姓名："), 0, 1);
    lblSex = field("lblSex", QStringLiteral("会员性别："), 0, 2);
    lblLv = field("lblLv", QStringLiteral("会员等级："), 1, 0);
    lblXfje = field("lblXfje", QStringLiteral("消费金额："), 1, 1);
    lblXfcs = field("lblXfcs", QStringLiteral("消费次数："), 1, 2);
    lblKnye = field("lblKnye", QStringLiteral("卡内余额："), 2, 0);
    lblJf = field("lblJf", QStringLiteral("目前积分："), 2, 1);
    lblTel = field("lblTel", QStringLiteral("联系电话："), 2, 2);
    lblJrsj = field("lblJrsj", QStringLiteral("加入时间："), 3, 0);
    lblDqsj = field("lblDqsj", QStringLiteral("到期时间："), 3, 1);
    lblCzje = field("lblCzje", QStringLiteral("累计充值金额："), 3, 2);
    lblLastJe = field("lblLastJe", QStringLiteral("最后一次消费金额："), 4, 0);
    lblLastTime = field("lblLastTime", QStringLiteral("最后一次消费时间："), 4, 1);
    lblPs = field("lblPs", QStringLiteral("备注："), 4, 2);
    cmdShowPho = namedButton(this, "cmdShowPho", QStringLiteral("查看照片(&V)"));
    cmdShowPho->hide();

    // The four record tabs.
    const QString tabCaptions[4] = {QStringLiteral("会员消费记录"), QStringLiteral("会员充值"),
                                    QStringLiteral("会员事件记录"), QStringLiteral("商品兑换记录")};
    auto* tabRow = new QHBoxLayout;
    // namedButton gets an empty name, so the object name is set afterwards; i is captured by value
    // so each button opens its own page.
    for (int i = 0; i < 4; ++i) {
        ButXf[i] = namedButton(this, "", tabCaptions[i]);
        ButXf[i]->setObjectName(QStringLiteral("ButXf%1").arg(i));
        tabRow->addWidget(ButXf[i]);
        connect(ButXf[i], &QPushButton::clicked, this, [this, i] { showTab(i); });
    }
    tabRow->addStretch();
    // tabs_ groups the four tab buttons so that markSelected can highlight the one matching the
    // page shown.
    tabs_ = tabButtons(this, {ButXf[0], ButXf[1], ButXf[2], ButXf[3]});
    PicMem = new QStackedWidget(this);
    PicMem->setObjectName("PicMem");
    // The stack index of each page comes from the order of the page() calls, not from the index
    // argument, which only names the widget. The four calls below must stay in tab order for
    // showTab(i) to match ButXf[i]. The buttons are reparented into the page.
    auto page = [&](int index, QWidget* content, std::initializer_list<QPushButton*> buttons) {
        auto* w = new QWidget(PicMem);
        w->setObjectName(QStringLiteral("PicMem%1").arg(index));
        auto* row = new QHBoxLayout;
        for (QPushButton* b : buttons) {
            b->setParent(w);
            row->addWidget(b);
        }
        row->addStretch();
        auto* layout = new QVBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content, 1);
        layout->addLayout(row);
        PicMem->addWidget(w);
    };

    auto* consumptions = new QWidget(this);
    lvInfo =
        list(consumptions, "lvInfo", {"编号", "消费时间", "消费金额", "积分", "操作员", "备注"});
    lvXiangxi = list(consumptions, "lvXiangxi",
                     {"商品编码", "商品名称", "单价", "折扣", "折后单价", "数量", "积分", "金额"});
    // Shown by showDetail while the goods lines of a consumption load, then hidden again.
    picShowXX = new QLabel(QStringLiteral("正在载入所选消费记录的购买详细商品..."), consumptions);
    picShowXX->setObjectName("picShowXX");
    picShowXX->hide();
    auto* consumptionLayout = new QVBoxLayout(consumptions);
    consumptionLayout->setContentsMargins(0, 0, 0, 0);
    // The consumption list and the goods detail list share the page height in the ratio 3 to 2.
    consumptionLayout->addWidget(lvInfo, 3);
    consumptionLayout->addWidget(picShowXX);
    consumptionLayout->addWidget(lvXiangxi, 2);
    dcButton11 = namedButton(this, "dcButton11", QStringLiteral("商品消费(F5)"));
    dcButton12 = namedButton(this, "dcButton12", QStringLiteral("直接消费(F6)"));
    cmdTuihuo = namedButton(this, "cmdTuihuo", QStringLiteral("退货"));
    page(0, consumptions, {dcButton11, dcButton12, cmdTuihuo});

    lvCz = list(this, "lvCz",
                {"流水编号", "充值时间", "实收金额", "实际入账", "优惠说明", "操作员", "备注"});
    cmdChongzhi = namedButton(this, "cmdChongzhi", QStringLiteral("充值(F4)"));
    cmdPrintCz = namedButton(this, "cmdPrintCz", QStringLiteral("打印充值记录"));
    page(1, lvCz, {cmdChongzhi, cmdPrintCz});

    lvTx = list(this, "lvTx", {"编号", "提醒时间", "事件类型", "事件内容", "操作员"});
    cmdAddsj = namedButton(this, "cmdAddsj", QStringLiteral("添加"));
    cmdEditsj = namedButton(this, "cmdEditsj", QStringLiteral("修改"));
    cmdDelsj = namedButton(this, "cmdDelsj", QStringLiteral("删除"));
    page(2, lvTx, {cmdAddsj, cmdEditsj, cmdDelsj});

    lvDh = list(this, "lvDh", {"流水编号", "兑换时间", "兑换积分", "兑换说明", "操作员"});
    cmdDhjf = namedButton(this, "cmdDhjf", QStringLiteral("兑换积分(F3)"));
    cmdDelDhjl = namedButton(this, "cmdDelDhjl", QStringLiteral("删除兑换记录"));
    page(3, lvDh, {cmdDhjf, cmdDelDhjl});

    // Layout.
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(Label1);
    searchRow->addWidget(txtMber, 1);
    searchRow->addWidget(cmdFind);
    searchRow->addSpacing(16);
    searchRow->addWidget(cmdNotMber);
    searchRow->addWidget(cmdCls);
    searchRow->addWidget(cmdShowPho);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(picSel);
    layout->addLayout(panel);
    layout->addLayout(tabRow);
    layout->addWidget(PicMem, 1);

    // Behaviour.
    connect(cmdFind, &QPushButton::clicked, this, &ConsumptionArea::search);
    // search disables cmdFind while it runs, so this check makes an Enter press during a running
    // search do nothing.
    connect(txtMber, &QLineEdit::returnPressed, this, [this] {
        if (cmdFind->isEnabled()) {
            search();
        }
    });
    connect(cmdSelOK, &QPushButton::clicked, this, &ConsumptionArea::pickSelected);
    connect(lvSel, &ReportList::rowActivated, this, &ConsumptionArea::pickSelected);
    connect(cmdSelCC, &QPushButton::clicked, picSel, &QWidget::hide);
    // A walk-in sale reuses the normal search path with the fixed kWalkInCardNumber; if no member
    // matches that number, the usual not-found warning appears.
    connect(cmdNotMber, &QPushButton::clicked, this, [this] {
        txtMber->setText(QString::fromLatin1(kWalkInCardNumber));
        search();
    });
    connect(cmdCls, &QPushButton::clicked, this, &ConsumptionArea::clearMember);
    connect(cmdShowPho, &QPushButton::clicked, this, &ConsumptionArea::showPhotoOfMember);
    // Column 0 of lvInfo holds the consumption id, so clicking a row loads that consumption's
    // goods lines.
    connect(lvInfo, &ReportList::rowClicked, this, [this](int row) {
        restartReader(ctx_);
        showDetail(lvInfo->table().cell(row, 0).toLongLong());
    });
    connect(cmdChongzhi, &QPushButton::clicked, this, &ConsumptionArea::recharge);
    connect(cmdDhjf, &QPushButton::clicked, this, &ConsumptionArea::redeem);
    connect(dcButton11, &QPushButton::clicked, this, &ConsumptionArea::goodsSale);
    connect(dcButton12, &QPushButton::clicked, this, &ConsumptionArea::directSale);
    connect(cmdTuihuo, &QPushButton::clicked, this, &ConsumptionArea::returnGoods);
    connect(cmdAddsj, &QPushButton::clicked, this, &ConsumptionArea::addEvent);
    connect(cmdEditsj, &QPushButton::clicked, this, &ConsumptionArea::editEvent);
    connect(cmdDelsj, &QPushButton::clicked, this, &ConsumptionArea::deleteEvent);
    connect(cmdDelDhjl, &QPushButton::clicked, this, &ConsumptionArea::deleteRedemption);
    connect(cmdPrintCz, &QPushButton::clicked, this, &ConsumptionArea::printRechargeList);

    // The area opens on the consumption records page.
    showTab(0);
}

ConsumptionArea::~ConsumptionArea() = default;

// The old scope is released before the new one is built, so repeated calls leave exactly one scope
// bound to txtMber.
void ConsumptionArea::activateCardTarget() {
    cardScope_.reset();
    cardScope_ =
        std::make_unique<CardTargetScope>(ctx_, kCardConsoleSearch, txtMber, [this] { search(); });
}

void ConsumptionArea::deactivateCardTarget() {
    cardScope_.reset();
}

void ConsumptionArea::showTab(int index) {
    PicMem->setCurrentIndex(index);
    markSelected(tabs_, index);
}

// In magnetic mode memberSearch returns up to 14 hits for the text; otherwise findMember gives at
// most one. No hit warns, one hit shows that member, and several fill the pick list. cmdFind is
// enabled again at the end even when runGuarded reports a failure.
void ConsumptionArea::search() {
    const bool magnetic = ctx_.session().cardMode != 0;
    lvSel->clear();
    cmdFind->setEnabled(false);
    if (magnetic) {
        restartReader(ctx_);
    }
    const QString text = txtMber->text();
    // Rows are card number, name and level, matching the pick list columns; column 0 is what
    // showMber and pickSelected read.
    ReportTable hits{lvSel->table().headers, {}};
    const bool read = runGuarded(ctx_, this, [&] {
        if (magnetic) {
            for (const MemberHit& hit : ctx_.memberSearch().search(text, 14)) {
                hits.rows.append({hit.id, hit.name, hit.level});
            }
        } else if (const std::optional<Member> m = findMember(ctx_.store(), text)) {
            hits.rows.append({m->id, m->name, m->level});
        }
    });
    if (read) {
        if (hits.isEmpty()) {
            ctx_.prompter().warn(this, QStringLiteral("您查找的会员不存在！"));
            // Only cardMode 1 selects the text after a miss and clears it after a hit, ready for
            // the next entry; other modes leave the box as it is.
            if (ctx_.session().cardMode == 1) {
                txtMber->selectAll();
                txtMber->setFocus();
            }
        } else if (hits.rowCount() == 1) {
            showMber(hits.cell(0, 0));
            if (ctx_.session().cardMode == 1) {
                txtMber->clear();
                txtMber->setFocus();
            }
        } else {
            lvSel->setTable(hits);
            picSel->show();
            lvSel->setFocus();
        }
    }
    cmdFind->setEnabled(true);
}

// An empty column 0 means no row is selected, so the pick list stays open and nothing is shown.
void ConsumptionArea::pickSelected() {
    const QString card = lvSel->selectedCell(0);
    if (card.isEmpty()) {
        return;
    }
    picSel->hide();
    txtMber->clear();
    txtMber->setFocus();
    restartReader(ctx_);
    showMber(card);
}

// The four lists are emptied before loading. If the load fails, the method returns with those
// lists empty and the labels still showing what they held before.
void ConsumptionArea::showMber(const QString& cardNumber) {
    lvInfo->clear();
    lvCz->clear();
    lvTx->clear();
    lvDh->clear();
    ctx_.showBusy();
    restartReader(ctx_);
    MemberAccount account;
    if (!runGuarded(ctx_, this, [&] { account = loadMemberAccount(ctx_.store(), cardNumber); })) {
        return;
    }
    // nowMberId and NowMberSt change only when the account has a member. Without one the labels
    // keep their previous text while the lists take the account's tables.
    if (const std::optional<Member>& m = account.member) {
        nowMberId = cardNumber;
        lblID->setText(m->id);
        lblName->setText(m->name);
        lblSex->setText(sexText(m->sex));
        lblLv->setText(m->level);
        lblKnye->setText(amountText(m->balance, ctx_.session().decimals));
        lblJf->setText(QString::number(m->points));
        lblTel->setText(m->phone);
        lblJrsj->setText(shownTime(m->createdAt));
        lblDqsj->setText(m->hasExpiry ? shownTime(m->expiry) : QStringLiteral("无限制"));
        lblCzje->setText(amountText(m->totalRecharged, ctx_.session().decimals));
        lblPs->setText(m->remark);
        // A non-zero state makes allowed() refuse every action; it is computed from the member and
        // the current time.
        NowMberSt = memberState(*m, ctx_.clock().now());
        cmdShowPho->setVisible(!m->photo.isEmpty());
    } else {
        lvXiangxi->clear();
    }
    const int decimals = ctx_.session().decimals;
    padAmounts(account.consumptions, {QStringLiteral("消费金额")}, decimals);
    padAmounts(account.recharges, {QStringLiteral("实收金额"), QStringLiteral("实际入账")},
               decimals);
    lvInfo->setTable(account.consumptions);
    lblXfje->setText(amountText(account.consumptionTotal, ctx_.session().decimals));
    lblXfcs->setText(QString::number(account.consumptions.rowCount()) + QStringLiteral("次"));
    lvCz->setTable(account.recharges);
    lvTx->setTable(account.events);
    lvDh->setTable(account.redemptions);
    // Row 0 of the consumption table supplies the last-consumption fields: column 2 is the amount,
    // column 1 the time and column 0 the id whose goods lines are loaded.
    if (account.consumptions.isEmpty()) {
        lblLastJe->setText(amountText(Money(), decimals));
        lblLastTime->setText(QStringLiteral("无"));
        lvXiangxi->clear();
    } else {
        lblLastJe->setText(account.consumptions.cell(0, 2));
        lblLastTime->setText(account.consumptions.cell(0, 1));
        showDetail(account.consumptions.cell(0, 0).toLongLong());
    }
    ctx_.closeBusy();
}

// The goods lines are padded in the three price columns to the session's decimals. picShowXX is
// hidden again whether or not the load succeeded.
void ConsumptionArea::showDetail(qint64 consumptionId) {
    lvXiangxi->clear();
    picShowXX->show();
    restartReader(ctx_);
    runGuarded(ctx_, this, [&] {
        ReportTable lines = loadConsumptionDetail(ctx_.store(), consumptionId);
        padAmounts(lines,
                   {QStringLiteral("单价"), QStringLiteral("折后单价"), QStringLiteral("金额")},
                   ctx_.session().decimals);
        lvXiangxi->setTable(lines);
    });
    picShowXX->hide();
}

// Resets the shown member so that actions needing a member are refused again until the next
// search.
void ConsumptionArea::clearMember() {
    nowMberId.clear();
    NowMberSt = 0;
    for (QLabel* label : {lblID, lblName, lblSex, lblLv, lblXfje, lblXfcs, lblKnye, lblJf, lblTel,
                          lblJrsj, lblDqsj, lblCzje, lblLastJe, lblLastTime, lblPs}) {
        label->clear();
    }
    cmdShowPho->hide();
    for (ReportList* l : {lvInfo, lvXiangxi, lvDh, lvTx, lvCz}) {
        l->clear();
    }
}

void ConsumptionArea::showPhotoOfMember() {
    std::optional<Member> m;
    // The member is read again by nowMberId for its photo. A failed read, a missing member or an
    // unset showPhoto callback ends the method without showing anything.
    if (!runGuarded(ctx_, this, [&] { m = findMember(ctx_.store(), nowMberId); }) || !m) {
        return;
    }
    if (showPhoto) {
        showPhoto(m->photo);
    }
}

// The checks run in order: permission (0 skips it), then the missing condition, then the member
// state. For example, recharge with no member shown and permission 5 granted passes the first
// check and stops at the second with the missing-member warning.
bool ConsumptionArea::allowed(int permission, bool missing, const QString& missingText,
                              const QString& action) {
    if (permission > 0 && !ctx_.session().hasPermission(permission)) {
        ctx_.denyMessage(this);
        return false;
    }
    if (missing) {
        ctx_.prompter().warn(this, missingText);
        return false;
    }
    if (NowMberSt != 0) {
        ctx_.prompter().warn(
            this, QStringLiteral("当前会员的状态处于不可用状态，不能进行%1！").arg(action));
        return false;
    }
    return true;
}

// The member is reloaded only when the recharge callback reports true, so the balance and lists
// show the new recharge.
void ConsumptionArea::recharge() {
    if (allowed(5, nowMberId.isEmpty(), QStringLiteral("请先指定会员！"), QStringLiteral("充值")) &&
        openRecharge && openRecharge()) {
        showMber(nowMberId);
    }
}

// Permission 7 governs redemption; a true result from openRedeem reloads the member to show the
// new points.
void ConsumptionArea::redeem() {
    if (allowed(7, nowMberId.isEmpty(), QStringLiteral("请先指定会员！"), QStringLiteral("兑换")) &&
        openRedeem && openRedeem()) {
        showMber(nowMberId);
    }
}

// Goods and direct sales do not reload here; both need permission 2.
void ConsumptionArea::goodsSale() {
    if (allowed(2, nowMberId.isEmpty(), QStringLiteral("请先指定会员！"), QStringLiteral("消费")) &&
        openGoodsSale) {
        openGoodsSale();
    }
}

void ConsumptionArea::directSale() {
    if (allowed(2, nowMberId.isEmpty(), QStringLiteral("请先指定会员！"), QStringLiteral("消费")) &&
        openDirectSale) {
        openDirectSale();
    }
}

// A return needs consumption records on screen rather than a member id, and permission 3.
void ConsumptionArea::returnGoods() {
    if (allowed(3, lvInfo->isEmpty(), QStringLiteral("没有指定消费记录！"),
                QStringLiteral("退货")) &&
        openReturn) {
        openReturn();
    }
}

// Permission 0 skips the permission check; adding an event still needs a member and an active
// state.
void ConsumptionArea::addEvent() {
    if (allowed(0, nowMberId.isEmpty(), QStringLiteral("没有指定会员！"), QStringLiteral("添加")) &&
        openEvent && openEvent(true)) {
        showMber(nowMberId);
    }
}

// Editing needs rows in lvTx; openEvent(false) selects edit mode, while add mode uses true.
void ConsumptionArea::editEvent() {
    if (allowed(0, lvTx->isEmpty(), QStringLiteral("没有指定事件记录！"), QStringLiteral("修改")) &&
        openEvent && openEvent(false)) {
        showMber(nowMberId);
    }
}

// Only the member-state check and a confirmation stand before deletion; the event id is read from
// column 0 of the selected row.
void ConsumptionArea::deleteEvent() {
    if (!allowed(0, lvTx->isEmpty(), QStringLiteral("没有指定事件记录！"),
                 QStringLiteral("删除"))) {
        return;
    }
    if (!ctx_.prompter().confirm(this, QStringLiteral("是否删除选中提醒事件？"))) {
        return;
    }
    const qint64 id = lvTx->selectedCell(0).toLongLong();
    if (runGuarded(ctx_, this, [&] { deleteMemberEvent(ctx_.store(), id); })) {
        showMber(nowMberId);
    }
}

void ConsumptionArea::deleteRedemption() {
    if (!allowed(0, lvDh->isEmpty(), QStringLiteral("没有指定兑换记录！"),
                 QStringLiteral("删除"))) {
        return;
    }
    // The confirmation tells the operator that the redeemed points go back to the member.
    if (!ctx_.prompter().confirm(
            this, QStringLiteral("删除兑换记录后积分将返还给会员，是否删除选中兑换记录？"))) {
        return;
    }
    const qint64 id = lvDh->selectedCell(0).toLongLong();
    std::optional<qint64> givenBack;
    if (runGuarded(ctx_, this, [&] {
            givenBack = norvex::deleteRedemption(ctx_.store(), ctx_.session().actor(), nowMberId,
                                                 id, ctx_.clock().now());
        })) {
        // An empty result means the points were not returned; the warning is shown, but the member
        // is still reloaded to show the current records.
        if (!givenBack) {
            ctx_.prompter().warn(this, QString::fromUtf8(kPointsOutOfRange));
        }
        showMber(nowMberId);
    }
}

// Printing depends on the printRecharges callback; nothing happens while it is unset.
void ConsumptionArea::printRechargeList() {
    if (printRecharges) {
        printRecharges();
    }
}

} // namespace norvex
