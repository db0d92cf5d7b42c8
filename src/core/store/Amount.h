#pragma once

#include <QString>

#include <optional>

namespace norvex {

// Largest magnitude an amount may have (a billion yuan); beyond it rounding reports an
// overflow, and six decimals still fit exactly in a double.
inline constexpr double kMaxAmount = 1e9;

// Clears the binary noise of sums and products (0.1 + 0.2 becomes 0.3, 5.55e-17 becomes 0).
// Every amount is normalised before it is stored, compared or shown.
double NormalizeAmount(double x);

// x kept to `decimals` decimals, halves away from zero (2.345 -> 2.35, -1.456 -> -1.46).
// Nothing when x is not finite or too large to round.
std::optional<double> TryRoundAmount(double x, int decimals);
// As above; 0 on overflow.
double RoundAmount(double x, int decimals);

// x cut toward zero to two decimals (3.006 -> 3, 2.999 -> 2.99).
std::optional<double> TryTruncateCents(double x);
double TruncateCents(double x);

// a < b, a == b, a > b on normalised amounts, so noise never decides a comparison.
int CompareAmounts(double a, double b);

// Points from a fractional value: nearest whole number, halves to the even neighbour.
qint32 RoundPoints(double x);

// The number formed by the leading numeric characters of a text: blanks skipped, "." as the
// decimal point, an optional sign; 0 when the text does not start with a number.
double LeadingNumber(const QString& text);

// Shortest plain decimal text: no separators, no exponent, no forced decimals; up to 15
// significant digits (7 for a single-precision value).
QString GeneralFormat(double x);
QString GeneralFormatSingle(float x);

} // namespace norvex
