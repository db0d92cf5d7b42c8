#pragma once

#include "core/store/Money.h"

#include <QString>

#include <optional>

namespace norvex {

// Amounts stay below a billion yuan (Money::kCeilingUnits); beyond it a posting is refused,
// rounding reports an overflow, and six decimals still fit exactly in a double.
inline constexpr double kMaxAmount = 1e9;

// The amount rules on exact amounts; the double versions below serve reports and screens.
inline Money roundAmount(const Money& x, int decimals) {
    return x.round(decimals);
}
inline Money truncateCents(const Money& x) {
    return x.truncateCents();
}
inline int compareAmounts(const Money& a, const Money& b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}
inline qint64 roundPoints(const Money& x) {
    return x.roundHalfEven();
}
// The one way amount text typed or swiped into a screen becomes an amount.
inline Money leadingAmount(const QString& text) {
    return Money::parse(text);
}
inline QString generalFormat(const Money& x) {
    return x.toString();
}
// An amount as the counter shows it: the shop's decimals at least, then "元" ("2.50元").
inline QString amountText(const Money& x, int decimals) {
    return x.toString(decimals) + QStringLiteral("元");
}
inline QString amountText(double x, int decimals) {
    return amountText(Money::fromReal(x), decimals);
}

// Clears the binary noise of sums and products (0.1 + 0.2 becomes 0.3, 5.55e-17 becomes 0).
// Every amount is normalised before it is stored, compared or shown.
double normalizeAmount(double x);

// x kept to `decimals` decimals, halves away from zero (2.345 -> 2.35, -1.456 -> -1.46).
// Nothing when x is not finite or too large to round.
std::optional<double> tryRoundAmount(double x, int decimals);
// As above; 0 on overflow.
double roundAmount(double x, int decimals);

// x cut toward zero to two decimals (3.006 -> 3, 2.999 -> 2.99).
std::optional<double> tryTruncateCents(double x);
double truncateCents(double x);

// a < b, a == b, a > b on normalised amounts, so noise never decides a comparison.
int compareAmounts(double a, double b);

// Points from a fractional value: nearest whole number, halves to the even neighbour.
qint32 roundPoints(double x);

// The number formed by the leading numeric characters of a text: blanks skipped, "." as the
// decimal point, an optional sign; 0 when the text does not start with a number.
double leadingNumber(const QString& text);

// Shortest plain decimal text: no separators, no exponent, no forced decimals; up to 15
// significant digits (7 for a single-precision value). A double within a billionth of its
// six-decimal value is that value, so binary noise never shows.
QString generalFormat(double x);
QString generalFormatSingle(float x);

} // namespace norvex
