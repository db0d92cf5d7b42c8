#pragma once

#include "EntryDialog.h"

#include "core/catalogue/Goods.h"
#include "core/reports/ReportTable.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <optional>

namespace norvex {

class AppContext;

// The catalogue ("商品设置"): categories, goods, their enabled state and per-level discounts.
class GoodsWindow : public QDialog {
    Q_OBJECT
public:
    explicit GoodsWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Exports the goods list ("商品信息报表"); "导出为Excel" stays disabled while it is not set.
    std::function<void(const ReportTable&)> exportList;
    // Show the goods entry dialog and the discounts of the selected goods.
    ShowDialog showEntryDialog = execDialog;
    ShowDialog showDiscountDialog = execDialog;
    ShowDialog showImportWindow = execDialog;

    // The goods list as shown, for export.
    ReportTable goodsTable() const;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void categoryClicked(QListWidgetItem* item);
    void find();
    void disabledSwitched();
    void addCategory();
    void deleteCategory();
    void addGoods();
    void editGoods();
    void deleteGoods();
    void setGoodsState(bool enabled);
    void discounts();
    void exportGoods();
    void importGoods();
    void showMenu(const QPoint& pos);

private:
    void fill(const GoodsQuery& query);
    void setRow(QTreeWidgetItem* item, const Goods& goods);
    void countRows();
    void fillCategories();
    QTreeWidgetItem* selectedGoods() const;

    AppContext& ctx_;
    std::optional<GoodsQuery> lastQuery_;
    QListWidget* Lb;
    QPushButton* cmdAddLb;
    QPushButton* cmdDelLb;
    QLineEdit* txtIDName;
    QPushButton* cmdFind;
    QCheckBox* chkXsjy;
    QTreeWidget* lvSp;
    QLabel* lblAll;
    QLabel* picShow;
    QPushButton* cmdAddgoods;
    QPushButton* cmdEditgoods;
    QPushButton* cmdDelgoods;
    QPushButton* cmdDiscount;
    QPushButton* cmdExcel;
    QPushButton* btnImport; // 导入: goods from a file; only with the settings right
    QPushButton* cmdClose;
    QMenu* mnuRight;
    QAction* mnuEdit;
    QAction* mnuDel;
    QAction* mnuDis;
    QAction* mnuEna;
};

} // namespace norvex
