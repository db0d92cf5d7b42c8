#pragma once

#include "core/members/AdvancedSearch.h"
#include "ui/CardRouting.h"
#include "ui/catalogue/EntryDialog.h"
#include "ui/widgets/ReportList.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

namespace norvex {

class AppContext;

// The console's member management area: lists members page by page and runs the maintenance
// actions on the selected line.
class MemberListArea : public QWidget {
    Q_OBJECT
public:
    explicit MemberListArea(AppContext& ctx, QWidget* parent = nullptr);
    ~MemberListArea() override;

    // The query the list was last filled from, and the page shown (from 1).
    MemberQuery LastSql;
    int NowMberListPage = 1;

    // Fills lvMber with page NowMberListPage of the query and remembers it in LastSql.
    void showMberList(const MemberQuery& query);
    // Runs LastSql again; nothing when no list has been shown yet.
    void reloadList();
    bool hasList() const { return hasList_; }

    // What showing the area does: fills the level filter, takes the IC card reads into the
    // search box and focuses it. The first time it lists page 1 of every usable member; after
    // that the list stays as the operator left it.
    void enter();
    // Stops taking card reads; for the console when it shows another area.
    void leave();

    // The card number of the selected line (the first line until another is selected); empty
    // when the list has no lines.
    QString selectedCard() const;

    // Screens of other parts, opened with the selected card number after this area's checks.
    std::function<void(const QString& card)> openRecharge; // 会员充值
    std::function<void(const QString& card)> openTransfer; // 会员转账 (the member paying out)
    // Shows the member import window.
    ShowDialog showImportWindow = execDialog;

    // The simple search, the disabled list and the paging buttons' work.
    void query();
    void showDisabled();
    void pageUp();
    void pageDown();
    // Runs action i of CmdGl (0 to 8) with its checks.
    void runAction(int i);
    void reenable();

    QLineEdit* txtIDName;
    QComboBox* comLv;
    QPushButton* cmdQuery;
    QPushButton* cmdHquery;
    ReportList* lvMber;
    QPushButton* cmdPageUp;
    QPushButton* cmdPageDown;
    QLabel* lblPage; // "第 x / y 页，共 n 人"
    QPushButton* cmdShowJy;
    QPushButton* cmdQxjy;
    std::array<QPushButton*, 9> CmdGl{};
    QPushButton* btnImport; // 导入: members from a file; only for operators who may add members

private:
    // The shared opening checks of an action; false after showing the first refusal.
    bool allowed(int permission, const QString& missingText, const QString& walkInText);
    void addMember();
    void editMember();
    void deleteSelected();
    void disableSelected();
    void recharge();
    void transfer();
    void reportLost();
    void advancedSearch();
    void exportAll(bool printMode);
    void importFile();

    AppContext& ctx_;
    bool hasList_ = false;
    std::unique_ptr<CardTargetScope> cardScope_;
};

} // namespace norvex
