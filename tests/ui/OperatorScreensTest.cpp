/*
 * Drives the operators window and the add-operator dialog against a store prepared by
 * test::Counter. It checks the name list, the twelve permission ticks that mirror a stored string,
 * each tick being written to the store as it changes, the locked built-in admin, confirmed
 * deletion and the dialog's refusals. TestPrompter records every box shown and answers questions
 * from its yesNo queue, which here answers no when empty. Names with single and double quotes and
 * text shaped like SQL check that such names are stored, listed and compared unchanged.
 */
#include "Counter.h"
#include "TempStore.h"
#include "TestPrompter.h"
#include "Widgets.h"

#include "core/Clock.h"
#include "core/catalogue/OperatorAccounts.h"
#include "core/store/Operators.h"
#include "ui/AppContext.h"
#include "ui/catalogue/OperatorDialog.h"
#include "ui/catalogue/OperatorsWindow.h"

#include <QtTest>

using namespace norvex;

namespace {

// Counter supplies ctx and prompter; db() is the context's own store connection, which the
// window's changes are read back through.
struct Fixture : test::Counter {
    Database& db() { return ctx.store(); }

    // Adds the operator with an empty password, then overwrites its per column directly, so tests
    // can store any string, including an empty one or "10x0".
    void seed(const QString& name, const QString& permissions) {
        QVERIFY(addOperator(db(), test::actor(), name, "", ""));
        db().execute("UPDATE czy SET per = ? WHERE name = ?", {permissions, name});
    }

    // showBusy before building the window lets a test check that the window clears the busy
    // notice.
    std::unique_ptr<OperatorsWindow> open() {
        ctx.showBusy();
        return std::make_unique<OperatorsWindow>(ctx);
    }

    // "-" stands for no row, so a deleted operator shows up as a mismatch rather than as an empty
    // string.
    QString stored(const QString& name) { return operatorPermissions(db(), name).value_or("-"); }
};

// The operators' names.
QListWidget* nameList(const QWidget& screen) {
    return test::child<QListWidget>(screen, "listName");
}

// The permissions of the chosen operator, one tick each.
QListWidget* permissionList(const QWidget& screen) {
    return test::child<QListWidget>(screen, "listPer");
}

QStringList names(const QListWidget* list) {
    QStringList result;
    for (int i = 0; i < list->count(); ++i) {
        result << list->item(i)->text();
    }
    return result;
}

// The ticks as a permission-like text, "1" for a ticked entry.
QString ticks(const QListWidget* list) {
    QString result;
    for (int i = 0; i < list->count(); ++i) {
        // Item i maps to string position i: items 0 to 2 ticked and item 3 not gives "1110".
        result += list->item(i)->checkState() == Qt::Checked ? "1" : "0";
    }
    return result;
}

// Fails unless exactly one item matches. As with any QCOMPARE in a helper, a failure returns from
// the helper only.
void select(QListWidget* list, const QString& name) {
    const auto found = list->findItems(name, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    list->setCurrentItem(found.first());
}

// Looks only at the latest recorded prompt, so callers check shown.size() when earlier boxes
// matter.
void checkBox(const test::TestPrompter& prompter, PromptIcon icon, const QString& title,
              const QString& text) {
    QVERIFY(!prompter.empty());
    QCOMPARE(prompter.last().icon, icon);
    QCOMPARE(prompter.last().title, title);
    QCOMPARE(prompter.last().text, text);
}

} // namespace

class OperatorScreensTest : public QObject {
    Q_OBJECT
private slots:
    void listsOperatorsAndCoversThePermissionsUntilOneIsChosen() {
        Fixture f;
        f.seed("O'Brien \"Bob\"", "111011101000");
        auto screen = f.open();
        screen->show();
        // Showing the window cleared the busy notice set in open().
        QVERIFY(!f.ctx.busyNotice());
        QCOMPARE(screen->windowTitle(), QString("操作员设置"));
        QCOMPARE(names(nameList(*screen)), (QStringList{"admin", "O'Brien \"Bob\""}));
        // No operator is chosen yet, so the permission list is empty and picShow covers it with a
        // loading text.
        QCOMPARE(permissionList(*screen)->count(), 0);
        QVERIFY(test::child<QLabel>(*screen, "picShow")->isVisible());
        QCOMPARE(test::child<QLabel>(*screen, "picShow")->text(), QString("正在载入权限..."));
        QVERIFY(!test::child<QLabel>(*screen, "lblAdmin")->isVisible());
        const QList<QPair<const char*, const char*>> captions = {
            {"cmdAdd", "增加操作员"}, {"cmdDel", "删除管理员"}, {"cmdClose", "关闭"}};
        for (const auto& [name, caption] : captions) {
            auto* button = screen->findChild<QPushButton*>(name);
            QVERIFY2(button, name);
            QCOMPARE(button->text(), QString::fromUtf8(caption));
        }

        // Choosing a name fills the list, and the stored string is shown as it stands, one tick
        // per character.
        select(nameList(*screen), "O'Brien \"Bob\"");
        QVERIFY(!test::child<QLabel>(*screen, "picShow")->isVisible());
        QVERIFY(!test::child<QLabel>(*screen, "lblAdmin")->isVisible());
        QVERIFY(permissionList(*screen)->isEnabled());
        QStringList shown;
        for (int i = 0; i < permissionList(*screen)->count(); ++i) {
            shown << permissionList(*screen)->item(i)->text();
        }
        QCOMPARE(shown, (QStringList{"增加会员", "会员消费", "退货", "修改系统设置", "充值", "转账",
                                     "积分兑换", "打印数据/导出Excel", "会员挂失/禁用",
                                     "修改/删除会员", "查看统计信息", "增加/删除/修改操作员"}));
        QCOMPARE(ticks(permissionList(*screen)), QString("111011101000"));
        QVERIFY(f.prompter.empty());
    }

