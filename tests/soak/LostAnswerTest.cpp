// The engine with the real driver code, each fault once at a chosen point of
// a sale or a cash document: the registrar carried the command out but its
// answer failed. The workstation then stores exactly what the registrar
// registered, and the shift stays open, or is blocked and continues open.
#include "ArchivedReceipt.h"
#include "SoakBench.h"
#include "StoredDocuments.h"

namespace soak {
namespace {

struct TLostAnswerCase {
    const char* Name;
    TRegSimFaultKind Fault;
    std::string Target;
    int Skip;
};
void PrintTo(const TLostAnswerCase& c, std::ostream* os) { *os << c.Name; }

class LostAnswer : public ::testing::TestWithParam<TLostAnswerCase> {};

TEST_P(LostAnswer, TheShiftFileHoldsWhatTheRegistrarRegistered) {
    const TLostAnswerCase& c = GetParam();
    TSoakBench bench;
    ASSERT_TRUE(bench.Start(SOAK_DRIVER));
    ASSERT_TRUE(OpenShift(PosCashier)) << bench.Notes();
    const std::string file = bench.History->FileName();

    bench.Sim.AddFault({c.Fault, c.Target, c.Skip, 1});
    TSaleDocument& sale = CurrentSaleDocument();
    ASSERT_TRUE(OpenSaleDocument(PosShift, sale));
    ASSERT_TRUE(AddDocLine(&sale, Goods("Bread", Qty(2), Rub(12.20), 101), false));
    ASSERT_TRUE(AddDocLine(&sale, Goods("Milk", Qty(1), Rub(58.90), 102), false));
    ASSERT_TRUE(AddDocPayment(&sale, Payment(pmCash, Rub(100))));
    const bool sold = FinishSaleDocument(PosShift, &sale);
    const bool cashed = CashIn("50", 2);
    bench.Sim.ClearFaults();
    if (PosShift.Status == ssBlocked) ContinueShift();
    ASSERT_EQ(PosShift.Status, ssOpen) << bench.Notes();

    const TRegSimState st = bench.Sim.State();
    EXPECT_EQ(rdNone, st.Doc.Kind);
    const std::vector<TStoredDocument> docs = StoredDocuments(file);
    TMoney stored = 0;
    for (const TStoredDocument& d : docs)
        if (d.Header.Kind == dkSale) stored += d.Header.Sum;
    EXPECT_EQ(stored, st.ShiftSales * kKopeck);
    EXPECT_EQ(PosShift.Totals[0], st.GrandTotal * kKopeck);
    EXPECT_EQ(bench.History->Header.LastFiscalNumber, st.LastFiscalNumber);
    // What the registrar registered is reported registered.
    EXPECT_EQ(sold, st.ShiftSales == 8330) << bench.Notes();
    EXPECT_TRUE(cashed);
    ASSERT_FALSE(docs.empty());
    EXPECT_EQ(docs.back().Header.Kind, dkCashIn);
    EXPECT_EQ(docs.back().Header.NotConfirmed, 0) << "the registrar took the cash document";
    EXPECT_EQ(PosShift.Totals[pmCash], st.CashInDrawer * kKopeck);
}

INSTANTIATE_TEST_SUITE_P(
    Soak, LostAnswer,
    ::testing::Values(TLostAnswerCase{"PaymentExecutedThenNak", rfExecutedNak, "2", 0},
                      TLostAnswerCase{"PaymentAnswerLost", rfLostAck, "2", 0},
                      TLostAnswerCase{"PaymentAnswerGarbled", rfGarbage, "2", 0},
                      TLostAnswerCase{"PaymentAnswerBehindNoise", rfExtraBytes, "2", 0},
                      TLostAnswerCase{"FirstLineExecutedThenNak", rfExecutedNak, " ", 0},
                      TLostAnswerCase{"FirstLineAnswerLost", rfLostAck, " ", 0},
                      TLostAnswerCase{"CashAmountAnswerLost", rfLostAck, "918", 0},
                      TLostAnswerCase{"CashAmountExecutedThenNak", rfExecutedNak, "918", 0},
                      TLostAnswerCase{"CashCloseAnswerGarbled", rfGarbage, "t", 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// A return and an annulment by receipt whose last command (the refund, the
// annulment's covering payment) the registrar carried out although its
// answer failed: the document is reported registered and stored with its
// real sum, once, and the drawer and the totals agree with the registrar.
class LostReturnAnswer : public ::testing::TestWithParam<TLostAnswerCase> {};

TEST_P(LostReturnAnswer, TheRegisteredDocumentIsStoredWithItsSum) {
    const TLostAnswerCase& c = GetParam();
    TSoakBench bench;
    ASSERT_TRUE(bench.Start(SOAK_DRIVER));
    ASSERT_TRUE(OpenShift(PosCashier)) << bench.Notes();
    const std::string file = bench.History->FileName();
    ASSERT_TRUE(CashIn("500", 3)) << bench.Notes();
    TSaleDocument& sale = CurrentSaleDocument();
    ASSERT_TRUE(OpenSaleDocument(PosShift, sale));
    ASSERT_TRUE(AddDocLine(&sale, Goods("Bread", Qty(2), Rub(12.20), 101), false));
    ASSERT_TRUE(AddDocLine(&sale, Goods("Milk", Qty(1), Rub(58.90), 102), false));
    ASSERT_TRUE(AddDocPayment(&sale, Payment(pmCash, Rub(100))));
    ASSERT_TRUE(FinishSaleDocument(PosShift, &sale)) << bench.Notes();
    const std::int32_t receipt = StoredDocuments(file).back().Header.DocNumber;
    LastBrowseArguments = [&] { return TBrowseArguments{PosSettings.DeskNumber, PosShift.ShiftNumber, receipt}; };

    // One bread returned, then the rest of the receipt annulled, each refunded
    // in cash; the fault hits the one whose command it names.
    TMoney refunded = 0;
    for (const bool annul : {false, true}) {
        TArchivedReceipt archived;
        ASSERT_TRUE(archived.Load(file, receipt));
        ASSERT_TRUE(StartReturnDocument(PosShift, PosReturnDocument, annul ? smAnnulReceipt : smReturn))
            << bench.Notes();
        TReturnDocument& d = *PosReturnDocument;
        if (annul) ASSERT_TRUE(AddAllOpenLines(&d, *archived.Part));
        else ASSERT_TRUE(AddReturnLine(&d, ReturnOf(*archived.Part->Lines[0], Qty(1))));
        ASSERT_TRUE(AddRefundPayment(&d, RefundOf(*archived.Part->Payments[0], -d.Balance)));
        const TMoney total = d.Total;
        bench.Sim.AddFault({c.Fault, c.Target, c.Skip, 1});
        EXPECT_TRUE(FinishReturnDocument(&d)) << (annul ? "annulment: " : "return: ") << bench.Notes();
        bench.Sim.ClearFaults();
        ASSERT_TRUE(archived.Save());
        FreeReturnDocument(PosReturnDocument);
        if (PosShift.Status == ssBlocked) ContinueShift();
        ASSERT_EQ(PosShift.Status, ssOpen) << bench.Notes();
        refunded += total;

        const TRegSimState st = bench.Sim.State();
        const std::vector<TStoredDocument> docs = StoredDocuments(file);
        ASSERT_FALSE(docs.empty());
        EXPECT_EQ(docs.back().Header.Kind, dkReturn);
        EXPECT_EQ(docs.back().Header.Sum, -total) << "stored with its real sum";
        EXPECT_EQ(docs.back().Header.NotConfirmed, 0);
        int returns = 0;
        for (const TStoredDocument& doc : docs) returns += doc.Header.Kind == dkReturn;
        EXPECT_EQ(returns, annul ? 2 : 1) << "stored once";
        EXPECT_EQ(refunded, (st.ShiftReturns + st.ShiftAnnuls) * kKopeck);
        EXPECT_EQ(PosShift.Totals[pmCash], st.CashInDrawer * kKopeck);
        EXPECT_EQ(PosShift.Totals[0], st.GrandTotal * kKopeck);
        EXPECT_EQ(rdNone, st.Doc.Kind);
    }
    int printed = 0;
    for (const std::string& l : bench.Sim.Journal())
        printed += l.rfind("---- ВОЗВРАТ №", 0) == 0 || l.rfind("---- АННУЛИРОВАНИЕ №", 0) == 0;
    EXPECT_EQ(printed, 2) << "nothing registered twice";
}

INSTANTIATE_TEST_SUITE_P(
    Soak, LostReturnAnswer,
    ::testing::Values(TLostAnswerCase{"RefundAnswerLost", rfLostAck, "s8", 0},
                      TLostAnswerCase{"RefundAnswerGarbled", rfGarbage, "s8", 0},
                      TLostAnswerCase{"RefundAnswerBehindNoise", rfExtraBytes, "s8", 0},
                      TLostAnswerCase{"RefundExecutedThenNak", rfExecutedNak, "s8", 0},
                      TLostAnswerCase{"AnnulmentAnswerLost", rfLostAck, "f", 0},
                      TLostAnswerCase{"AnnulmentAnswerGarbled", rfGarbage, "f", 0},
                      TLostAnswerCase{"AnnulmentAnswerBehindNoise", rfExtraBytes, "f", 0},
                      TLostAnswerCase{"AnnulmentExecutedThenNak", rfExecutedNak, "f", 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// The refund's answer fails and the registrar cannot be read right after it:
// whether the return was registered cannot be told. It is reported as a
// failure and never stored as a cancelled return that the registrar
// registered: the cancel reads the registrar again and, when it cannot tell
// or the refund went through, refuses; the shift is blocked, and its
// continuation decides by the registrar's document counter, storing the
// return with its sum when the registrar counted its refund, cancelled when
// it did not. The drawer then agrees with the registrar's.
struct TUndecidedCase {
    const char* Name;
    bool Executed;         // the registrar carried the refund out
    bool ReadableAtCancel;  // the registrar answers again by the cancel
};
void PrintTo(const TUndecidedCase& c, std::ostream* os) { *os << c.Name; }

class UndecidedRefund : public ::testing::TestWithParam<TUndecidedCase> {};

TEST_P(UndecidedRefund, IsStoredAsTheRegistrarCountedIt) {
    const TUndecidedCase& c = GetParam();
    TSoakBench bench;
    ASSERT_TRUE(bench.Start(SOAK_DRIVER));
    ASSERT_TRUE(OpenShift(PosCashier)) << bench.Notes();
    const std::string file = bench.History->FileName();
    TSaleDocument& sale = CurrentSaleDocument();
    ASSERT_TRUE(OpenSaleDocument(PosShift, sale));
    ASSERT_TRUE(AddDocLine(&sale, Goods("Bread", Qty(2), Rub(12.20), 101), false));
    ASSERT_TRUE(AddDocPayment(&sale, Payment(pmCash, Rub(50))));
    ASSERT_TRUE(FinishSaleDocument(PosShift, &sale)) << bench.Notes();
    const std::int32_t receipt = StoredDocuments(file).back().Header.DocNumber;
    LastBrowseArguments = [&] { return TBrowseArguments{PosSettings.DeskNumber, PosShift.ShiftNumber, receipt}; };

    TArchivedReceipt archived;
    ASSERT_TRUE(archived.Load(file, receipt));
    ASSERT_TRUE(StartReturnDocument(PosShift, PosReturnDocument, smReturn)) << bench.Notes();
    TReturnDocument& d = *PosReturnDocument;
    ASSERT_TRUE(AddReturnLine(&d, ReturnOf(*archived.Part->Lines[0], Qty(1))));
    ASSERT_TRUE(AddRefundPayment(&d, RefundOf(*archived.Part->Payments[0], -d.Balance)));
    bench.Sim.AddFault({c.Executed ? rfLostAck : rfNak, "s8", 0, c.Executed ? 1 : 4});
    // The counter read before the refund passes; those after it fail.
    bench.Sim.AddFault({rfNoAnswer, "S1", 1, c.ReadableAtCancel ? 1 : 40});
    EXPECT_FALSE(FinishReturnDocument(&d));
    bench.Sim.ClearFaults();
    FreeReturnDocument(PosReturnDocument);
    EXPECT_EQ(bench.Sim.State().ShiftReturns, c.Executed ? 1220 : 0);
    for (const TStoredDocument& doc : StoredDocuments(file))
        EXPECT_FALSE(doc.Header.Kind == dkReturn && c.Executed) << "stored as cancelled, sum " << doc.Header.Sum;
    const bool decided = !c.Executed && c.ReadableAtCancel;
    EXPECT_EQ(PosShift.Status, decided ? ssOpen : ssBlocked) << bench.Notes();
    EXPECT_EQ(bench.Notes().find("Возврат не отменен: ФР мог его зарегистрировать !\r\nСмена заблокирована, "
                                 "продолжите смену.") != std::string::npos,
              !decided)
        << bench.Notes();

    bench.View.Notes.clear();
    if (PosShift.Status == ssBlocked) ContinueShift();
    ASSERT_EQ(PosShift.Status, ssOpen) << bench.Notes();
    const std::vector<TStoredDocument> docs = StoredDocuments(file);
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[1].Header.Kind, dkReturn);
    EXPECT_EQ(docs[1].Header.Sum, c.Executed ? -Rub(12.20) : 0);
    EXPECT_EQ(PosShift.Totals[pmCash], bench.Sim.State().CashInDrawer * kKopeck);
    EXPECT_EQ(rdNone, bench.Sim.State().Doc.Kind);
    // A return by the same receipt goes through cleanly afterwards.
    ASSERT_TRUE(archived.Load(file, receipt));
    ASSERT_TRUE(StartReturnDocument(PosShift, PosReturnDocument, smReturn)) << bench.Notes();
    TReturnDocument& again = *PosReturnDocument;
    ASSERT_TRUE(AddReturnLine(&again, ReturnOf(*archived.Part->Lines[0], Qty(1))));
    ASSERT_TRUE(AddRefundPayment(&again, RefundOf(*archived.Part->Payments[0], -again.Balance)));
    EXPECT_TRUE(FinishReturnDocument(&again)) << bench.Notes();
    FreeReturnDocument(PosReturnDocument);
    EXPECT_EQ(PosShift.Totals[pmCash], bench.Sim.State().CashInDrawer * kKopeck);
    EXPECT_EQ(PosShift.Status, ssOpen) << bench.Notes();
}

INSTANTIATE_TEST_SUITE_P(Soak, UndecidedRefund,
                         ::testing::Values(TUndecidedCase{"RegisteredShownAtTheCancel", true, true},
                                           TUndecidedCase{"RegisteredUnreadableAtTheCancel", true, false},
                                           TUndecidedCase{"RefusedShownAtTheCancel", false, true},
                                           TUndecidedCase{"RefusedUnreadableAtTheCancel", false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A return refunded by card and in cash: the registrar registers the card
// refund (a document of its own, no cancel undoes it), then refuses the cash
// one. The return is not stored cancelled, and the continuation does not
// resume as if nothing had happened, also when the shift file already counts
// a document the registrar does not (a cash document it refused): it reports
// the document the registrar printed.
class PartlyRegisteredReturn : public ::testing::TestWithParam<bool> {};

TEST_P(PartlyRegisteredReturn, IsReportedAtTheContinuation) {
    const bool fileAhead = GetParam();
    TSoakBench bench;
    ASSERT_TRUE(bench.Start(SOAK_DRIVER));
    ASSERT_TRUE(OpenShift(PosCashier)) << bench.Notes();
    const std::string file = bench.History->FileName();
    if (fileAhead) {
        bench.Sim.AddFault({rfNak, "918", 0, 4});
        CashIn("100", 3);
        bench.Sim.ClearFaults();
        ASSERT_EQ(StoredDocuments(file).back().Header.NotConfirmed, 1);
    }
    TSaleDocument& sale = CurrentSaleDocument();
    ASSERT_TRUE(OpenSaleDocument(PosShift, sale));
    ASSERT_TRUE(AddDocLine(&sale, Goods("Bread", Qty(2), Rub(20.00), 101), false));
    ASSERT_TRUE(AddDocPayment(&sale, Payment(pmCard, Rub(20), "4276000011112222=2512")));
    ASSERT_TRUE(AddDocPayment(&sale, Payment(pmCash, Rub(20))));
    ASSERT_TRUE(FinishSaleDocument(PosShift, &sale)) << bench.Notes();
    std::int32_t receipt = 0;
    for (const TStoredDocument& d : StoredDocuments(file))
        if (d.Header.Kind == dkSale) receipt = d.Header.DocNumber;
    LastBrowseArguments = [&] { return TBrowseArguments{PosSettings.DeskNumber, PosShift.ShiftNumber, receipt}; };

    TArchivedReceipt archived;
    ASSERT_TRUE(archived.Load(file, receipt));
    ASSERT_EQ(archived.Part->Payments.size(), 2u);
    ASSERT_TRUE(StartReturnDocument(PosShift, PosReturnDocument, smReturn)) << bench.Notes();
    TReturnDocument& d = *PosReturnDocument;
    ASSERT_TRUE(AddReturnLine(&d, ReturnOf(*archived.Part->Lines[0], Qty(2))));
    for (auto& p : archived.Part->Payments) ASSERT_TRUE(AddRefundPayment(&d, RefundOf(*p, Rub(20))));
    ASSERT_EQ(d.Refunds.size(), 2u);
    bench.Sim.AddFault({rfNak, "s8", 1, 4});
    EXPECT_FALSE(FinishReturnDocument(&d));
    bench.Sim.ClearFaults();
    FreeReturnDocument(PosReturnDocument);
    EXPECT_EQ(bench.Sim.State().ShiftReturns, 2000) << "the card refund went through";
    for (const TStoredDocument& doc : StoredDocuments(file))
        EXPECT_NE(doc.Header.Kind, dkReturn) << "stored, sum " << doc.Header.Sum;
    EXPECT_EQ(PosShift.Status, ssBlocked) << bench.Notes();

    bench.View.Notes.clear();
    ContinueShift();
    EXPECT_EQ(PosShift.Status, ssEmergencyCurrent) << bench.Notes();
    EXPECT_NE(bench.Notes().find("Был проведен неизвестный документ !"), std::string::npos) << bench.Notes();
}

INSTANTIATE_TEST_SUITE_P(Soak, PartlyRegisteredReturn, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "FileCountsMore" : "CountersAgree"); });

}  // namespace
}  // namespace soak
