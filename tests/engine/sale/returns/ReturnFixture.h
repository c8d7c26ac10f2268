// The return suites' fixture: an open shift of desk 7 in a temporary archive
// with the senior cashier's block, the scripted registrar as the only device,
// the return form's list and labels as recordings, and a stand-in for the
// archive browser that loads a stored receipt and writes it back.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ArchivedReceipt.h"
#include "RecordingList.h"
#include "ScriptedSale.h"

namespace rettest {

using namespace saleutil;

// The recording view with a return form's list.
class TListView : public TRecordingView {
public:
    TRecordingList List;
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

class TTempFolder : public TTestFolder {
public:
    TTempFolder() : TTestFolder("returns") {}
};

// A registered goods line (the name is Windows-1251 or ASCII); a net sum of -1 is the line sum.
inline TSaleLine Goods(const std::string& name, TMoney quantity, TMoney price, TMoney netSum = -1,
                       std::int64_t key = 1001) {
    TSaleLine l = ::Goods(name, quantity, price, key);
    if (netSum >= 0) l.NetSum = netSum;
    return l;
}

inline TUserRecord Senior() { return MakeUser(ulSeniorCashier, "Petrova", "", 21); }

// An open shift of desk 7 in a temporary archive with the senior cashier's
// block, the scripted registrar as the only device, and the recording views.
class TReturnTest : public TScriptedSaleTest<TListView> {
protected:
    TReturnTest() : TScriptedSaleTest("returns") { Options.ShiftUser = Senior(); }

    void SetUp() override {
        TScriptedSaleTest::SetUp();
        SetReturnView(&Labels);
        LastBrowseArguments = [] { return TBrowseArguments{7, 1, 2}; };
    }
    void TearDown() override {
        SetReturnView(nullptr);
        Archived.reset();
        TScriptedSaleTest::TearDown();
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
        const TCashRecord c{kTagCashRecord, pmCash, amount, kNow, 1, {}};
        EXPECT_TRUE(History->WriteCashIn(PosShift, c));
    }

    // The receipt loaded as the archive browser would load it.
    TArchivedReceipt& Browse(std::int32_t number) {
        Archived = std::make_unique<TArchivedReceipt>();
        EXPECT_TRUE(Archived->Load(History->FileName(), number));
        PosBrowsePart = Archived->Part.get();
        return *Archived;
    }

    // A started document of `kind` (PosReturnDocument).
    TReturnDocument& Start(TSeniorMode kind) {
        EXPECT_TRUE(StartReturnDocument(PosShift, PosReturnDocument, kind));
        Reg.ClearCalls();
        return *PosReturnDocument;
    }

    TLabelView Labels;
    std::unique_ptr<TArchivedReceipt> Archived;
};

}  // namespace rettest
