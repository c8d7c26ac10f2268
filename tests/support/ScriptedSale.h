// The engine over a scripted registrar, as the sale, return, procedure and
// processor suites set it up: the default settings and a fixed clock, a
// temporary folder with the archive, the scripted driver library as the only
// device, the recording views, and the engine's state cleared before and after
// each test. What the suites differ in comes as TScriptedSaleOptions; each
// suite's fixture is a thin layer over TScriptedSaleTest.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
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

namespace scripted {

constexpr TMoney Rub(double r) { return static_cast<TMoney>(r * 10000.0 + (r >= 0 ? 0.5 : -0.5)); }
constexpr TMoney Qty(double q) { return Rub(q); }
constexpr TMoney Pct(double p) { return Rub(p); }

constexpr TDateTime kNow = 46000.5;
inline double FixedNow() { return kNow; }

// A host that takes every command a driver sends and does nothing.
inline std::uint8_t QuietHost(std::uint32_t, const char*, std::int32_t) { return 1; }

inline TPaymentLine Pay(TPaymentMeans means, TMoney amount, const std::string& text = "",
                        const std::string& docNumber = "") {
    return Payment(means, amount, text, docNumber);
}

// One line of the goods catalogue in its fixed columns: 6 unread characters,
// the code in 13, the name in 50, the price right-aligned in 15, then `tail`.
inline std::string CatalogLine(const std::string& code, const std::string& name, const std::string& price,
                               const std::string& tail = "") {
    std::string line = "000001";
    line += (code + std::string(13, ' ')).substr(0, 13);
    line += (name + std::string(50, ' ')).substr(0, 50);
    std::string p = std::string(15, ' ') + price;
    return line + p.substr(p.size() - 15) + tail + "\r\n";
}

inline TUserRecord MakeUser(TUserLevel level, const char* name, const char* code, std::int32_t number,
                            std::uint32_t rights = urKeyboard) {
    TUserRecord u{};
    u.Tag = kTagUserRecord;
    u.Rights = rights;
    u.Level = level;
    SetUserName(u, name);
    SetUserLoginCode(u, code);
    u.UserNumber = number;
    return u;
}

// Clears what the engine keeps between commands: the state machine, the
// sale's, the procedures' and the processor's state, the documents waiting to
// be stored, the settings, the shift and the registered user.
inline void ResetEngineState() {
    ResetPosStat();
    ResetCashSaleState();
    ResetCashProcState();
    ClearPendingReceiptParts();
    ClearPendingCashDocument();
    ClearPendingReturn();
    PosSettings = DefaultPosSettings();
    PosShift = TShiftRecord{};
    PosCashier = TUserRecord{};
    CommandDone = true;
    CommandsEnabled = true;
}

}  // namespace scripted

struct TScriptedSaleOptions {
    // Names the temporary folder ("torvane-<tag>-XXXXXX").
    std::string Tag = "sale";
    // What the device bus gives the drivers as their host.
    TPosCommandCallback Host = &scripted::QuietHost;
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
    explicit TScriptedSaleTest(TScriptedSaleOptions options = {}) : Options(std::move(options)), Dir(Options.Tag) {}

    void SetUp() override {
        scripted::ResetEngineState();
        if (Options.ReportsInFolder) {
            const std::string reports = Dir.Path + "/reports";
            std::filesystem::create_directories(reports);
            std::memset(PosSettings.ReportsFolder, 0, sizeof PosSettings.ReportsFolder);
            std::memcpy(PosSettings.ReportsFolder, reports.data(), reports.size());
            std::memset(PosSettings.ReportCopiesFolder, 0, sizeof PosSettings.ReportCopiesFolder);
        }
        plat::SetClockForTests(&scripted::FixedNow);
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
        DestroyPosWindow();
        SetPosCommandProcessor({});
        FreeReturnDocument(PosReturnDocument);
        FreeCurrentSaleDocument();
        SetSaleView(nullptr);
        LastBrowseArguments = nullptr;
        if (Control) Control->Handler = nullptr;
        PosDevices = nullptr;
        PosHistory = nullptr;
        PosUsers = nullptr;
        PosItems = nullptr;
        PosEmployees = nullptr;
        Bus.reset();
        History.reset();
        Users.reset();
        SetShiftWait(nullptr);
        plat::SetClockForTests(nullptr);
        scripted::ResetEngineState();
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
