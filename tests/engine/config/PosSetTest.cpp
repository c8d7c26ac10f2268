/*
 * Compares the default settings with the hand-built golden bytes and then reads them back field by
 * field.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ConfigTestUtil.h"
#include "POSSet.h"

using namespace cfgtest;

TEST(PosSettings, DefaultsMatchTheGoldenLayoutByteForByte) {
    const TPosSettings s = DefaultPosSettings();
    // The whole object is compared, including bytes that belong to no named field, because the
    // settings go into the file as one 880-byte block.
    TBytes actual(sizeof s);
    std::memcpy(actual.data(), &s, sizeof s);
    const TBytes golden = GoldenDefaultSettings();
    ASSERT_EQ(actual.size(), golden.size());
    for (std::size_t i = 0; i < golden.size(); ++i) {
        ASSERT_EQ(actual[i], golden[i]) << "byte " << i;
    }
}

TEST(PosSettings, DefaultsReadAsTheirValues) {
    const TPosSettings s = DefaultPosSettings();
    EXPECT_EQ(s.DeskNumber, 7);
    EXPECT_EQ(s.MaxLines, 67);
    EXPECT_EQ(s.CancelMode, cmAllowed);
    EXPECT_STREQ(s.IncomingFolder, "C:\\SPISOK\\SPISOKNEW");
    EXPECT_STREQ(s.ReportsFolder, "C:\\");
    EXPECT_STREQ(s.ReportCopiesFolder, "");
    EXPECT_DOUBLE_EQ(s.MinQuantity, 0.001);
    EXPECT_DOUBLE_EQ(s.MaxQuantity, 999.999);
    EXPECT_EQ(s.MinPrice, kKopeck);
    // With the golden bytes in mind: 99999 * 10000 + 99 * 100 = 999999900, the value at offset
    // 832.
    EXPECT_EQ(s.MaxPrice, 99999 * kMoneyScale + 99 * kKopeck);
    EXPECT_EQ(s.MaxItemSum, 99999999 * kMoneyScale + 99 * kKopeck);
    EXPECT_EQ(s.MaxPaySum, 19999 * kMoneyScale + 99 * kKopeck);
    EXPECT_EQ(s.PackButtons, 1);
}
