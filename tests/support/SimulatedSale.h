// The engine over the real fiscal printer driver against the registrar
// simulator, as the end-to-end tests set it up: the simulator on a
// pseudo-terminal closing a sale as soon as its payments cover it, the driver
// copied beside its settings, the engine's state cleared, the driver loaded on
// the device bus, the archive in the simulator's folder, the recording view
// (TView) and, on request, a goods catalogue, the user manager and the reports
// folder. Everything is undone when it goes.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "DevMng.h"
#include "HistrMng.h"
#include "ItemsMng.h"
#include "LongCheck.h"
#include "RealDriverEnv.h"
#include "RecordingView.h"
#include "SaleTestUtil.h"

struct TSimulatedSaleOptions {
    // What the device bus gives the driver as its host.
    TPosCommandCallback Host = &saleutil::QuietHost;
    // When not empty, the goods catalogue file's lines, loaded into Items (PosItems).
    std::string Catalogue;
    // A user manager with the built-in codes (PosUsers).
    bool Users = false;
    // The settings' reports folder in the simulator's folder (Reports()).
    bool ReportsInFolder = false;
};

template <class TView = TRecordingView>
class TSimulatedSale {
public:
    // `tag` names the temporary folder ("torvane-<tag>-XXXXXX").
    explicit TSimulatedSale(const std::string& tag, TSimulatedSaleOptions options = {})
        : Options(std::move(options)), Sim(SimOptions(), tag), Devices(Options.Host) {}
    ~TSimulatedSale() {
        saleutil::CloseEngine();
        Devices.CloseAll();
        SetShiftWait(nullptr);
        saleutil::ResetEngineState();
        Sim.Stop();
    }
    TSimulatedSale(const TSimulatedSale&) = delete;
    TSimulatedSale& operator=(const TSimulatedSale&) = delete;

    ::testing::AssertionResult Start() {
        std::string error;
        if (!Sim.Start(error)) return ::testing::AssertionFailure() << error;
        if (!Options.Catalogue.empty())
            std::ofstream(Sim.Folder() + "/X20240101_120000.dat", std::ios::binary) << Options.Catalogue;

        saleutil::ResetEngineState();
        if (Options.ReportsInFolder) saleutil::UseReportsFolder(Reports());
        SetShiftWait([](int) {});
        if (auto loaded = Sim.LoadInto(Devices); !loaded) return loaded;
        PosDevices = &Devices;
        History = std::make_unique<THistoryManager>(Sim.Folder());
        PosHistory = History.get();
        if (!Options.Catalogue.empty()) {
            Items = std::make_unique<TItemsManager>(Sim.Folder());
            PosItems = Items.get();
        }
        if (Options.Users) {
            Users = std::make_unique<TUserManager>();
            PosUsers = Users.get();
        }
        return ::testing::AssertionSuccess();
    }

    std::string Reports() const { return Sim.Folder() + "/reports"; }

    // The simulator, the bus, the archive and the view, for a test to name at
    // once: auto [sim, devices, history, view] = e2e.Parts();
    struct TParts {
        TRealDriverEnv& Sim;
        TDeviceManager& Devices;
        THistoryManager& History;
        TView& View;
    };
    TParts Parts() { return {Sim, Devices, *History, View}; }

    TSimulatedSaleOptions Options;
    TRealDriverEnv Sim;
    TDeviceManager Devices;
    std::unique_ptr<THistoryManager> History;
    std::unique_ptr<TItemsManager> Items;
    std::unique_ptr<TUserManager> Users;
    TView View;

private:
    static TRegSimOptions SimOptions() {
        TRegSimOptions o;
        o.CloseOnFullPayment = true;
        return o;
    }
};
