/*
 * Pins down the amount helpers used for money and points. roundAmount rounds halves away from
 * zero, while tryRoundAmount reports amounts it cannot round. truncateCents cuts toward zero.
 * normalizeAmount and compareAmounts ignore floating noise. leadingNumber reads a number from the
 * start of a text, and the general format shows a number without trailing zeros. roundPoints
 * rounds halves to even. The last test compares the general format of whole-cent amounts with a
 * reference formatting over fixed and 20000 random values.
 */
#include "core/store/Amount.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace norvex;

TEST(Amount, RoundingAndTruncation) {
    struct Case {
        double x;
        int decimals;
        double rounded;
    } rounding[] = {
        {8.4915, 2, 8.49}, {2.345, 2, 2.35},          {7.5, 0, 8},
        {-5, 2, -5},       {-1.456, 2, -1.46},        {-2.345, 2, -2.35},
        {-7.5, 0, -8},     {1.005, 2, 1.01},          {0.1 + 0.2, 2, 0.3},
        {0, 3, 0},         {123456.789, 1, 123456.8}, {2.5, 0, 3},
    };
    for (const Case& c : rounding) {
        EXPECT_EQ(roundAmount(c.x, c.decimals), c.rounded) << c.x << " @" << c.decimals;
    }
    // An amount too large to round comes back as 0 from roundAmount. tryRoundAmount reports no
    // value for it, for 2e9 at two decimals too, and for infinity.
    EXPECT_EQ(roundAmount(1e300, 2), 0);
    EXPECT_FALSE(tryRoundAmount(2e9, 2));
    EXPECT_FALSE(tryRoundAmount(std::numeric_limits<double>::infinity(), 2));

    // Truncation cuts toward zero at the cent: 3.006 gives 3 and −2.999 gives −2.99. 1.1 + 2.2 and
    // 4.35 keep their cents despite their binary noise.
    const std::pair<double, double> truncation[] = {
        {3.006, 3}, {2.999, 2.99}, {0.29, 0.29}, {-2.999, -2.99}, {1.1 + 2.2, 3.3}, {4.35, 4.35},
    };
    for (const auto& [x, cut] : truncation) {
        EXPECT_EQ(truncateCents(x), cut) << x;
    }
    // The truncated 3.006 shows as "3", with no trailing zeros.
    EXPECT_EQ(generalFormat(truncateCents(3.006)), "3");
}

TEST(Amount, NoFloatingNoiseShowsOrDecides) {
    // Normalizing makes 0.1 + 0.2 compare exactly equal to 0.3, so a balance of 0.3 covers that
    // payment.
    EXPECT_EQ(normalizeAmount(0.1 + 0.2), 0.3);
    EXPECT_EQ(compareAmounts(0.3, 0.1 + 0.2), 0); // a balance of 0.3 pays 0.1 + 0.2
    EXPECT_EQ(normalizeAmount(0.3 - (0.1 + 0.2)), 0.0);
    EXPECT_EQ(generalFormat(0.3 - 0.1 - 0.2), "0");
    EXPECT_EQ(generalFormat(-0.0), "0");
    // compareAmounts returns −1, 0 or 1, as tested here.
    EXPECT_EQ(compareAmounts(10, 10.01), -1);
    EXPECT_EQ(compareAmounts(10.01, 10), 1);
    double balance = 0;
    // Normalizing after every step keeps ten additions of 0.1 from drifting, so the sum is exactly
    // 1.0.
    for (int i = 0; i < 10; ++i) {
        balance = normalizeAmount(balance + 0.1);
    }
    EXPECT_EQ(balance, 1.0);
}

