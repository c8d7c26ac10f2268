/*
 * Checks that the number separators follow the process locale; they are reloaded after each
 * setlocale call.
 */
#include "Locale.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace plat;

namespace {

TEST(LocaleTest, CLocaleUsesAPointAndNoGrouping) {
    std::setlocale(LC_NUMERIC, "C");
    ReloadLocale();
    EXPECT_EQ(DecimalSeparator(), '.');
    EXPECT_EQ(ThousandSeparator(), 0);
}

TEST(LocaleTest, RussianLocaleUsesAComma) {
    // Systems spell the same locale differently, so the first name that setlocale accepts is used.
    const char* names[] = {"ru_RU.UTF-8", "ru_RU.utf8", "ru_RU.CP1251", "ru_RU"};
    const char* found = nullptr;
    for (const char* n : names)
        if (std::setlocale(LC_NUMERIC, n)) {
            found = n;
            break;
        }
    if (!found) GTEST_SKIP() << "no Russian locale installed";
    ReloadLocale();
    EXPECT_EQ(DecimalSeparator(), ',');
    char th = ThousandSeparator();
    EXPECT_TRUE(th == ' ' || static_cast<unsigned char>(th) == 0xA0 || th == '.') << int(th);
    // The locale belongs to the whole process, so it is put back for later tests.
    std::setlocale(LC_NUMERIC, "C");
    ReloadLocale();
    EXPECT_EQ(DecimalSeparator(), '.');
}

}  // namespace
