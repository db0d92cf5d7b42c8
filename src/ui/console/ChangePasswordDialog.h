/*
 * Declares the dialog through which the signed-in operator changes their own password; the change
 * slot does the work when the change button is pressed.
 */
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace norvex {

class AppContext;

// The operator's own password change.
class ChangePasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChangePasswordDialog(AppContext& ctx, QWidget* parent = nullptr);

private slots:
    void change();

private:
    AppContext& ctx_;

    QLineEdit* txtCzy;
    QLineEdit* txtOldPwd;
    QLineEdit* txtNewPwd1;
    QLineEdit* txtNewPwd2;
    QPushButton* cmdCh;
    QPushButton* cmdClose;
};

} // namespace norvex
