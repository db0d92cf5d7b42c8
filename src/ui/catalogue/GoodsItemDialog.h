#pragma once

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace norvex {

class AppContext;

// Entry of one goods, for an add ("添加商品") or an edit (the caller sets "修改商品信息").
// Both buttons only close it; the caller reads IsOK and the fields.
class GoodsItemDialog : public QDialog {
    Q_OBJECT
public:
    explicit GoodsItemDialog(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame1;
    QLineEdit* txtID;
    QLineEdit* txtName;
    QComboBox* comLb;
    QComboBox* comDw;
    QLineEdit* txtJj;
    QLineEdit* txtSj;
    QLineEdit* txtJf;
    QLineEdit* txtKc;
    QPushButton* cmdOK;
    QPushButton* cmdCC;

    // True only when the operator confirmed a complete entry.
    bool IsOK = false;

private slots:
    void confirm();

private:
    AppContext& ctx_;
};

} // namespace norvex
