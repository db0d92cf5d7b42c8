/*
 * Builds the member area's widgets and connects each button to a slot. Each slot checks the
 * operator's permission and the selected line before calling the store's member functions. Every
 * listing goes through showMberList, which stores the query in LastSql and uses the page in
 * NowMberListPage. Paging, reloading after a change and exporting all reuse LastSql, so a simple
 * search, the disabled list and an advanced search each set the page to 1 first. Store calls run
 * inside runGuarded, and every caller stops when it returns false. While the area is shown,
 * cardScope_ sends IC card reads into txtIDName and runs query.
 */
#include "MemberListArea.h"

#include "core/members/Member.h"
#include "core/members/MemberList.h"
#include "core/members/Registration.h"
#include "core/store/Schema.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/import/ImportWindow.h"
#include "ui/members/AdvancedSearchDialog.h"
#include "ui/members/LossReportDialog.h"
#include "ui/members/MemberDialog.h"
#include "ui/reports/ExportList.h"
#include "ui/widgets/Controls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace norvex {

namespace {

// Shared warning for the edit, delete, disable, recharge and loss actions when the list has no
// line to act on.
const QString kNoMember = QStringLiteral("没有指定会员！");

// True only for the walk-in member's card number, which allowed refuses for the actions that pass
// a walk-in text.
bool isWalkIn(const QString& card) {
    return card == QLatin1String(kWalkInCardNumber);
}

} // namespace

MemberListArea::MemberListArea(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    txtIDName = new QLineEdit(this);
    txtIDName->setObjectName("txtIDName");
    comLv = new QComboBox(this);
    comLv->setObjectName("comLv");
    // Index 0 means no level filter, and query passes a level only for later indexes.
    comLv->addItem(QStringLiteral("不限制"));
    cmdQuery = namedButton(this, "cmdQuery", QStringLiteral("查询"));
    cmdHquery = namedButton(this, "cmdHquery", QStringLiteral("高级查询"));

    lvMber = new ReportList(this);
    lvMber->setObjectName("lvMber");
    lvMber->setTable({memberListHeaders(), {}});

    cmdPageUp = namedButton(this, "cmdPageUp", QStringLiteral("上一页"));
    cmdPageDown = namedButton(this, "cmdPageDown", QStringLiteral("下一页"));
    cmdShowJy = namedButton(this, "cmdShowJy", QStringLiteral("列出已禁用的会员"));
    cmdQxjy = namedButton(this, "cmdQxjy", QStringLiteral("取消禁用选中会员"));
    // Paging stays off until showMberList shows a page that has a neighbour.
    cmdPageUp->setEnabled(false);
    cmdPageDown->setEnabled(false);
    lblPage = new QLabel(this);
    lblPage->setObjectName("lblPage");

    const char* const names[9] = {"CmdGl0", "CmdGl1", "CmdGl2", "CmdGl3", "CmdGl4",
                                  "CmdGl5", "CmdGl6", "CmdGl7", "CmdGl8"};
    const QString captions[9] = {
        QStringLiteral("添加会员"),  QStringLiteral("修改会员"), QStringLiteral("删除会员"),
        QStringLiteral("禁用"),      QStringLiteral("会员充值"), QStringLiteral("会员转账"),
        QStringLiteral("导出Excel"), QStringLiteral("打印"),     QStringLiteral("挂失")};
    auto* actions = new QVBoxLayout;
    // Each button captures its own index, so button i runs case i of runAction, and the order of
    // names and captions must follow those cases.
    for (int i = 0; i < 9; ++i) {
        CmdGl[i] = namedButton(this, names[i], captions[i]);
        actions->addWidget(CmdGl[i]);
        connect(CmdGl[i], &QPushButton::clicked, this, [this, i] { runAction(i); });
    }
    btnImport = namedButton(this, "btnImport", QStringLiteral("导入"));
    // Import needs permission 1, the same permission as adding a member. enter sets this again for
    // the current operator, and importFile checks it once more on each click.
    btnImport->setEnabled(ctx_.session().hasPermission(1));
    actions->addWidget(btnImport);
    connect(btnImport, &QPushButton::clicked, this, &MemberListArea::importFile);
    actions->addStretch();

    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("会员编号或姓名："), this));
    search->addWidget(txtIDName, 1);
    search->addWidget(new QLabel(QStringLiteral("会员等级："), this));
    search->addWidget(comLv);
    search->addWidget(cmdQuery);
    search->addWidget(cmdHquery);

    auto* paging = new QHBoxLayout;
    paging->addWidget(cmdShowJy);
    paging->addWidget(cmdQxjy);
    paging->addStretch();
    paging->addWidget(lblPage);
    paging->addWidget(cmdPageUp);
    paging->addWidget(cmdPageDown);

    auto* listSide = new QVBoxLayout;
    listSide->addLayout(search);
    listSide->addWidget(lvMber, 1);
    listSide->addLayout(paging);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(listSide, 1);
    layout->addLayout(actions);

    connect(cmdQuery, &QPushButton::clicked, this, &MemberListArea::query);
    connect(txtIDName, &QLineEdit::returnPressed, this, &MemberListArea::query);
    connect(cmdHquery, &QPushButton::clicked, this, &MemberListArea::advancedSearch);
    connect(cmdShowJy, &QPushButton::clicked, this, &MemberListArea::showDisabled);
    connect(cmdQxjy, &QPushButton::clicked, this, &MemberListArea::reenable);
    connect(cmdPageUp, &QPushButton::clicked, this, &MemberListArea::pageUp);
    connect(cmdPageDown, &QPushButton::clicked, this, &MemberListArea::pageDown);
    // A double-click runs the edit action with the same checks as the edit button.
    connect(lvMber, &QTreeView::doubleClicked, this, [this] { runAction(1); });
}

