/*
 * Drives the SMS gateway login screen, which swaps between a login panel and an info panel.
 * startLogin builds the gateway URL and starts a background fetch tagged with an attempt number.
 * finishLogin acts only on the newest attempt's answer; on acceptance it stores account and
 * password digest in the session and shows the messages left. logout clears those session fields.
 * changePassword opens the gateway's password page through the document opener when one is
 * present.
 */
#include "SmsAccountDialog.h"

#include "core/transactions/Sms.h"
#include "devices/opener/DocumentOpener.h"
#include "devices/sms/SmsGateway.h"
#include "ui/AppContext.h"
#include "ui/transactions/SmsNotice.h"
#include "ui/widgets/Controls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace norvex {

SmsAccountDialog::SmsAccountDialog(AppContext& ctx, SmsGateway& gateway, QWidget* parent)
    : QDialog(parent), ctx_(ctx), gateway_(gateway) {
    setObjectName("frmDxLogin");
    setWindowTitle(QStringLiteral("短信平台"));

    picLogin = new QWidget(this);
    picLogin->setObjectName("picLogin");
    txtID = new QLineEdit(picLogin);
    txtID->setObjectName("txtID");
    txtPwd = new QLineEdit(picLogin);
    txtPwd->setObjectName("txtPwd");
    txtPwd->setEchoMode(QLineEdit::Password);
    txtPwd->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    cmdLogin = namedButton(picLogin, "cmdLogin", QStringLiteral("登陆(&L)"));
    cmdLogin->setDefault(true);
    cmdCC = namedButton(picLogin, "cmdCC", QStringLiteral("取消(&C)"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("账号："), txtID);
    form->addRow(QStringLiteral("密码："), txtPwd);
    auto* loginButtons = buttonRow({cmdLogin, cmdCC});
    auto* loginLayout = new QVBoxLayout(picLogin);
    loginLayout->addLayout(form);
    loginLayout->addLayout(loginButtons);

    picInfo = new QWidget(this);
    picInfo->setObjectName("picInfo");
    lblID = new QLabel(picInfo);
    lblID->setObjectName("lblID");
    lblDx = new QLabel(picInfo);
    lblDx->setObjectName("lblDx");
    cmdExit = namedButton(picInfo, "cmdExit", QStringLiteral("退出登陆(&X)"));
    cmdPwd = namedButton(picInfo, "cmdPwd", QStringLiteral("修改密码(&P)"));
    auto* infoButtons = buttonRow({cmdExit, cmdPwd});
    auto* infoLayout = new QVBoxLayout(picInfo);
    infoLayout->addWidget(lblID);
    infoLayout->addWidget(lblDx);
    infoLayout->addLayout(infoButtons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picLogin);
    layout->addWidget(picInfo);
    // The screen starts on the login panel; only an accepted login switches to the info panel.
    showInfo(false);

    connect(cmdLogin, &QPushButton::clicked, this, &SmsAccountDialog::login);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdExit, &QPushButton::clicked, this, &SmsAccountDialog::logout);
    connect(cmdPwd, &QPushButton::clicked, this, &SmsAccountDialog::changePassword);

    // Already logged in: ask again, so the count of messages left is current.
    const Session& session = ctx_.session();
    // The session holds the digest, so it goes straight to startLogin and is not hashed again as
    // login() does for a typed password.
    if (!session.smsAccount.isEmpty()) {
        txtID->setText(session.smsAccount);
        startLogin(session.smsAccount, session.smsPassword);
    }
}

void SmsAccountDialog::done(int result) {
    // done() runs on accept, reject and cmdCC alike, so every way of closing makes a pending
    // answer stale and frees the fields.
    ++attempt_;
    setWaiting(false);
    QDialog::done(result);
}

void SmsAccountDialog::login() {
    const QString account = txtID->text().trimmed();
    // The trimmed account is written back, so the field shows exactly what is sent.
    txtID->setText(account);
    if (account.isEmpty() || txtPwd->text().isEmpty()) {
        ctx_.prompter().warn(this, QStringLiteral("请输入填写完整！"));
        return;
    }
    // Only the digest of the typed password leaves this method; the typed text stays in txtPwd
    // until an accepted login clears it.
    startLogin(account, smsPasswordDigest(txtPwd->text()));
}

