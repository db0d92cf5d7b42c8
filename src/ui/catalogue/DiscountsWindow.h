#pragma once

#include "EntryDialog.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace norvex {

class AppContext;

// The per-level discounts of one goods ("单项打折"): add, delete, and copy them to every goods
// of its category.
class DiscountsWindow : public QDialog {
    Q_OBJECT
public:
    explicit DiscountsWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Loads the goods and its discounts; false when the goods is not stored.
    bool SetInfo(const QString& spid);

    // Shows the add dialog.
    ShowDialog showEntryDialog = execDialog;

private slots:
    void add();
    void remove();
    void applyToCategory();

private:
    void appendRow(const QString& level, double zkl);

    AppContext& ctx_;
    QString theSpID;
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
