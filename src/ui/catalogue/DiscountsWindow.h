#pragma once

#include "EntryDialog.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace norvex {

class AppContext;

// The per-level discounts of the goods given by its code ("单项打折"): add, delete, and copy
// them to every goods of its category.
class DiscountsWindow : public QDialog {
    Q_OBJECT
public:
    DiscountsWindow(AppContext& ctx, const QString& spid, QWidget* parent = nullptr);

    // False when the goods is not stored: there is nothing to show.
    bool goodsFound() const { return found_; }

    // Shows the add dialog.
    ShowDialog showEntryDialog = execDialog;

private slots:
    void add();
    void remove();
    void applyToCategory();

private:
    void load();
    void appendRow(const QString& level, double zkl);

    AppContext& ctx_;
    const QString theSpID;
    bool found_ = false;
    double price_ = 0;
    QLabel* lblID;
    QLabel* lblName;
    QLabel* lblSj;
    QTreeWidget* Lv;
    QPushButton* cmdAdd;
    QPushButton* cmdDel;
    QPushButton* cmdAllLb;
    QPushButton* cmdClose;
};

} // namespace norvex
