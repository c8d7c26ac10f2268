// Shared pieces of the shift and sale-time procedure tests: a scripted
// registrar that keeps a fiscal shift, behind a driver library on the real
// device bus; a real archive in a temporary folder; the recording views.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Autorize.h"
#include "BaseCalc.h"
#include "Cash.h"
#include "CashPrcs.h"
#include "CashSale.h"
#include "CashShift.h"
#include "Cp1251.h"
#include "DateTime.h"
#include "DevMng.h"
#include "FailingHistory.h"
#include "HistrMng.h"
#include "LongCheck.h"
#include "POSSet.h"
#include "POSStat.h"
#include "RecordingView.h"
#include "RetCheck.h"
#include "SalesDoc.h"
#include "ScriptedDriver.h"
#include "SessnMng.h"
#include "StoredDocuments.h"
#include "TestFolder.h"

namespace procstest {

namespace fs = std::filesystem;

constexpr TMoney Rub(double r) { return static_cast<TMoney>(r * 10000.0 + (r >= 0 ? 0.5 : -0.5)); }

constexpr TDateTime kNow = 46000.5;
inline double FixedNow() { return kNow; }

// A registrar with a fiscal shift: serial, Z counter, sales total of the
// shift, document counter, last fiscal number. It compares the fields the
// host sends with dcGetStatus like the fiscal driver (never the document
// counter) and refuses a command on request.
class TShiftRegistrar {
public:
    struct TCall {
        std::uint8_t Code;
        std::int32_t Size;
        std::vector<std::uint8_t> Data;
    };

    std::string Serial = "ZT240MK0000042";
    std::uint32_t ZCounter = 17;
    TMoney SalesTotal = 0;
    std::uint32_t DocCounter = 300;
    std::uint32_t LastFiscal = 120;
    bool ShiftOpen = false;
    bool DocOpen = false;
    TMoney DocTotal = 0;
    TMoney Paid = 0;
    // Codes refused, with how many more times (-1: always).
    std::map<std::uint8_t, int> Refuse;
    // Codes executed and then answered as failed (a lost answer), with how many more times.
    std::map<std::uint8_t, int> LoseAnswer;
    // A return or annulment being registered: its total and what is refunded.
    bool ReturnOpen = false;
    TMoney ReturnTotal = 0;
    TMoney Refunded = 0;

    std::vector<TCall> Calls;

    int Count(std::uint8_t code) const {
        int n = 0;
        for (const TCall& c : Calls) n += c.Code == code;
        return n;
    }
    std::vector<std::uint8_t> Codes() const {
        std::vector<std::uint8_t> r;
        for (const TCall& c : Calls)
            if (c.Code != dcPosState) r.push_back(c.Code);
        return r;
    }
    template <class T>
    std::vector<T> Records(std::uint8_t code) const {
        std::vector<T> r;
        for (const TCall& c : Calls)
            if (c.Code == code && c.Data.size() >= sizeof(T)) {
                T v;
                std::memcpy(&v, c.Data.data(), sizeof v);
                r.push_back(v);
            }
        return r;
    }
    const TCall* Last(std::uint8_t code) const {
        for (auto it = Calls.rbegin(); it != Calls.rend(); ++it)
            if (it->Code == code) return &*it;
        return nullptr;
    }
    void ClearCalls() { Calls.clear(); }

    TRegistrarStatus Status() const {
        TRegistrarStatus s{};
        std::memcpy(s.RegistrarSerial, Serial.data(), std::min<std::size_t>(Serial.size(), 16));
        s.ZCounter = ZCounter;
        s.SalesTotal = SalesTotal;
        s.DocCounter = DocCounter;
        s.LastFiscalNumber = LastFiscal;
        return s;
    }

