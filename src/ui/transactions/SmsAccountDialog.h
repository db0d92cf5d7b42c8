#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <optional>

namespace norvex {

class AppContext;
class SmsGateway;

// The SMS gateway login ("短信平台"): logs the shop's gateway account in for this run of the
// program, shows the messages left, logs out, opens the gateway's password page.
// The login asks the gateway in the background; the fields stay disabled until it answers or
// its request times out, and the rest of the program carries on meanwhile.
class SmsAccountDialog : public QDialog {
    Q_OBJECT
public:
    SmsAccountDialog(AppContext& ctx, SmsGateway& gateway, QWidget* parent = nullptr);

    // True while a login waits for the gateway's answer.
    bool waiting() const { return waiting_; }

    void done(int result) override;

private slots:
    void login();
    void logout();
    void changePassword();

private:
    // The password is known here only as its digest: the session keeps nothing else.
    void startLogin(const QString& account, const QString& passwordDigest);
    void finishLogin(const QString& account, const QString& passwordDigest,
                     const std::optional<QByteArray>& answer);
    void setWaiting(bool waiting);
    void showInfo(bool loggedIn);
    void otherFailure(const QString& description);

    AppContext& ctx_;
    SmsGateway& gateway_;
    bool waiting_ = false;
    // Answers to an earlier attempt, or arriving after the screen closed, are dropped.
    int attempt_ = 0;

    QWidget* picLogin;
    QLineEdit* txtID;
    QLineEdit* txtPwd;
    QPushButton* cmdLogin;
    QPushButton* cmdCC;

    QWidget* picInfo;
    QLabel* lblID;
    QLabel* lblDx;
    QPushButton* cmdExit;
    QPushButton* cmdPwd;
};

} // namespace norvex
