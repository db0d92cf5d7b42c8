#pragma once

#include "EntryDialog.h"

#include "core/catalogue/ShopSettings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace norvex {

class AppContext;

// The kind of member card and the IC card reader's link parameters ("卡操作参数设置"). Opens on
// the stored settings and stores what is confirmed; gives back the settings as stored.
class CardSettingsDialog : public EntryDialog<CardSettings> {
    Q_OBJECT
public:
    explicit CardSettingsDialog(AppContext& ctx, QWidget* parent = nullptr);

private:
    void chooseKind();
    void confirm() override;

    AppContext& ctx_;
    QRadioButton* Op[2]; // 0: IC cards (M1), 1: magnetic stripe cards
    QComboBox* comPort;
    QComboBox* comBt;
    QLineEdit* txtPwd;
    QPushButton* cmdSave;
};

} // namespace norvex
