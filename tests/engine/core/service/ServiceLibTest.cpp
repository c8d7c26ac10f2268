/*
 * Table-driven tests for helpers that turn numbers into text and text into numbers, pad and
 * replace characters, and classify a screen width. Most cases sit in a local array that one loop
 * walks, and the input is streamed into the failure message so that a failing row can be told from
 * its neighbours. The checks look at return values, except for the screen class, which the call
 * also leaves in a global.
 */
#include "ServiceLib.h"

#include "POSTypes.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

namespace {

// ---- FloatToMaskText ---------------------------------------------------------------

struct TMaskTextCase {
    // Precision counts the digits on both sides of the separator and Digits those after it: (6, 3)
    // turns 12.5 into "012.500". When the whole part needs more room, decimals give way, so
    // 1234.5678 becomes "1234.57".
    int Precision, Digits;
    double Value;
    char Separator;
    const char* Text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TMaskTextCase. Without it a failing parameter would be shown as raw bytes.
void PrintTo(const TMaskTextCase& c, std::ostream* os) {
    *os << c.Precision << "_" << c.Digits << "_" << c.Value << "_" << c.Separator;
}

class FloatToMaskTextTest : public ::testing::TestWithParam<TMaskTextCase> {};

TEST_P(FloatToMaskTextTest, FixedWidthText) {
    const auto& c = GetParam();
    EXPECT_EQ(FloatToMaskText(c.Precision, c.Digits, c.Value, c.Separator), c.Text)
        << c.Precision << "," << c.Digits << " " << c.Value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FloatToMaskTextTest,
    ::testing::Values(
        // The administrator form's masks: quantities (6, 3), prices (7, 2), sums (10, 2).
        TMaskTextCase{6, 3, 0.001, '.', "000.001"}, TMaskTextCase{7, 2, 99999.99, '.', "99999.99"},
        TMaskTextCase{10, 2, 0.01, '.', "00000000.01"}, TMaskTextCase{6, 3, 0.0, '.', "000.000"},
        TMaskTextCase{6, 3, 12.5, '.', "012.500"}, TMaskTextCase{7, 2, 150.0, '.', "00150.00"},
        TMaskTextCase{10, 2, 1234567.89, '.', "01234567.89"},
        // More digits than the precision keeps: rounded to significant digits, then cut.
        TMaskTextCase{6, 3, 123.4567, '.', "123.457"}, TMaskTextCase{6, 3, 1234.5678, '.', "1234.57"},
        TMaskTextCase{6, 3, 0.0005, '.', "000.001"},
        // The separator in force.
        TMaskTextCase{6, 3, 1.5, ',', "001,500"}));

// Comparing with the platform's separator, not with fixed text, lets the test pass under any
// locale. The parameterized tests are registered as "Cases/FloatToMaskTextTest", so the shared
// suite name does not clash.
TEST(FloatToMaskTextTest, UsesTheLocaleSeparatorByDefault) {
    EXPECT_EQ(FloatToMaskText(6, 3, 1.5), FloatToMaskText(6, 3, 1.5, plat::DecimalSeparator()));
}

// ---- FormatNumber -----------------------------------------------------------------

TEST(FormatNumberTest, IntegersKeepTheirWidthWhenNegative) {
    // The results differ from plain printf for negative numbers. The sign takes one of the six
    // places, so -5 gives "-00005" where printf would give "-000005", and -1 through "%03d" gives
    // "-1" instead of "-01". A number with six digits of its own still grows to seven characters.
    struct {
        std::int32_t Value;
        const char* Format;
        const char* Text;
    } cases[] = {{42, "%6.6d", "000042"}, {-5, "%6.6d", "-00005"}, {0, "%6.6d", "000000"},
                 {-123456, "%6.6d", "-123456"}, {7, "%d", "7"}, {-7, "%d", "-7"},
                 {12, "N %4.4d.", "N 0012."}, {-1, "%03d", "-1"}};
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(&c.Value, nkInteger, c.Format), c.Text) << c.Format;
}

TEST(FormatNumberTest, MoneyValues) {
    struct {
        // TMoney holds ten-thousandths of a unit: 12345000 is 1234.50. Ties go away from zero for
        // both signs, so 1250 (0.125) gives "0.13" and -1250 gives "-0.13".
        TMoney Value;
        const char* Format;
        const char* Text;
    } cases[] = {{12345000, "%12.2f", "     1234.50"}, {-12345000, "%12.2f", "    -1234.50"},
                 {0, "%12.2f", "        0.00"},        {1250, "%.2f", "0.13"},  // half a kopeck rounds up
                 {-1250, "%.2f", "-0.13"},             {12345, "%.4f", "1.2345"},
                 {9999999999990000LL, "%.2f", "999999999999.00"},
                 {15000, "%.0f", "2"}};
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(&c.Value, nkMoney, c.Format), c.Text) << c.Value;
}

