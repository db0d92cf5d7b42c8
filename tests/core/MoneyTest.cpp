/*
 * Pins down Money, a fixed-point amount counted in millionths of a yuan ("-3" parses to -3000000
 * units), and the free helpers around it. Text goes in through Money::parse, which reads only a
 * leading number and saturates at kLimitUnits. Figures come out through toString and amountText,
 * and every shown string parses back to the same units. The rounding helpers round amounts half
 * away from zero, cut cents toward zero and round points half to even, while products and
 * quotients are rounded once from the exact result. fromReal and toReal cover the double boundary
 * at the nearest millionth.
 */
#include "core/store/Money.h"
#include "MoneyPrint.h"
#include "core/store/Amount.h"

#include <gtest/gtest.h>

#include <limits>

using namespace norvex;

namespace {

// Every case goes through parse, so each expectation below also checks how parse handles leading
// blanks, signs, trailing text and saturation.
Money m(const char* text) {
    return Money::parse(QString::fromUtf8(text));
}

} // namespace

// Parsing stops at the first character that cannot continue the number: "1.2.3" keeps 1.2, "1e20"
// keeps 1, and "元12" gives 0 because nothing numeric leads. A full-width space before "8" is
// skipped like an ASCII blank.
TEST(Money, TextInIsExactAndNeverWraps) {
    const struct Case {
        const char* text;
        qint64 units;
    } cases[] = {
        {"  7.5kg", 7500000},
        {"-3", -3000000},
        {"元12", 0},
        {"12.5元", 12500000},
        {"", 0},
        {"abc", 0},
        {"+4", 4000000},
        {".5", 500000},
        {"3.", 3000000},
        {"1.2.3", 1200000},
        {"-", 0},
        {"　8", 8000000},
        {"100%", 100000000},
        {"0.1", 100000},
        {"999999999.999999", 999999999999999},
        {"0.0000005", 1},   // the seventh decimal rounds, halves away from zero
        {"-0.0000005", -1}, // symmetric
        {"0.00000049", 0},
        {"1e20", 1000000}, // the leading number stops at the exponent
        {"99999999999999999999", Money::kLimitUnits},
        {"-99999999999999999999999999999999", -Money::kLimitUnits},
        {"100000000002", 100000000002000000},
    };
    for (const Case& c : cases) {
        // Twenty nines saturate to kLimitUnits, but "100000000002" does not: its units still fit,
        // so that value lies above the ceiling yet below the saturation limit.
        EXPECT_EQ(m(c.text).units(), c.units) << c.text;
    }
}

// The ceiling sits just under a billion yuan: 999999999.999999 is inside, 1000000000 is outside,
// in either sign.
TEST(Money, TheCeilingIsBelowABillionYuan) {
    const struct Case {
        const char* text;
        bool within;
    } cases[] = {
        {"999999999.999999", true},
        {"-999999999.999999", true},
        {"1000000000", false},
        {"-1000000000", false},
        {"100000000002", false},
        {"99999999999999999999", false},
        {"0", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m(c.text).withinCeiling(), c.within) << c.text;
    }
    // Saturated figures stay beyond the ceiling whatever is added or taken.
    const Money huge = m("99999999999999999999");
    // Arithmetic on a saturated value clamps rather than wrapping, so even huge minus one yuan or
    // huge squared stays outside the ceiling.
    EXPECT_FALSE((huge + huge).withinCeiling());
    EXPECT_FALSE((huge - m("1")).withinCeiling());
    EXPECT_FALSE((-huge - huge).withinCeiling());
    EXPECT_FALSE(huge.times(huge).withinCeiling());
    EXPECT_FALSE((m("999999999") + m("1")).withinCeiling());
    // Points have their own ceiling, at the largest 32-bit signed value.
    EXPECT_TRUE(pointsWithinCeiling(2147483647));
    EXPECT_FALSE(pointsWithinCeiling(2147483648LL));
}

// toString drops trailing zeros and a bare point, and "-0" shows as "0".
TEST(Money, TextOutIsTheShortestPlainDecimal) {
    const struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"12.50", "12.5"},
        {"3", "3"},
        {"-4.25", "-4.25"},
        {"999999999.99", "999999999.99"},
        {"0.000001", "0.000001"},
        {"-0.000001", "-0.000001"},
        {"100", "100"},
        {"1234567.89", "1234567.89"},
        {"-0", "0"},
        {"0.1200", "0.12"},
        {"10.000100", "10.0001"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m(c.text).toString(), c.shown) << c.text;
        // Each shown string must parse back to the same amount, so nothing is lost in display.
        EXPECT_EQ(Money::parse(m(c.text).toString()), m(c.text)) << c.text;
    }
}

