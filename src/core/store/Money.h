#pragma once

#include <QString>
#include <QStringView>

#include <compare>

namespace norvex {

// The refusals of a figure beyond the ceiling, shown as they are.
inline constexpr const char* kAmountOutOfRange = "金额超出允许范围！";
inline constexpr const char* kPointsOutOfRange = "积分超出允许范围！";

// The largest points figure a member, a record or a posting may hold.
inline constexpr qint64 kMaxPoints = 2147483647;
bool pointsWithinCeiling(qint64 points);
// A stored points column read into 32 bits: held at the limits, never wrapped to the other sign.
qint32 saturatedPoints(qint64 stored);

// An exact amount of yuan in millionths (the store's six decimals). Sums, differences and
// comparisons are exact; products and quotients round as each operation states. Results beyond
// the representable range saturate, so they stay beyond the ceiling and never wrap. Quantities
// and percentages with six decimals use the same type.
class Money {
public:
    static constexpr qint64 kUnitsPerYuan = 1000000;
    // Amounts must stay below a billion yuan (kMaxAmount).
    static constexpr qint64 kCeilingUnits = 1000000000LL * kUnitsPerYuan;
    // Saturation bound of every operation, far beyond the ceiling.
    static constexpr qint64 kLimitUnits = 9000000000000000000LL;

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { return Money(clampUnits(units)); }
    static constexpr Money yuan(qint64 whole) {
        return whole >= kLimitUnits / kUnitsPerYuan    ? Money(kLimitUnits)
               : whole <= -kLimitUnits / kUnitsPerYuan ? Money(-kLimitUnits)
                                                       : Money(whole * kUnitsPerYuan);
    }
    // A store REAL at its nearest millionth; not-a-number reads as 0.
    static Money fromReal(double x);
    // The leading number of a text: blanks skipped, an optional sign, digits with one "." as
    // the decimal point; 0 when the text does not start with a number. Digits are read exactly;
    // beyond six decimals the nearest millionth is kept, halves away from zero.
    static Money parse(QStringView text);

    constexpr qint64 units() const { return units_; }
    // The nearest double, for the store's REAL columns and the reports.
    double toReal() const;
    // Shortest plain decimal: no separators, no exponent, no trailing zeros ("-12.5", "3").
    QString toString() const;
    // The same with at least minDecimals decimals (2.5 -> "2.50"); decimals the amount has
    // beyond them are never cut.
    QString toString(int minDecimals) const;

    constexpr bool isZero() const { return units_ == 0; }
    constexpr int sign() const { return units_ > 0 ? 1 : (units_ < 0 ? -1 : 0); }
    // Below a billion yuan either way.
    constexpr bool withinCeiling() const {
        return units_ < kCeilingUnits && units_ > -kCeilingUnits;
    }

    // Kept to `decimals` (0..6) decimals, halves away from zero (2.345 -> 2.35, -1.456 -> -1.46).
    Money round(int decimals) const;
    // Cut toward zero to two decimals (3.006 -> 3, -2.999 -> -2.99).
    Money truncateCents() const;
    // The exact product with a six-decimal factor (a quantity), rounded to `decimals`, halves
    // away from zero.
    Money times(const Money& factor, int decimals = 6) const;
    // `percent` per cent of this, rounded to `decimals`, halves away from zero.
    Money percentOf(const Money& percent, int decimals = 6) const;
    // The quotient at its nearest millionth, halves away from zero; 0 for a divisor of 0.
    Money dividedBy(const Money& divisor) const;
    // Whole part, cut toward zero.
    qint64 wholePart() const;
    // Nearest whole number, halves to the even neighbour (points).
    qint64 roundHalfEven() const;

    constexpr Money operator-() const { return Money(-units_); }
    friend Money operator+(const Money& a, const Money& b) { return fromWide(wide(a) + wide(b)); }
    friend Money operator-(const Money& a, const Money& b) { return fromWide(wide(a) - wide(b)); }
    friend Money operator*(const Money& a, qint64 n) { return fromWide(wide(a) * n); }
    Money& operator+=(const Money& b) { return *this = *this + b; }
    Money& operator-=(const Money& b) { return *this = *this - b; }
    friend constexpr bool operator==(const Money&, const Money&) = default;
    friend constexpr auto operator<=>(const Money&, const Money&) = default;

private:
    constexpr explicit Money(qint64 units) : units_(units) {}
    static constexpr qint64 clampUnits(qint64 u) {
        return u > kLimitUnits ? kLimitUnits : (u < -kLimitUnits ? -kLimitUnits : u);
    }
    static constexpr __int128 wide(const Money& m) { return m.units_; }
    static Money fromWide(__int128 units);

    qint64 units_ = 0;
};

} // namespace norvex
