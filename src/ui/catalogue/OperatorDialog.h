#pragma once

#include "EntryDialog.h"

#include <QLineEdit>

namespace norvex {

class AppContext;

// Adds an operator ("增加操作员") with the default permissions; gives back the name stored.
class OperatorDialog : public EntryDialog<QString> {
    Q_OBJECT
public:
    explicit OperatorDialog(AppContext& ctx, QWidget* parent = nullptr);

private:
    void confirm() override;

    AppContext& ctx_;
    QLineEdit* txtName;
    QLineEdit* txtPwd1;
    QLineEdit* txtPwd2;
};

} // namespace norvex
