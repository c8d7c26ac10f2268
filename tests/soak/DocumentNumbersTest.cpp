// Document numbers after a midday X1 report: the marker, the receipt after
// it, a cash document and a return by that receipt each have a number of
// their own, rising in file order, whether or not the registrar counts its X
// report as a document; the receipt after the marker opens for its return.
#include "SoakBench.h"
#include "StoredDocuments.h"

namespace soak {
namespace {

struct TNumbersCase {
    const char* Name;
    bool XReportIsDocument;
};
void PrintTo(const TNumbersCase& c, std::ostream* os) { *os << c.Name; }

class X1Numbers : public ::testing::TestWithParam<TNumbersCase> {};

bool SellInCash(std::vector<TSaleLine> lines, TMoney cash) {
    TSaleDocument& sale = CurrentSaleDocument();
    if (!OpenSaleDocument(PosShift, sale)) return false;
    for (const TSaleLine& l : lines)
        if (!AddDocLine(&sale, l, false)) return false;
    return AddDocPayment(&sale, Payment(pmCash, cash)) && FinishSaleDocument(PosShift, &sale);
}

TEST_P(X1Numbers, MarkerReceiptCashAndReturnEachHaveTheirOwnRisingNumber) {
    TRegSimOptions options = TSoakBench::SimOptions();
    options.XReportIsDocument = GetParam().XReportIsDocument;
    TSoakBench bench(options);
    ASSERT_TRUE(bench.Start(SOAK_DRIVER));
    ASSERT_TRUE(OpenShift(PosCashier)) << bench.Notes();

    ASSERT_TRUE(SellInCash({Goods("Bread", Qty(1), Rub(30.00), 101)}, Rub(50))) << bench.Notes();
    ASSERT_TRUE(PrintX1Report()) << bench.Notes();
    ASSERT_TRUE(SellInCash({Goods("Milk", Qty(2), Rub(58.90), 102), Goods("Tea", Qty(1), Rub(40.00), 103)},
                           Rub(200)))
        << bench.Notes();
    ASSERT_TRUE(CashIn("100", 3)) << bench.Notes();

    const std::string file = bench.History->FileName();
    std::vector<TStoredDocument> docs = StoredDocuments(file);
    ASSERT_EQ(docs.size(), 4u);
    ASSERT_TRUE(docs[1].IsX1Marker);
    ASSERT_EQ(docs[2].Header.Kind, dkSale);
    const std::int32_t receipt = docs[2].Header.DocNumber;

    // The return of one milk by that receipt, refunded in cash.
    LastBrowseArguments = [&] { return TBrowseArguments{PosSettings.DeskNumber, PosShift.ShiftNumber, receipt}; };
    {
        TArchivedReceipt archived;
        ASSERT_TRUE(archived.Load(file, receipt)) << "receipt " << receipt << " does not open for its return";
        ASSERT_EQ(archived.Part->Lines.size(), 2u);
        ASSERT_TRUE(StartReturnDocument(PosShift, PosReturnDocument, smReturn)) << bench.Notes();
        TReturnDocument& d = *PosReturnDocument;
        ASSERT_TRUE(AddReturnLine(&d, ReturnOf(*archived.Part->Lines[0], Qty(1))));
        ASSERT_TRUE(AddRefundPayment(&d, RefundOf(*archived.Part->Payments[0], -d.Balance)));
        ASSERT_TRUE(FinishReturnDocument(&d)) << bench.Notes();
        ASSERT_TRUE(archived.Save());
        FreeReturnDocument(PosReturnDocument);
    }
    EXPECT_EQ(PosShift.Status, ssOpen) << bench.Notes();

    docs = StoredDocuments(file);
    ASSERT_EQ(docs.size(), 5u);
    EXPECT_EQ(docs[4].Header.Kind, dkReturn);
    EXPECT_EQ(docs[4].Header.RefReceipt, receipt);
    EXPECT_EQ(docs[2].Lines[0].ReturnedQty, Qty(1));
    for (std::size_t i = 1; i < docs.size(); ++i)
        EXPECT_LT(docs[i - 1].Header.DocNumber, docs[i].Header.DocNumber) << "document " << i;
    if (GetParam().XReportIsDocument) {
        // The registrar and the file count the same documents.
        EXPECT_EQ(static_cast<std::int32_t>(bench.Sim.State().DocCounter), PosShift.DocCounter);
        EXPECT_EQ(docs[1].Header.DocNumber + 1, receipt);
    }
    EXPECT_TRUE(bench.View.Notes.empty()) << bench.Notes();
}

INSTANTIATE_TEST_SUITE_P(Soak, X1Numbers,
                         ::testing::Values(TNumbersCase{"RegistrarCountsItsXReport", true},
                                           TNumbersCase{"RegistrarLeavesItsXReportUncounted", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// An X1 report the registrar printed while the shift file refused its
// marker: the shift is blocked with a note, and the continuation stores the
// marker, so that the file counts the registrar's documents; a cash document
// refused by the file later on resumes the same way, with no unknown document.
TEST(X1Numbers, MarkerTheFileRefusedIsStoredWhenTheShiftIsContinued) {
    TSoakBench bench;
    ASSERT_TRUE(bench.Start(SOAK_DRIVER));
    ASSERT_TRUE(OpenShift(PosCashier)) << bench.Notes();
    ASSERT_TRUE(SellInCash({Goods("Bread", Qty(1), Rub(30.00), 101)}, Rub(50))) << bench.Notes();

    bench.History->FailWrites = true;
    EXPECT_FALSE(PrintX1Report());
    bench.History->FailWrites = false;
    EXPECT_EQ(PosShift.Status, ssBlocked);
    EXPECT_EQ(bench.Notes(), "Неудача при записи X1-отчета в архив!!!\r\nСмена заблокирована. | ");
    EXPECT_FALSE(CashIn("100", 3)) << "nothing is sent while the marker waits";
    bench.View.Notes.clear();
    ContinueShift();
    ASSERT_EQ(PosShift.Status, ssOpen) << bench.Notes();

    const std::string file = bench.History->FileName();
    std::vector<TStoredDocument> docs = StoredDocuments(file);
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_TRUE(docs[1].IsX1Marker);
    EXPECT_EQ(static_cast<std::int32_t>(bench.Sim.State().DocCounter), bench.History->Header.DocCounter);

    bench.History->FailWrites = true;
    EXPECT_FALSE(CashIn("100", 3));
    bench.History->FailWrites = false;
    ASSERT_EQ(PosShift.Status, ssBlocked);
    bench.View.Notes.clear();
    ContinueShift();
    ASSERT_EQ(PosShift.Status, ssOpen) << bench.Notes();
    docs = StoredDocuments(file);
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[2].Header.Kind, dkCashIn);
    for (std::size_t i = 1; i < docs.size(); ++i)
        EXPECT_LT(docs[i - 1].Header.DocNumber, docs[i].Header.DocNumber) << "document " << i;
    EXPECT_EQ(static_cast<std::int32_t>(bench.Sim.State().DocCounter), bench.History->Header.DocCounter);
}

// A cash document the registrar refused is stored unconfirmed, so the shift
// file counts one document the registrar does not. After a restart the
// senior cashier's login takes the shift up as it is, as a continuation
// would: no mismatch question, and the numbers of the next documents still
// rise above the file's.
TEST(X1Numbers, RestartAfterARefusedCashDocumentTakesTheShiftUpAsItIs) {
    TSoakBench bench;
    ASSERT_TRUE(bench.Start(SOAK_DRIVER));
    ASSERT_TRUE(OpenShift(PosCashier)) << bench.Notes();
    ASSERT_TRUE(SellInCash({Goods("Bread", Qty(1), Rub(30.00), 101)}, Rub(50))) << bench.Notes();
    bench.Sim.AddFault({rfNak, "918", 0, 4});
    CashIn("100", 3);
    bench.Sim.ClearFaults();
    const std::string file = bench.History->FileName();
    ASSERT_EQ(StoredDocuments(file).back().Header.NotConfirmed, 1) << bench.Notes();
    ASSERT_LT(bench.Sim.State().DocCounter, bench.History->Header.DocCounter);

    // The program stops and starts again; the senior cashier logs in.
    bench.History = std::make_unique<TFailingHistory>(bench.Dir.Path);
    PosHistory = bench.History.get();
    PosShift = TShiftRecord{};
    bench.View.Notes.clear();
    LoginSeniorCashier(*bench.Users->CurrentUser());
    EXPECT_TRUE(bench.View.Notes.empty()) << bench.Notes();
    ASSERT_EQ(PosShift.Status, ssOpen);
    ASSERT_EQ(bench.History->FileName(), file);

    ASSERT_TRUE(SellInCash({Goods("Milk", Qty(1), Rub(58.90), 102)}, Rub(60))) << bench.Notes();
    const std::vector<TStoredDocument> docs = StoredDocuments(file);
    ASSERT_EQ(docs.size(), 3u);
    for (std::size_t i = 1; i < docs.size(); ++i)
        EXPECT_LT(docs[i - 1].Header.DocNumber, docs[i].Header.DocNumber) << "document " << i;
    TArchivedReceipt archived;
    EXPECT_TRUE(archived.Load(file, docs.back().Header.DocNumber)) << "the new receipt opens for a return";
}

}  // namespace
}  // namespace soak
