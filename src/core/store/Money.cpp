/*
 * Keeps yuan amounts as exact counts of millionths in a qint64 and does their conversions and
 * arithmetic. Text and REAL values come in through parse and fromReal, and every widened result
 * goes back through fromWide, which clamps it to ±kLimitUnits. Products and quotients are worked
 * out in __int128 and rounded by divideHalfAway to a power-of-ten step taken from kPow10. The two
 * free functions hold points figures to the 32-bit ceiling.
 */
#include "Money.h"

#include <algorithm>
#include <cmath>

namespace norvex {

namespace {

// Indexed by 6 - decimals, this gives the size in millionths of the last kept decimal: 2 decimals
// → kPow10[4] = 10000.
constexpr qint64 kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

__int128 absWide(__int128 x) {
    return x < 0 ? -x : x;
}

// n / d to the nearest whole number, halves away from zero; d > 0.
__int128 divideHalfAway(__int128 n, __int128 d) {
    const __int128 q = n / d;
    const __int128 r = n % d;
    // For n = -25, d = 10: q = -2 and r = -5, and 10 >= 10, so the result is -3. C++ division
    // truncates toward zero, so the step goes outward by the sign of n.
    if (absWide(r) * 2 >= d) {
        return n < 0 ? q - 1 : q + 1;
    }
    return q;
}

} // namespace

bool pointsWithinCeiling(qint64 points) {
    // Inclusive at both ends, and symmetric, so -kMaxPoints passes but kMaxPoints + 1 does not.
    return points <= kMaxPoints && points >= -kMaxPoints;
}

qint32 saturatedPoints(qint64 stored) {
    // The lower bound -kMaxPoints - 1 is the qint32 minimum, so the cast after the clamp cannot
    // change the value.
    return qint32(std::clamp<qint64>(stored, -kMaxPoints - 1, kMaxPoints));
}

// Every sum, product and quotient lands here, which is what keeps out-of-range results pinned at
// the limit instead of wrapping.
Money Money::fromWide(__int128 units) {
    if (units > kLimitUnits) {
        return Money(kLimitUnits);
    }
    if (units < -kLimitUnits) {
        return Money(-kLimitUnits);
    }
    return Money(qint64(units));
}

Money Money::fromReal(double x) {
    if (std::isnan(x)) {
        return {};
    }
    const double scaled = std::round(x * double(kUnitsPerYuan));
    // The comparison happens while the value is still a double, so a value outside the qint64
    // range is never converted.
    if (scaled >= double(kLimitUnits)) {
        return Money(kLimitUnits);
    }
    if (scaled <= -double(kLimitUnits)) {
        return Money(-kLimitUnits);
    }
    return Money(qint64(scaled));
}

Money Money::parse(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i].isSpace() || text[i] == QChar(0x3000))) {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Saturates once past the limit, so a long run of digits never wraps.
    __int128 units = 0;
    bool digits = false;
    bool point = false;
    int decimals = 0;
    bool roundUp = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            digits = true;
            const int d = c.unicode() - u'0';
            if (!point) {
                // For "12.5" the whole part gives 12 × 10^6, and then '5' as the first decimal
                // adds 5 × kPow10[5] = 500000, giving 12500000.
                units =
                    std::min<__int128>(units * 10 + d * kUnitsPerYuan, __int128(kLimitUnits) + 1);
            } else if (decimals < 6) {
                units += d * kPow10[5 - decimals];
                ++decimals;
            } else if (decimals == 6) {
                // Only the seventh decimal is looked at, and later digits are skipped. For
                // "0.0000005" the result is 1 unit, and for "0.00000049" it is 0.
                roundUp = d >= 5; // the seventh decimal decides; halves away from zero
                ++decimals;
            }
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits) {
        return {};
    }
    if (roundUp) {
        ++units;
    }
    // The sign is applied to the magnitude only at the end, so the +1 from roundUp moves the value
    // away from zero for negative text as well.
    return fromWide(negative ? -units : units);
}

