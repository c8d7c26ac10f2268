// The engine over a scripted registrar, as the sale, return, procedure and
// processor suites set it up: the default settings and a fixed clock, a
// temporary folder with the archive, the scripted driver library as the only
// device, the recording views, and the engine's state cleared before and after
// each test. What the suites differ in comes as TScriptedSaleOptions, which a
// suite's fixture (a thin layer over TScriptedSaleTest) sets in its constructor.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Autorize.h"
#include "BaseCalc.h"
#include "Cash.h"
#include "CashPrcs.h"
#include "CashProc.h"
#include "CashSale.h"
#include "CashShift.h"
#include "Cp1251.h"
#include "DateTime.h"
#include "DevMng.h"
#include "FailingHistory.h"
#include "HistrMng.h"
#include "Locale.h"
#include "LongCheck.h"
#include "POSSet.h"
#include "POSStat.h"
#include "RecordingSaleView.h"
#include "RecordingView.h"
#include "RetCheck.h"
#include "SaleRecords.h"
#include "SaleTestUtil.h"
#include "SalesDoc.h"
#include "ScriptedDriver.h"
#include "ScriptedRegistrar.h"
#include "SessnMng.h"
#include "ShowNote.h"
#include "StoredDocuments.h"
#include "TestFolder.h"

// The scripted driver library the suite is built with.
#ifdef SCRIPTED_DRIVER
#define TORVANE_SCRIPTED_DRIVER SCRIPTED_DRIVER
#else
#define TORVANE_SCRIPTED_DRIVER ""
#endif

struct TScriptedSaleOptions {
    // What the device bus gives the drivers as their host.
    TPosCommandCallback Host = &saleutil::QuietHost;
    // When set, an open shift of the desk in the archive, started from the
    // registrar's status, with this user's block open.
    std::optional<TUserRecord> ShiftUser;
    // When set, a user manager with these built-in codes (PosUsers).
    std::optional<TBuiltInCodes> Users;
    // The settings' reports folder in the temporary folder, with no copies folder.
    bool ReportsInFolder = false;
    // The recording sale view (Sale) installed as the sale view.
    bool ShowSale = false;
};

template <class TView = TRecordingView>
class TScriptedSaleTest : public ::testing::Test {
protected:
    // `tag` names the temporary folder ("torvane-<tag>-XXXXXX").
    explicit TScriptedSaleTest(const std::string& tag = "sale") : Dir(tag) {}

    void SetUp() override {
        saleutil::ResetEngineState();
        if (Options.ReportsInFolder) saleutil::UseReportsFolder(Dir.Path + "/reports");
        plat::SetClockForTests(&saleutil::FixedNow);
        // The pauses after the registrar opened its shift are counted, not waited.
        SetShiftWait([this](int ms) { Pauses.push_back(ms); });

        Control = ScriptedDriver(TORVANE_SCRIPTED_DRIVER);
        ASSERT_NE(Control, nullptr) << dlerror();
        Control->Handler = &TScriptedRegistrar::Handler;
        Control->Context = &Reg;
        Bus = std::make_unique<TDeviceManager>(Options.Host);
        ASSERT_NE(Bus->AddDevice(TORVANE_SCRIPTED_DRIVER), nullptr);
        Bus->OpenAll();
        PosDevices = Bus.get();

        History = std::make_unique<TFailingHistory>(Dir.Path);
        PosHistory = History.get();
        if (Options.Users) {
            Users = std::make_unique<TUserManager>(*Options.Users);
            PosUsers = Users.get();
        }
        if (Options.ShiftUser) {
            ASSERT_TRUE(History->NewShift(PosSettings.DeskNumber, Reg.Status()));
            ASSERT_TRUE(History->OpenUser(*Options.ShiftUser));
            PosShift = History->Header;
        }
        if (Options.ShowSale) SetSaleView(&Sale);
        Reg.ClearCalls();
    }

    void TearDown() override {
        saleutil::CloseEngine();
        if (Control) Control->Handler = nullptr;
        // Also lets go of the bus, the archive and the user manager before they go.
        saleutil::ResetEngineState();
        Bus.reset();
        History.reset();
        Users.reset();
        SetShiftWait(nullptr);
        plat::SetClockForTests(nullptr);
    }

    // The documents of the shift file as stored, in order.
    std::vector<TStoredDocument> Stored() const { return StoredDocuments(History->FileName()); }
    std::vector<std::string> Infos() const { return View.NoteTexts(nkInformation); }

    TScriptedSaleOptions Options;
    TTestFolder Dir;
    TView View;
    TRecordingSaleView Sale;
    TScriptedRegistrar Reg;
    std::vector<int> Pauses;
    TScriptedDriverControl* Control = nullptr;
    std::unique_ptr<TDeviceManager> Bus;
    std::unique_ptr<TFailingHistory> History;
    std::unique_ptr<TUserManager> Users;
};
