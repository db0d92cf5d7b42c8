/*
 * Runs program startup and operator login. startUp() takes the single-instance lock, offers an
 * empty or demo store when no store file exists, opens the store, fills the operator list and
 * loads the settings and skin. It collects any failures and asks at the end whether to quit; a
 * false result means the program should not go on. login() checks the name and password against
 * the store and records the login. It then hides this window and opens a ConsoleWindow that
 * deletes itself on close and brings this window back after a handover. editConnection() reopens
 * the store after the connection settings change.
 */
#include "LoginWindow.h"

#include "BusyNotice.h"
#include "ConnectionSettingsDialog.h"
#include "ConsoleWindow.h"
#include "core/demo/DemoStore.h"
#include "core/store/StoreKey.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/Skins.h"
#include "ui/members/RemindersWindow.h"
#include "ui/widgets/Controls.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace norvex {

namespace {
constexpr int kMaintainOperators = 12; // "增加/删除/修改操作员"
} // namespace

LoginWindow::LoginWindow(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName("FrmLogin");
    setWindowTitle(QStringLiteral("Norvex会员管理系统 - 操作员登陆"));

    auto* title = new QLabel(QStringLiteral("Norvex会员管理系统"), this);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    title->setFont(big);
    auto* side = new QLabel(QStringLiteral("消费端"), this);
    auto* maker = new QLabel(QStringLiteral("Norvex软件出品"), this);
    auto* hint = new QLabel(QStringLiteral("默认账号：admin  默认密码：480257"), this);

    comCzy = new QComboBox(this);
    comCzy->setObjectName("comCzy");
    // Editable so that a name not in the list can be typed; NoInsert keeps typed names out of the
    // list.
    comCzy->setEditable(true);
    comCzy->setInsertPolicy(QComboBox::NoInsert);
    txtPwd = new QLineEdit(this);
    txtPwd->setObjectName("txtPwd");
    txtPwd->setEchoMode(QLineEdit::Password);
    cmdLogin = namedButton(this, "cmdLogin", QStringLiteral("登录(&L)"));
    cmdLogin->setDefault(true);
    cmdExit = namedButton(this, "cmdExit", QStringLiteral("退出(&X)"));
    btnConnection = namedButton(this, "btnConnection", QStringLiteral("连接设置"));

    auto* heading = new QHBoxLayout;
    heading->addWidget(title);
    heading->addWidget(side, 0, Qt::AlignBottom);
    heading->addStretch();
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("操作员账号："), comCzy);
    form->addRow(QStringLiteral("操作员密码："), txtPwd);
    // Where the data is kept is set apart from the login's own buttons, on the left.
    auto* buttons = buttonRow({cmdLogin, cmdExit});
    buttons->insertWidget(0, btnConnection);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addSpacing(12);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addLayout(buttons);
    layout->addWidget(maker, 0, Qt::AlignRight);
    setMinimumWidth(420);

    connect(cmdLogin, &QPushButton::clicked, this, &LoginWindow::login);
    connect(txtPwd, &QLineEdit::returnPressed, this, &LoginWindow::login);
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);
    connect(btnConnection, &QPushButton::clicked, this, &LoginWindow::editConnection);
}

bool LoginWindow::startUp() {
    // Only Acquired lets startup continue; each of the other outcomes shows its own message and
    // returns false.
    switch (ctx_.acquireInstanceLock()) {
    case InstanceLock::Outcome::Acquired:
        break;
    case InstanceLock::Outcome::HeldByAnotherCopy:
        ctx_.prompter().warn(this, QStringLiteral("Norvex会员管理系统已经启动！"));
        return false;
    case InstanceLock::Outcome::FolderNotWritable:
        // Without the lock a second copy could write beside this one: the program ends.
        ctx_.prompter().error(
            this, QStringLiteral("数据文件夹 %1 不能写入（文件夹只读、没有写入权限或磁盘已满），"
                                 "程序无法启动。未做任何更改。")
                      .arg(QDir::toNativeSeparators(ctx_.dataFolder())));
        return false;
    }
    // Every step runs even after a failure; the last failure is reported at the end.
    QString failure;
    // A shared store is made on the server when first connected to; only a file is asked for.
    if (ctx_.sharedStoreUrl().isEmpty() && !QFileInfo::exists(ctx_.storePath())) {
        switch (askFirstStore()) {
        case FirstStore::Cancelled:
            return false;
        case FirstStore::Empty:
            break; // opening the store creates it
        case FirstStore::Demo:
            ctx_.showBusy(QStringLiteral("正在生成演示数据..."));
            try {
                // A failed demo generation is kept as the failure, and startup still goes on to
                // open the store.
                createDemoStore(ctx_.storePath(), ctx_.storeKey(), ctx_.clock().now());
            } catch (const StoreError& e) {
                failure = e.message();
            }
            // Closed on both paths, because the catch does not return.
            ctx_.closeBusy();
            break;
        }
    }
    StartSplash splash;
    splash.show();
    // Paints the splash without accepting clicks or keys while the store opens.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    try {
        ctx_.openStore();
        // Skipped when openStore throws, which leaves the operator list empty.
        fillOperators();
    } catch (const StoreError& e) {
        failure = e.message();
    }

    splash.Label1->setText(QStringLiteral("正在载入设置..."));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The settings need the store, so this step is skipped after a failed open.
    if (ctx_.hasStore()) {
        try {
            const QStringList problems = ctx_.session().loadStartupValues(ctx_.settings());
            if (!problems.isEmpty()) {
                // Only the last problem is kept, which matches the single message shown at the
                // end.
                failure = problems.last();
            }
        } catch (const StoreError& e) {
            failure = e.message();
        }
    }
    // The skin is applied even without a store, using the session's skinIndex as it stands.
    if (!applySkin(ctx_.session().skinIndex)) {
        failure = QStringLiteral("无法载入皮肤");
    }
    splash.close();

    if (!failure.isEmpty()) {
        const QString text =
            QStringLiteral("出现错误，错误描述为：[%1]，是否终止程序运行？").arg(failure);
        // Answering yes ends startup with false; answering no goes on to the login window despite
        // the error.
        if (ctx_.prompter().question(this, PromptIcon::Critical, QStringLiteral("错误提示"), text,
                                     true)) {
            return false;
        }
    }
    return true;
}

