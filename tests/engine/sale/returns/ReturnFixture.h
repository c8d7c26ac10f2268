// Shared pieces of the return tests: a scripted registrar on the device bus,
// the return form's list and labels as recordings, a stand-in for the archive
// browser that loads a stored receipt and writes it back, and a fixture with
// an open shift in a temporary archive.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BaseCalc.h"
#include "Cash.h"
#include "Cp1251.h"
#include "DateTime.h"
#include "DevMng.h"
#include "ArchivedReceipt.h"
#include "FailingHistory.h"
#include "HistrMng.h"
#include "POSSet.h"
#include "POSStat.h"
#include "RecordingView.h"
#include "RetCheck.h"
#include "SalesDoc.h"
#include "ScriptedDriver.h"
#include "SessnMng.h"
#include "StoredDocuments.h"
#include "TestFolder.h"

namespace rettest {

constexpr TMoney Rub(double r) { return static_cast<TMoney>(r * 10000.0 + (r >= 0 ? 0.5 : -0.5)); }
constexpr TMoney Qty(double q) { return Rub(q); }

constexpr TDateTime kNow = 46000.5;
inline double FixedNow() { return kNow; }

// A registrar that keeps the fields the reconciliation compares and fails on
// request. Returns and annulments leave its sales total as it is.
class TFakeRegistrar {
public:
    struct TCall {
        std::uint8_t Code;
        std::vector<std::uint8_t> Data;
    };

    std::string Serial = "ZT240MK0000001";
    std::uint32_t ZCounter = 3;
    TMoney SalesTotal = Rub(500);
    std::uint32_t LastFiscal = 40;
    // Calls (code, nth counted per code from 1) that fail.
    std::vector<std::pair<std::uint8_t, int>> Failures;
    // Runs before a call is answered (e.g. to make the next status disagree).
    std::function<void(std::uint8_t code, int nth)> OnCall;

    std::vector<TCall> Calls;

    void FailOn(std::uint8_t code, int nth = 1) { Failures.emplace_back(code, nth); }
    int Count(std::uint8_t code) const {
        int n = 0;
        for (const TCall& c : Calls) n += c.Code == code;
        return n;
    }
    // The codes sent, without the state broadcasts.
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
    std::vector<std::size_t> Sizes(std::uint8_t code) const {
        std::vector<std::size_t> r;
        for (const TCall& c : Calls)
            if (c.Code == code) r.push_back(c.Data.size());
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
        if (data && size > 0 && code != dcPosState) {
            const auto* p = static_cast<const std::uint8_t*>(data);
            call.Data.assign(p, p + size);
        }
        Calls.push_back(call);
        const int nth = Count(code);
        if (OnCall) OnCall(code, nth);
        for (const auto& f : Failures)
            if (f.first == code && f.second == nth) return false;
        if (code == dcGetStatus) {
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
            std::memcpy(data, &s, sizeof s);
        }
        return true;
    }

    static std::uint8_t Handler(void* context, std::uint32_t command, void* data, std::int32_t size) {
        return static_cast<TFakeRegistrar*>(context)->Execute(command, data, size) ? 1 : 0;
    }
};

using TReturnDriverControl = TScriptedDriverControl;

#ifdef RETURN_DRIVER
inline TReturnDriverControl* ReturnDriver() { return ScriptedDriver(RETURN_DRIVER); }
#endif

// A text list in memory, as the return form's list box.
class TVectorList : public ITextList {
public:
    std::vector<std::string> Lines;
    int Top = 0;
    int Sel = -1;
    int Repaints = 0;

