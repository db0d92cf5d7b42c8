#pragma once

#include "EntryDialog.h"

#include "core/catalogue/Discounts.h"

#include <QComboBox>
#include <QLineEdit>

namespace norvex {

class AppContext;

// Entry of one per-level discount of a goods ("添加打折") for one of the levels given; gives
// back the level and the rate once both are filled.
class DiscountDialog : public EntryDialog<GoodsDiscount> {
    Q_OBJECT
public:
    DiscountDialog(AppContext& ctx, const QStringList& levels, QWidget* parent = nullptr);

private:
    void confirm() override;

    AppContext& ctx_;
    QComboBox* comLb;
    QLineEdit* txtZk;
};

} // namespace norvex
