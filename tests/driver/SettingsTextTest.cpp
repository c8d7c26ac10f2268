// The settings block, the driver's ini file, the printer's character table,
// the number fields of commands and the goods-line text.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "FPtrCopy.h"
#include "Locale.h"

TEST(FPtrSettings, DefaultBlockGoldenBytes) {
    std::uint8_t expect[324] = {};
    expect[0] = 1;                                    // desk 1
    std::memcpy(expect + 4, "\x06" "480736", 7);      // device password
    std::memcpy(expect + 11, "\x04" "COM1", 5);       // port
    const std::uint8_t params[] = {0x02, 0x01, 0x00, 0x80, 0xFF, 0x00, 0x00, 0xBF, 0x00, 0xF0};
    std::memcpy(expect + 304, params, sizeof params);
    expect[316] = 2;                                  // foPrintPrice
    expect[320] = 24;                                 // shift hours
    EXPECT_EQ(0, std::memcmp(expect, &FPtrDefaultSettings(), 324));
}

TEST(FPtrSettings, ShortStringsAreBoundedByTheirField) {
    char field[5];
    SetShortString(field, sizeof field, "COM12345");
    EXPECT_EQ("COM1", ShortString(field, sizeof field));
    field[0] = static_cast<char>(200);  // a damaged length byte
    EXPECT_EQ(4u, ShortString(field, sizeof field).size());
}

TEST(FPtrSettings, CashierPasswordFromIni) {
    struct TCase { const char* Text; const char* Expect; } cases[] = {
        {"", "90817"},
        {"COM1=/dev/pts/3\n", "90817"},
        {"CashierPassword=12345\n", "12345"},
        {"cashierpassword = 54321\r\n", "54321"},
        {"CashierPassword=1234\n", "90817"},       // not five digits
        {"CashierPassword=12a45\n", "90817"},
        {"CashierPassword=12\x03" "45\n", "90817"},  // a control byte would cut the frame
    };
    for (auto& c : cases) EXPECT_EQ(c.Expect, ParseDriverIni(c.Text).CashierPassword) << c.Text;
    EXPECT_EQ("90817", LoadDriverIni("/nonexistent/Zelta240MK.ini").CashierPassword);
}

TEST(FPtrText, CharacterTable) {
    struct TCase { std::uint8_t In, Out; } cases[] = {
        {'A', 'A'}, {'z', 'z'}, {'0', '0'}, {0x7F, 0x7F}, {' ', ' '},
        {0x02, ' '}, {0x03, ' '}, {0x05, ' '}, {0x06, ' '}, {0x11, ' '}, {0x15, ' '}, {0x01, ' '},
        {0x80, ' '}, {0xA8, ' '} /* Ё */, {0xB8, ' '} /* ё */, {0xBF, ' '},
        {0xC0, 0x80} /* А */, {0xC5, 0x85} /* Е */, {0xC6, 0x87} /* Ж */, {0xDF, 0xA0} /* Я */,
        {0xE0, 0xB0} /* а */, {0xE5, 0xB5} /* е */, {0xE6, 0xB7} /* ж */, {0xFF, 0xD0} /* я */,
    };
    for (auto& c : cases) EXPECT_EQ(c.Out, FPtrCharTable()[c.In]) << int(c.In);
}

TEST(FPtrText, DeviceTextIsPaddedAndCut) {
    EXPECT_EQ("ab   ", FPtrToDeviceText("ab", 5));
    EXPECT_EQ("abcde", FPtrToDeviceText("abcdefgh", 5));
    EXPECT_EQ(std::string("\x80\xA0 x", 4), FPtrToDeviceText("\xC0\xDF\xA8x", 4));
    EXPECT_EQ("a b c", FPtrToDeviceText("a\x03" "b\x02" "c", 5));
}

