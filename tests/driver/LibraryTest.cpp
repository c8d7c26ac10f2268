// The driver library as the workstation uses it: loaded with dlopen, bound by
// the names "1" to "9" only, and run against a registrar on a pseudo-terminal.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "DevEntrs.h"
#include "FakeRegistrar.h"
#include "POSTypes.h"
#include "SerialPort.h"

namespace {

// The registrar's side of a pseudo-terminal, served on a thread of its own.
class TPtyRegistrar {
public:
    TFakeRegistrar Reg;
    std::mutex Lock;
    std::string SlavePath;

    bool Start(std::string& error) {
        if (!plat::OpenPseudoTerminal(Master, SlavePath, error)) return false;
        Worker = std::thread([this] { Serve(); });
        return true;
    }
    ~TPtyRegistrar() {
        Stop = true;
        if (Worker.joinable()) Worker.join();
        if (Master >= 0) ::close(Master);
    }

private:
    int Master = -1;
    std::atomic<bool> Stop{false};
    std::thread Worker;

    void Serve() {
        std::uint8_t buf[512];
        while (!Stop) {
            pollfd p{Master, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            ssize_t n = ::read(Master, buf, sizeof buf);
            if (n <= 0) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); continue; }
            std::string out;
            {
                std::lock_guard<std::mutex> g(Lock);
                out = Reg.Feed(buf, static_cast<std::size_t>(n));
            }
            if (!out.empty()) (void)!::write(Master, out.data(), out.size());
        }
    }
};

template <class T>
T Bind(void* lib, const char* name) {
    return reinterpret_cast<T>(::dlsym(lib, name));
}

}  // namespace

TEST(DriverLibrary, ExportsTheNineEntryPointsAndRegistersASale) {
    TPtyRegistrar sim;
    std::string error;
    ASSERT_TRUE(sim.Start(error)) << error;

    // A copy of the library in a folder of its own, with its settings file
    // beside it naming the pseudo-terminal as COM1.
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("zelta-lib-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::copy_file(ZELTA_LIBRARY, dir / "libZelta240MK.so", fs::copy_options::overwrite_existing);
    std::ofstream(dir / "Zelta240MK.ini") << "COM1=" << sim.SlavePath << "\nCashierPassword=24680\n";
    sim.Reg.CashierPassword = "24680";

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
    close();
    ::dlclose(lib);

    std::lock_guard<std::mutex> g(sim.Lock);
    std::vector<std::string> tail(sim.Reg.Journal.end() - 4, sim.Reg.Journal.end());
    EXPECT_EQ("PAY 8 3000", tail[2]);
    EXPECT_EQ("SALE 2950", tail[3]);
    EXPECT_TRUE(sim.Reg.ShiftOpen);
    EXPECT_NE(sim.Reg.Commands.end(), std::find(sim.Reg.Commands.begin(), sim.Reg.Commands.end(), "o0124680"));
    fs::remove_all(dir);
}
