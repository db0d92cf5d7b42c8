/*
 * Edits the two SMS notice templates, recharge and consumption, each in its own text box with a
 * row of buttons that insert a placeholder at the caret. The constructor builds both groups
 * through inserter, wires OK to save, then loads both texts from the settings keys czmoban and
 * xfmoban under runGuarded. save writes the two texts through saveSmsTemplates and only when that
 * succeeds sets them as the dialog's result and accepts; Cancel rejects.
 */
#include "SmsTemplatesDialog.h"

#include "core/transactions/Sms.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace norvex {

SmsTemplatesDialog::SmsTemplatesDialog(AppContext& ctx, QWidget* parent)
    : ResultDialog(parent), ctx_(ctx) {
    setObjectName("frmDxMoban");
    setWindowTitle(QStringLiteral("短信模版"));

    fraCz = new QGroupBox(QStringLiteral("充值短信提示模版"), this);
    fraCz->setObjectName("fraCz");
    txtCz = new QPlainTextEdit(fraCz);
    txtCz->setObjectName("txtCz");
    // Each of these four buttons inserts into txtCz only; the placeholder text itself is whatever
    // the kSms constants hold.
    Command1 = inserter(fraCz, "Command1", QStringLiteral("插入姓名"), txtCz, kSmsName);
    Command2 = inserter(fraCz, "Command2", QStringLiteral("插入最新余额"), txtCz, kSmsBalance);
    Command3 = inserter(fraCz, "Command3", QStringLiteral("插入卡号"), txtCz, kSmsCard);
    Command4 = inserter(fraCz, "Command4", QStringLiteral("插入充值金额"), txtCz, kSmsCredit);
    auto* czButtons = new QHBoxLayout;
    // The row follows the order listed here, not the numbers in the buttons' names.
    for (QPushButton* b : {Command1, Command2, Command3, Command4}) {
        czButtons->addWidget(b);
    }
    czButtons->addStretch();
    auto* czLayout = new QVBoxLayout(fraCz);
    czLayout->addWidget(txtCz);
    czLayout->addLayout(czButtons);

    fraXf = new QGroupBox(QStringLiteral("消费短信提示模版"), this);
    fraXf->setObjectName("fraXf");
    txtXf = new QPlainTextEdit(fraXf);
    txtXf->setObjectName("txtXf");
    Command8 = inserter(fraXf, "Command8", QStringLiteral("插入姓名"), txtXf, kSmsName);
    Command7 = inserter(fraXf, "Command7", QStringLiteral("插入最新余额"), txtXf, kSmsBalance);
    Command6 = inserter(fraXf, "Command6", QStringLiteral("插入卡号"), txtXf, kSmsCard);
    Command5 = inserter(fraXf, "Command5", QStringLiteral("插入消费金额"), txtXf, kSmsAmount);
    Command9 = inserter(fraXf, "Command9", QStringLiteral("插入积分"), txtXf, kSmsPoints);
    auto* xfButtons = new QHBoxLayout;
    // The consumption row runs Command8, 7, 6, 5 then 9, so name, balance and card come first, as
    // in the recharge row above.
    for (QPushButton* b : {Command8, Command7, Command6, Command5, Command9}) {
        xfButtons->addWidget(b);
    }
    xfButtons->addStretch();
    auto* xfLayout = new QVBoxLayout(fraXf);
    xfLayout->addWidget(txtXf);
    xfLayout->addLayout(xfButtons);

    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));
    auto* buttons = buttonRow({cmdOK, cmdCC});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraCz);
    layout->addWidget(fraXf);
    layout->addLayout(buttons);

    // OK goes through save rather than straight to accept, so the dialog closes only after the
    // store write has succeeded.
    connect(cmdOK, &QPushButton::clicked, this, &SmsTemplatesDialog::save);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);

    // Loaded after every widget exists; the read runs under runGuarded, so a settings failure does
    // not stop the dialog from opening.
    runGuarded(ctx_, this, [this] {
        const Settings settings = ctx_.settings();
        txtCz->setPlainText(settings.readSetting(QStringLiteral("czmoban")));
        txtXf->setPlainText(settings.readSetting(QStringLiteral("xfmoban")));
    });
}

// Creates one placeholder button under parent; the lambda captures box and placeholder by value,
// so each button keeps its own target box and text after the constructor's calls return.
QPushButton* SmsTemplatesDialog::inserter(QWidget* parent, const char* name, const QString& caption,
                                          QPlainTextEdit* box, const QString& placeholder) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // The template box keeps its caret: the button must not take the focus from it.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, [box, placeholder] {
        box->insertPlainText(placeholder); // replaces the selection, if any
        // Focus goes back to the box so typing continues right after the inserted placeholder.
        box->setFocus();
    });
    return button;
}

void SmsTemplatesDialog::save() {
    // The texts are read once, so the values written to the store are the same ones handed back as
    // the result.
    const SmsTemplateTexts texts{txtCz->toPlainText(), txtXf->toPlainText()};
    // Kept open on a failure, so the edited texts are not lost.
    if (runGuarded(ctx_, this,
                   [&] { saveSmsTemplates(ctx_.store(), texts.recharge, texts.consumption); })) {
        setResult(texts);
        accept();
    }
}

} // namespace norvex
