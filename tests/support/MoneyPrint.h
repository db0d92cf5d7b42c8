#pragma once

#include "core/store/Money.h"

#include <ostream>

namespace norvex {

// GoogleTest shows amounts as their exact text in failure messages.
inline void PrintTo(const Money& m, std::ostream* os) {
    *os << m.toString().toStdString();
}

namespace test {

// An amount written as a literal in a test: its nearest millionth.
inline Money yuan(double x) {
    return Money::fromReal(x);
}

} // namespace test

} // namespace norvex
