#pragma once

#include "ui/widgets/ResultDialog.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace norvex {

class AppContext;

// Entry of one level's upgrade threshold ("设置升级所需积分"), starting from the current one.
class UpgradePointsDialog : public ResultDialog<qint32> {
    Q_OBJECT
public:
    UpgradePointsDialog(AppContext& ctx, const QString& levelName, const QString& threshold,
                        QWidget* parent = nullptr);

private slots:
    void confirm();

private:
    AppContext& ctx_;

    QLabel* lblLv;
    QLineEdit* txtJf;
    QPushButton* cmdOK;
    QPushButton* cmdCC;
};

} // namespace norvex
