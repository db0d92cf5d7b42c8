/*
 * Edits the member card kind and the IC reader's link settings. The constructor loads the stored
 * settings, falls back to magnetic stripe when loading fails, and enables port, rate and password
 * only while IC is checked. confirm checks the IC password and saves through saveCardSettings with
 * Save disabled. It shows any refusal; on success it shows the settings as stored and returns
 * them.
 */
#include "CardSettingsDialog.h"

#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace norvex {

CardSettingsDialog::CardSettingsDialog(AppContext& ctx, QWidget* parent)
    : EntryDialog(parent, "FrmCardset", QStringLiteral("卡操作参数设置")), ctx_(ctx) {
    auto* frame = new QGroupBox(this);
    frame->setObjectName("Frame1");
    Op[0] = new QRadioButton(QStringLiteral("非接触式IC卡(M1)"), frame);
    Op[0]->setObjectName("Op0");
    Op[1] = new QRadioButton(QStringLiteral("磁条卡"), frame);
    Op[1]->setObjectName("Op1");
    auto* kinds = new QButtonGroup(this);
    // The button ids match the Op indexes.
    kinds->addButton(Op[0], 0);
    kinds->addButton(Op[1], 1);

    // Editable, as a port or rate outside the lists may be typed.
    comPort = new QComboBox(frame);
    comPort->setObjectName("comPort");
    comPort->setEditable(true);
    // Ports 1 to 7 are offered as plain numbers.
    for (int port = 1; port <= 7; ++port) {
        comPort->addItem(QString::number(port));
    }
    comBt = new QComboBox(frame);
    comBt->setObjectName("comBt");
    comBt->setEditable(true);
    comBt->addItems({"9600", "19200", "28800", "38400", "57600", "115200"});
    txtPwd = new QLineEdit(frame);
    txtPwd->setObjectName("txtPwd");
    txtPwd->setEchoMode(QLineEdit::Password);
    // The password box takes at most 12 characters.
    txtPwd->setMaxLength(12);

    cmdSave = namedButton(this, "cmdSave", QStringLiteral("保存(&S)"));

    auto* options = new QHBoxLayout;
    options->addWidget(Op[0]);
    options->addWidget(Op[1]);
    options->addStretch();
    auto* form = new QFormLayout;
    form->addRow(options);
    form->addRow(QStringLiteral("串口号："), comPort);
    form->addRow(QStringLiteral("波特率："), comBt);
    form->addRow(QStringLiteral("密码："), txtPwd);
    frame->setLayout(form);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(machineSettingsNote(this, "lblMachineCard", ctx_.store().isShared(),
                                          QStringLiteral("共享存储：读卡设置只属于这台收银台。")));
    layout->addLayout(
        answerButtons(cmdSave, namedButton(this, "cmdClose", QStringLiteral("关闭(&C)"))));

    CardSettings v;
    // On failure runGuarded has already shown the error, and the dialog opens on magnetic stripe
    // with empty fields.
    if (runGuarded(ctx_, this, [&] { v = readCardSettings(ctx_.settings()); })) {
        // Any stored kind other than IcCard checks the magnetic stripe option.
        Op[v.kind == CardKind::IcCard ? 0 : 1]->setChecked(true);
        comPort->setEditText(v.port);
        comBt->setEditText(v.baudRate);
        txtPwd->setText(v.password);
    } else {
        Op[1]->setChecked(true);
    }
    // Run once by hand so that the enabled state matches the loaded kind before the signal is
    // connected.
    chooseKind();

    // Only Op[0] is watched: the two options are exclusive, so checking Op[1] also toggles Op[0].
    connect(Op[0], &QRadioButton::toggled, this, &CardSettingsDialog::chooseKind);
    ctx_.closeBusy();
}

void CardSettingsDialog::chooseKind() {
    const bool ic = Op[0]->isChecked();
    comPort->setEnabled(ic);
    comBt->setEnabled(ic);
    txtPwd->setEnabled(ic);
}

void CardSettingsDialog::confirm() {
    CardSettings v;
    v.kind = Op[0]->isChecked() ? CardKind::IcCard : CardKind::MagneticStripe;
    v.port = comPort->currentText();
    v.baudRate = comBt->currentText();
    v.password = txtPwd->text();
    // The password is checked only for IC cards; a magnetic stripe kind is saved with whatever the
    // box holds.
    if (v.kind == CardKind::IcCard && !isValidIcPassword(v.password)) {
        ctx_.prompter().warn(this, kIcPasswordRefusal);
        txtPwd->selectAll();
        txtPwd->setFocus();
        return;
    }

    // Save is disabled for the store work and re-enabled whether or not it succeeded.
    cmdSave->setText(QStringLiteral("保存中..."));
    cmdSave->setEnabled(false);
    CardSettingsSave outcome;
    const bool done = runGuarded(
        ctx_, this, [&] { outcome = saveCardSettings(ctx_.store(), ctx_.session().actor(), v); });
    cmdSave->setEnabled(true);
    cmdSave->setText(QStringLiteral("保存(&S)"));
    if (!done) {
        return;
    }
    // A non-empty refusal means nothing was stored, so the dialog stays open.
    if (!outcome.refusal.isEmpty()) {
        ctx_.prompter().warn(this, outcome.refusal);
        return;
    }
    // The boxes show the stored values, which may differ from what was typed.
    txtPwd->setText(outcome.stored.password);
    comPort->setEditText(outcome.stored.port);
    comBt->setEditText(outcome.stored.baudRate);
    ctx_.prompter().inform(this, QStringLiteral("卡操作参数已保存，您需要重新启动软件才能生效！"));
    confirmWith(outcome.stored);
}

} // namespace norvex
