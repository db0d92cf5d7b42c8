#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace norvex {

// "输入密码": the member's password for the stored-value part of a combined payment; the caller
// reads txtPwd once IsOK is true.
class CardPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit CardPasswordDialog(QWidget* parent = nullptr);

    bool IsOK = false;

    QLineEdit* txtPwd;
    QPushButton* cmdOK;
    QPushButton* cmdCC;
};

} // namespace norvex
