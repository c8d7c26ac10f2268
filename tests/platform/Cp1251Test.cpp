#include "Cp1251.h"

#include <gtest/gtest.h>

using namespace plat;

namespace {

TEST(Cp1251Test, RussianTextHasTheCodePageBytes) {
    // "Завершить чек ?" and "Ёж" in Windows-1251.
    const std::string utf8 = "Завершить чек ? Ёж ё";
    const std::string cp = "\xC7\xE0\xE2\xE5\xF0\xF8\xE8\xF2\xFC \xF7\xE5\xEA ? \xA8\xE6 \xB8";
    EXPECT_EQ(Utf8ToCp1251(utf8), cp);
    EXPECT_EQ(Cp1251ToUtf8(cp), utf8);
}

TEST(Cp1251Test, EveryDefinedByteRoundTrips) {
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::string utf8 = Cp1251ToUtf8(one);
        if (b == 0x98) {
            // The one byte the code page leaves undefined.
            EXPECT_EQ(utf8, "?");
            continue;
        }
        EXPECT_EQ(Utf8ToCp1251(utf8), one) << "byte " << b;
        if (b >= 0x80) {
            EXPECT_GE(utf8.size(), 2u) << "byte " << b;
        }
    }
}

TEST(Cp1251Test, KnownNonLetterSymbols) {
    struct {
        unsigned char Byte;
        const char* Utf8;
    } cases[] = {{0x88, "€"}, {0x96, "–"}, {0x97, "—"}, {0xA0, "\xC2\xA0"}, {0xB9, "№"}, {0xAB, "«"}, {0xBB, "»"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1251ToUtf8(std::string(1, static_cast<char>(c.Byte))), c.Utf8) << int(c.Byte);
        EXPECT_EQ(Utf8ToCp1251(c.Utf8), std::string(1, static_cast<char>(c.Byte))) << int(c.Byte);
    }
}

TEST(Cp1251Test, CharactersWithoutAFormBecomeQuestionMarks) {
    struct {
        const char* Utf8;
        const char* Cp;
    } cases[] = {
        {"a☃b", "a?b"},                 // no Windows-1251 form
        {"日本", "??"},                 // two characters, two marks
        {"x\xF0\x9F\x98\x80y", "x?y"},  // outside the basic plane
        {"x\xF4\x8F\xBF\xBFy", "x?y"},  // the last code point: first byte F4, four bytes
        {"\xF4\x80\x80\x80\xD0\x96\xD0\xB6", "?\xC6\xE6"},  // the letters after it are kept
        {"\xF4\x81\x82\x83\xF4\x8E\x8D\x8C.", "??."},
        {"a\xF4\x8F", "a?"},            // an F4 character cut short at the end
        {"\xF4\xD0\x96", "?\xC6"},       // F4 without its continuation, then a letter
        {"a\xFF" "b", "a?b"},           // not UTF-8 at all
        {"a\xD0", "a?"},                // cut short at the end
        {"\xD0" "Z", "?Z"},             // lead byte without its continuation
        {"\x80\x80z", "??z"},           // stray continuation bytes
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToCp1251(c.Utf8), c.Cp) << c.Utf8;
}

TEST(Cp1251Test, LongTextConvertsWhole) {
    std::string utf8;
    for (int i = 0; i < 3000; ++i) utf8 += "Щ☃";
    std::string cp = Utf8ToCp1251(utf8);
    ASSERT_EQ(cp.size(), 6000u);
    for (std::size_t i = 0; i < cp.size(); i += 2) {
        ASSERT_EQ(static_cast<unsigned char>(cp[i]), 0xD9u);
        ASSERT_EQ(cp[i + 1], '?');
    }
}

TEST(Cp1251Test, UpperCaseOfLettersOnly) {
    struct {
        unsigned char Small, Capital;
    } pairs[] = {{'a', 'A'}, {'z', 'Z'}, {0xE0, 0xC0}, {0xFF, 0xDF}, {0xB8, 0xA8}, {0xF3, 0xD3}, {0xB3, 0xB2},
                 {0xBF, 0xAF}, {0xBA, 0xAA}, {0xA2, 0xA1}, {0xB4, 0xA5}, {0x90, 0x80}, {0x9F, 0x8F}};
    for (const auto& p : pairs) {
        EXPECT_EQ(static_cast<unsigned char>(Cp1251Upper(static_cast<char>(p.Small))), p.Capital) << int(p.Small);
        EXPECT_EQ(static_cast<unsigned char>(Cp1251Upper(static_cast<char>(p.Capital))), p.Capital) << int(p.Capital);
    }
    for (int b = 0xE0; b <= 0xFF; ++b)
        EXPECT_EQ(static_cast<unsigned char>(Cp1251Upper(static_cast<char>(b))), b - 0x20) << b;
    for (int same : {int('0'), int('?'), int('.'), int('_'), 0xB9, 0x98, 0xB5, 0})
        EXPECT_EQ(static_cast<unsigned char>(Cp1251Upper(static_cast<char>(same))), same) << int(same);
}

}  // namespace
