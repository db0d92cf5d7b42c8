/*
 * Rounds, cuts, compares and formats amounts held as doubles, for reports and screens. clean and
 * normalizeAmount both round at six decimals, so binary noise such as 0.1 + 0.2 =
 * 0.30000000000000004 settles on 0.3 before any cut, comparison or text. A value that is not
 * finite or is at least kMaxAmount passes through normalizeAmount unchanged, and the try functions
 * return nothing for it. generalFormat writes whole-cent amounts straight from their cents; any
 * other value falls back to formatSignificant, which writes fixed-point text and strips trailing
 * zeros.
 */
#include "Amount.h"

#include <cmath>

namespace norvex {

namespace {

// Amounts carry at most this many decimals in the store.
constexpr double kNormalScale = 1e6;

// 10^n built by repeated multiplication; n at or below zero gives 1.
double pow10(int n) {
    double p = 1;
    for (int i = 0; i < n; ++i) {
        p *= 10;
    }
    return p;
}

// Removes the noise of a scaled value (234.49999999999997 -> 234.5) before it is rounded.
double clean(double scaled) {
    return std::round(scaled * kNormalScale) / kNormalScale;
}

// Only text with a decimal point loses trailing zeros, so "1200" stays as it is while "12.500"
// becomes "12.5" and "3.000" becomes "3". A tiny negative value written with few decimals strips
// down to "-0", which is shown as "0".
QString stripZeros(QString text) {
    if (text.contains('.')) {
        while (text.endsWith('0')) {
            text.chop(1);
        }
        if (text.endsWith('.')) {
            text.chop(1);
        }
    }
    if (text == QLatin1String("-0")) {
        return "0";
    }
    return text;
}

// A value that is not finite is written as Qt's own text for it.
QString formatSignificant(double x, int digits) {
    if (x == 0 || !std::isfinite(x)) {
        return std::isfinite(x) ? QStringLiteral("0") : QString::number(x);
    }
    // Decimals needed for `digits` significant digits, never an exponent.
    const int magnitude = int(std::floor(std::log10(std::fabs(x))));
    // For example, x = 1234.5678 with 15 digits gives magnitude 3 and 11 decimals. A value of 1e20
    // gives -6, so it is rounded to a multiple of 1e6 and written with no decimals.
    int decimals = digits - 1 - magnitude;
    if (decimals < 0) {
        const double unit = pow10(-decimals);
        return stripZeros(QString::number(std::round(x / unit) * unit, 'f', 0));
    }
    // The cap of 20 decimals means a value as small as 1e-30 is written as zeros, which strip down
    // to "0".
    return stripZeros(QString::number(x, 'f', std::min(decimals, 20)));
}

} // namespace

// 0.1 + 0.2 scales to 300000.00000000006, rounds to 300000 and comes back as 0.3.
double normalizeAmount(double x) {
    if (!std::isfinite(x) || std::fabs(x) >= kMaxAmount) {
        return x;
    }
    const double r = std::round(x * kNormalScale) / kNormalScale;
    return r == 0 ? 0.0 : r; // no negative zero
}

// decimals is clamped to 0..6, so 8 acts as 6 and -1 acts as 0. For example, -1.456 at 2 scales to
// -145.6 and rounds to -146, giving -1.46.
std::optional<double> tryRoundAmount(double x, int decimals) {
    decimals = std::max(0, std::min(decimals, 6));
    if (!std::isfinite(x) || std::fabs(x) >= kMaxAmount) {
        return std::nullopt;
    }
    const double scale = pow10(decimals);
    const double scaled = clean(x * scale);
    return normalizeAmount(std::round(scaled) / scale); // std::round: halves away from zero
}

double roundAmount(double x, int decimals) {
    return tryRoundAmount(x, decimals).value_or(0.0);
}

// clean keeps 0.29, which scales to 28.999999999999996, from being cut to 28 cents: it becomes 29
// first, so the result is 0.29.
std::optional<double> tryTruncateCents(double x) {
    if (!std::isfinite(x) || std::fabs(x) >= kMaxAmount) {
        return std::nullopt;
    }
    return normalizeAmount(std::trunc(clean(x * 100)) / 100);
}

double truncateCents(double x) {
    return tryTruncateCents(x).value_or(0.0);
}

int compareAmounts(double a, double b) {
    const double x = normalizeAmount(a);
    const double y = normalizeAmount(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Values that are not finite give 0, and values beyond the 32-bit range saturate at its ends. For
// example, 2.5 gives 2 and 3.5 gives 4.
qint32 roundPoints(double x) {
    if (!std::isfinite(x)) {
        return 0;
    }
    const double r = std::nearbyint(clean(x)); // default rounding mode: halves to even
    if (r > 2147483647.0) {
        return 2147483647;
    }
    if (r < -2147483648.0) {
        return -2147483647 - 1;
    }
    return qint32(r);
}

// Only the first point counts: "12.5.3" reads 12.5, "-.5" reads -0.5, and a lone "+" or "." has no
// digit and reads 0. A number too large for a double also reads 0.
double leadingNumber(const QString& text) {
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i].isSpace() || text[i] == QChar(0x3000))) {
        ++i;
    }
    QString number;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        number += text[i++];
    }
    bool digits = false;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= '0' && c <= '9') {
            number += c;
            digits = true;
        } else if (c == '.' && !point) {
            number += c;
            point = true;
        } else {
            break;
        }
    }
    if (!digits) {
        return 0;
    }
    const double value = number.toDouble();
    return std::isfinite(value) ? value : 0;
}

// shown is the normalised value only when x lies within 1e-9 of it, so a value with a real seventh
// decimal is kept as it is.
QString generalFormat(double x) {
    const double amount = normalizeAmount(x);
    const double shown = std::fabs(x - amount) <= 1e-9 ? amount : x;
    // Most amounts are whole cents: written straight from the cents, as the general format
    // writes them, without formatting fifteen digits and stripping the zeros.
    if (std::fabs(shown) < kMaxAmount && shown != 0) {
        const qint64 cents = std::llround(shown * 100);
        // The fast path is taken only when the cents give back exactly the value shown. For -0.05,
        // cents is -5, whole is 0 and part is 5, so the text is "0", then "-0", then "-0.05". For
        // 12.5 the text is "12.5".
        if (double(cents) / 100 == shown) {
            const qint64 whole = std::llabs(cents) / 100;
            const int part = int(std::llabs(cents) % 100);
            QString text = QString::number(cents < 0 ? -whole : whole);
            if (cents < 0 && whole == 0) {
                text.prepend(QLatin1Char('-'));
            }
            if (part != 0) {
                text += QLatin1Char('.');
                text += QLatin1Char(char('0' + part / 10));
                if (part % 10 != 0) {
                    text += QLatin1Char(char('0' + part % 10));
                }
            }
            return text;
        }
    }
    return formatSignificant(shown, 15);
}

QString generalFormatSingle(float x) {
    return formatSignificant(double(x), 7);
}

} // namespace norvex