MemberListArea::~MemberListArea() = default;

void MemberListArea::enter() {
    comLv->clear();
    comLv->addItem(QStringLiteral("不限制"));
    // The level names go after the fixed first item, so a failed read leaves only the no-filter
    // choice.
    runGuarded(ctx_, this, [&] { comLv->addItems(levelNames(ctx_.store())); });
    comLv->setCurrentIndex(0);
    // The operator may have changed since the area was last shown.
    btnImport->setEnabled(ctx_.session().hasPermission(1));
    // The previous scope is destroyed before the new one is built, so at most one card scope of
    // this area exists at a time; leave destroys it again.
    cardScope_.reset();
    cardScope_ =
        std::make_unique<CardTargetScope>(ctx_, kCardMemberList, txtIDName, [this] { query(); });
    // Only the first showing lists members. Later showings keep LastSql, the page and the list as
    // the operator left them.
    if (!hasList_) {
        NowMberListPage = 1;
        showMberList(simpleMemberSearch(QString(), QString()));
    }
    txtIDName->selectAll();
    txtIDName->setFocus();
}

void MemberListArea::leave() {
    cardScope_.reset();
}

void MemberListArea::showMberList(const MemberQuery& query) {
    // Clearing first means a failed count or page read leaves only the headers rather than the old
    // lines.
    lvMber->setTable({memberListHeaders(), {}});
    ctx_.showBusy();
    // The search and disabled-list buttons stay off while the list is filled and come back on
    // whether or not the read failed.
    cmdQuery->setEnabled(false);
    cmdShowJy->setEnabled(false);
    restartReader(ctx_);
    // LastSql and hasList_ are set before the store is read, so after a failed read reloadList and
    // the paging buttons still repeat this query.
    LastSql = query;
    hasList_ = true;
    const int page = NowMberListPage;
    int members = 0;
    ReportTable lines{memberListHeaders(), {}};
    runGuarded(ctx_, this, [&] {
        members = countMemberQuery(ctx_.store(), query);
        // A page outside 1 to the page count is not read, and its lines stay empty.
        if (page >= 1 && page <= memberListPages(members)) {
            lines = memberListPage(ctx_.store(), query, page);
        }
    });
    const int pages = memberListPages(members);
    const bool onPage = page >= 1 && page <= pages;
    // Worked case: with 3 pages and page 3 shown, down is off and up is on; on page 1 of 1 both
    // are off.
    cmdPageDown->setEnabled(onPage && page < pages);
    cmdPageUp->setEnabled(onPage && page > 1 && pages > 1);
    // A page past the end (the list shrank under a reload) shows as page 0 until a new search.
    lblPage->setText(
        QStringLiteral("第 %1 / %2 页，共 %3 人").arg(onPage ? page : 0).arg(pages).arg(members));
    lvMber->setTable(std::move(lines));
    // The first line is selected so that actions have a target without a click.
    if (!lvMber->isEmpty()) {
        lvMber->selectRow(0);
    }
    ctx_.closeBusy();
    cmdQuery->setEnabled(true);
    cmdShowJy->setEnabled(true);
}

void MemberListArea::reloadList() {
    if (hasList_) {
        showMberList(LastSql);
    }
}

QString MemberListArea::selectedCard() const {
    if (lvMber->isEmpty()) {
        return {};
    }
    // A list with lines but no selection gives row -1, which is read as the first line.
    const int row = lvMber->selectedRow();
    return lvMber->table().cell(row < 0 ? 0 : row, 0);
}

