// A stand-in for the archive browser: loads a stored sale receipt as a
// receipt part whose lines and payments follow the stored copy, and writes the
// copy back over the stored document with what the part's lines and payments
// hold then.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RetCheck.h"
#include "SalesDoc.h"
#include "SessnMng.h"

class TArchivedReceipt {
public:
    TSessionManager File;
    std::unique_ptr<TReceiptPart> Part;

    // False when the file does not open or `number` is not a sale receipt of it.
    bool Load(const std::string& path, std::int32_t number) {
        if (!File.OpenShiftFile(path, faReadWrite) || !File.FindDocument(number)) return false;
        if (File.DocHeader.Kind != dkSale || File.DocHeader.DocNumber != number) return false;
        Part = NewReceiptPart();
        std::vector<std::uint8_t>& copy = Part->StoredCopy;
        copy.resize(static_cast<std::size_t>(File.DocLength));
        std::memcpy(copy.data(), &File.DocHeader, sizeof File.DocHeader);
        if (!File.ReadDocumentBody(copy.data() + kDocumentHeaderSize, copy.size() - kDocumentHeaderSize))
            return false;
        const TDocumentHeader& h = File.DocHeader;
        Part->ReceiptNumber = h.DocNumber;
        Part->Change = h.Change;
        Part->ManualDiscount = h.ManualDiscount;
        std::size_t at = kDocumentHeaderSize;
        for (std::int32_t i = 0; i < h.LineCount; ++i, at += sizeof(TSaleLine)) {
            TSaleLine l;
            std::memcpy(&l, copy.data() + at, sizeof l);
            if (l.Quantity <= 0) continue;
            Part->Lines.push_back(std::make_unique<TSaleLine>(l));
            LineOffsets.push_back(at);
        }
        std::uint32_t tag = 0;
        if (at + 4 <= copy.size()) std::memcpy(&tag, copy.data() + at, 4);
        if (tag == kTagClientBlock) at += sizeof(TClientBlock);
        for (std::int32_t i = 0; i < h.PaymentCount; ++i, at += sizeof(TPaymentLine)) {
            TPaymentLine p;
            std::memcpy(&p, copy.data() + at, sizeof p);
            if (p.Amount - p.Used <= 0) continue;
            Part->Payments.push_back(std::make_unique<TPaymentLine>(p));
            PaymentOffsets.push_back(at);
        }
        return true;
    }

    bool Save() {
        std::vector<std::uint8_t>& copy = Part->StoredCopy;
        for (std::size_t i = 0; i < LineOffsets.size(); ++i)
            std::memcpy(copy.data() + LineOffsets[i], Part->Lines[i].get(), sizeof(TSaleLine));
        for (std::size_t i = 0; i < PaymentOffsets.size(); ++i)
            std::memcpy(copy.data() + PaymentOffsets[i], Part->Payments[i].get(), sizeof(TPaymentLine));
        return File.RewriteDocument(copy.data(), copy.size());
    }

    TSaleLine& Line(std::size_t i) { return *Part->Lines.at(i); }
    TPaymentLine& Payment(std::size_t i) { return *Part->Payments.at(i); }

private:
    std::vector<std::size_t> LineOffsets;
    std::vector<std::size_t> PaymentOffsets;
};

// A line taken back from an archived line, prorated to `quantity`.
inline TReturnLine ReturnOf(TSaleLine& archived, TMoney quantity) {
    TReturnLine r;
    r.Line = archived;
    r.Line.ReturnedQty = 0;
    r.Line.Quantity = quantity;
    r.SourceLine = &archived;
    ProrateReturnLine(archived, r.Line);
    return r;
}

// A refund of `amount` by the means of an archived payment.
inline TRefundPayment RefundOf(TPaymentLine& archived, TMoney amount) {
    TRefundPayment r;
    r.Payment = archived;
    r.Payment.Used = 0;
    r.Payment.Amount = amount;
    r.Source = &archived;
    return r;
}

inline TRefundPayment CashRefund(TMoney amount) {
    TRefundPayment r;
    r.Payment.Means = pmCash;
    r.Payment.Amount = amount;
    return r;
}
