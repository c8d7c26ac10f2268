// Rounding rules and the discount arithmetic, as tables of cases. Money is
// written in units through M(): M(12.30) is 123,000 raw.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "BaseCalc.h"

namespace {

// A decimal literal as a raw money value (exact for the cases below).
constexpr TMoney M(long double units) {
    // Many decimal literals have no exact binary form, and the cast drops the fraction, so a
    // product a hair below 6150 would become 6149. Half a unit is therefore added first, or
    // subtracted for a negative value, which makes M(-0.615) exactly -6150.
    const long double raw = units * 10000.0L;
    return static_cast<TMoney>(raw < 0 ? raw - 0.5L : raw + 0.5L);
}

TSaleLine Line(TMoney sum, TMoney maxDiscount) {
    TSaleLine l{};
    l.Tag = kTagSaleLine;
    l.Sum = sum;
    l.NetSum = sum;
    l.MaxDiscount = maxDiscount;
    return l;
}

}  // namespace

// ---- the three rules on an exact quotient -----------------------------------

struct TDivCase {
    std::int64_t Num, Den;
    TRoundRule Rule;
    std::int64_t Expected;
};

class DivRoundRules : public ::testing::TestWithParam<TDivCase> {};

TEST_P(DivRoundRules, RoundsTheExactQuotient) {
    const TDivCase& c = GetParam();
    EXPECT_EQ(static_cast<std::int64_t>(DivRound(c.Num, c.Den, c.Rule)), c.Expected)
        << c.Num << "/" << c.Den << " rule " << int(c.Rule);
}

// Half to even needs ties of both parities: 5/2 is 2.5 and stays at 2, while 7/2 is 3.5 and goes
// to 4. A rule that simply dropped the half would pass the first and fail the second.
INSTANTIATE_TEST_SUITE_P(Table, DivRoundRules, ::testing::Values(
    // half up on the magnitude: halves move away from zero
    TDivCase{5, 2, rrHalfUp, 3}, TDivCase{-5, 2, rrHalfUp, -3}, TDivCase{7, 2, rrHalfUp, 4},
    TDivCase{4, 3, rrHalfUp, 1}, TDivCase{5, 3, rrHalfUp, 2}, TDivCase{-4, 3, rrHalfUp, -1},
    TDivCase{5, -2, rrHalfUp, -3}, TDivCase{0, 7, rrHalfUp, 0},
    // half to even
    TDivCase{5, 2, rrHalfEven, 2}, TDivCase{7, 2, rrHalfEven, 4}, TDivCase{-5, 2, rrHalfEven, -2},
    TDivCase{-7, 2, rrHalfEven, -4}, TDivCase{1, 2, rrHalfEven, 0}, TDivCase{-1, 2, rrHalfEven, 0},
    TDivCase{5, 3, rrHalfEven, 2}, TDivCase{-5, 3, rrHalfEven, -2}, TDivCase{7, -2, rrHalfEven, -4},
    // truncation toward zero
    TDivCase{5, 2, rrTruncate, 2}, TDivCase{-5, 2, rrTruncate, -2}, TDivCase{99, 100, rrTruncate, 0},
    TDivCase{-99, 100, rrTruncate, 0}));

TEST(RoundToKopeck, EachRuleOnHalvesAndNonHalves) {
    // A kopeck is 100 raw units, so M(0.605) is 6050 raw, or 60.5 kopecks: half up gives 61, the
    // other two rules 60. At 61.5 kopecks half to even joins half up at 62. The rows 0.6049 and
    // 0.6051 lie one raw unit either side of a tie.
    struct { TMoney Raw; TMoney Up, Even, Trunc; } cases[] = {
        {M(0.615), M(0.62), M(0.62), M(0.61)},
        {M(0.605), M(0.61), M(0.60), M(0.60)},
        {M(-0.615), M(-0.62), M(-0.62), M(-0.61)},
        {M(-0.605), M(-0.61), M(-0.60), M(-0.60)},
        {M(0.6049), M(0.60), M(0.60), M(0.60)},
        {M(0.6051), M(0.61), M(0.61), M(0.60)},
        {M(12.30), M(12.30), M(12.30), M(12.30)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundToKopeck(c.Raw, rrHalfUp), c.Up) << c.Raw;
        EXPECT_EQ(RoundToKopeck(c.Raw, rrHalfEven), c.Even) << c.Raw;
        EXPECT_EQ(RoundToKopeck(c.Raw, rrTruncate), c.Trunc) << c.Raw;
        // Truncation leaves an amount unchanged only when it holds no part of a kopeck, so the
        // Trunc column doubles as the expected answer. 12.30 is the one row that expects true.
        EXPECT_EQ(IsWholeKopecks(c.Raw), c.Raw == c.Trunc) << c.Raw;
    }
}