TEST(FormatNumberTest, OtherKindsAndUnsuitableFormatsGiveEmptyText) {
    std::int32_t i = 5;
    TMoney m = 50000;
    EXPECT_EQ(FormatNumber(&i, 2, "%d"), "");
    EXPECT_EQ(FormatNumber(&i, -1, "%d"), "");
    // A null value or a null format is answered with empty text as well, so callers get no
    // separate error signal.
    EXPECT_EQ(FormatNumber(nullptr, nkInteger, "%d"), "");
    EXPECT_EQ(FormatNumber(&i, nkInteger, nullptr), "");
    // A conversion that does not suit the value would read the wrong argument.
    for (const char* f : {"%s", "%f", "%d %d", "no conversion", "%", "%ld", "%n"})
        EXPECT_EQ(FormatNumber(&i, nkInteger, f), "") << f;
    // Money needs exactly one floating conversion without a length modifier; "%Lf" is refused here
    // just as "%ld" is for integers.
    for (const char* f : {"%d", "%s", "%.2f %.2f", "%Lf"}) EXPECT_EQ(FormatNumber(&m, nkMoney, f), "") << f;
    // An escaped percent sign is literal text and does not count as a second conversion.
    EXPECT_EQ(FormatNumber(&i, nkInteger, "100%% %d"), "100% 5");
}

// ---- PadString, ReplaceChar --------------------------------------------------------

TEST(PadStringTest, CutsOrPads) {
    struct {
        const char* Text;
        int Length;
        char Pad;
        // 1 pads on the right and 0 on the left; 2 and -1 give empty text. The side has no effect
        // on cutting: "ABCDEF" cut to 5 keeps its first characters, "ABCDE", either way.
        int Side;
        const char* Result;
    } cases[] = {{"ABC", 5, ' ', 1, "ABC  "},   {"ABC", 5, '0', 0, "00ABC"},  {"ABCDEF", 5, ' ', 0, "ABCDE"},
                 {"ABCDEF", 5, ' ', 1, "ABCDE"}, {"ABCDE", 5, '0', 0, "ABCDE"}, {"", 3, '*', 1, "***"},
                 {"ABC", 0, ' ', 0, ""},         {"ABC", 5, ' ', 2, ""},       {"ABC", 5, ' ', -1, ""},
                 {"123", 13, '0', 0, "0000000000123"}};
    for (const auto& c : cases)
        EXPECT_EQ(PadString(c.Text, c.Length, c.Pad, c.Side), c.Result) << c.Text << " " << c.Length << " " << c.Side;
}

TEST(ReplaceCharTest, ReplacesEveryOccurrence) {
    EXPECT_EQ(ReplaceChar("1.234.5", '.', ','), "1,234,5");
    EXPECT_EQ(ReplaceChar("abc", 'x', 'y'), "abc");
    EXPECT_EQ(ReplaceChar("", '.', ','), "");
}

// ---- conversions ------------------------------------------------------------------

TEST(IntegerTextTest, IsIntegerAndPrefixToInt) {
    // Leading blanks and a sign are accepted, trailing blanks are not. Numbers outside the 32-bit
    // range are refused as a whole, neither wrapped nor clamped.
    struct {
        const char* Text;
        bool Integer;
        std::int32_t Value;  // of the whole text through PrefixToInt
    } cases[] = {{"0", true, 0},
                 {"123", true, 123},
                 {"-45", true, -45},
                 {"+7", true, 7},
                 {"  12", true, 12},
                 {"12 ", false, 0},
                 {"", false, 0},
                 {"-", false, 0},
                 {"1.5", false, 0},
                 {"12a", false, 0},
                 {"2147483647", true, INT32_MAX},
                 {"-2147483648", true, INT32_MIN},
                 {"2147483648", false, 0},
                 {"-2147483649", false, 0},
                 {"99999999999999999999", false, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsInteger(c.Text), c.Integer) << c.Text;
        // The count of 100 is longer than every text here, so the whole text is read. Bad text
        // gives 0, the same answer as "0"; only IsInteger tells the two apart.
        EXPECT_EQ(PrefixToInt(c.Text, 100), c.Value) << c.Text;
    }
}