    bool Execute(std::uint32_t command, void* data, std::int32_t size) {
        const auto code = static_cast<std::uint8_t>(command & 0xFF);
        TCall call{code, size, {}};
        if (data && size > 0 && code != dcPosState && code != dcPrintText) {
            const auto* p = static_cast<const std::uint8_t*>(data);
            call.Data.assign(p, p + size);
        }
        Calls.push_back(call);
        if (auto it = Refuse.find(code); it != Refuse.end() && it->second != 0) {
            if (it->second > 0) --it->second;
            return false;
        }
        switch (code) {
        case dcOpenShift:
            ShiftOpen = true;
            ++DocCounter;
            return true;
        case dcCloseShift:
            if (ShiftOpen) {
                ShiftOpen = false;
                ++ZCounter;
                ++DocCounter;
                SalesTotal = 0;
            }
            return true;
        case dcCashIn:
        case dcCashOut:
            ++DocCounter;
            return true;
        case dcSaleLine: {
            TSaleLine l;
            std::memcpy(&l, data, sizeof l);
            if (!DocOpen) {
                DocOpen = true;
                DocTotal = 0;
                Paid = 0;
            }
            if (l.Tag != 0) DocTotal += l.Quantity > 0 ? std::llabs(l.Sum) : -std::llabs(l.Sum);
            return true;
        }
        case dcSalePayment: {
            TPaymentLine p;
            std::memcpy(&p, data, sizeof p);
            Paid += p.Amount;
            if (DocOpen && Paid >= DocTotal) {
                SalesTotal += DocTotal;
                ++LastFiscal;
                ++DocCounter;
                DocOpen = false;
            }
            return true;
        }
        case dcCancelDocument:
            if (DocOpen || ReturnOpen) ++DocCounter;
            DocOpen = false;
            ReturnOpen = false;
            return true;
        case dcReturnLine:
        case dcAnnulLine: {
            TSaleLine l;
            std::memcpy(&l, data, sizeof l);
            if (!ReturnOpen) {
                ReturnOpen = true;
                ReturnTotal = 0;
                Refunded = 0;
            }
            ReturnTotal += l.NetSum;
            return true;
        }
        case dcReturnPayment:
        case dcAnnulPayment: {
            TPaymentLine p;
            std::memcpy(&p, data, sizeof p);
            Refunded += p.Amount;
            if (ReturnOpen && Refunded >= ReturnTotal) {
                ++DocCounter;
                ReturnOpen = false;
            }
            return true;
        }
        case dcGetStatus: {
            TRegistrarStatus s;
            std::memcpy(&s, data, sizeof s);
            s.DiffMask = 0;
            if (std::strncmp(s.RegistrarSerial, Serial.c_str(), 16) != 0) s.DiffMask |= rsDiffSerial;
            if (s.ZCounter != ZCounter) s.DiffMask |= rsDiffZCounter;
            if (s.SalesTotal != SalesTotal) s.DiffMask |= rsDiffSalesTotal;
            if (s.LastFiscalNumber != LastFiscal) s.DiffMask |= rsDiffLastFiscal;
            const TRegistrarStatus now = Status();
            std::memcpy(s.RegistrarSerial, now.RegistrarSerial, sizeof s.RegistrarSerial);
            s.ZCounter = ZCounter;
            s.SalesTotal = SalesTotal;
            s.DocCounter = DocCounter;
            s.LastFiscalNumber = LastFiscal;
            std::memcpy(data, &s, sizeof s);
            return true;
        }
        default:
            return true;
        }
    }