void SmsAccountDialog::startLogin(const QString& account, const QString& passwordDigest) {
    std::optional<QUrl> url;
    // Reading the smsurl setting can throw StoreError; it is shown as a plain error and no request
    // starts.
    try {
        url = smsGatewayUrl(ctx_, smsLoginTarget(account, passwordDigest));
    } catch (const StoreError& e) {
        otherFailure(e.message());
        return;
    }
    if (!url) {
        otherFailure(QStringLiteral("短信平台地址无效，请检查设置 smsurl。"));
        return;
    }
    setWaiting(true);
    // Example: a first login takes attempt 1. If the screen is then closed, done() makes attempt_
    // 2, and the callback carrying 1 does nothing.
    const int attempt = ++attempt_;
    gateway_.fetch(*url, this,
                   [this, attempt, account, passwordDigest](const SmsGateway::Answer& answer) {
                       if (attempt == attempt_) {
                           finishLogin(account, passwordDigest, answer);
                       }
                   });
}

void SmsAccountDialog::finishLogin(const QString& account, const QString& passwordDigest,
                                   const std::optional<QByteArray>& answer) {
    // Any answer to the current attempt ends the wait, whatever its kind.
    setWaiting(false);
    const SmsLoginAnswer result = parseSmsLoginAnswer(answer);
    switch (result.kind) {
    // On either failure the session keeps its earlier account and the login panel stays shown.
    case SmsLoginAnswer::Kind::WrongAccount:
        ctx_.prompter().warn(this, QStringLiteral("账号或密码不正确！"));
        return;
    case SmsLoginAnswer::Kind::NetworkFailure:
        ctx_.prompter().warn(this, QStringLiteral("登陆失败！网络错误！"));
        return;
    case SmsLoginAnswer::Kind::Accepted:
        break;
    }
    Session& session = ctx_.session();
    session.smsAccount = account;
    session.smsPassword = passwordDigest;
    txtPwd->clear();
    lblID->setText(QStringLiteral("账号：") + account);
    lblDx->setText(QStringLiteral("短信剩余条数：") + result.remaining + QStringLiteral("条"));
    showInfo(true);
}

void SmsAccountDialog::logout() {
    Session& session = ctx_.session();
    // With the account empty, sendTo and both notice functions return early, so SMS notices stop.
    session.smsAccount.clear();
    session.smsPassword.clear();
    showInfo(false);
}

void SmsAccountDialog::changePassword() {
    std::optional<QUrl> url;
    try {
        // Uses the session's account; the button sits on the info panel, which is shown only after
        // an accepted login.
        url = smsGatewayUrl(ctx_, smsChangePasswordTarget(ctx_.session().smsAccount));
    } catch (const StoreError& e) {
        otherFailure(e.message());
        return;
    }
    if (!url) {
        otherFailure(QStringLiteral("短信平台地址无效，请检查设置 smsurl。"));
        return;
    }
    // Without an opener device the URL is built but nothing is opened.
    if (ctx_.devices().opener) {
        ctx_.devices().opener->open(*url);
    }
}

void SmsAccountDialog::setWaiting(bool waiting) {
    waiting_ = waiting;
    // cmdCC is left enabled, so the screen can still be closed while waiting.
    txtID->setEnabled(!waiting);
    txtPwd->setEnabled(!waiting);
    cmdLogin->setEnabled(!waiting);
}

void SmsAccountDialog::showInfo(bool loggedIn) {
    picLogin->setVisible(!loggedIn);
    picInfo->setVisible(loggedIn);
}

void SmsAccountDialog::otherFailure(const QString& description) {
    // Ending the wait here keeps the form usable after a failure that happens before any fetch.
    setWaiting(false);
    ctx_.prompter().message(this, PromptIcon::Warning, QStringLiteral("错误提示"), description);
}

} // namespace norvex