// The counter shows the shop's decimals but never hides a decimal the amount really has.
TEST(Money, CounterTextKeepsTheShopsDecimalsAndNeverCutsMore) {
    const struct Case {
        const char* text;
        int decimals;
        const char* shown;
    } cases[] = {
        {"2.5", 2, "2.50元"},     {"3", 2, "3.00元"},
        {"-14.2", 2, "-14.20元"}, {"3", 0, "3元"},
        {"1.005", 2, "1.005元"},  {"0.000001", 2, "0.000001元"},
        {"35.8", 1, "35.8元"},    {"999999999.99", 2, "999999999.99元"},
        {"7", 9, "7.000000元"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(amountText(m(c.text), c.decimals), QString::fromUtf8(c.shown)) << c.text;
        // toString(decimals) must round-trip too, even where it shows more decimals than asked, as
        // with "1.005" at 2.
        EXPECT_EQ(Money::parse(m(c.text).toString(c.decimals)), m(c.text)) << c.text;
    }
}

TEST(Money, Rounding) {
    const struct Case {
        const char* x;
        int decimals;
        const char* rounded;
    } rounding[] = {
        {"8.4915", 2, "8.49"},  {"2.345", 2, "2.35"},
        {"7.5", 0, "8"},        {"-5", 2, "-5"},
        {"-1.456", 2, "-1.46"}, {"-2.345", 2, "-2.35"},
        {"-7.5", 0, "-8"},      {"1.005", 2, "1.01"},
        {"0", 3, "0"},          {"123456.789", 1, "123456.8"},
        {"2.5", 0, "3"},        {"0.000001", 9, "0.000001"},
        {"-0.4", 0, "0"},
    };
    for (const Case& c : rounding) {
        EXPECT_EQ(roundAmount(m(c.x), c.decimals), m(c.rounded)) << c.x << " @" << c.decimals;
    }
    // truncateCents cuts toward zero: 2.999 gives 2.99 and -2.999 gives -2.99.
    const std::pair<const char*, const char*> truncation[] = {
        {"3.006", "3"}, {"2.999", "2.99"}, {"0.29", "0.29"}, {"-2.999", "-2.99"}, {"4.35", "4.35"},
    };
    for (const auto& [x, cut] : truncation) {
        EXPECT_EQ(truncateCents(m(x)), m(cut)) << x;
    }
    // roundPoints rounds halves to the even neighbour: 2.5 gives 2, 3.5 gives 4, 0.5 gives 0 and
    // -2.5 gives -2, while other fractions go to the nearest.
    const std::pair<const char*, qint64> points[] = {
        {"2.5", 2}, {"3.5", 4}, {"2.4", 2},   {"2.6", 3}, {"-2.5", -2},
        {"0.5", 0}, {"1.5", 2}, {"-3.5", -4}, {"8.8", 9},
    };
    for (const auto& [x, p] : points) {
        EXPECT_EQ(roundPoints(m(x)), p) << x;
    }
    // wholePart drops the fraction toward zero, so -8.8 gives -8.
    EXPECT_EQ(m("8.8").wholePart(), 8);
    EXPECT_EQ(m("-8.8").wholePart(), -8);
}

// 9.99 at 85 percent is exactly 8.4915, which rounds once to 8.49 at 2 decimals.
TEST(Money, ProductsAndQuotients) {
    // Quantities and percentages: the exact product, rounded once.
    EXPECT_EQ(m("9.99").percentOf(m("85"), 2), m("8.49")); // 8.4915
    EXPECT_EQ(m("100").percentOf(m("87.3"), 2), m("87.3"));
    EXPECT_EQ(m("8.49").times(m("3"), 2), m("25.47"));
    EXPECT_EQ(m("1.15").times(m("0.5"), 2), m("0.58")); // 0.575 halves away from zero
    EXPECT_EQ(m("-1.15").times(m("0.5"), 2), m("-0.58"));
    EXPECT_EQ(m("8").times(m("0.333"), 3), m("2.664"));
    // Without a decimals argument the product is rounded at the millionth, half away from zero, so
    // 0.0000005 becomes 0.000001.
    EXPECT_EQ(m("0.000001").times(m("0.5")), m("0.000001"));
    EXPECT_EQ(m("1.5") * 2, m("3"));
    // Points: the quotient at its nearest millionth.
    EXPECT_EQ(m("0.3").dividedBy(m("0.1")), m("3"));
    EXPECT_EQ(m("88").dividedBy(m("10")), m("8.8"));
    EXPECT_EQ(m("1").dividedBy(m("3")), m("0.333333"));
    EXPECT_EQ(m("2").dividedBy(m("3")), m("0.666667"));
    EXPECT_EQ(m("-2").dividedBy(m("3")), m("-0.666667"));
    // Division by zero yields a zero Money instead of failing.
    EXPECT_EQ(m("5").dividedBy(m("0")), Money());
    // Sums need no normalising step.
    Money balance;
    // Ten additions of 0.1 land exactly on 1 because the sums are of integer units.
    for (int i = 0; i < 10; ++i) {
        balance += m("0.1");
    }
    EXPECT_EQ(balance, m("1"));
    EXPECT_EQ(m("0.1") + m("0.2"), m("0.3"));
    EXPECT_EQ(compareAmounts(m("10"), m("10.01")), -1);
    EXPECT_EQ(compareAmounts(-m("10"), m("-10")), 0);
}

TEST(Money, StoreBoundaryTakesTheNearestMillionth) {
    const struct Case {
        double real;
        qint64 units;
    } cases[] = {
        {0.1 + 0.2, 300000},
        {2.675, 2675000},
        {5.55e-17, 0},
        {-1.0000004, -1000000},
        {999999999.999999, 999999999999999},
        {1e20, Money::kLimitUnits},
        {-std::numeric_limits<double>::infinity(), -Money::kLimitUnits},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Money::fromReal(c.real).units(), c.units) << c.real;
    }
    // Amounts survive a trip through double: toReal gives the same double as parsing the text, and
    // fromReal brings back the same units.
    for (const char* text : {"0.1", "999999999.999999", "-123.456789", "0.000001"}) {
        EXPECT_EQ(Money::fromReal(m(text).toReal()), m(text)) << text;
        EXPECT_EQ(m(text).toReal(), QString::fromLatin1(text).toDouble()) << text;
    }
}
