/*
 * Checks that minor and patch are padded to two digits but never cut (10, 123, 7, 4567 gives
 * "10.123.07 - 4567"), and that the program's version is formatted from the build's macros.
 */
#include "kvar_versioninfo_lib.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionTest, FormatOfTheVersionText) {
    EXPECT_EQ(FormatVersionString(1, 2, 6, 8), "1.02.06 - 8");
    EXPECT_EQ(FormatVersionString(1, 0, 0, 1), "1.00.00 - 1");
    EXPECT_EQ(FormatVersionString(10, 123, 7, 4567), "10.123.07 - 4567");
}

TEST(VersionTest, ProgramVersionComesFromTheBuild) {
    EXPECT_EQ(GetVersionString(), FormatVersionString(TORVANE_VERSION_MAJOR, TORVANE_VERSION_MINOR,
                                                      TORVANE_VERSION_PATCH, TORVANE_VERSION_TWEAK));
    EXPECT_FALSE(GetVersionString().empty());
}

}  // namespace
