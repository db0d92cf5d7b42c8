#pragma once

#include "EntryDialog.h"

#include "core/catalogue/Goods.h"

#include <QComboBox>
#include <QLineEdit>

namespace norvex {

class AppContext;

// Entry of one goods: a new one ("添加商品") in the category given (none when empty), or the
// stored goods given ("修改商品信息"), whose code stays as it is. Gives back the goods as typed
// once every required field is filled.
class GoodsItemDialog : public EntryDialog<Goods> {
    Q_OBJECT
public:
    GoodsItemDialog(AppContext& ctx, const QString& category, QWidget* parent = nullptr);
    GoodsItemDialog(AppContext& ctx, const Goods& stored, QWidget* parent = nullptr);

private:
    void build();
    void confirm() override;

    AppContext& ctx_;
    QLineEdit* txtID;
    QLineEdit* txtName;
    QComboBox* comLb;
    QComboBox* comDw;
    QLineEdit* txtJj;
    QLineEdit* txtSj;
    QLineEdit* txtJf;
    QLineEdit* txtKc;
};

} // namespace norvex