void MemberListArea::query() {
    NowMberListPage = 1;
    // An empty level is passed when index 0 is chosen, and the level's text otherwise.
    const QString level = comLv->currentIndex() > 0 ? comLv->currentText() : QString();
    MemberQuery search;
    if (!runGuarded(ctx_, this, [&] {
            search =
                simpleMemberSearch(ctx_.store(), ctx_.memberSearch(), txtIDName->text(), level);
        })) {
        // When building the search fails, the old lines stay on screen.
        return;
    }
    showMberList(search);
    txtIDName->selectAll();
    txtIDName->setFocus();
}

void MemberListArea::showDisabled() {
    NowMberListPage = 1;
    showMberList(disabledMembers());
}

void MemberListArea::pageUp() {
    // This relies on cmdPageUp being enabled only above page 1, and pageDown relies on cmdPageDown
    // being enabled only below the last page.
    --NowMberListPage;
    showMberList(LastSql);
}

void MemberListArea::pageDown() {
    ++NowMberListPage;
    showMberList(LastSql);
}

void MemberListArea::reenable() {
    const QString card = selectedCard();
    if (card.isEmpty()) {
        return;
    }
    // The success message appears only when the store call did not fail.
    if (runGuarded(ctx_, this, [&] { reenableMember(ctx_.store(), card); })) {
        ctx_.prompter().inform(this, QStringLiteral("操作已成功！"));
    }
}

// Checks run in order and stop at the first refusal: the permission (skipped when permission is
// 0), then a selected line, then the walk-in card (skipped when walkInText is empty). For example,
// reportLost passes 0 and needs no permission, and recharge passes an empty walkInText.
bool MemberListArea::allowed(int permission, const QString& missingText,
                             const QString& walkInText) {
    if (permission > 0 && !ctx_.session().hasPermission(permission)) {
        ctx_.denyMessage(this);
        return false;
    }
    const QString card = selectedCard();
    if (card.isEmpty()) {
        ctx_.prompter().warn(this, missingText);
        return false;
    }
    if (!walkInText.isEmpty() && isWalkIn(card)) {
        ctx_.prompter().warn(this, walkInText);
        return false;
    }
    return true;
}

void MemberListArea::runAction(int i) {
    // The indexes follow the CmdGl buttons. Indexes 6 and 7 share one export, and 7 prints it; any
    // other index does nothing.
    switch (i) {
    case 0:
        addMember();
        break;
    case 1:
        editMember();
        break;
    case 2:
        deleteSelected();
        break;
    case 3:
        disableSelected();
        break;
    case 4:
        recharge();
        break;
    case 5:
        transfer();
        break;
    case 6:
    case 7:
        exportAll(i == 7);
        break;
    case 8:
        reportLost();
        break;
    default:
        break;
    }
}

void MemberListArea::exportAll(bool printMode) {
    // Every line of the query, not only the page on screen.
    ReportTable lines{memberListHeaders(), {}};
    // With no list shown yet, the export gets only the headers; a failed read stops before
    // anything is exported.
    if (hasList_ &&
        !runGuarded(ctx_, this, [&] { lines = memberListTable(ctx_.store(), LastSql); })) {
        return;
    }
    exportReport(ctx_, this, lines, QStringLiteral("会员信息"), printMode);
}

void MemberListArea::importFile() {
    if (!ctx_.session().hasPermission(1)) {
        ctx_.denyMessage(this);
        return;
    }
    // The window is shown through showImportWindow, and its imported count decides whether the
    // list is refreshed.
    ImportWindow window(ctx_, ImportKind::Members, this);
    showImportWindow(window);
    if (window.importedCount() == 0) {
        return;
    }
    if (hasList_) {
        reloadList();
    } else {
        // Without hasList_, reloadList would do nothing, so an import before the first listing
        // shows page 1 of the default listing instead.
        NowMberListPage = 1;
        showMberList(simpleMemberSearch(QString(), QString()));
    }
}

void MemberListArea::addMember() {
    if (!ctx_.session().hasPermission(1)) {
        ctx_.denyMessage(this);
        return;
    }
    MemberDialog editor(ctx_, this);
    editor.exec();
    // New members may belong on the page shown.
    if (editor.savedCount() > 0) {
        reloadList();
    }
}