    void shortOrOddPermissionStringsAreShownWithMissingPositionsTicked() {
        // "0" unticks only the first position. In "10x0" the x at position 2 shows ticked and each
        // '0' unticked, and positions 4 to 11, past the end, are ticked: 1010 followed by eight
        // 1s.
        const QList<QPair<QString, QString>> cases = {
            {"0", "011111111111"}, {"", "111111111111"}, {"10x0", "101011111111"}};
        for (const auto& [stored, shown] : cases) {
            // A new fixture per case gives each stored string its own fresh store.
            Fixture f;
            f.seed("小李", stored);
            auto screen = f.open();
            select(nameList(*screen), "小李");
            QCOMPARE(ticks(permissionList(*screen)), shown);
            // Showing does not rewrite the stored string.
            QCOMPARE(f.stored("小李"), stored);
        }
    }

    void builtInOperatorIsShownButLocked() {
        Fixture f;
        auto screen = f.open();
        screen->show();
        select(nameList(*screen), "admin");
        // admin shows every tick while the list is disabled, so its rights cannot be changed from
        // here.
        QCOMPARE(ticks(permissionList(*screen)), QString("111111111111"));
        QVERIFY(!permissionList(*screen)->isEnabled());
        QVERIFY(test::child<QLabel>(*screen, "lblAdmin")->isVisible());
        QCOMPARE(test::child<QLabel>(*screen, "lblAdmin")->text(),
                 QString("操作员admin为系统自带操作员，不能被删除和修改权限！"));

        // Deleting admin is refused with one warning and no question; the list and admin's login
        // stay as they were.
        test::child<QPushButton>(*screen, "cmdDel")->click();
        QCOMPARE(f.prompter.shown.size(), 1);
        checkBox(f.prompter, PromptIcon::Warning, "提示",
                 "操作员admin为系统自带管理员，不可被删除！");
        QCOMPARE(names(nameList(*screen)), QStringList{"admin"});
        QVERIFY(Operators(f.db()).authenticate("admin", "480257"));
    }

