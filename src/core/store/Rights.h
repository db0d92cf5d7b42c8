#pragma once

#include "core/store/Operators.h"

#include <QString>

#include <stdexcept>

namespace norvex {

// The positions of the operator's permission string, one per guarded operation.
enum class Right {
    AddMember = 1,
    Sale = 2,
    Return = 3,
    Settings = 4,
    Recharge = 5,
    Transfer = 6,
    Redeem = 7,
    Export = 8,
    DisableMember = 9,
    EditMember = 10,
    Reports = 11,
    Operators = 12,
};

// The house refusal of an operation the operator has no right to.
inline constexpr const char* kNoRightMessage = "您没有权限执行此操作！";

// Thrown by a core operation whose caller lacks the right; nothing has been written.
class RightDenied : public std::runtime_error {
public:
    explicit RightDenied(Right right);
    Right right() const { return right_; }
    QString message() const { return QString::fromUtf8(kNoRightMessage); }

private:
    Right right_;
};

bool mayDo(const Operator& actor, Right right);
// Throws RightDenied unless the actor holds the right.
void requireRight(const Operator& actor, Right right);

} // namespace norvex
