// Shared pieces of the sale tests: a scripted registrar on the device bus, a
// recording sale view, and a fixture with an open shift in a temporary archive.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BaseCalc.h"
#include "Cash.h"
#include "Cp1251.h"
#include "DateTime.h"
#include "DevMng.h"
#include "FailingHistory.h"
#include "HistrMng.h"
#include "Locale.h"
#include "LongCheck.h"
#include "POSSet.h"
#include "POSStat.h"
#include "RecordingView.h"
#include "SaleRecords.h"
#include "SalesDoc.h"
#include "ScriptedDriver.h"
#include "SessnMng.h"
#include "StoredDocuments.h"
#include "TestFolder.h"

namespace saletest {

constexpr TMoney Rub(double r) { return static_cast<TMoney>(r * 10000.0 + (r >= 0 ? 0.5 : -0.5)); }
constexpr TMoney Qty(double q) { return Rub(q); }
constexpr TMoney Pct(double p) { return Rub(p); }

constexpr TDateTime kNow = 46000.5;
inline double FixedNow() { return kNow; }

// A registrar that keeps the counters the reconciliation compares, answers
// like the fiscal driver (no document-counter bit), and fails on request.
class TFakeRegistrar {
public:
    struct TCall {
        std::uint8_t Code;
        std::vector<std::uint8_t> Data;
    };

    // State.
    std::string Serial = "ZT240MK0000001";
    std::uint32_t ZCounter = 3;
    TMoney SalesTotal = Rub(500);
    std::uint32_t LastFiscal = 40;
    bool DocOpen = false;
    TMoney DocTotal = 0;
    TMoney Paid = 0;
    int ClosedReceipts = 0;
    // Added to the sales total whenever a receipt closes (a registrar that disagrees).
    TMoney CloseSkew = 0;
    // The nth (1-based) call of FailCode fails, and FailTimes - 1 after it.
    int FailCode = -1;
    int FailNth = 1;
    int FailTimes = 1;
    // Runs after a status was filled.
    std::function<void(TRegistrarStatus&)> OnStatus;

    std::vector<TCall> Calls;
    std::vector<std::vector<std::string>> PrintedTexts;  // one entry per dcPrintText, null lines as ""

    int Count(std::uint8_t code) const {
        int n = 0;
        for (const TCall& c : Calls) n += c.Code == code;
        return n;
    }
    std::vector<std::uint8_t> Codes() const {
        std::vector<std::uint8_t> r;
        for (const TCall& c : Calls) r.push_back(c.Code);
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
    void ClearCalls() { Calls.clear(); }

    TRegistrarStatus Status() const {
        TRegistrarStatus s{};
        std::memcpy(s.RegistrarSerial, Serial.data(), std::min<std::size_t>(Serial.size(), 15));
        s.ZCounter = ZCounter;
        s.SalesTotal = SalesTotal;
        s.LastFiscalNumber = LastFiscal;
        s.DocCounter = 60;
        return s;
    }

    bool Execute(std::uint32_t command, void* data, std::int32_t size) {
        const auto code = static_cast<std::uint8_t>(command & 0xFF);
        TCall call{code, {}};
        if (data && size > 0 && code != dcPrintText && code != dcPosState) {
            const auto* p = static_cast<const std::uint8_t*>(data);
            call.Data.assign(p, p + size);
        }
        Calls.push_back(call);
        const int nth = Count(code);
        if (code == FailCode && nth >= FailNth && nth < FailNth + FailTimes) return false;

        switch (code) {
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
        case dcReceiptDiscount: {
            TMoney v;
            std::memcpy(&v, data, sizeof v);
            DocTotal -= v;
            return true;
        }
        case dcSalePayment: {
            TPaymentLine p;
            std::memcpy(&p, data, sizeof p);
            Paid += p.Amount;
            if (DocOpen && Paid >= DocTotal) {
                SalesTotal += DocTotal + CloseSkew;
                ++LastFiscal;
                ++ClosedReceipts;
                DocOpen = false;
            }
            return true;
        }
        case dcCancelDocument:
            DocOpen = false;
            return true;
        case dcGetStatus: {
            TRegistrarStatus s;
            std::memcpy(&s, data, sizeof s);
            s.DiffMask = 0;
            if (std::strncmp(s.RegistrarSerial, Serial.c_str(), 16) != 0) s.DiffMask |= rsDiffSerial;
            std::memset(s.RegistrarSerial, 0, sizeof s.RegistrarSerial);
            std::memcpy(s.RegistrarSerial, Serial.data(), std::min<std::size_t>(Serial.size(), 15));
            if (s.ZCounter != ZCounter) s.DiffMask |= rsDiffZCounter;
            s.ZCounter = ZCounter;
            if (s.SalesTotal != SalesTotal) s.DiffMask |= rsDiffSalesTotal;
            s.SalesTotal = SalesTotal;
            if (s.LastFiscalNumber != LastFiscal) s.DiffMask |= rsDiffLastFiscal;
            s.LastFiscalNumber = LastFiscal;
            if (OnStatus) OnStatus(s);
            std::memcpy(data, &s, sizeof s);
            return true;
        }
        case dcPrintText: {
            std::vector<std::string> texts;
            const auto* refs = static_cast<const char* const*>(data);
            for (std::size_t i = 0; i < static_cast<std::size_t>(size) / sizeof(void*); ++i)
                texts.emplace_back(refs[i] ? refs[i] : "");
            PrintedTexts.push_back(texts);
            return true;
        }
        default:
            return true;
        }
    }

    static std::uint8_t Handler(void* context, std::uint32_t command, void* data, std::int32_t size) {
        return static_cast<TFakeRegistrar*>(context)->Execute(command, data, size) ? 1 : 0;
    }
};

using TSaleDriverControl = TScriptedDriverControl;

inline TSaleDriverControl* SaleDriver() { return ScriptedDriver(SALE_DRIVER); }

// Records every display call of the sale model by name, and the status texts.
class TRecordingSaleView : public TSaleView {
public:
    std::vector<std::string> Calls;
    std::vector<std::string> Status;