TEST(MulDivRaw, StoredIntermediatesGoToTheRawUnitTiesToEven) {
    // 0.0001 x 0.5 = 0.00005: half a raw unit, goes to the even 0
    EXPECT_EQ(MulMoney(1, M(0.5)), 0);
    // 0.0003 x 0.5 = 0.00015: goes to the even 0.0002
    EXPECT_EQ(MulMoney(3, M(0.5)), 2);
    EXPECT_EQ(MulMoney(-3, M(0.5)), -2);
    EXPECT_EQ(MulMoney(M(1.5), M(12.30)), M(18.45));
    // 100000 x 1 / 3 is 33333.33 raw and is kept as 33333: the result is rounded to the raw unit,
    // not to the kopeck.
    EXPECT_EQ(MulDivRaw(M(10.00), 1, 3), M(3.3333));
}

// ---- line sum ------------------------------------------------------------

struct TLineSumCase {
    // Quantity has the same scale of 10,000 as money, so the product of two raw values is divided
    // by 10,000 once: 15000 x 123000 / 10000 is 184500, or 18.45.
    TMoney Quantity, Price, Sum;
};

class LineSums : public ::testing::TestWithParam<TLineSumCase> {};

TEST_P(LineSums, QuantityTimesPriceHalfUpToAKopeck) {
    const TLineSumCase& c = GetParam();
    EXPECT_EQ(LineSum(c.Quantity, c.Price), c.Sum) << c.Quantity << " x " << c.Price;
}

// In the last two rows the raw product exceeds a signed 64-bit integer: 10^8 x 10^12 is 10^20,
// against a limit of about 9.2 x 10^18. The multiplication needs a wider intermediate even though
// the sum itself fits.
INSTANTIATE_TEST_SUITE_P(Table, LineSums, ::testing::Values(
    TLineSumCase{M(0.333), M(99.99), M(33.30)},
    TLineSumCase{M(0.005), M(1.00), M(0.01)},    // an exact half goes up
    TLineSumCase{M(-0.005), M(1.00), M(-0.01)},  // a negative product: by its magnitude
    TLineSumCase{M(0.004), M(1.00), M(0.00)},
    TLineSumCase{M(1.5), M(12.30), M(18.45)},
    TLineSumCase{M(0.125), M(0.07), M(0.01)},
    TLineSumCase{M(-2), M(12.30), M(-24.60)},    // a compensating line
    TLineSumCase{0, M(99.99), 0},
    // products far beyond 64 bits in raw units stay exact
    TLineSumCase{M(10000), M(100000000), M(1000000000000)},
    TLineSumCase{999999990, 9999999900, 999999980000000}));

// ---- discount of one line -------------------------------------------------

struct TLineDiscountCase {
    TMoney Sum, MaxDiscount, Percent, Discount;
};

class LineDiscounts : public ::testing::TestWithParam<TLineDiscountCase> {};

TEST_P(LineDiscounts, CappedPercentToAKopeckTiesToEven) {
    const TLineDiscountCase& c = GetParam();
    EXPECT_EQ(CalcLineDiscount(Line(c.Sum, c.MaxDiscount), c.Percent), c.Discount)
        << c.Sum << " at " << c.Percent << " max " << c.MaxDiscount;
}

// MaxDiscount limits a positive percent, and zero means no discount at all, not no limit: 50 %
// with a maximum of 0 gives 0. With the cap at 3 %, 12.10 yields 36.3 kopecks, hence 0.36. Ties go
// to even here, whereas LineSum takes them away from zero.
INSTANTIATE_TEST_SUITE_P(Table, LineDiscounts, ::testing::Values(
    TLineDiscountCase{M(12.30), M(100), M(5), M(0.62)},   // 61.5 kopecks to 62
    TLineDiscountCase{M(12.10), M(100), M(5), M(0.60)},   // 60.5 kopecks to 60
    TLineDiscountCase{M(12.10), M(3), M(5), M(0.36)},     // capped at 3 %
    TLineDiscountCase{M(12.10), M(5), M(5), M(0.60)},     // equal to the cap: kept
    TLineDiscountCase{M(-12.30), M(100), M(5), M(-0.62)},
    TLineDiscountCase{M(12.30), 0, M(5), 0},              // weighed goods of the first template
    TLineDiscountCase{M(12.30), 0, M(50), 0},
    TLineDiscountCase{M(12.30), M(100), M(-10), M(-1.23)},// a surcharge is never capped
    TLineDiscountCase{M(12.30), 0, M(-10), M(-1.23)},
    TLineDiscountCase{M(0), M(100), M(5), 0},
    TLineDiscountCase{M(99999999.99), M(100), M(100), M(99999999.99)},
    TLineDiscountCase{999999999900, M(100), M(33.33), 333300000000}));

// ---- percent from an amount ---------------------------------------------------

struct TFindPercentCase {
    TMoney Base, Amount;
    bool Found;
    TMoney Percent;
};

class FindPercents : public ::testing::TestWithParam<TFindPercentCase> {};

TEST_P(FindPercents, FewestDecimalsWithinHalfAKopeck) {
    const TFindPercentCase& c = GetParam();
    // No row expects a raw -1, so a call that leaves percent unwritten fails even where 0 is the
    // right answer.
    TMoney percent = -1;
    EXPECT_EQ(FindDiscountPercent(c.Base, c.Amount, percent), c.Found) << c.Base << " " << c.Amount;
    EXPECT_EQ(percent, c.Percent) << c.Base << " " << c.Amount;
}

