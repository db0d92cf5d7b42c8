#pragma once

#include "OperatorDialog.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <functional>

namespace norvex {

class AppContext;

// The operators ("操作员设置"): their names, the twelve permissions of the selected one (each
// tick stored at once), adding and deleting.
class OperatorsWindow : public QDialog {
    Q_OBJECT
public:
    explicit OperatorsWindow(AppContext& ctx, QWidget* parent = nullptr);

    QListWidget* listName;
    QListWidget* listPer;
    QLabel* lblAdmin;
    QLabel* picShow;
    QPushButton* cmdAdd;
    QPushButton* cmdDel;
    QPushButton* cmdClose;

    // Shows the add dialog and returns when the operator has answered it.
    std::function<void(OperatorDialog&)> showAddDialog = [](OperatorDialog& dialog) {
        dialog.exec();
    };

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
};

} // namespace norvex