TEST(Amount, TextToNumberAndBack) {
    // Leading blanks, including a full-width space, are skipped. Reading stops at the first
    // character that cannot continue the number, so "1.2.3" gives 1.2. A text that does not start
    // with a number gives 0.
    const std::pair<QString, double> leading[] = {
        {"  7.5kg", 7.5}, {"-3", -3}, {"元12", 0},   {"12.5元", 12.5}, {"", 0},
        {"abc", 0},       {"+4", 4},  {".5", 0.5},   {"3.", 3},        {"1.2.3", 1.2},
        {"-", 0},         {"　8", 8}, {"100%", 100},
    };
    for (const auto& [text, value] : leading) {
        EXPECT_EQ(leadingNumber(text), value) << text.toStdString();
    }

    const std::pair<double, QString> shown[] = {
        {12.5, "12.5"},
        {3, "3"},
        {0.1 + 0.2, "0.3"},
        {-4.25, "-4.25"},
        {999999999.99, "999999999.99"},
        {0.000001, "0.000001"},
        {100, "100"},
        {1234567.89, "1234567.89"},
    };
    for (const auto& [x, text] : shown) {
        EXPECT_EQ(generalFormat(x), text) << x;
        // Reading back the shown text gives the normalized value, so the format loses nothing an
        // amount needs.
        EXPECT_EQ(leadingNumber(generalFormat(x)), normalizeAmount(x)) << x;
    }
    // Fifteen significant digits where a double holds more than the six decimals.
    EXPECT_EQ(generalFormat(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(generalFormat(1e6 / 3), "333333.333333333");
    // A noise-sized value shows as "0", and 1234.5 − 1234.4 shows as "0.1" instead of its raw
    // digits.
    EXPECT_EQ(generalFormat(5.55e-17), "0");
    EXPECT_EQ(generalFormat(1234.5 - 1234.4), "0.1");
    // The single-precision format shows the short form of a float, so 88.8f reads "88.8" and not
    // the float's longer exact decimal.
    EXPECT_EQ(generalFormatSingle(88.8f), "88.8");
    EXPECT_EQ(generalFormatSingle(0.1f), "0.1");
    EXPECT_EQ(generalFormatSingle(95.0f), "95");
}

TEST(Amount, PointsRoundHalvesToEven) {
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, −2.5 gives −2 and 0.5 gives 0.
    // 1e20 saturates at the largest int.
    const std::pair<double, int> cases[] = {{2.5, 2},   {3.5, 4}, {2.4, 2}, {2.6, 3},
                                            {-2.5, -2}, {0.5, 0}, {1.5, 2}, {1e20, 2147483647}};
    for (const auto& [x, points] : cases) {
        EXPECT_EQ(roundPoints(x), points) << x;
    }
}

TEST(AmountTest, WholeCentAmountsReadAsTheirCentsWithoutTrailingZeros) {
    // Written from the cents straight away; they must read as the general format always did.
    const auto expected = [](qint64 cents) {
        QString text = QString::number(double(cents) / 100, 'f', 2);
        while (text.endsWith('0')) {
            text.chop(1);
        }
        if (text.endsWith('.')) {
            text.chop(1);
        }
        return text == "-0" ? QString("0") : text;
    };
    // Includes the smallest steps, exact units and the ±99999999999-cent edges of the range
    // tested.
    std::vector<qint64> cents = {1,    -1,  5,         -5,   10,          -10,          99,  100,
                                 -100, 101, 123456789, -250, 99999999999, -99999999999, 1000};
    // A fixed seed repeats the same random amounts every run. The modulo minus the offset spreads
    // them over −1e11 to just below 1e11 cents.
    std::mt19937_64 random(20261213);
    for (int i = 0; i < 20000; ++i) {
        cents.push_back(qint64(random() % 200000000000ull) - 100000000000);
    }
    for (qint64 c : cents) {
        const double x = double(c) / 100;
        EXPECT_EQ(generalFormat(x), expected(c)) << c;
        // Reading the shown text back gives exactly the same double, so each whole-cent amount
        // survives a round trip through text.
        EXPECT_EQ(leadingNumber(generalFormat(x)), x) << c;
    }
    // Noise of a sum does not make a whole-cent amount read otherwise.
    EXPECT_EQ(generalFormat(0.1 + 0.2), "0.3");
    // 1.005 is not a whole number of cents, so it keeps all three decimals.
    EXPECT_EQ(generalFormat(1.005), "1.005");
}