    static std::uint8_t Handler(void* context, std::uint32_t command, void* data, std::int32_t size) {
        auto* r = static_cast<TShiftRegistrar*>(context);
        const bool ok = r->Execute(command, data, size);
        const auto code = static_cast<std::uint8_t>(command & 0xFF);
        if (auto it = r->LoseAnswer.find(code); ok && it != r->LoseAnswer.end() && it->second != 0) {
            if (it->second > 0) --it->second;
            return 0;
        }
        return ok ? 1 : 0;
    }
};

using TProcsDriverControl = TScriptedDriverControl;

inline TProcsDriverControl* ProcsDriver() { return ScriptedDriver(PROCS_DRIVER); }

using TTestHistory = TFailingHistory;

class TTempFolder : public TTestFolder {
public:
    TTempFolder() : TTestFolder("procs") {}
};

inline std::uint8_t HostCallback(std::uint32_t, const char*, std::int32_t) { return 1; }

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
inline TUserRecord Cashier() { return MakeUser(ulCashier, "Ivanova", "1111", 12); }
inline TUserRecord Senior() { return MakeUser(ulSeniorCashier, "Petrova", "2222", 2); }

// Desk 7, a scripted registrar as the only device, a real archive in a
// temporary folder, no shift yet. The pauses after the registrar opened its
// shift are counted, not waited.
class TProcsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPosStat();
        ResetCashSaleState();
        ClearPendingReceiptParts();
        ClearPendingCashDocument();
        ClearPendingReturn();
        PosSettings = DefaultPosSettings();
        PosSettings.DeskNumber = 7;
        const std::string reports = Dir.Path + "/reports";
        fs::create_directories(reports);
        std::memset(PosSettings.ReportsFolder, 0, sizeof PosSettings.ReportsFolder);
        std::memcpy(PosSettings.ReportsFolder, reports.data(), reports.size());
        std::memset(PosSettings.ReportCopiesFolder, 0, sizeof PosSettings.ReportCopiesFolder);
        PosShift = TShiftRecord{};
        PosCashier = TUserRecord{};
        plat::SetClockForTests(&FixedNow);
        SetShiftWait([this](int ms) { Pauses.push_back(ms); });
        Control = ProcsDriver();
        ASSERT_NE(Control, nullptr) << dlerror();
        Control->Handler = &TShiftRegistrar::Handler;
        Control->Context = &Reg;
        Bus = std::make_unique<TDeviceManager>(&HostCallback);
        ASSERT_NE(Bus->AddDevice(PROCS_DRIVER), nullptr);
        Bus->OpenAll();
        PosDevices = Bus.get();
        History = std::make_unique<TTestHistory>(Dir.Path);
        PosHistory = History.get();
        Users = std::make_unique<TUserManager>();
        PosUsers = Users.get();
    }
    void TearDown() override {
        FreeCurrentSaleDocument();
        ClearPendingReceiptParts();
        ClearPendingCashDocument();
        ClearPendingReturn();
        if (Control) Control->Handler = nullptr;
        PosDevices = nullptr;
        PosHistory = nullptr;
        PosUsers = nullptr;
        Bus.reset();
        History.reset();
        Users.reset();
        SetShiftWait(nullptr);
        plat::SetClockForTests(nullptr);
        PosSettings = DefaultPosSettings();
        PosShift = TShiftRecord{};
        PosCashier = TUserRecord{};
        ResetCashSaleState();
    }

    // A shift opened through the procedure, with `user` registered.
    void OpenTheShift(const TUserRecord& user) {
        ASSERT_TRUE(OpenShift(user)) << (View.Notes.empty() ? std::string() : View.Notes.back().Text);
        ASSERT_EQ(PosShift.Status, ssOpen);
        Reg.ClearCalls();
        View.Notes.clear();
        Pauses.clear();
    }

    // Logs the built-in senior cashier in on the user manager.
    const TUserRecord& LoginBuiltInSenior() {
        const TBuiltInCodes codes;
        EXPECT_TRUE(Users->Login(pcEnter, codes.SeniorCashier));
        return *Users->CurrentUser();
    }

    // The documents of a shift file as stored, in order.
    static std::vector<TStoredDocument> StoredIn(const std::string& path) { return StoredDocuments(path); }
    // The user blocks of a shift file: (user number, closed).
    static std::vector<std::pair<std::int32_t, bool>> UserBlocksIn(const std::string& path) {
        std::vector<std::pair<std::int32_t, bool>> out;
        TSessionManager r;
        EXPECT_TRUE(r.OpenShiftFile(path, faReadOnly)) << path;
        r.EnumUsers([&](TSessionManager& m) {
            out.emplace_back(m.UserHeader.UserNumber, !m.UserOpen);
            return false;
        });
        return out;
    }

    std::string ShiftPath(const char* ext) const {
        return History->ShiftFolder() + THistoryManager::ShiftFileName(7, PosShift.ShiftNumber, ext);
    }
    std::vector<std::string> Infos() const { return View.NoteTexts(nkInformation); }

    TTempFolder Dir;
    TRecordingView View;
    TShiftRegistrar Reg;
    std::vector<int> Pauses;
    TProcsDriverControl* Control = nullptr;
    std::unique_ptr<TDeviceManager> Bus;
    std::unique_ptr<TTestHistory> History;
    std::unique_ptr<TUserManager> Users;
};

}  // namespace procstest
