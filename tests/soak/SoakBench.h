// The workstation's engine with the real fiscal printer driver code against
// the registrar simulator, all in one process: the driver object talks to the
// simulator over the in-memory line on a manual clock (so the protocol's
// pauses cost no real time) and sits on the engine's device bus through the
// in-process driver library. The shift archive is one whose writes can be
// made to fail. Shared by the shift-report and the many-receipt tests.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ArchivedReceipt.h"
#include "Autorize.h"
#include "BaseCalc.h"
#include "CashShift.h"
#include "CashSale.h"
#include "DateTime.h"
#include "DevMng.h"
#include "FailingHistory.h"
#include "FPtrCopy.h"
#include "InProcessDriver.h"
#include "LongCheck.h"
#include "POSSet.h"
#include "POSStat.h"
#include "RecordingView.h"
#include "RegSim.h"
#include "RetCheck.h"
#include "SaleRecords.h"
#include "SessnMng.h"

namespace soak {

constexpr TMoney Rub(double r) { return static_cast<TMoney>(r * 10000.0 + (r >= 0 ? 0.5 : -0.5)); }
constexpr TMoney Qty(double q) { return Rub(q); }

inline std::uint8_t HostCallback(std::uint32_t, const char*, std::int32_t) { return 1; }

// The workstation's clock stands still at 18.12.2026 12:00 unless moved.
inline TDateTime& EngineNow() {
    static TDateTime now = 46374.5;
    return now;
}
inline double EngineClock() { return EngineNow(); }

// The bench's folder: in memory where the machine offers it (/dev/shm), so
// that the shift file's flushes cost no disk time; else the temporary folder.
class TSoakFolder {
public:
    TSoakFolder() {
        for (std::string base : {std::string("/dev/shm"), std::filesystem::temp_directory_path().string()}) {
            std::string tmpl = base + "/torvane-soak-XXXXXX";
            if (::access(base.c_str(), W_OK) == 0 && ::mkdtemp(tmpl.data())) {
                Path = tmpl;
                return;
            }
        }
    }
    ~TSoakFolder() {
        std::error_code ec;
        if (!Path.empty()) std::filesystem::remove_all(Path, ec);
    }
    TSoakFolder(const TSoakFolder&) = delete;
    TSoakFolder& operator=(const TSoakFolder&) = delete;
    std::string Path;
};

// The operator at the driver's error dialog: answers as the test says,
// "Отмена" / "Нет" / "Ok" unless told otherwise; keeps the codes shown.
class TOperatorDialog final : public IFPtrErrorDialog {
public:
    std::function<int(const TFPtrDialogView&)> Answer;
    std::vector<std::uint32_t> Codes;
    int Show(const TFPtrDialogView& view) override {
        Codes.push_back(view.Code);
        if (Answer) return Answer(view);
        return view.Style == dsYesNo ? drNo : drCancel;
    }
};

class TSoakBench {
public:
    TManualClock Clock;
    TMemoryPipe Pipe{Clock};
    TRegSim Sim;
    TOperatorDialog Dialog;
    TZeltaDriver Driver{Pipe.A(), Clock, &Dialog};
    TSoakFolder Dir;
    TRecordingView View;
    std::unique_ptr<TDeviceManager> Bus;
    std::unique_ptr<TFailingHistory> History;
    std::unique_ptr<TUserManager> Users;

    explicit TSoakBench(const TRegSimOptions& options = SimOptions()) : Sim(Pipe.B(), Clock, options) {}
    TSoakBench(const TSoakBench&) = delete;
    TSoakBench& operator=(const TSoakBench&) = delete;

    static TRegSimOptions SimOptions() {
        TRegSimOptions o;
        o.StartClock = 46374.5;
        return o;
    }

    // Everything up to a senior cashier logged in with no shift open.
    ::testing::AssertionResult Start(const char* library) {
        Sim.AttachPumped(Pipe);
        EngineNow() = 46374.5;
        plat::SetClockForTests(&EngineClock);
        TInProcessDriverControl* ctl = InProcessDriver(library);
        if (!ctl) return ::testing::AssertionFailure() << "the in-process driver did not load: " << dlerror();
        Control = ctl;
        ctl->Context = &Driver;
        ctl->Open = [](void* c, void* s) -> std::uint8_t { return Drv(c).Open(s) ? 1 : 0; };
        ctl->Close = [](void* c) { Drv(c).Close(); };
        ctl->Check = [](void* c) -> std::uint8_t { return Drv(c).Check() ? 1 : 0; };
        ctl->GetInfo = [](void* c, void* b, std::int32_t n) { return Drv(c).GetInfo(b, n); };
        ctl->Execute = [](void* c, std::uint32_t code, void* d, std::int32_t n) -> std::uint8_t {
            return Drv(c).Execute(code, d, n) ? 1 : 0;
        };
        ctl->GetDefaults = [](void* c, void* s, std::int32_t n) -> std::uint8_t {
            return Drv(c).GetDefaults(s, n) ? 1 : 0;
        };

        ResetPosStat();
        ResetCashSaleState();
        PosSettings = DefaultPosSettings();
        const std::string reports = Dir.Path + "/reports";
        std::memset(PosSettings.ReportsFolder, 0, sizeof PosSettings.ReportsFolder);
        std::memcpy(PosSettings.ReportsFolder, reports.data(), reports.size());
        PosShift = TShiftRecord{};
        PosCashier = TUserRecord{};
        SetShiftWait([](int) {});
        Bus = std::make_unique<TDeviceManager>(&HostCallback);
        if (!Bus->AddDevice(library)) return ::testing::AssertionFailure() << "the bus did not take the driver";
        Bus->OpenAll();
        if (!Bus->Device(0)->Opened()) return ::testing::AssertionFailure() << "the driver did not open";
        PosDevices = Bus.get();
        History = std::make_unique<TFailingHistory>(Dir.Path);
        PosHistory = History.get();
        Users = std::make_unique<TUserManager>();
        PosUsers = Users.get();
        if (!Users->Login(pcEnter, TBuiltInCodes().SeniorCashier))
            return ::testing::AssertionFailure() << "the senior cashier did not log in";
        LoginSeniorCashier(*Users->CurrentUser());
        return ::testing::AssertionSuccess();
    }

    ~TSoakBench() {
        FreeReturnDocument(PosReturnDocument);
        FreeCurrentSaleDocument();
        LastBrowseArguments = nullptr;
        if (Bus) Bus->CloseAll();
        PosDevices = nullptr;
        PosHistory = nullptr;
        PosUsers = nullptr;
        Bus.reset();
        if (Control) *Control = TInProcessDriverControl{};
        History.reset();
        PosShift = TShiftRecord{};
        PosCashier = TUserRecord{};
        SetShiftWait(nullptr);
        plat::SetClockForTests(nullptr);
        PosSettings = DefaultPosSettings();
        Pipe.SetPump(nullptr);
    }

    std::string Notes() const {
        std::string all;
        for (const auto& n : View.Notes) all += n.Text + " | ";
        return all;
    }

private:
    static TZeltaDriver& Drv(void* c) { return *static_cast<TZeltaDriver*>(c); }
    TInProcessDriverControl* Control = nullptr;
};


}  // namespace soak
