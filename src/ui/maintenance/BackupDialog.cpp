/*
 * Backs up the store to a folder the operator picks and restores it from the backup file found in
 * such a folder. Each action first asks for a folder and stops without a message when the answer
 * is empty. Each then reports its MaintenanceOutcome through the prompter. A restore takes one of
 * two paths: a shared store is restored while it stays open, and any other store goes through
 * restoreStore, which is given callbacks to close and reopen it. A restore that leaves no usable
 * store closes the dialog and ends the program with exit code 1.
 */
#include "BackupDialog.h"

#include "core/maintenance/Backup.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace norvex {

namespace {

// Wraps one button in a titled group box with a horizontal layout; the button is reparented to the
// box so it is laid out and owned inside it.
QGroupBox* frame(QWidget* parent, const char* name, const QString& caption, QPushButton* inside) {
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    inside->setParent(box);
    (new QHBoxLayout(box))->addWidget(inside);
    return box;
}

} // namespace

BackupDialog::BackupDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName("FrmDateBak");
    setWindowTitle(QStringLiteral("数据库备份/恢复"));
    auto* cmdBak = namedButton(this, "cmdBak", QStringLiteral("立即备份(&B)"));
    QGroupBox* backupFrame = frame(this, "Frame1", QStringLiteral("数据备份"), cmdBak);
    auto* cmdR = namedButton(this, "cmdR", QStringLiteral("立即恢复(&R)"));
    QGroupBox* restoreFrame = frame(this, "Frame2", QStringLiteral("数据恢复"), cmdR);
    auto* cmdClose = namedButton(this, "cmdClose", QStringLiteral("关闭(&C)"));

    auto* closeRow = buttonRow({cmdClose});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(backupFrame);
    layout->addWidget(restoreFrame);
    layout->addLayout(closeRow);

    connect(cmdBak, &QPushButton::clicked, this, &BackupDialog::backUp);
    connect(cmdR, &QPushButton::clicked, this, &BackupDialog::restore);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    ctx_.closeBusy();
}

void BackupDialog::backUp() {
    const QString folder =
        ctx_.prompter().browseFolder(this, QStringLiteral("请选择备份数据存放的文件夹："));
    if (folder.isEmpty()) {
        return;
    }
    // With no store open, backupStore is not called; a Failed refusal is built instead, so that
    // case reaches the operator through the same warning branch as a failed backup.
    const MaintenanceOutcome result =
        ctx_.hasStore() ? backupStore(ctx_.store(), ctx_.storeKey(), folder)
                        : MaintenanceOutcome::refused(MaintenanceRefusal::Failed,
                                                      "存储文件没有打开，无法备份。");
    if (result.done()) {
        ctx_.prompter().inform(this, QStringLiteral("备份成功！"));
    } else {
        ctx_.prompter().message(this, PromptIcon::Warning, QStringLiteral("错误"),
                                result.message());
    }
}

void BackupDialog::restore() {
    const QString folder =
        ctx_.prompter().browseFolder(this, QStringLiteral("请选择要恢复的数据存放的文件夹："));
    if (folder.isEmpty()) {
        return;
    }
    // The file name comes from backupFileIn, so the operator picks only a folder; a folder without
    // that file is refused before any confirmation is asked.
    const QString file = backupFileIn(folder);
    if (!QFileInfo(file).isFile()) {
        ctx_.prompter().warn(this, QStringLiteral("该文件夹不存在本软件的数据库！"));
        return;
    }
    // Confirmation comes last, after the folder and file checks, so the store is only touched once
    // all three have passed.
    if (!ctx_.prompter().question(this, PromptIcon::Question, QStringLiteral("数据库还原确认"),
                                  QStringLiteral("您确实要恢复数据库吗？"), false)) {
        return;
    }
    MaintenanceOutcome result;
    // If runGuarded reports that the work did not complete, no outcome message is shown here and
    // the dialog stays open.
    if (!runGuarded(ctx_, this, [&] {
            // A shared store stays open: its rows are replaced in one server transaction.
            if (ctx_.hasStore() && ctx_.store().isShared()) {
                result = restoreSharedStore(ctx_.session().actor(), ctx_.store(), file,
                                            ctx_.storeKey(), ctx_.clock().now());
                return;
            }
            // restoreStore works on the store's path rather than on the open store, and it gets
            // the context's close and open calls as callbacks instead of doing either itself.
            result = restoreStore(
                ctx_.session().actor(), ctx_.storePath(), file, ctx_.storeKey(),
                [this] { ctx_.closeStore(); }, [this] { ctx_.openStore(); });
        })) {
        return;
    }
    if (result.done()) {
        ctx_.prompter().inform(this, QStringLiteral("数据库恢复成功！"));
    } else if (result.refusal() == MaintenanceRefusal::StoreLost) {
        // Without a store no screen can work: the program ends instead of failing on every
        // action.
        ctx_.prompter().message(this, PromptIcon::Critical, QStringLiteral("错误"),
                                result.message() +
                                    QStringLiteral("\n没有可用的存储文件，程序将退出。"));
        // The dialog is rejected first, then exit(1) asks the event loop to end with code 1 rather
        // than leaving the program running without a store.
        reject();
        QCoreApplication::exit(1);
    } else {
        ctx_.prompter().message(this, PromptIcon::Critical, QStringLiteral("错误"),
                                result.message());
    }
}

} // namespace norvex