double Money::toReal() const {
    return double(units_) / double(kUnitsPerYuan);
}

QString Money::toString() const {
    return toString(0);
}

// For units 2500000 and minDecimals 2, the fraction 500000 loses zeros down to 50 at width 2,
// giving "2.50". For 3000000 with minDecimals 0, the width drops to 0 and no point is written,
// giving "3".
QString Money::toString(int minDecimals) const {
    const __int128 magnitude = absWide(units_);
    const qint64 whole = qint64(magnitude / kUnitsPerYuan);
    qint64 fraction = qint64(magnitude % kUnitsPerYuan);
    QString text = units_ < 0 ? QStringLiteral("-") : QString();
    text += QString::number(whole);
    int width = 6;
    const int keep = std::clamp(minDecimals, 0, 6);
    while (width > keep && fraction % 10 == 0) {
        fraction /= 10;
        --width;
    }
    if (width > 0) {
        text += u'.';
        text += QStringLiteral("%1").arg(fraction, width, 10, QLatin1Char('0'));
    }
    return text;
}

Money Money::round(int decimals) const {
    decimals = std::clamp(decimals, 0, 6);
    const qint64 step = kPow10[6 - decimals];
    // round(2) on 2345000: 2345000 / 10000 = 234.5, which rounds away from zero to 235, and 235 ×
    // 10000 = 2350000, which is 2.35.
    return fromWide(divideHalfAway(units_, step) * step);
}

Money Money::truncateCents() const {
    const qint64 step = kPow10[4];
    // Integer division truncates toward zero, so -2999000 becomes -2990000.
    return Money(units_ / step * step);
}

Money Money::times(const Money& factor, int decimals) const {
    decimals = std::clamp(decimals, 0, 6);
    const qint64 step = kPow10[6 - decimals];
    const __int128 product = wide(*this) * wide(factor);
    // The product is in millionths squared, so dividing by 10^6 × step gives a count of steps. For
    // 2.5 × 3 at 2 decimals: 2500000 × 3000000 / 10^10 = 750, and 750 × 10^4 = 7.5 yuan.
    return fromWide(divideHalfAway(product, __int128(kUnitsPerYuan) * step) * step);
}

Money Money::percentOf(const Money& percent, int decimals) const {
    decimals = std::clamp(decimals, 0, 6);
    const qint64 step = kPow10[6 - decimals];
    const __int128 product = wide(*this) * wide(percent);
    // The extra factor of 100 turns a per cent into a fraction. For 200 × 15% at 0 decimals:
    // 2×10^8 × 1.5×10^7 / 10^8 = 3×10^7, which is 30 yuan.
    return fromWide(divideHalfAway(product, __int128(kUnitsPerYuan) * 100 * step) * step);
}

Money Money::dividedBy(const Money& divisor) const {
    if (divisor.units_ == 0) {
        return {};
    }
    // The numerator is scaled up by a millionth so the quotient comes out in units. The sign is
    // moved onto n because divideHalfAway needs d > 0. For 1 / 3: 10^12 / 3×10^6 gives 333333.
    __int128 n = wide(*this) * kUnitsPerYuan;
    __int128 d = divisor.units_;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return fromWide(divideHalfAway(n, d));
}

qint64 Money::wholePart() const {
    return units_ / kUnitsPerYuan;
}

qint64 Money::roundHalfEven() const {
    qint64 q = units_ / kUnitsPerYuan;
    const qint64 r = units_ % kUnitsPerYuan;
    const qint64 twice = (r < 0 ? -r : r) * 2;
    // At 2.5, q = 2 is even, so the result stays 2. At 3.5 it becomes 4. At -2.5, q = -2 is even,
    // so the result stays -2. At -3.5, r is negative, so the result becomes -4.
    if (twice > kUnitsPerYuan || (twice == kUnitsPerYuan && q % 2 != 0)) {
        q += r < 0 ? -1 : 1;
    }
    return q;
}

} // namespace norvex