    void eachTickIsStoredAtOnce() {
        Fixture f;
        f.seed("O'Neil", "111011101001");
        f.seed("x", "111011101000");
        // The operator is logged in: the session keeps the rights of the login.
        f.ctx.session().currentOperator = "O'Neil";
        f.ctx.session().currentPermissions = "111011101001";
        auto screen = f.open();
        select(nameList(*screen), "O'Neil");

        // Each change is written before setCheckState returns: position 3 turns 111011101001 into
        // 111111101001, and unticking it restores the original.
        permissionList(*screen)->item(3)->setCheckState(Qt::Checked); // 修改系统设置
        QCOMPARE(f.stored("O'Neil"), QString("111111101001"));
        permissionList(*screen)->item(3)->setCheckState(Qt::Unchecked);
        QCOMPARE(f.stored("O'Neil"), QString("111011101001"));
        // Taking one's own operator right away counts from the next login.
        permissionList(*screen)->item(11)->setCheckState(Qt::Unchecked);
        permissionList(*screen)->item(0)->setCheckState(Qt::Unchecked);
        // With positions 11 and 0 cleared, 111011101001 becomes 011011101000, and the other
        // operators' rows are unchanged.
        QCOMPARE(f.stored("O'Neil"), QString("011011101000"));
        QCOMPARE(f.stored("x"), QString("111011101000"));
        QCOMPARE(f.stored("admin"), QString("111111111111"));
        QCOMPARE(f.ctx.session().currentPermissions, QString("111011101001"));

        // Choosing another operator shows and changes that one only.
        select(nameList(*screen), "x");
        QCOMPARE(ticks(permissionList(*screen)), QString("111011101000"));
        // Position 4 of x changes 111011101000 into 111001101000, while O'Neil keeps what was
        // stored above.
        permissionList(*screen)->item(4)->setCheckState(Qt::Unchecked);
        QCOMPARE(f.stored("x"), QString("111001101000"));
        QCOMPARE(f.stored("O'Neil"), QString("011011101000"));
        QVERIFY(f.prompter.empty());
    }

    void aTickThatCannotBeStoredIsTakenBack() {
        Fixture f;
        f.seed("小张", "111011101000");
        auto screen = f.open();
        select(nameList(*screen), "小张");
        // The row is removed while the window still shows it, so the next tick has no row to
        // update.
        f.db().execute("DELETE FROM czy WHERE name = ?", {QString("小张")});
        permissionList(*screen)->item(3)->setCheckState(Qt::Checked);
        QVERIFY(!operatorPermissions(f.db(), "小张"));
        // The failed write is undone on screen: the tick goes back to unchecked, and the store
        // still has no row.
        QCOMPARE(permissionList(*screen)->item(3)->checkState(), Qt::Unchecked);
    }

    void deletingAsksAndRefillsTheList() {
        Fixture f;
        f.seed("O'Brien \"Bob\"", "111011101000");
        f.seed("x' OR '1'='1", "111011101000");
        auto screen = f.open();
        select(nameList(*screen), "O'Brien \"Bob\"");

        test::child<QPushButton>(*screen, "cmdDel")->click(); // answered no
        QCOMPARE(f.prompter.shown.size(), 1);
        // The question quotes the name as it stands, quotes included.
        checkBox(f.prompter, PromptIcon::Question, "确认",
                 "您确实要删除操作员[O'Brien \"Bob\"]吗？");
        // Answered no, so admin and both seeded operators are still listed.
        QCOMPARE(names(nameList(*screen)).size(), 3);

        // Queues one yes, for the next question only.
        f.prompter.yesNo.enqueue(true);
        test::child<QPushButton>(*screen, "cmdDel")->click();
        checkBox(f.prompter, PromptIcon::Information, "提示", "删除成功！");
        // After deleting, the list is refilled from the store and the permission list is emptied,
        // since no operator is chosen.
        QCOMPARE(names(nameList(*screen)), (QStringList{"admin", "x' OR '1'='1"}));
        QCOMPARE(Operators(f.db()).names(), (QStringList{"admin", "x' OR '1'='1"}));
        QCOMPARE(permissionList(*screen)->count(), 0);

        // Nothing selected: nothing asked.
        f.prompter.clear();
        nameList(*screen)->setCurrentRow(-1);
        test::child<QPushButton>(*screen, "cmdDel")->click();
        QVERIFY(f.prompter.empty());
    }