LoginWindow::FirstStore LoginWindow::askFirstStore() {
    const QString text =
        QStringLiteral("数据文件夹 %1 中还没有存储文件。\n\n"
                       "选择“空白数据”，从零开始录入自己店铺的资料；\n"
                       "选择“演示数据”，生成一家店铺最近一个月的会员、商品和营业记录，"
                       "用来熟悉本系统。")
            .arg(QDir::toNativeSeparators(ctx_.dataFolder()));
    // Results 0 and 1 follow the order of the two buttons; any other result, such as closing the
    // prompt, is taken as cancelled.
    switch (ctx_.prompter().choose(this, PromptIcon::Question, QStringLiteral("首次启动"), text,
                                   {QStringLiteral("空白数据"), QStringLiteral("演示数据")}, 0)) {
    case 0:
        return FirstStore::Empty;
    case 1:
        return FirstStore::Demo;
    default:
        return FirstStore::Cancelled;
    }
}

void LoginWindow::showEvent(QShowEvent* event) {
    // Cleared on every show, including the return after a handover, so the previous operator's
    // password never stays in the field.
    txtPwd->clear();
    // Focus moves to the password only when a name is already there.
    if (!comCzy->currentText().isEmpty()) {
        txtPwd->setFocus();
    }
    QWidget::showEvent(event);
}

void LoginWindow::fillOperators() {
    // Reloaded from the store each time, so after a connection change the list shows that store's
    // operators.
    comCzy->clear();
    comCzy->addItems(ctx_.operators().names());
    if (comCzy->count() > 0) {
        comCzy->setCurrentIndex(0);
        txtPwd->setFocus(); // the usual operator is preselected: type the password
    }
}

void LoginWindow::editConnection() {
    ConnectionSettingsDialog dialog(ctx_, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // The store the new setting names is the one this login opens.
    try {
        // The store is closed first so that the reopen follows the new setting.
        ctx_.closeStore();
        ctx_.openStore();
        fillOperators();
        ctx_.session().loadStartupValues(ctx_.settings());
    } catch (const StoreError& e) {
        // Emptied so that no operator of the old store remains selectable.
        comCzy->clear();
        ctx_.prompter().error(this, QStringLiteral("无法打开设置的存储：%1").arg(e.message()));
    }
}

void LoginWindow::login() {
    const QString name = comCzy->currentText();
    if (name.isEmpty()) {
        ctx_.prompter().warn(this, QStringLiteral("请输入操作员名称！"));
        comCzy->lineEdit()->selectAll();
        comCzy->setFocus();
        return;
    }
    // Reached after a failed open, either at startup or in editConnection.
    if (!ctx_.hasStore()) {
        ctx_.prompter().error(this, QStringLiteral("存储文件未能打开，无法登录。"));
        return;
    }
    ctx_.showBusy(QStringLiteral("正在登陆..."));
    std::optional<Operator> op;
    // read is false when the guard caught an error; op stays empty when the name or password did
    // not match.
    const bool read = runGuarded(ctx_, this, [&] {
        op = ctx_.operators().authenticate(name, txtPwd->text());
        if (op) {
            // The login is recorded only for a matched operator, inside the same guard.
            ctx_.session().recordLogin(*op, ctx_.clock().now(), ctx_.settings());
        }
    });
    if (!read) {
        return;
    }
    if (!op) {
        ctx_.closeBusy();
        ctx_.prompter().warn(this, QStringLiteral("您输入的用户名或密码错误！"));
        return;
    }
    // Hidden rather than closed, so that handedOver can show it again.
    hide();
    console_ = new ConsoleWindow(ctx_);
    console_->setAttribute(Qt::WA_DeleteOnClose);
    // After a handover the next operator logs in here; the name typed last stays.
    connect(console_, &ConsoleWindow::handedOver, this, &QWidget::show);
    // The console is the counter's whole screen: at 1024x768 its right edge would be off-screen.
    // The geometry covers a display without a window manager, which ignores the maximised state.
    if (const QScreen* screen = console_->screen()) {
        console_->setGeometry(screen->availableGeometry());
    }
    console_->showMaximized();
    ctx_.closeBusy();
    emit loggedIn();
    // Shown only to operators with the operator-maintenance permission, with the console as
    // parent.
    if (isDeliveredStoreKey(ctx_.storeKey()) && ctx_.session().hasPermission(kMaintainOperators)) {
        ctx_.prompter().inform(console_, deliveredKeyNotice());
    }
    // The reminders come last, on top of the console.
    RemindersWindow::showAtStartup(ctx_, console_);
}

} // namespace norvex
