#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace norvex {

class AppContext;

// Entry of one level's upgrade threshold ("设置升级所需积分"). The caller shows it, then reads
// IsOK and txtJf.
class UpgradePointsDialog : public QDialog {
    Q_OBJECT
public:
    UpgradePointsDialog(AppContext& ctx, const QString& levelName, const QString& threshold,
                        QWidget* parent = nullptr);

    QLabel* lblLv;
    QLineEdit* txtJf;
    QPushButton* cmdOK;
    QPushButton* cmdCC;

    // True only when the operator confirmed with a threshold.
    bool IsOK = false;

private slots:
    void confirm();

private:
    AppContext& ctx_;
};

} // namespace norvex
