// A sale view that records every display call of the sale model by name, and
// the status texts: how an engine test watches the sale screen.
#pragma once
#include <string>
#include <vector>

#include "Cash.h"
#include "LongCheck.h"
#include "SalesDoc.h"

// Turns display calls into plain strings, so a test can check afterwards which ones came and in
// what order. Most overrides append their own name to one shared list, some with a colon and an
// index or text after it. Immediate status texts go to a second list, so their order relative to
// the other calls is not kept. Nothing here empties either list; a test that wants a fresh start
// clears them itself.
class TRecordingSaleView : public TSaleView {
public:
    std::vector<std::string> Calls;
    std::vector<std::string> Status;

    // Matches whole entries, so a call logged with an argument needs it in the name: after
    // InsertPaymentLine with index 2, "InsertPaymentLine:2" counts 1 and "InsertPaymentLine"
    // counts 0.
    int CountOf(const std::string& name) const {
        int n = 0;
        for (const auto& c : Calls) n += c == name;
        return n;
    }
    void ShowStatusText(const std::string& t) override { Calls.push_back("ShowStatusText:" + t); }
    // Stores the bare text without a name prefix and adds nothing to Calls, so CountOf cannot find
    // it.
    void ShowStatusNow(const std::string& t) override { Status.push_back(t); }
    void ShowPaymentMode(const TPaymentLine&) override { Calls.push_back("ShowPaymentMode"); }
    // The pointer is not read, so a null document leaves the same entry as a real one.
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
    // Unlike DeleteItemLine, this entry carries no detail; neither the part nor the line can be
    // told from it.
    void InsertItemLine(TReceiptPart&, const TSaleLine&) override { Calls.push_back("InsertItemLine"); }
    void DeleteItemLine(TReceiptPart&, int i) override { Calls.push_back("DeleteItemLine:" + std::to_string(i)); }
    void ShowPartSum(TReceiptPart&) override { Calls.push_back("ShowPartSum"); }
    void ShowSubtotalDiscount(TReceiptPart&) override { Calls.push_back("ShowSubtotalDiscount"); }
    void ShowPartTotal(TReceiptPart&) override { Calls.push_back("ShowPartTotal"); }
    void ShowPartChange(TReceiptPart&) override { Calls.push_back("ShowPartChange"); }
    void ShowPartCancelled(TReceiptPart&) override { Calls.push_back("ShowPartCancelled"); }
    // Only the index is kept, so payment 0 of two different parts gives two equal entries.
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
    // The number logged is the second argument; the sections themselves are not recorded.
    void ShowSections(const TScreenSections&, int f) override { Calls.push_back("ShowSections:" + std::to_string(f)); }
    void SelectSection(const TScreenSections&, int i) override { Calls.push_back("SelectSection:" + std::to_string(i)); }
};