    int CountOf(const std::string& name) const {
        int n = 0;
        for (const auto& c : Calls) n += c == name;
        return n;
    }
    void ShowStatusText(const std::string& t) override { Calls.push_back("ShowStatusText:" + t); }
    void ShowStatusNow(const std::string& t) override { Status.push_back(t); }
    void ShowPaymentMode(const TPaymentLine&) override { Calls.push_back("ShowPaymentMode"); }
    void ShowSaleDocument(TSaleDocument*) override { Calls.push_back("ShowSaleDocument"); }
    void ShowCurrentPart(TSaleDocument&) override { Calls.push_back("ShowCurrentPart"); }
    void ClearReceiptList() override { Calls.push_back("ClearReceiptList"); }
    void ResetDocumentView(const TShiftRecord&, TSaleDocument&) override { Calls.push_back("ResetDocumentView"); }
    void ShowPartSeparator(TSaleDocument&, TReceiptPart&) override { Calls.push_back("ShowPartSeparator"); }
    void ShowPartHeader(const TShiftRecord&, TReceiptPart&) override { Calls.push_back("ShowPartHeader"); }
    void ShowGrandTotal(TSaleDocument&) override { Calls.push_back("ShowGrandTotal"); }
    void ShowDocumentChange(TSaleDocument&) override { Calls.push_back("ShowDocumentChange"); }
    void InsertPaymentLine(TSaleDocument&, int i) override { Calls.push_back("InsertPaymentLine:" + std::to_string(i)); }
    void UpdatePaymentLine(TSaleDocument&, int i) override { Calls.push_back("UpdatePaymentLine:" + std::to_string(i)); }
    void DeletePaymentLine(TSaleDocument&, int i) override { Calls.push_back("DeletePaymentLine:" + std::to_string(i)); }
    void ShowClientName(TSaleDocument&) override { Calls.push_back("ShowClientName"); }
    void ShowClientDiscount(TSaleDocument&) override { Calls.push_back("ShowClientDiscount"); }
    void InsertItemLine(TReceiptPart&, const TSaleLine&) override { Calls.push_back("InsertItemLine"); }
    void DeleteItemLine(TReceiptPart&, int i) override { Calls.push_back("DeleteItemLine:" + std::to_string(i)); }
    void ShowPartSum(TReceiptPart&) override { Calls.push_back("ShowPartSum"); }
    void ShowSubtotalDiscount(TReceiptPart&) override { Calls.push_back("ShowSubtotalDiscount"); }
    void ShowPartTotal(TReceiptPart&) override { Calls.push_back("ShowPartTotal"); }
    void ShowPartChange(TReceiptPart&) override { Calls.push_back("ShowPartChange"); }
    void ShowPartCancelled(TReceiptPart&) override { Calls.push_back("ShowPartCancelled"); }
    void InsertPartPaymentLine(TSaleDocument*, TReceiptPart&, int i) override {
        Calls.push_back("InsertPartPaymentLine:" + std::to_string(i));
    }
    void UpdatePartPaymentLine(TSaleDocument*, TReceiptPart&, int i) override {
        Calls.push_back("UpdatePartPaymentLine:" + std::to_string(i));
    }
    void DeletePartPaymentLine(TSaleDocument*, TReceiptPart&, int i) override {
        Calls.push_back("DeletePartPaymentLine:" + std::to_string(i));
    }
    void SetSelectedSection(int i) override { Calls.push_back("SetSelectedSection:" + std::to_string(i)); }
    void ShowSections(const TScreenSections&, int f) override { Calls.push_back("ShowSections:" + std::to_string(f)); }
    void SelectSection(const TScreenSections&, int i) override { Calls.push_back("SelectSection:" + std::to_string(i)); }
};

using TTestHistory = TFailingHistory;

class TTempFolder : public TTestFolder {
public:
    TTempFolder() : TTestFolder("sale") {}
};

inline std::uint8_t HostCallback(std::uint32_t, const char*, std::int32_t) { return 1; }

using ::Goods;

inline TPaymentLine Pay(TPaymentMeans means, TMoney amount, const std::string& text = "",
                        const std::string& docNumber = "") {
    TPaymentLine p{};
    p.Tag = kTagPaymentLine;
    p.Means = means;
    p.Amount = amount;
    std::memcpy(p.Text, text.data(), std::min<std::size_t>(text.size(), 43));
    std::memcpy(p.DocNumber, docNumber.data(), std::min<std::size_t>(docNumber.size(), 12));
    return p;
}

inline TUserRecord Cashier() {
    TUserRecord u{};
    u.Tag = 0x02000080;
    u.Rights = 1;
    u.Level = 1;
    std::memcpy(u.Name, "Ivanova", 7);
    std::memcpy(u.LoginCode, "1111", 4);
    u.UserNumber = 12;
    return u;
}

// An open shift of desk 7 in a temporary archive, a scripted registrar as the
// only device, and the recording views.
class TSaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPosStat();
        PosSettings = DefaultPosSettings();
        PosShift = TShiftRecord{};
        plat::SetClockForTests(&FixedNow);
        Control = SaleDriver();
        ASSERT_NE(Control, nullptr) << dlerror();
        Control->Handler = &TFakeRegistrar::Handler;
        Control->Context = &Reg;
        Bus = std::make_unique<TDeviceManager>(&HostCallback);
        ASSERT_NE(Bus->AddDevice(SALE_DRIVER), nullptr);
        Bus->OpenAll();
        PosDevices = Bus.get();
        History = std::make_unique<TTestHistory>(Dir.Path);
        PosHistory = History.get();
        ASSERT_TRUE(History->NewShift(7, Reg.Status()));
        ASSERT_TRUE(History->OpenUser(Cashier()));
        PosShift = History->Header;
        SetSaleView(&Sale);
        Reg.ClearCalls();
    }
    void TearDown() override {
        FreeCurrentSaleDocument();
        SetSaleView(nullptr);
        if (Control) Control->Handler = nullptr;
        PosDevices = nullptr;
        PosHistory = nullptr;
        Bus.reset();
        History.reset();
        plat::SetClockForTests(nullptr);
        PosSettings = DefaultPosSettings();
        PosShift = TShiftRecord{};
    }

    // The documents of the shift file as stored, in order.
    std::vector<TStoredDocument> Stored() const { return StoredDocuments(History->FileName()); }

    // An open sale on the current document.
    TSaleDocument& OpenSale() {
        TSaleDocument& d = CurrentSaleDocument();
        EXPECT_TRUE(OpenSaleDocument(PosShift, d));
        return d;
    }

    std::vector<std::string> Infos() const { return View.NoteTexts(nkInformation); }

    TTempFolder Dir;
    TRecordingView View;
    TRecordingSaleView Sale;
    TFakeRegistrar Reg;
    TSaleDriverControl* Control = nullptr;
    std::unique_ptr<TDeviceManager> Bus;
    std::unique_ptr<TTestHistory> History;
};

}  // namespace saletest
