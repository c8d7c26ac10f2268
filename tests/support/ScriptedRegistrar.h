// The registrar the engine suites script behind the scripted driver library:
// it logs every call, keeps the fields the reconciliation compares, tallies
// receipts and returns as the fiscal driver does, and fails on request.
//
// By default it is the registrar of an open shift whose document counter the
// tests do not follow (it stays as set and is never answered). KeepsShift makes
// it keep a fiscal shift of its own: it opens and closes the shift, counts
// every document and answers the count with its status.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DevEntrs.h"
#include "POSTypes.h"

class TScriptedRegistrar {
public:
    struct TCall {
        std::uint8_t Code;
        std::int32_t Size;
        std::vector<std::uint8_t> Data;  // none for the state broadcasts and the text documents
    };

    // ---- the registrar's fields
    std::string Serial = "ZT240MK0000001";
    std::uint32_t ZCounter = 3;
    TMoney SalesTotal = 500 * 100 * kKopeck;
    std::uint32_t DocCounter = 60;
    std::uint32_t LastFiscal = 40;
    bool KeepsShift = false;
    bool ShiftOpen = false;
    // A document being registered: its total and what is paid or refunded.
    struct TOpenDocument {
        bool Open = false;
        TMoney Total = 0;
        TMoney Paid = 0;
        // Opens the document with its first line.
        void Begin() {
            if (Open) return;
            Open = true;
            Total = 0;
            Paid = 0;
        }
        // Takes a payment; true when it covers the document, which closes.
        bool Pay(TMoney amount) {
            Paid += amount;
            if (!Open || Paid < Total) return false;
            Open = false;
            return true;
        }
    };
    // ---- the receipt being registered
    TOpenDocument Receipt;
    int ClosedReceipts = 0;
    // Added to the sales total whenever a receipt closes (a registrar that disagrees).
    TMoney CloseSkew = 0;
    // ---- the return or annulment being registered
    TOpenDocument Refund;

    // ---- failures, three ways to ask for them
    // The nth (1-based) call of FailCode fails, and FailTimes - 1 after it.
    int FailCode = -1;
    int FailNth = 1;
    int FailTimes = 1;
    // Calls (code, nth counted per code from 1) that fail.
    std::vector<std::pair<std::uint8_t, int>> Failures;
    void FailOn(std::uint8_t code, int nth = 1) { Failures.emplace_back(code, nth); }
    // Codes refused, with how many more times (-1: always).
    std::map<std::uint8_t, int> Refuse;
    // Codes executed and then answered as failed (a lost answer), with how many more times.
    std::map<std::uint8_t, int> LoseAnswer;

    // Runs before a call is answered (e.g. to make the next status disagree).
    std::function<void(std::uint8_t code, int nth)> OnCall;
    // Runs after a status was filled.
    std::function<void(TRegistrarStatus&)> OnStatus;

    std::vector<TCall> Calls;
    std::vector<std::vector<std::string>> PrintedTexts;  // one entry per dcPrintText, null lines as ""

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
    const TCall* Last(std::uint8_t code) const {
        for (auto it = Calls.rbegin(); it != Calls.rend(); ++it)
            if (it->Code == code) return &*it;
        return nullptr;
    }
    void ClearCalls() { Calls.clear(); }

    TRegistrarStatus Status() const {
        TRegistrarStatus s{};
        std::memcpy(s.RegistrarSerial, Serial.data(), std::min(Serial.size(), sizeof s.RegistrarSerial));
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
        const int nth = Count(code);
        if (OnCall) OnCall(code, nth);
        if (Fails(code, nth)) return false;

        switch (code) {
        case dcOpenShift:
            if (KeepsShift) {
                ShiftOpen = true;
                ++DocCounter;
            }
            return true;
        case dcCloseShift:
            if (KeepsShift && ShiftOpen) {
                ShiftOpen = false;
                ++ZCounter;
                ++DocCounter;
                SalesTotal = 0;
            }
            return true;
        case dcCashIn:
        case dcCashOut:
            if (KeepsShift) ++DocCounter;
            return true;
        case dcSaleLine: {
            const auto l = Read<TSaleLine>(data);
            Receipt.Begin();
            if (l.Tag != 0) Receipt.Total += l.Quantity > 0 ? std::llabs(l.Sum) : -std::llabs(l.Sum);
            return true;
        }
        case dcReceiptDiscount:
            Receipt.Total -= Read<TMoney>(data);
            return true;
        case dcSalePayment:
            if (Receipt.Pay(Read<TPaymentLine>(data).Amount)) {
                SalesTotal += Receipt.Total + CloseSkew;
                ++LastFiscal;
                ++ClosedReceipts;
                if (KeepsShift) ++DocCounter;
            }
            return true;
        case dcCancelDocument:
            if (KeepsShift && (Receipt.Open || Refund.Open)) ++DocCounter;
            Receipt.Open = false;
            Refund.Open = false;
            return true;
        case dcReturnLine:
        case dcAnnulLine:
            Refund.Begin();
            Refund.Total += Read<TSaleLine>(data).NetSum;
            return true;
        case dcReturnPayment:
        case dcAnnulPayment:
            if (Refund.Pay(Read<TPaymentLine>(data).Amount) && KeepsShift) ++DocCounter;
            return true;
        case dcGetStatus: {
            // Compared like the fiscal driver: never the document counter.
            auto s = Read<TRegistrarStatus>(data);
            s.DiffMask = 0;
            if (std::strncmp(s.RegistrarSerial, Serial.c_str(), sizeof s.RegistrarSerial) != 0)
                s.DiffMask |= rsDiffSerial;
            if (s.ZCounter != ZCounter) s.DiffMask |= rsDiffZCounter;
            if (s.SalesTotal != SalesTotal) s.DiffMask |= rsDiffSalesTotal;
            if (s.LastFiscalNumber != LastFiscal) s.DiffMask |= rsDiffLastFiscal;
            const TRegistrarStatus now = Status();
            std::memcpy(s.RegistrarSerial, now.RegistrarSerial, sizeof s.RegistrarSerial);
            s.ZCounter = ZCounter;
            s.SalesTotal = SalesTotal;
            if (KeepsShift) s.DocCounter = DocCounter;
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

    // The scripted driver's handler, with this registrar as its context.
    static std::uint8_t Handler(void* context, std::uint32_t command, void* data, std::int32_t size) {
        auto* r = static_cast<TScriptedRegistrar*>(context);
        const bool ok = r->Execute(command, data, size);
        const auto code = static_cast<std::uint8_t>(command & 0xFF);
        if (auto it = r->LoseAnswer.find(code); ok && it != r->LoseAnswer.end() && it->second != 0) {
            if (it->second > 0) --it->second;
            return 0;
        }
        return ok ? 1 : 0;
    }

private:
    template <class T>
    static T Read(const void* data) {
        T v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }

    bool Fails(std::uint8_t code, int nth) {
        if (code == FailCode && nth >= FailNth && nth < FailNth + FailTimes) return true;
        for (const auto& f : Failures)
            if (f.first == code && f.second == nth) return true;
        if (auto it = Refuse.find(code); it != Refuse.end() && it->second != 0) {
            if (it->second > 0) --it->second;
            return true;
        }
        return false;
    }
};