// For 0.50 of 7.00, 7 % gives 0.49, a whole kopeck off, while 7.1 % gives 0.497 and is close
// enough. 5 % of 2.70 is 0.135, exactly half a kopeck from 0.14, so the edge of the window counts
// as inside. A hundredth of a percent of 1,000,000.00 is already 100.00, too coarse a step to
// reach 123.45.
INSTANTIATE_TEST_SUITE_P(Table, FindPercents, ::testing::Values(
    TFindPercentCase{M(100.00), M(3.33), true, M(3.33)},
    TFindPercentCase{M(30.00), M(1.00), true, M(3.33)},
    TFindPercentCase{M(7.00), M(0.50), true, M(7.1)},
    TFindPercentCase{M(2.70), M(0.14), true, M(5)},
    TFindPercentCase{M(200.00), M(10.00), true, M(5)},
    TFindPercentCase{M(100.00), M(-5.00), true, M(-5)},     // a surcharge
    TFindPercentCase{0, M(1.00), true, 0},
    TFindPercentCase{M(-10.00), M(1.00), true, 0},
    // no step lands inside the half-kopeck window: the hundredths candidate
    TFindPercentCase{M(1000000.00), M(1.23), false, 0},
    TFindPercentCase{M(1000000.00), M(123.45), false, M(0.01)}));

// ---- amount from a percent -----------------------------------------------------

struct TPercentOfCase {
    TMoney Amount, Percent;
    bool NotOnHalf;
    TMoney Value;
};

class PercentOf : public ::testing::TestWithParam<TPercentOfCase> {};

TEST_P(PercentOf, HalfUpExceptAnExactHalfKopeck) {
    const TPercentOfCase& c = GetParam();
    TMoney value = -1;
    EXPECT_EQ(PercentOfAmount(c.Amount, c.Percent, value), c.NotOnHalf) << c.Amount << " " << c.Percent;
    EXPECT_EQ(value, c.Value) << c.Amount << " " << c.Percent;
}

// On a tie the half is dropped and the answer is false: 5 % of 2.70 gives 13 kopecks, where half
// to even would give 14. Other amounts go to the nearest kopeck with true, so 3 % of 33.33, or
// 99.99 kopecks, becomes 1.00.
INSTANTIATE_TEST_SUITE_P(Table, PercentOf, ::testing::Values(
    TPercentOfCase{M(10.20), M(5), true, M(0.51)},
    TPercentOfCase{M(10.10), M(5), false, M(0.50)},
    TPercentOfCase{M(33.33), M(3), true, M(1.00)},
    TPercentOfCase{M(2.70), M(5), false, M(0.13)},    // 13.5 kopecks
    TPercentOfCase{0, M(5), true, 0},
    TPercentOfCase{M(100.00), M(100), true, M(100.00)},
    TPercentOfCase{M(0.01), M(0.01), true, 0},        // a ten-thousandth of a kopeck
    TPercentOfCase{M(99999999.99), M(99.99), true, M(99989999.99)}));

// ---- tags and the small helpers --------------------------------------------------

TEST(Tags, RegisteredNeedsTypeAndLength) {
    // The top byte holds the type and the low 24 bits the length, and a tag is registered only
    // when both are nonzero: 0x00FFFFFF has a length but no type. Clearing zeroes the length and
    // keeps the type, and leaves an already cleared tag as it is.
    struct { std::uint32_t Tag; bool Registered; std::uint32_t Cleared; } cases[] = {
        {0x04000070, true, 0x04000000}, {0x04000000, false, 0x04000000},
        {0x06000050, true, 0x06000000}, {0x06000000, false, 0x06000000},
        {0x05000068, true, 0x05000000}, {0x07000001, true, 0x07000000},
        {0x00000070, false, 0x00000000}, {0x00FFFFFF, false, 0x00000000},
        {0xFF000001, true, 0xFF000000}, {0x00000000, false, 0x00000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsRegistered(c.Tag), c.Registered) << std::hex << c.Tag;
        std::uint32_t t = c.Tag;
        ClearRegistered(t);
        EXPECT_EQ(t, c.Cleared) << std::hex << c.Tag;
        EXPECT_FALSE(IsRegistered(t));
    }
}

TEST(MinAmount, SecondWhenFirstIsLarger) {
    EXPECT_EQ(MinAmount(M(3), M(2)), M(2));
    EXPECT_EQ(MinAmount(M(2), M(3)), M(2));
    EXPECT_EQ(MinAmount(M(2), M(2)), M(2));
    EXPECT_EQ(MinAmount(M(-1), M(0)), M(-1));
    // The difference of these two limits does not fit in TMoney, so a comparison made by
    // subtracting would overflow here.
    EXPECT_EQ(MinAmount(std::numeric_limits<TMoney>::min(), std::numeric_limits<TMoney>::max()),
              std::numeric_limits<TMoney>::min());
}