    void addingThroughTheAddDialog() {
        Fixture f;
        auto screen = f.open();
        QStringList seen;
        // showAddDialog replaces showing the dialog. The window hands over the built dialog, and
        // the lambda fills it in and clicks OK as a user would. Reading txtName after the click
        // shows the name trimmed of its outer spaces.
        screen->showAddDialog = [&](QDialog& dialog) {
            seen << dialog.windowTitle();
            test::child<QLineEdit>(dialog, "txtName")->setText("  O'Hara \"新\" ");
            test::child<QLineEdit>(dialog, "txtPwd1")->setText("p'w");
            test::child<QLineEdit>(dialog, "txtPwd2")->setText("p'w");
            test::child<QPushButton>(dialog, "cmdOK")->click();
            seen << test::child<QLineEdit>(dialog, "txtName")->text();
        };
        // admin is chosen first, so the checks below show that adding clears the choice and
        // empties the permission list.
        select(nameList(*screen), "admin");
        test::child<QPushButton>(*screen, "cmdAdd")->click();
        QCOMPARE(seen, (QStringList{"增加操作员", "O'Hara \"新\""}));
        checkBox(f.prompter, PromptIcon::Information, "提示", "操作员添加成功！");
        QCOMPARE(names(nameList(*screen)), (QStringList{"admin", "O'Hara \"新\""}));
        QCOMPARE(permissionList(*screen)->count(), 0);
        // A new operator gets 111011101000, the same string the other tests seed by hand.
        QCOMPARE(f.stored("O'Hara \"新\""), QString("111011101000"));
        const QString pwd =
            f.db()
                .scalar("SELECT pwd FROM czy WHERE name = ?", {QString("O'Hara \"新\"")})
                .toString();
        // The stored pwd differs from what was typed, yet authenticate accepts the typed text, so
        // the password is not stored as typed.
        QVERIFY(pwd != "p'w");
        QVERIFY(Operators(f.db()).authenticate("O'Hara \"新\"", "p'w"));

        // A cancelled dialog adds nothing.
        screen->showAddDialog = [](QDialog& dialog) {
            test::child<QLineEdit>(dialog, "txtName")->setText("不要");
            test::child<QPushButton>(dialog, "cmdCC")->click();
        };
        test::child<QPushButton>(*screen, "cmdAdd")->click();
        QCOMPARE(names(nameList(*screen)).size(), 2);
    }

    void addDialogRefusals() {
        Fixture f;
        QVERIFY(addOperator(f.db(), test::actor(), "小王", "", ""));
        // nameShown and nameSelected are the name field's text and selection after the refusal.
        struct Case {
            QString name;
            QString pwd1;
            QString pwd2;
            QString message;
            QString nameShown;
            QString nameSelected;
        };
        // A blank name is cleared. Mismatched passwords keep the name, unselected. An existing
        // name, even padded with spaces or the built-in admin, is shown trimmed and fully selected
        // for retyping.
        const QList<Case> cases = {
            {"   ", "a", "a", "操作员用户名不能为空！", "", ""},
            {"新人", "a", "b", "两次密码输入不一致！", "新人", ""},
            {" 小王 ", "", "", "您输入的操作员用户名已经存在！", "小王", "小王"},
            {"admin", "x", "x", "您输入的操作员用户名已经存在！", "admin", "admin"},
        };
        for (const Case& c : cases) {
            f.prompter.clear();
            // A new dialog per case, so no text or state carries over.
            OperatorDialog dialog(f.ctx);
            dialog.show();
            test::child<QLineEdit>(dialog, "txtName")->setText(c.name);
            test::child<QLineEdit>(dialog, "txtPwd1")->setText(c.pwd1);
            test::child<QLineEdit>(dialog, "txtPwd2")->setText(c.pwd2);
            test::child<QPushButton>(dialog, "cmdOK")->click();
            QCOMPARE(f.prompter.shown.size(), 1);
            checkBox(f.prompter, PromptIcon::Warning, "提示", c.message);
            // Every refusal shows exactly one warning, keeps the dialog open and leaves value()
            // empty.
            QVERIFY2(dialog.isVisible(), qPrintable(c.message));
            QCOMPARE(test::child<QLineEdit>(dialog, "txtName")->text(), c.nameShown);
            QCOMPARE(test::child<QLineEdit>(dialog, "txtName")->selectedText(), c.nameSelected);
            QVERIFY(!dialog.value());
        }
        // None of the refused names reached the store.
        QCOMPARE(Operators(f.db()).names(), (QStringList{"admin", "小王"}));

        // Empty passwords are allowed.
        f.prompter.clear();
        OperatorDialog dialog(f.ctx);
        dialog.show();
        // Only the name is filled; both password fields stay empty and so match.
        test::child<QLineEdit>(dialog, "txtName")->setText("无密码");
        test::child<QPushButton>(dialog, "cmdOK")->click();
        checkBox(f.prompter, PromptIcon::Information, "提示", "操作员添加成功！");
        // On success the dialog closes and value() holds the name.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.value(), std::optional<QString>("无密码"));
        QVERIFY(Operators(f.db()).authenticate("无密码", ""));
    }
};

QTEST_MAIN(OperatorScreensTest)
#include "OperatorScreensTest.moc"
