#pragma once

#include "EntryDialog.h"

#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace norvex {

class AppContext;
struct RechargeRules;

// The recharge rules ("充值规则设置"): amount bands, level ratios and the offer mode. Edits change
// only the two lists; "确定(&O)" stores everything at once, "取消(&C)" discards.
class RechargeRulesWindow : public QDialog {
    Q_OBJECT
public:
    explicit RechargeRulesWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Show the band dialog (Lv1) and the ratio dialog (Lv2).
    ShowDialog showBandDialog = execDialog, showRatioDialog = execDialog;

private slots:
    void addBand();
    void editBand();
    void deleteBand();
    void editRatio();
    void store();

private:
    void load();
    void modeChosen();
    RechargeRules rulesInLists() const;

    AppContext& ctx_;
    QRadioButton* Opt1;
    QGroupBox* Frame1;
    QTreeWidget* Lv1;
    QPushButton* cmdAdd1;
    QPushButton* cmdEdit1;
    QPushButton* cmdDel1;
    QRadioButton* Opt2;
    QGroupBox* Frame2;
    QTreeWidget* Lv2;
    QPushButton* cmdEdit2;
    QPushButton* cmdOK;
    QPushButton* cmdCC;
};

} // namespace norvex
