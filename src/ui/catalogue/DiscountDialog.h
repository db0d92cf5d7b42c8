#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace norvex {

class AppContext;

// Entry of one per-level discount of a goods ("添加打折"); the caller fills the levels, shows
// it, then reads IsOK and the fields.
class DiscountDialog : public QDialog {
    Q_OBJECT
public:
    explicit DiscountDialog(AppContext& ctx, QWidget* parent = nullptr);

    QComboBox* comLb;
    QLineEdit* txtZk;
    QPushButton* cmdAdd;
    QPushButton* cmdCC;

    // True only when the operator confirmed a level and a rate.
    bool IsOK = false;

private slots:
    void confirm();

private:
    AppContext& ctx_;
};

} // namespace norvex