TEST(IntegerTextTest, PrefixToIntReadsOnlyThePrefix) {
    EXPECT_EQ(PrefixToInt("12345", 3), 123);
    // The cut comes before the check: two characters of "12abc" are the number "12", while three
    // give "12a", which is not a number and yields 0.
    EXPECT_EQ(PrefixToInt("12abc", 2), 12);
    EXPECT_EQ(PrefixToInt("12abc", 3), 0);
    EXPECT_EQ(PrefixToInt("12", 0), 0);
    EXPECT_EQ(PrefixToInt("12", -4), 0);
    // The explicit length of 3 keeps the zero byte and the "9" in the string; a count of 1 must
    // still read just the "7".
    EXPECT_EQ(PrefixToInt(std::string("7\0" "9", 3), 1), 7);
}

TEST(FloatTextTest, PrefixToFloatWithTheSeparatorInForce) {
    struct {
        const char* Text;
        int Count;
        char Sep;
        // No row parses to -1, so this value can only mean that the text was refused. Unlike
        // PrefixToInt, blanks after the number are accepted, but a blank inside it, as in "1 000",
        // is not.
        double Value;  // -1: the default
    } cases[] = {{"12.50", 5, '.', 12.5},   {"12,50", 5, ',', 12.5},  {"12,50", 5, '.', -1},
                 {"12.50", 5, ',', -1},     {"  3.5  ", 7, '.', 3.5}, {"-2.25", 5, '.', -2.25},
                 {"+2", 2, '.', 2},         {".5", 2, '.', 0.5},      {"5.", 2, '.', 5},
                 {"1e3", 3, '.', 1000},     {"1.5E-2", 6, '.', 0.015}, {"1e", 2, '.', -1},
                 {"", 0, '.', -1},          {"   ", 3, '.', -1},      {".", 1, '.', -1},
                 {"abc", 3, '.', -1},       {"1 000", 5, '.', -1},    {"12.345", 4, '.', 12.3},
                 {"100.00xyz", 6, '.', 100}, {"1.2.3", 5, '.', -1}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(PrefixToFloat(c.Text, c.Count, -1, c.Sep), c.Value) << c.Text;
}

TEST(FloatTextTest, DefaultIsAnswered) {
    EXPECT_DOUBLE_EQ(PrefixToFloat("x", 1, 7.25, '.'), 7.25);
    EXPECT_DOUBLE_EQ(PrefixToFloat("x", 1, 0, '.'), 0);
}

TEST(CharTextTest, IsNotBlankAndIsDigit) {
    EXPECT_TRUE(IsNotBlank("a"));
    EXPECT_TRUE(IsNotBlank("a "));
    // A leading blank is enough to make the text count as blank, even with a letter after it.
    EXPECT_FALSE(IsNotBlank(" a"));
    EXPECT_FALSE(IsNotBlank(""));
    for (char c = '0'; c <= '9'; ++c) EXPECT_TRUE(IsDigit(c));
    // '/' and ':' are the direct neighbours of '0' and '9' in ASCII. 0xB9 is negative where char
    // is signed, which std::isdigit must not be given unconverted.
    for (char c : {'a', '/', ':', ' ', '\0', static_cast<char>(0xB9)}) EXPECT_FALSE(IsDigit(c)) << int(c);
}

// ---- screen class, reserved value ---------------------------------------------------

TEST(ScreenClassTest, ClassOfTheScreenWidth) {
    // Only the exact widths 640 and 800 have classes of their own; the other widths, even 0 and
    // 639, fall into class 2.
    struct {
        int Width;
        std::uint8_t Class;
    } cases[] = {{640, 0}, {800, 1}, {1024, 2}, {1920, 2}, {0, 2}, {639, 2}};
    for (const auto& c : cases) {
        // No case expects 99, so the second check proves that the call itself wrote the global.
        ScreenClass = 99;
        EXPECT_EQ(GetScreenClass(c.Width), c.Class) << c.Width;
        EXPECT_EQ(ScreenClass, c.Class) << c.Width;
    }
}

TEST(ReservedValueTest, AlwaysZero) { EXPECT_EQ(DocReservedValue(), 0); }

}  // namespace
