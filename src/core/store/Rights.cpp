#include "Rights.h"

namespace norvex {

RightDenied::RightDenied(Right right) : std::runtime_error(kNoRightMessage), right_(right) {}

bool mayDo(const Operator& actor, Right right) {
    // An actor nobody filled in is nobody: an empty permission string alone would grant all.
    return !actor.name.isEmpty() && hasPermission(actor.permissions, int(right));
}

void requireRight(const Operator& actor, Right right) {
    if (!mayDo(actor, right)) {
        throw RightDenied(right);
    }
}

} // namespace norvex
