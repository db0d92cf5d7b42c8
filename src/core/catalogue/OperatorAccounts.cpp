/*
 * Manages operator accounts in the czy table and converts between a stored permission string and
 * the per-position ticks that the operator screen shows. Each change first requires the Operators
 * right. Adding trims the name and checks the password confirmation, then leaves the uniqueness
 * check and the storing to Operators::add. The built-in operator is refused for deletion and for
 * permission changes before any write.
 */
#include "OperatorAccounts.h"

#include "core/store/Database.h"
#include "core/store/Operators.h"
#include "core/store/Rights.h"

namespace norvex {

using Refusal = OperatorRefusal;

const QStringList& permissionCaptions() {
    // Index i holds the caption of permission position i + 1, the position that hasPermission and
    // permissionsFromTicks use. The list is built once, on first call.
    static const QStringList captions = {
        QStringLiteral("增加会员"),      QStringLiteral("会员消费"),
        QStringLiteral("退货"),          QStringLiteral("修改系统设置"),
        QStringLiteral("充值"),          QStringLiteral("转账"),
        QStringLiteral("积分兑换"),      QStringLiteral("打印数据/导出Excel"),
        QStringLiteral("会员挂失/禁用"), QStringLiteral("修改/删除会员"),
        QStringLiteral("查看统计信息"),  QStringLiteral("增加/删除/修改操作员"),
    };
    return captions;
}

QList<bool> permissionTicks(const QString& permissions) {
    QList<bool> ticks;
    // Positions are 1-based here, while the returned list is 0-based, so ticks[0] belongs to
    // position 1.
    for (int position = 1; position <= kPermissionCount; ++position) {
        ticks.append(hasPermission(permissions, position));
    }
    return ticks;
}

QString permissionsFromTicks(const QList<bool>& ticks) {
    QString permissions;
    for (int i = 0; i < kPermissionCount; ++i) {
        // Missing ticks count as unticked and extra ones are ignored. For example, {true, false}
        // gives "10" followed by ten "0"s.
        permissions += (i < ticks.size() && ticks.at(i)) ? QLatin1Char('1') : QLatin1Char('0');
    }
    return permissions;
}

QString operatorNameFromEntry(const QString& typed) {
    return typed.trimmed();
}

OperatorOutcome addOperator(Database& db, const Operator& actor, const QString& name,
                            const QString& password, const QString& confirmation) {
    requireRight(actor, Right::Operators);
    // The trimmed name is the one checked and stored, so "  bob " is added as "bob".
    const QString stored = operatorNameFromEntry(name);
    if (stored.isEmpty()) {
        return OperatorOutcome::refused(Refusal::NameEmpty, kOperatorNameEmpty);
    }
    if (password != confirmation) {
        return OperatorOutcome::refused(Refusal::PasswordsDiffer, kOperatorPasswordsDiffer);
    }
    // add returns false when the name is already held; new operators get kNewOperatorPermissions,
    // not the actor's permissions.
    if (!Operators(db).add(stored, password, QString::fromLatin1(kNewOperatorPermissions))) {
        return OperatorOutcome::refused(Refusal::NameTaken, kOperatorNameTaken);
    }
    return OperatorOutcome::ok();
}

OperatorOutcome deleteOperator(Database& db, const Operator& actor, const QString& name) {
    requireRight(actor, Right::Operators);
    if (name == QLatin1String(kBuiltInOperator)) {
        return OperatorOutcome::refused(Refusal::BuiltIn, kBuiltInNotDeletable);
    }
    db.execute("DELETE FROM czy WHERE name = ?", {name});
    return OperatorOutcome::ok();
}

std::optional<QString> operatorPermissions(const Database& db, const QString& name) {
    Statement row = db.query("SELECT per FROM czy WHERE name = ?", {name});
    if (!row.next()) {
        return std::nullopt;
    }
    return row.text("per");
}

OperatorOutcome setOperatorPermissions(Database& db, const Operator& actor, const QString& name,
                                       const QString& permissions) {
    requireRight(actor, Right::Operators);
    if (name == QLatin1String(kBuiltInOperator)) {
        return OperatorOutcome::refused(Refusal::BuiltIn, kBuiltInProtected);
    }
    // execute returns the number of rows changed; 0 means no such operator, refused with an empty
    // message.
    if (db.execute("UPDATE czy SET per = ? WHERE name = ?", {permissions, name}) == 0) {
        return OperatorOutcome::refused(Refusal::NoSuchOperator, QString());
    }
    return OperatorOutcome::ok();
}

} // namespace norvex
