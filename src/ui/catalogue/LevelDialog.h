#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace norvex {

class AppContext;

// Entry of one member level, for an add ("增加会员类别") or an edit ("修改会员类别").
// The caller shows it, then reads IsOK and the fields.
class LevelDialog : public QDialog {
    Q_OBJECT
public:
    explicit LevelDialog(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame1;
    QLineEdit* txtName;
    QLineEdit* txtZk;
    QLineEdit* txtCsje;
    QLineEdit* txtCsjf;
    QPushButton* cmdOK;
    QPushButton* cmdCC;

    // True only when the operator confirmed with a name.
    bool IsOK = false;

private slots:
    void confirm();

private:
    AppContext& ctx_;
};

} // namespace norvex
