#pragma once

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace norvex {

class AppContext;

// The kind of member card and the IC card reader's link parameters ("卡操作参数设置").
class CardSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit CardSettingsDialog(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame1;
    QRadioButton* Op[2]; // 0: IC cards (M1), 1: magnetic stripe cards
    QComboBox* comPort;
    QComboBox* comBt;
    QLineEdit* txtPwd;
    QPushButton* cmdSave;
    QPushButton* cmdClose;

private slots:
    void save();

private:
    void chooseKind();

    AppContext& ctx_;
};

} // namespace norvex
