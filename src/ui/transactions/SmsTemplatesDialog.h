#pragma once

#include "ui/widgets/ResultDialog.h"

#include <QDialog>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <optional>

namespace norvex {

class AppContext;

// The two notice templates as stored.
struct SmsTemplateTexts {
    QString recharge;
    QString consumption;
};

// The SMS notice templates ("短信模版"): the recharge and the consumption notice, with buttons
// that put a placeholder where the caret is.
class SmsTemplatesDialog : public ResultDialog<SmsTemplateTexts> {
    Q_OBJECT
public:
    explicit SmsTemplatesDialog(AppContext& ctx, QWidget* parent = nullptr);

private slots:
    void save();

private:
    QPushButton* inserter(QWidget* parent, const char* name, const QString& caption,
                          QPlainTextEdit* box, const QString& placeholder);

    AppContext& ctx_;

    QGroupBox* fraCz;
    QPlainTextEdit* txtCz;
    QPushButton* Command1; // 插入姓名
    QPushButton* Command2; // 插入最新余额
    QPushButton* Command3; // 插入卡号
    QPushButton* Command4; // 插入充值金额

    QGroupBox* fraXf;
    QPlainTextEdit* txtXf;
    QPushButton* Command8; // 插入姓名
    QPushButton* Command7; // 插入最新余额
    QPushButton* Command6; // 插入卡号
    QPushButton* Command5; // 插入消费金额
    QPushButton* Command9; // 插入积分

    QPushButton* cmdOK;
    QPushButton* cmdCC;
};

} // namespace norvex
