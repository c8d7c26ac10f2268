// The built library's setup entry point in a host that runs no Qt
// application: nothing can be shown, so it answers false and changes nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "DevEntrs.h"
#include "LibraryCopy.h"
#include "dlin_fptr_cfg.h"

TEST(SetupWithoutScreen, EntryPointSevenAnswersFalseAndChangesNothing) {
    TLibraryCopy lib("noapp", "COM4=/dev/null\n");
    ASSERT_NE(nullptr, lib.Handle) << ::dlerror();
    auto setup = lib.Bind<TDriverSetup>("7");
    auto defaults = lib.Bind<TDriverGetDefaults>("8");
    auto setKeyboard = lib.Bind<TDriverSetKeyboardCallback>("9");
    ASSERT_NE(nullptr, setup);
    ASSERT_NE(nullptr, defaults);
    ASSERT_NE(nullptr, setKeyboard);
    setKeyboard([](void*, char*, std::int32_t) -> const char* { return "1"; });

    TFPtrSettings block = FPtrDefaultSettings();
    block.DeskNumber = 9;
    const TFPtrSettings before = block;
    EXPECT_EQ(0, setup(&block, sizeof block));
    EXPECT_EQ(0, std::memcmp(&before, &block, sizeof block));
    EXPECT_EQ(0, setup(nullptr, 0));

    // The live block was not replaced by the caller's.
    TFPtrSettings live{};
    ASSERT_EQ(1, defaults(&live, sizeof live));
    EXPECT_EQ(0, std::memcmp(&FPtrDefaultSettings(), &live, sizeof live));
}
