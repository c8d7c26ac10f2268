// The key rule, the bar-code templates and the field readers of a catalogue line.
#include "ItemsFixture.h"

#include <vector>

namespace {

static_assert(CodeLengthFactor == 100'000'000'000'000LL, "a key keeps its digit count above 10^14");

struct TKeyCase {
    const char* Field;  // the 13-character code field (shorter texts are blank-padded)
    std::int64_t Key;
};

class KeyRuleTest : public ::testing::TestWithParam<TKeyCase> {};

TEST_P(KeyRuleTest, CodeFieldGivesKey) {
    std::string field = (std::string(GetParam().Field) + std::string(13, ' ')).substr(0, 13);
    EXPECT_EQ(CodeToKey(field.data(), field.size()), GetParam().Key) << '"' << field << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyRuleTest,
    ::testing::Values(TKeyCase{"123", Key(3, 123)},                  // the key keeps the digit count
                      TKeyCase{"0000000000123", Key(13, 123)},
                      TKeyCase{"  123", Key(3, 123)},                // blanks around the code are dropped
                      TKeyCase{"4600000000017", Key(13, 4600000000017)},
                      TKeyCase{"A", -65},
                      TKeyCase{"\xC0", -192},                        // a Windows-1251 letter above 0x7F
                      TKeyCase{"\xFF", -255},
                      TKeyCase{"  A", -32},                          // taken from the field's first column
                      TKeyCase{"", 0},
                      TKeyCase{"000", 0},                            // number 0: no key
                      TKeyCase{"12A4", 0},                           // not a number
                      TKeyCase{"12 34", 0},
                      TKeyCase{"+77", Key(3, 77)},
                      TKeyCase{"-77", Key(3, -77)}));

struct TCodeCase {
    const char* Code;
    std::int64_t Key;
    TMoney MaxDiscount;
    std::int64_t Quantity;  // -1: the quantity callback is not called
};

class TemplateTest : public ::testing::TestWithParam<TCodeCase> {
protected:
    TTempDir Dir;
    TRecordingView View;
};

TEST_P(TemplateTest, CodeGivesKeyDiscountAndWeight) {
    TItemsManager items(Dir.path());
    std::vector<std::pair<bool, std::int64_t>> calls;
    items.QuantityCallback = [&](bool check, std::int64_t q) {
        calls.emplace_back(check, q);
        return true;
    };
    items.SumCallback = [&](bool, std::int64_t) {
        ADD_FAILURE() << "decoding never makes a sum";
        return true;
    };
    const TCodeCase& c = GetParam();
    EXPECT_EQ(items.BarcodeToKey(c.Code), c.Key);
    if (c.Key != 0) {
        EXPECT_EQ(items.FoundMaxDiscount, c.MaxDiscount);
    }
    if (c.Quantity < 0) {
        EXPECT_TRUE(calls.empty());
    } else {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_FALSE(calls[0].first);  // weights skip the quantity limits check
        EXPECT_EQ(calls[0].second, c.Quantity);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TemplateTest,
    ::testing::Values(
        TCodeCase{"2900421012507", Key(7, 2900421), kHundredPercent, 12500},  // weighed, 1.250
        TCodeCase{"2990421012507", Key(7, 2990421), 0, 12500},                // "299": no discount
        TCodeCase{"2900421250007", Key(7, 2900421), kHundredPercent, 250000}, // 25.000
        TCodeCase{"290042101250X", Key(7, 2900421), kHundredPercent, 12500},  // the check position is free
        TCodeCase{"2900421000007", Key(7, 2900421), kHundredPercent, 0},      // weight 0 reaches the line
        TCodeCase{"2990421000000", Key(7, 2990421), 0, 0},
        TCodeCase{"2990421ABCDEF", 0, 0, -1},  // letters in the weight: not a weighed code, no template
        TCodeCase{"2900421012A57", 0, 0, -1},
        TCodeCase{"29004210 2507", 0, 0, -1},  // a blank is not a digit either
        TCodeCase{"2900421-12507", 0, 0, -1},
        TCodeCase{"4600000000017", Key(13, 4600000000017), kHundredPercent, -1},
        TCodeCase{"0000000000123", Key(13, 123), kHundredPercent, -1},
        TCodeCase{"460000000001", Key(12, 460000000001), kHundredPercent, -1},
        TCodeCase{"46000001", Key(8, 46000001), kHundredPercent, -1},
        TCodeCase{"123456", Key(6, 123456), kHundredPercent, -1},
        TCodeCase{"1234567890", Key(10, 1234567890), kHundredPercent, -1},
        TCodeCase{"A", -65, kHundredPercent, -1},
        TCodeCase{"\xC0", -192, kHundredPercent, -1},  // one Windows-1251 byte
        TCodeCase{"12345678901", 0, 0, -1},            // 11 digits: no template
        TCodeCase{"1234567", 0, 0, -1},                // 7 digits: no template
        TCodeCase{"460000000001X", 0, 0, -1},
        TCodeCase{"", 0, 0, -1},
        TCodeCase{"AB", 0, 0, -1}));

TEST(BarcodeTemplates, OrderAndMasks) {
    TTempDir dir;
    TRecordingView view;
    TItemsManager items(dir.path());
    const std::vector<std::pair<const char*, TMoney>> expected = {
        {"299nnnnQQqqqT", 0},           {"29nnnnnQQqqqT", kHundredPercent}, {"nnnnnnnnnnnnn", kHundredPercent},
        {"nnnnnnnnnnnn", kHundredPercent}, {"nnnnnnnn", kHundredPercent},   {"nnnnnn", kHundredPercent},
        {"nnnnnnnnnn", kHundredPercent},   {"a", kHundredPercent}};
    ASSERT_EQ(items.Templates().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(items.Templates()[i].Mask, expected[i].first) << i;
        EXPECT_EQ(items.Templates()[i].MaxDiscount, expected[i].second) << i;
    }
}

TEST(BarcodeTemplates, MaskLetters) {
    struct TCase {
        const char* Mask;
        const char* Code;
        bool Match;
    };
    const TCase cases[] = {
        {"29n", "291", true},  {"29n", "281", false}, {"29n", "29x", false}, {"29n", "2912", false},
        {"QqaSsT", "!?\xC0 x9", true},                 // any character
        {"nZ", "1Z", false},                           // an unknown letter matches nothing
        {"", "", true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MatchBarcodeTemplate({0, c.Mask}, c.Code), c.Match) << c.Mask << " / " << c.Code;
}

TEST(CatalogFields, PriceForms) {
    struct TCase {
        const char* Field;
        TMoney Price;
    };
    const TCase cases[] = {
        {"          12.50", 125000},  // right-aligned in its 15 columns
        {"12.50          ", 0},       // blanks after the number: not a number
        {"12.50", 125000},
        {"  -3.5", -35000},
        {"+1e2", 1000000},
        {"1.5E-1", 1500},
        {"   .5", 5000},
        {"7.", 70000},
        {"1.23456", 12346},           // to the nearest 0.0001
        {"1,50", 0},                  // the separator is "."
        {"abc", 0},
        {"", 0},
        {"      ", 0},
        {"-", 0},
        {"inf", 0},
        {"nan", 0},
        {"0x10", 0},
        {"1e300", 0},                 // out of range
    };
    for (const TCase& c : cases) EXPECT_EQ(ParseCatalogPrice(c.Field), c.Price) << '"' << c.Field << '"';
}

TEST(CatalogFields, TimeForms) {
    struct TCase {
        const char* Field;
        int Seconds;
    };
    const TCase cases[] = {
        {"08:00:00", 8 * 3600},
        {"23:59:59", 86399},
        {"12-30-15", 12 * 3600 + 30 * 60 + 15},  // separators are not examined
        {"ab:30:00", 30 * 60},                   // a part that is not a number is 0
        {"8:00:00", 0},                          // wrong length: 00:00:00
        {"08:00:000", 0},
        {"", 0},
    };
    for (const TCase& c : cases) EXPECT_EQ(ParseCatalogTime(c.Field), c.Seconds) << '"' << c.Field << '"';
}

}  // namespace