void MemberListArea::editMember() {
    if (!allowed(10, kNoMember, QStringLiteral("无卡用户不允许被修改！"))) {
        return;
    }
    const QString card = selectedCard();
    // member stays empty when no member has the card. That case goes on to MemberDialog, whose
    // hasMember check reports it.
    std::optional<Member> member;
    if (!runGuarded(ctx_, this, [&] { member = findMember(ctx_.store(), card); })) {
        return;
    }
    // Lost or disabled members are refused before the editor opens.
    if (member && !member->usable()) {
        ctx_.prompter().warn(this, QStringLiteral("选中会员已被挂失或禁用，不能修改信息！"));
        return;
    }
    MemberDialog editor(ctx_, card, this);
    if (!editor.hasMember()) {
        ctx_.prompter().warn(this, QStringLiteral("此会员不存在！"));
        return;
    }
    editor.exec();
    // The line shows the name, level, phone and note the editor may have changed.
    if (editor.savedCount() > 0) {
        reloadList();
    }
}

void MemberListArea::deleteSelected() {
    if (!allowed(10, kNoMember, QStringLiteral("无卡用户不允许被删除！"))) {
        return;
    }
    if (!ctx_.prompter().confirm(this, QStringLiteral("是否删除选定会员？"), false)) {
        return;
    }
    const QString card = selectedCard();
    MemberDeletion outcome;
    if (!runGuarded(ctx_, this, [&] {
            outcome = deleteMember(ctx_.store(), ctx_.session().actor(), card, ctx_.clock().now());
        })) {
        return;
    }
    // The store can refuse a deletion and gives its reason in outcome.refusal. The list is
    // reloaded only after an actual deletion.
    if (!outcome.deleted) {
        ctx_.prompter().warn(this, outcome.refusal);
        return;
    }
    reloadList();
}

void MemberListArea::disableSelected() {
    if (!allowed(9, kNoMember, QStringLiteral("无卡用户不允许被禁用！"))) {
        return;
    }
    if (!ctx_.prompter().confirm(this, QStringLiteral("您确实要禁用选中的会员吗？"))) {
        return;
    }
    const QString card = selectedCard();
    // NotFound is the starting value, so a card the store no longer finds shows no message; the
    // list is still reloaded once the store call succeeds.
    DisableOutcome outcome = DisableOutcome::NotFound;
    if (!runGuarded(ctx_, this,
                    [&] { outcome = disableMember(ctx_.store(), ctx_.session().actor(), card); })) {
        return;
    }
    if (outcome == DisableOutcome::AlreadyUnusable) {
        ctx_.prompter().warn(this,
                             QStringLiteral("选中会员的状态已经是禁用或挂失状态，不能操作！"));
    } else if (outcome == DisableOutcome::Disabled) {
        ctx_.prompter().warn(this, QStringLiteral("禁用成功！"));
    }
    reloadList();
}

void MemberListArea::recharge() {
    // The walk-in member is left to the recharge screen, which refuses it itself.
    if (!allowed(5, kNoMember, QString())) {
        return;
    }
    const QString card = selectedCard();
    QString refusal;
    if (!runGuarded(ctx_, this, [&] {
            refusal = moneyActionRefusal(ctx_.store(), card, MemberMoneyAction::Recharge,
                                         ctx_.clock().now());
        })) {
        return;
    }
    // An empty refusal means the store allows the recharge. If openRecharge is not set, nothing
    // opens.
    if (!refusal.isEmpty()) {
        ctx_.prompter().warn(this, refusal);
        return;
    }
    if (openRecharge) {
        openRecharge(card);
    }
}

void MemberListArea::transfer() {
    if (!allowed(6, QStringLiteral("没有指定转出会员！"), QStringLiteral("无卡用户不允许转账！"))) {
        return;
    }
    const QString card = selectedCard();
    QString refusal;
    if (!runGuarded(ctx_, this, [&] {
            refusal = moneyActionRefusal(ctx_.store(), card, MemberMoneyAction::Transfer,
                                         ctx_.clock().now());
        })) {
        return;
    }
    // As with recharge, an empty refusal lets openTransfer run when it is set.
    if (!refusal.isEmpty()) {
        ctx_.prompter().warn(this, refusal);
        return;
    }
    if (openTransfer) {
        openTransfer(card);
    }
}

void MemberListArea::reportLost() {
    if (!allowed(0, kNoMember, QStringLiteral("无卡用户不允许被挂失！"))) {
        return;
    }
    // The list is reloaded only when the loss dialog gives a true result.
    if (runDialog<LossReportDialog>(ctx_, selectedCard(), this)) {
        reloadList();
    }
}

void MemberListArea::advancedSearch() {
    // A cancelled dialog gives no query and leaves the list as it is; a chosen query starts at
    // page 1.
    if (const auto query = runDialog<AdvancedSearchDialog>(ctx_, this)) {
        NowMberListPage = 1;
        showMberList(*query);
    }
}

} // namespace norvex
