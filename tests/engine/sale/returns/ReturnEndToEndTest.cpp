// A sale, a return of one of its goods and the annulment of the rest, with the
// real fiscal printer driver against the registrar simulator on a
// pseudo-terminal: the simulator's journal and counters, the shift file and
// the archived receipt written back must tell the same story.
#include "ReturnFixture.h"
#include "SimulatedSale.h"

namespace rettest {
namespace {

TEST(ReturnEndToEnd, ReturnAndAnnulmentOfASaleAreRegisteredStoredAndRecorded) {
    TSimulatedSale<TListView> e2e("returns-e2e");
    ASSERT_TRUE(e2e.Start());
    auto [sim, devices, history, view] = e2e.Parts();

    // The shift and the senior cashier, as the shift procedures would open them.
    ASSERT_TRUE(OpenRegistrarShift(devices, history));
    TUserRecord senior = Senior();
    ASSERT_TRUE(history.OpenUser(senior));
    ASSERT_TRUE(devices.SendCommand(dcCashierLogin, &senior, sizeof senior));

    // The sale: two goods in cash.
    TSaleDocument& sale = CurrentSaleDocument();
    ASSERT_TRUE(OpenSaleDocument(PosShift, sale));
    ASSERT_TRUE(AddDocLine(&sale, Goods(plat::Utf8ToCp1251("Хлеб белый"), Qty(2), Rub(12.20), -1, 101), false));
    ASSERT_TRUE(AddDocLine(&sale, Goods(plat::Utf8ToCp1251("Молоко"), Qty(1), Rub(58.90), -1, 102), false));
    ASSERT_TRUE(AddDocPayment(&sale, Pay(pmCash, Rub(100))));
    const bool sold = FinishSaleDocument(PosShift, &sale);
    if (!sold) sim.PrintJournal();
    ASSERT_TRUE(sold);
    const TMoney saleTotal = Rub(24.40) + Rub(58.90);
    std::vector<TStoredDocument> docs = StoredDocuments(history.FileName());
    ASSERT_EQ(docs.size(), 1u);
    const std::int32_t receipt = docs[0].Header.DocNumber;
    const TMoney grand = sim.Sim().State().GrandTotal;
    const TMoney drawer = PosShift.Totals[pmCash];
    ASSERT_EQ(drawer, saleTotal);
    LastBrowseArguments = [&] { return TBrowseArguments{PosSettings.DeskNumber, PosShift.ShiftNumber, receipt}; };

    // A return of one loaf by the receipt, refunded in cash.
    std::size_t mark = sim.Sim().Journal().size();
    {
        TArchivedReceipt archived;
        ASSERT_TRUE(archived.Load(history.FileName(), receipt));
        ASSERT_TRUE(StartReturnDocument(PosShift, PosReturnDocument, smReturn));
        TReturnDocument& d = *PosReturnDocument;
        ASSERT_TRUE(AddReturnLine(&d, ReturnOf(archived.Line(0), Qty(1))));
        ASSERT_TRUE(AddRefundPayment(&d, RefundOf(archived.Payment(0), -d.Balance)));
        const bool finished = FinishReturnDocument(&d);
        if (!finished) sim.PrintJournal();
        ASSERT_TRUE(finished);
        EXPECT_TRUE(d.Reconciled);
        ASSERT_TRUE(archived.Save());
        FreeReturnDocument(PosReturnDocument);
    }
    EXPECT_EQ(PosShift.Status, ssOpen);
    EXPECT_TRUE(view.Notes.empty()) << view.Notes.front().Text;
    const std::vector<std::string> returned = JournalAfter(sim.Sim().Journal(), mark);
    EXPECT_TRUE(JournalHas(returned, "==== ВОЗВРАТ ===="));
    EXPECT_TRUE(JournalHas(returned, Kopecks(Rub(12.20))));
    EXPECT_EQ(sim.Sim().State().ShiftReturns * kKopeck, Rub(12.20));

    // The annulment of everything the receipt still holds, refunded in cash.
    mark = sim.Sim().Journal().size();
    {
        TArchivedReceipt archived;
        ASSERT_TRUE(archived.Load(history.FileName(), receipt));
        EXPECT_EQ(archived.Line(0).ReturnedQty, Qty(1));
        ASSERT_TRUE(StartReturnDocument(PosShift, PosReturnDocument, smAnnulReceipt));
        TReturnDocument& d = *PosReturnDocument;
        ASSERT_TRUE(AddAllOpenLines(&d, *archived.Part));
        ASSERT_EQ(d.Lines.size(), 2u);
        EXPECT_EQ(d.Total, Rub(12.20) + Rub(58.90));
        ASSERT_TRUE(AddRefundPayment(&d, RefundOf(archived.Payment(0), -d.Balance)));
        const bool finished = FinishReturnDocument(&d);
        if (!finished) sim.PrintJournal();
        ASSERT_TRUE(finished);
        EXPECT_TRUE(d.Reconciled);
        ASSERT_TRUE(archived.Save());
        FreeReturnDocument(PosReturnDocument);
    }
    EXPECT_EQ(PosShift.Status, ssOpen);
    EXPECT_TRUE(view.Notes.empty()) << view.Notes.front().Text;
    const std::vector<std::string> annulled = JournalAfter(sim.Sim().Journal(), mark);
    EXPECT_TRUE(JournalHas(annulled, "==== АННУЛИРОВАНИЕ ===="));
    EXPECT_TRUE(JournalHas(annulled, "Хлеб белый"));
    EXPECT_TRUE(JournalHas(annulled, "Молоко"));
    EXPECT_TRUE(JournalHas(annulled, "ИТОГ АННУЛИРОВАНИЯ " + Kopecks(Rub(12.20) + Rub(58.90))));
    const TRegSimState st = sim.Sim().State();
    EXPECT_EQ(st.ShiftAnnuls * kKopeck, Rub(12.20) + Rub(58.90));
    EXPECT_EQ(st.GrandTotal, grand);  // the registrar's sales total stays
    EXPECT_EQ(PosShift.Totals[0], grand * kKopeck);

    // The shift file: the sale with everything given back, the return, the annulment.
    docs = StoredDocuments(history.FileName());
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[0].Lines[0].ReturnedQty, Qty(2));
    EXPECT_EQ(docs[0].Lines[1].ReturnedQty, Qty(1));
    EXPECT_EQ(docs[0].Payments[0].Used, saleTotal);
    EXPECT_EQ(docs[1].Header.Kind, dkReturn);
    EXPECT_EQ(docs[1].Header.Sum, -Rub(12.20));
    EXPECT_EQ(docs[1].Header.RefReceipt, receipt);
    EXPECT_EQ(docs[1].Header.NotConfirmed, 0);
    EXPECT_EQ(docs[2].Header.Kind, dkReturn);
    EXPECT_EQ(docs[2].Header.Sum, -(Rub(12.20) + Rub(58.90)));
    EXPECT_EQ(docs[2].Header.NotConfirmed, 0);
    EXPECT_EQ(docs[2].Lines.size(), 2u);
    EXPECT_EQ(PosShift.ReturnTotal, Rub(12.20));
    EXPECT_EQ(PosShift.AnnulTotal, Rub(12.20) + Rub(58.90));
    EXPECT_EQ(PosShift.Totals[pmCash], 0);
}

}  // namespace
}  // namespace rettest