TEST(FPtrNumbers, KopecksAndThousandths) {
    struct TCase { TMoney Value; int Digits; bool Ok; const char* Text; } kop[] = {
        {125000, 8, true, "00001250"},
        {0, 10, true, "0000000000"},
        {1000000, 10, true, "0000010000"},
        {150, 8, true, "00000002"},   // 1.5 kopecks: half to even
        {250, 8, true, "00000002"},   // 2.5 kopecks: half to even
        {251, 8, true, "00000003"},
        {99999999LL * 100, 8, true, "99999999"},
        {100000000LL * 100, 8, false, ""},  // needs nine digits
        {-100, 8, false, ""},
    };
    for (auto& c : kop) {
        std::string out;
        EXPECT_EQ(c.Ok, FPtrFormatKopecks(c.Value, c.Digits, out)) << c.Value;
        if (c.Ok) {
            EXPECT_EQ(c.Text, out);
        }
    }
    std::string q;
    ASSERT_TRUE(FPtrFormatThousandths(10000, 8, q));
    EXPECT_EQ("00001000", q);
    ASSERT_TRUE(FPtrFormatThousandths(1255, 8, q));  // 0.1255 -> 126 thousandths (half to even)
    EXPECT_EQ("00000126", q);
    EXPECT_FALSE(FPtrFormatThousandths(1000000000000LL, 8, q));
}

class FPtrLineText : public ::testing::Test {
protected:
    void SetUp() override {
        std::setlocale(LC_ALL, "C");
        plat::ReloadLocale();
    }
    static TSaleLine Line(TMoney qty, TMoney price, TMoney sum, TMoney net) {
        TSaleLine l{};
        std::memset(l.Name, ' ', sizeof l.Name);
        std::memcpy(l.Name, "Milk", 4);
        l.Quantity = qty;
        l.Price = price;
        l.Sum = sum;
        l.NetSum = net;
        return l;
    }
};

TEST_F(FPtrLineText, SuffixRules) {
    const std::string name = "Milk" + std::string(31, ' ');
    auto with = [&](const std::string& suffix) { return name.substr(0, 35 - suffix.size()) + suffix; };
    struct TCase { TSaleLine L; bool WithPrice; bool NewFw; std::uint32_t Opt; std::string Expect; } cases[] = {
        {Line(20000, 125000, 250000, 250000), true, true, foPrintPrice, with("2.000 * 12.50")},
        {Line(10000, 125000, 125000, 125000), true, true, foPrintPrice, name},
        {Line(10000, 125000, 125000, 125000), true, true, foPrintQuantity, with("1.000 * 12.50")},
        {Line(5000, 125000, 62500, 62500), true, true, 0, with("0.500 * 12.50")},
        // discounted line, new firmware, price not printed discounted: the list price
        {Line(20000, 125000, 250000, 240000), true, true, 0, with("2.000 * 12.50")},
        // the same with foPrintPrice: the discounted unit price
        {Line(20000, 125000, 250000, 240000), true, true, foPrintPrice, with("2.000 * 12.00")},
        // without the price variant the unit price is always NetSum / Quantity
        {Line(20000, 125000, 250000, 240000), false, true, 0, with("2.000 * 12.00")},
        // a compensating line prints magnitudes
        {Line(-20000, 125000, -250000, -250000), true, true, foPrintPrice, with("2.000 * 12.50")},
        // a text line (no sum) has no suffix
        {Line(20000, 0, 0, 0), true, true, foPrintQuantity, name},
        // quantity zero never divides: the line's own price
        {Line(0, 125000, 0, 100), true, true, foPrintPrice, with("0.000 * 12.50")},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.Expect, BuildLineText(c.L, c.WithPrice, c.NewFw, c.Opt)) << c.Expect;
}

TEST_F(FPtrLineText, RegionalSeparatorAndLongSuffix) {
    if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        plat::ReloadLocale();
        if (plat::DecimalSeparator() == ',') {
            std::string t = BuildLineText(Line(20000, 125000, 250000, 250000), true, true, foPrintPrice);
            EXPECT_EQ("2,000 * 12,50", t.substr(22));
        }
        std::setlocale(LC_NUMERIC, "C");
        plat::ReloadLocale();
    }
    // An absurd quantity and price: the text stays 35 characters long.
    std::string t = BuildLineText(Line(999999999999LL, 99999999999999LL, 1, 1), true, true, 0);
    EXPECT_EQ(35u, t.size());
}

TEST_F(FPtrLineText, NameIsReadOnlyUpToItsZeroAndWithinItsField) {
    TSaleLine l = Line(10000, 100, 100, 100);
    std::memset(l.Name, 'x', sizeof l.Name);  // no terminator at all
    EXPECT_EQ(std::string(35, 'x'), BuildLineText(l, true, true, foPrintPrice));
    std::memcpy(l.Name, "Tea\0", 4);
    EXPECT_EQ("Tea" + std::string(32, ' '), BuildLineText(l, true, true, foPrintPrice));
}
