#pragma once

#include "EntryDialog.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace norvex {

class AppContext;

// The operators ("操作员设置"): their names, the twelve permissions of the selected one (each
// tick stored at once), adding and deleting.
class OperatorsWindow : public QDialog {
    Q_OBJECT
public:
    explicit OperatorsWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Shows the add dialog.
    ShowDialog showAddDialog = execDialog;

private slots:
    void selectOperator();
    void permissionClicked();
    void add();
    void remove();

private:
    void fillNames();
    void clearPermissions();
    void showPermissions(const QString& permissions);

    AppContext& ctx_;
    QString SelectedOperator;
    bool filling_ = false; // ticks set by the screen itself are not stored
    QListWidget* listName;
    QListWidget* listPer;
    QLabel* lblAdmin;
    QLabel* picShow;
    QPushButton* cmdAdd;
    QPushButton* cmdDel;
    QPushButton* cmdClose;
};

} // namespace norvex
