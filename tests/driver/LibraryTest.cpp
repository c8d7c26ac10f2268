// The driver library as the workstation uses it: loaded with dlopen, bound by
// the names "1" to "9" only, and run against a registrar on a pseudo-terminal.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "DevEntrs.h"
#include "POSTypes.h"
#include "RegSimPty.h"

namespace {

// The cast is unchecked: T has to match the real signature of the export, because only the name is
// looked up. A name that is not exported gives null, which the test rules out before the first
// call.
template <class T>
T Bind(void* lib, const char* name) {
    return reinterpret_cast<T>(::dlsym(lib, name));
}

}  // namespace

TEST(DriverLibrary, ExportsTheNineEntryPointsAndRegistersASale) {
    TRegSimOptions options;
    options.CashierPassword = "24680";
    TRegSimPty sim(options);
    std::string error;
    ASSERT_TRUE(sim.Start(error)) << error;

    // A copy of the library in a folder of its own, with its settings file
    // beside it naming the pseudo-terminal as COM1.
    namespace fs = std::filesystem;
    // The process id in the folder name keeps test runs going on at the same time from overwriting
    // each other's library and settings.
    fs::path dir = fs::temp_directory_path() / ("zelta-lib-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::copy_file(ZELTA_LIBRARY, dir / "libZelta240MK.so", fs::copy_options::overwrite_existing);
    // The stream is a temporary, destroyed at the end of this statement, so the settings are
    // flushed and closed before the library is loaded.
    std::ofstream(dir / "Zelta240MK.ini") << "COM1=" << sim.SlavePath() << "\nCashierPassword=24680\n";

    void* lib = ::dlopen((dir / "libZelta240MK.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, lib) << ::dlerror();
    auto open = Bind<TDriverOpen>(lib, "1");
    auto close = Bind<TDriverClose>(lib, "2");
    auto check = Bind<TDriverCheck>(lib, "3");
    auto getInfo = Bind<TDriverGetInfo>(lib, "4");
    auto execute = Bind<TDriverExecute>(lib, "5");
    auto setHost = Bind<TDriverSetHostCallback>(lib, "6");
    auto setup = Bind<TDriverSetup>(lib, "7");
    auto defaults = Bind<TDriverGetDefaults>(lib, "8");
    auto setKeyboard = Bind<TDriverSetKeyboardCallback>(lib, "9");
    for (void* f : {(void*)open, (void*)close, (void*)check, (void*)getInfo, (void*)execute, (void*)setHost,
                    (void*)setup, (void*)defaults, (void*)setKeyboard})
        ASSERT_NE(nullptr, f);

    TDeviceInfo info{};
    ASSERT_EQ(80, getInfo(&info, sizeof info));
    EXPECT_EQ(0x7E46AA1Eull, info.CommandMask);
    std::uint8_t block[324];
    ASSERT_TRUE(defaults(block, sizeof block));
    // One byte less than the 324 accepted above, so the length check is tried at its edge.
    EXPECT_FALSE(defaults(block, 323));
    setHost([](std::uint32_t, const char*, std::int32_t) -> std::uint8_t { return 1; });
    setKeyboard(nullptr);

    ASSERT_TRUE(open(block));
    ASSERT_TRUE(check());

    std::uint8_t shift[192] = {};
    ASSERT_TRUE(execute(dcOpenShift, shift, sizeof shift));
    std::uint8_t user[128] = {};
    std::memcpy(user + 16, "Ivanova", 7);
    ASSERT_TRUE(execute(dcCashierLogin, user, sizeof user));

    auto line = [](const char* name, TMoney qty, TMoney price) {
        TSaleLine l{};
        std::memset(l.Name, ' ', sizeof l.Name);
        std::memcpy(l.Name, name, std::strlen(name));
        l.Quantity = qty;
        l.Price = price;
        // Quantities and money are in ten-thousandths: milk gives 20000 / 10000 * 125000 = 250000
        // and bread 45000, together 295000 or 29.50. The integer division comes first, so this
        // helper suits whole quantities only.
        l.Sum = l.NetSum = qty / 10000 * price;
        return l;
    };
    TSaleLine milk = line("Milk", 20000, 125000), bread = line("Bread", 10000, 45000);
    ASSERT_TRUE(execute(dcSaleLine, &milk, sizeof milk));
    ASSERT_TRUE(execute(dcSaleLine, &bread, sizeof bread));
    TPaymentLine cash{};
    cash.Means = pmCash;
    cash.Amount = 300000;
    ASSERT_TRUE(execute(dcSalePayment, &cash, sizeof cash));

    TRegistrarStatus st{};
    ASSERT_TRUE(execute(dcGetStatus, &st, sizeof st));
    EXPECT_EQ(295000, st.SalesTotal);
    EXPECT_FALSE(execute(dcSaleLine, &milk, 111));
    // The driver is closed while its code is still loaded. After dlclose none of the nine pointers
    // may be called.
    close();
    ::dlclose(lib);

    sim.Stop();
    const TRegSimState st2 = sim.Sim().State();
    EXPECT_TRUE(st2.ShiftOpen);
    // The registrar counts in hundredths, so the driver's 295000 appears as 2950. The cash of
    // 300000 is 30.00, which leaves the change of 0.50 looked for in the journal.
    EXPECT_EQ(2950, st2.GrandTotal);
    EXPECT_EQ(rdNone, st2.Doc.Kind);
    const auto executed = sim.Sim().Executed();
    EXPECT_NE(executed.end(), std::find(executed.begin(), executed.end(), "o0124680"));
    const auto journal = sim.Sim().Journal();
    EXPECT_NE(journal.end(), std::find(journal.begin(), journal.end(), "ИТОГ 29.50"));
    EXPECT_NE(journal.end(), std::find(journal.begin(), journal.end(), "СДАЧА 0.50"));
    fs::remove_all(dir);
}
