#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace norvex {

class AppContext;

// Adds an operator ("增加操作员") with the default permissions.
class OperatorDialog : public QDialog {
    Q_OBJECT
public:
    explicit OperatorDialog(AppContext& ctx, QWidget* parent = nullptr);

    QLineEdit* txtName;
    QLineEdit* txtPwd1;
    QLineEdit* txtPwd2;
    QPushButton* cmdOK;
    QPushButton* cmdCC;

private slots:
    void confirm();

private:
    AppContext& ctx_;
};

} // namespace norvex