    void Insert(int index, const std::string& text) override {
        ASSERT_GE(index, 0);
        ASSERT_LE(index, Count());
        Lines.insert(Lines.begin() + index, text);
    }
    void Replace(int index, const std::string& text) override {
        ASSERT_GE(index, 0);
        ASSERT_LT(index, Count());
        Lines[static_cast<std::size_t>(index)] = text;
    }
    void Remove(int index) override {
        ASSERT_GE(index, 0);
        ASSERT_LT(index, Count());
        Lines.erase(Lines.begin() + index);
    }
    void Clear() override { Lines.clear(); }
    int Count() const override { return static_cast<int>(Lines.size()); }
    std::string Line(int index) const override { return Lines.at(static_cast<std::size_t>(index)); }
    int TopIndex() const override { return Top; }
    void SetTopIndex(int index) override { Top = index; }
    int Selected() const override { return Sel; }
    void SetSelected(int index) override { Sel = index; }
    void RepaintNow() override { ++Repaints; }
};

// The recording view with a return form's list.
class TListView : public TRecordingView {
public:
    TVectorList List;
    ITextList* ReturnList() override { return &List; }
};

// The return form's labels as recordings; the refund lines go to the list as by default.
class TLabelView : public TReturnView {
public:
    std::vector<std::string> Numbers;
    std::vector<std::string> Totals;
    void ShowReturnNumber(const std::string& t) override { Numbers.push_back(t); }
    void ShowReturnTotal(const std::string& t) override { Totals.push_back(t); }
};

using TTestHistory = TFailingHistory;

class TTempFolder : public TTestFolder {
public:
    TTempFolder() : TTestFolder("returns") {}
};


inline std::uint8_t HostCallback(std::uint32_t, const char*, std::int32_t) { return 1; }

// A registered goods line (the name is Windows-1251 or ASCII).
inline TSaleLine Goods(const std::string& name, TMoney quantity, TMoney price, TMoney netSum = -1,
                       std::int64_t key = 1001) {
    TSaleLine l{};
    l.Tag = kTagSaleLine;
    l.ItemKey = key;
    std::memset(l.Name, ' ', sizeof l.Name);
    std::memcpy(l.Name, name.data(), std::min(name.size(), sizeof l.Name));
    l.Quantity = quantity;
    l.Price = price;
    l.MaxDiscount = kHundredPercent;
    l.Sum = LineSum(quantity, price);
    l.NetSum = netSum >= 0 ? netSum : l.Sum;
    l.LineGroup = 1;
    return l;
}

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

inline TUserRecord Senior() {
    TUserRecord u{};
    u.Tag = 0x02000080;
    u.Rights = 1;
    u.Level = 2;
    std::memcpy(u.Name, "Petrova", 7);
    u.UserNumber = 21;
    return u;
}

#ifdef RETURN_DRIVER
// An open shift of desk 7 in a temporary archive with one user block, a
// scripted registrar as the only device, and the recording views.
class TReturnTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPosStat();
        ClearPendingReturn();
        PosSettings = DefaultPosSettings();
        PosShift = TShiftRecord{};
        plat::SetClockForTests(&FixedNow);
        Control = ReturnDriver();
        ASSERT_NE(Control, nullptr) << dlerror();
        Control->Handler = &TFakeRegistrar::Handler;
        Control->Context = &Reg;
        Bus = std::make_unique<TDeviceManager>(&HostCallback);
        ASSERT_NE(Bus->AddDevice(RETURN_DRIVER), nullptr);
        Bus->OpenAll();
        PosDevices = Bus.get();
        History = std::make_unique<TTestHistory>(Dir.Path);
        PosHistory = History.get();
        ASSERT_TRUE(History->NewShift(7, Reg.Status()));
        ASSERT_TRUE(History->OpenUser(Senior()));
        PosShift = History->Header;
        SetReturnView(&Labels);
        LastBrowseArguments = [] { return TBrowseArguments{7, 1, 2}; };
        Reg.ClearCalls();
    }
    void TearDown() override {
        FreeReturnDocument(PosReturnDocument);
        ClearPendingReturn();
        LastBrowseArguments = nullptr;
        SetReturnView(nullptr);
        if (Control) Control->Handler = nullptr;
        PosDevices = nullptr;
        PosHistory = nullptr;
        Archived.reset();
        Bus.reset();
        History.reset();
        plat::SetClockForTests(nullptr);
        PosSettings = DefaultPosSettings();
        PosShift = TShiftRecord{};
    }

    // Stores a completed sale receipt and brings the registrar to the shift's
    // totals; answers the receipt's number.
    std::int32_t StoreSale(const std::vector<TSaleLine>& lines, const std::vector<TPaymentLine>& payments,
                           TMoney change = 0) {
        TReceiptPartData data;
        data.ReceiptNumber = PosShift.DocCounter + 1;
        for (const TSaleLine& l : lines) data.Total += l.NetSum;
        data.Change = change;
        data.Lines = lines;
        data.Payments = payments;
        data.Completed = true;
        data.StartTime = kNow;
        EXPECT_TRUE(History->WriteReceiptPart(PosShift, data));
        Reg.SalesTotal = PosShift.Totals[0];
        Reg.LastFiscal = static_cast<std::uint32_t>(PosShift.LastFiscalNumber);
        return PosShift.DocCounter;
    }

    // Puts cash into the drawer through the archive.
    void CashIn(TMoney amount) {
        TCashRecord c{};
        c.Tag = kTagCashRecord;
        c.Means = pmCash;
        c.Amount = amount;
        c.Time = kNow;
        c.Registered = 1;
        EXPECT_TRUE(History->WriteCashIn(PosShift, c));
    }

    // The receipt loaded as the archive browser would load it.
    TArchivedReceipt& Browse(std::int32_t number) {
        Archived = std::make_unique<TArchivedReceipt>();
        EXPECT_TRUE(Archived->Load(History->FileName(), number));
        PosBrowsePart = Archived->Part.get();
        return *Archived;
    }

    // The documents of the shift file as stored, in order.
    std::vector<TStoredDocument> Stored() const { return StoredDocuments(History->FileName()); }

    // A started document of `kind` (PosReturnDocument).
    TReturnDocument& Start(TSeniorMode kind) {
        EXPECT_TRUE(StartReturnDocument(PosShift, PosReturnDocument, kind));
        Reg.ClearCalls();
        return *PosReturnDocument;
    }

    std::vector<std::string> Infos() const { return View.NoteTexts(nkInformation); }

    TTempFolder Dir;
    TListView View;
    TLabelView Labels;
    TFakeRegistrar Reg;
    TReturnDriverControl* Control = nullptr;
    std::unique_ptr<TDeviceManager> Bus;
    std::unique_ptr<TTestHistory> History;
    std::unique_ptr<TArchivedReceipt> Archived;
};
#endif

}  // namespace rettest
