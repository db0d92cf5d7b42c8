#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "ui/console/ConsoleWindow.h"

namespace norvex {

class AppContext;

// The operator login window; it also runs the program's start-up.
class LoginWindow : public QWidget {
    Q_OBJECT
public:
    explicit LoginWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Refuses a second copy, opens the store (on a first start the operator chooses an empty
    // store or the demo store), lists the operators, loads the settings and the skin. False when
    // the program should end.
    bool startUp();

    QComboBox* comCzy;
    QLineEdit* txtPwd;
    QPushButton* cmdLogin;
    QPushButton* cmdExit;
    QPushButton* btnConnection;

    // The console opened by the last successful login.
    ConsoleWindow* console() const { return console_; }

signals:
    void loggedIn();

protected:
    // Every showing starts with an empty password: after a handover the last one must not stay.
    void showEvent(QShowEvent* event) override;

private slots:
    void login();
    void editConnection();

private:
    enum class FirstStore { Empty, Demo, Cancelled };
    FirstStore askFirstStore();
    void fillOperators();

    AppContext& ctx_;
    QPointer<ConsoleWindow> console_;
};

} // namespace norvex
