#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace norvex {

class AppContext;

// Entry of one level's upgrade threshold ("设置升级所需积分"), starting from the current one.
class UpgradePointsDialog : public QDialog {
    Q_OBJECT
public:
    UpgradePointsDialog(AppContext& ctx, const QString& levelName, const QString& threshold,
                        QWidget* parent = nullptr);

    // The threshold the operator confirmed; nothing when cancelled.
    const std::optional<qint32>& threshold() const { return threshold_; }

private slots:
    void confirm();

private:
    AppContext& ctx_;
    std::optional<qint32> threshold_;

    QLabel* lblLv;
    QLineEdit* txtJf;
    QPushButton* cmdOK;
    QPushButton* cmdCC;
};

} // namespace norvex
