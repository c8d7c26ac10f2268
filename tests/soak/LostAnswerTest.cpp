// The engine with the real driver code, each fault once at a chosen point of
// a sale or a cash document: the registrar carried the command out but its
// answer failed. The workstation then stores exactly what the registrar
// registered, and the shift stays open, or is blocked and continues open.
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

}  // namespace
}  // namespace soak
