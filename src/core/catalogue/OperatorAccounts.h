#pragma once

#include "core/Outcome.h"
#include "core/store/Operators.h"
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace norvex {

class Database;

// The built-in operator: never deleted, its permissions never changed.
inline constexpr const char* kBuiltInOperator = "admin";

// The refusals of the operator screens, shown as they are.
inline constexpr const char* kOperatorNameEmpty = "操作员用户名不能为空！";
inline constexpr const char* kOperatorPasswordsDiffer = "两次密码输入不一致！";
inline constexpr const char* kOperatorNameTaken = "您输入的操作员用户名已经存在！";
inline constexpr const char* kBuiltInNotDeletable = "操作员admin为系统自带管理员，不可被删除！";
inline constexpr const char* kBuiltInProtected =
    "操作员admin为系统自带操作员，不能被删除和修改权限！";

inline constexpr int kPermissionCount = 12;

// The captions of the twelve permissions, position 1 first.
const QStringList& permissionCaptions();

// The ticks of a permission string: a position is ticked unless it holds "0"; positions past
// the end of a short string are ticked.
QList<bool> permissionTicks(const QString& permissions);
// The permission string of twelve ticks: "1" for a ticked position, "0" otherwise.
QString permissionsFromTicks(const QList<bool>& ticks);

enum class OperatorRefusal { None, NameEmpty, PasswordsDiffer, NameTaken, BuiltIn, NoSuchOperator };

// The result of a change to the operators; a refusal carries the message to show.
using OperatorOutcome = Outcome<OperatorRefusal>;

// The name as it is stored: without leading and trailing blanks.
QString operatorNameFromEntry(const QString& typed);

// Adds an operator with the default permissions and the password stored hashed. The name is
// trimmed first; refused for an empty name, differing passwords or a name already held
// (compared exactly). An empty password is allowed.
OperatorOutcome addOperator(Database& db, const Operator& actor, const QString& name,
                            const QString& password, const QString& confirmation);

// Deletes the operator; the built-in one is refused. A name no longer stored changes nothing.
OperatorOutcome deleteOperator(Database& db, const Operator& actor, const QString& name);

// The stored permission string of the operator, or nothing when there is no such operator.
std::optional<QString> operatorPermissions(const Database& db, const QString& name);

// Stores a new permission string for the operator at once (it takes effect at the operator's
// next login). Refused for the built-in operator and for a name no longer stored.
OperatorOutcome setOperatorPermissions(Database& db, const Operator& actor, const QString& name,
                                       const QString& permissions);

} // namespace norvex
