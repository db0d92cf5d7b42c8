#pragma once

#include "FrmAddcz1.h"
#include "FrmAddcz2.h"

#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <functional>

namespace norvex {

class AppContext;
struct RechargeRules;

// The recharge rules ("充值规则设置"): amount bands, level ratios and the offer mode. Edits change
// only the two lists; "确定(&O)" stores everything at once, "取消(&C)" discards.
class FrmCzgz : public QDialog {
    Q_OBJECT
public:
    explicit FrmCzgz(AppContext& ctx, QWidget* parent = nullptr);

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

    // Show the band and ratio dialogs and return when the operator has answered them.
    std::function<void(FrmAddcz1&)> showBandDialog = [](FrmAddcz1& dialog) { dialog.exec(); };
    std::function<void(FrmAddcz2&)> showRatioDialog = [](FrmAddcz2& dialog) { dialog.exec(); };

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
};

} // namespace norvex
