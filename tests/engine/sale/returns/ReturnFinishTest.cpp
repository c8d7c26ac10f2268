// Finishing and cancelling a return document: what goes to the devices by
// kind, the drawer check, every failure point on the bus, what the shift file
// receives, and the archived receipt written back with its returned quantities.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ReceiptText.h"
#include "Reports.h"
#include "ReturnFixture.h"

namespace rettest {
namespace {

using TCodes = std::vector<std::uint8_t>;

const char* const kFailedNote = "Чек завершен с ошибкой!";

// A stored sale of two goods paid in cash, and an open document of `kind`
// taking back all of it with one cash refund.
class FinishTest : public TReturnTest {
protected:
    TReturnDocument& Prepare(TSeniorMode kind) {
        Number = StoreSale({Goods("Bread", Qty(2), Rub(1.50), Rub(2.85)), Goods("Milk", Qty(1), Rub(58.90))},
                           {Pay(pmCash, Rub(100))}, Rub(100) - Rub(2.85) - Rub(58.90));
        Drawer = PosShift.Totals[pmCash];
        TArchivedReceipt& a = Browse(Number);
        TReturnDocument& d = Start(kind);
        EXPECT_TRUE(AddAllOpenLines(&d, *a.Part));
        EXPECT_TRUE(AddRefundPayment(&d, RefundOf(a.Payment(0), -d.Balance)));
        Reg.ClearCalls();
        return d;
    }
    std::int32_t Number = 0;
    TMoney Drawer = 0;
};

struct TKindCase {
    TSeniorMode Kind;
    std::uint8_t LineCode;
    std::uint8_t RefundCode;
};

class FinishByKind : public FinishTest, public ::testing::WithParamInterface<TKindCase> {};

TEST_P(FinishByKind, SendsLinesAndRefundsReconcilesAndStores) {
    const TKindCase& c = GetParam();
    TReturnDocument& d = Prepare(c.Kind);
    const TShiftRecord before = PosShift;
    const TMoney total = Rub(2.85) + Rub(58.90);
    ASSERT_EQ(d.Total, total);

    ASSERT_TRUE(FinishReturnDocument(&d));
    EXPECT_EQ(Reg.Codes(), (TCodes{c.LineCode, c.LineCode, c.RefundCode, dcGetStatus}));
    EXPECT_TRUE(d.Reconciled);
    EXPECT_EQ(d.Status, rsOpen);
    EXPECT_EQ(d.FirstSendTime, kNow);
    EXPECT_EQ(PosLinesSent, 0);
    EXPECT_TRUE(Infos().empty());
    EXPECT_EQ(PosShift.Status, ssOpen);

    // The devices get the records without the memory-only source references.
    const std::vector<TSaleLine> sent = Reg.Records<TSaleLine>(c.LineCode);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Reg.Sizes(c.LineCode), (std::vector<std::size_t>{112, 112}));
    EXPECT_EQ(sent[0].Quantity, Qty(2));
    EXPECT_EQ(sent[0].NetSum, Rub(2.85));
    EXPECT_EQ(sent[0].ReturnedQty, 0);
    EXPECT_EQ(sent[0].Tag, kTagSaleLineNew);
    const std::vector<TPaymentLine> refunds = Reg.Records<TPaymentLine>(c.RefundCode);
    ASSERT_EQ(refunds.size(), 1u);
    EXPECT_EQ(refunds[0].Amount, total);
    EXPECT_EQ(refunds[0].Used, 0);
    for (const TReturnLine& l : d.Lines) EXPECT_EQ(l.Line.Tag, kTagSaleLine);
    EXPECT_EQ(d.Refunds[0].Payment.Tag, kTagPaymentLine);

    // The shift file: the sale, then the return document.
    const std::vector<TStoredDocument> docs = Stored();
    ASSERT_EQ(docs.size(), 2u);
    const TStoredDocument& r = docs[1];
    EXPECT_EQ(r.Header.Kind, dkReturn);
    EXPECT_EQ(r.Header.Sum, -total);
    EXPECT_EQ(r.Header.FiscalNumber, 0);
    EXPECT_EQ(r.Header.Change, 0);
    EXPECT_EQ(r.Header.DocTime, kNow);
    EXPECT_EQ(r.Header.RefDesk, 7);
    EXPECT_EQ(r.Header.RefShift, 1);
    EXPECT_EQ(r.Header.RefReceipt, 2);
    EXPECT_EQ(r.Header.NotConfirmed, 0);
    EXPECT_EQ(ShortString(r.Header.EmployeeCode), "0000000000000000000");
    EXPECT_FALSE(r.HasClient);
    ASSERT_EQ(r.Lines.size(), 2u);
    for (const TSaleLine& l : r.Lines) {
        EXPECT_EQ(l.Tag, kTagSaleLine);
        EXPECT_EQ(l.ReturnedQty, 0);
    }
    EXPECT_EQ(r.Lines[1].NetSum, Rub(58.90));
    ASSERT_EQ(r.Payments.size(), 1u);
    EXPECT_EQ(r.Payments[0].Tag, kTagPaymentLine);
    EXPECT_EQ(r.Payments[0].Amount, total);
    EXPECT_EQ(r.Payments[0].Used, 0);

    // The shift's totals: the annulment or return total, and the drawer.
    const bool annul = c.Kind != smReturn;
    EXPECT_EQ(PosShift.AnnulTotal, before.AnnulTotal + (annul ? total : 0));
    EXPECT_EQ(PosShift.ReturnTotal, before.ReturnTotal + (annul ? 0 : total));
    EXPECT_EQ(PosShift.Totals[pmCash], Drawer - total);
    EXPECT_EQ(PosShift.Totals[0], before.Totals[0]);
}

INSTANTIATE_TEST_SUITE_P(Table, FinishByKind,
                         ::testing::Values(TKindCase{smAnnulLine, dcAnnulLine, dcAnnulPayment},
                                           TKindCase{smAnnulReceipt, dcAnnulLine, dcAnnulPayment},
                                           TKindCase{smReturn, dcReturnLine, dcReturnPayment}));

// The card reversal comes after the refunds are registered and the document
// stored: no card money moves for a return that is not in the shift file.
TEST_F(TReturnTest, CardRefundIsRegisteredStoredThenReversedWithTheArchivedPayment) {
    const std::int32_t n = StoreSale({Goods("A", Qty(1), Rub(70))},
                                     {Pay(pmCard, Rub(50), "4276123456789012=25", "778899"), Pay(pmCash, Rub(20))});
    TArchivedReceipt& a = Browse(n);
    TReturnDocument& d = Start(smReturn);
    ASSERT_TRUE(AddAllOpenLines(&d, *a.Part));
    ASSERT_TRUE(AddRefundPayment(&d, RefundOf(a.Payment(0), Rub(50))));
    ASSERT_TRUE(AddRefundPayment(&d, RefundOf(a.Payment(1), Rub(20))));
    EXPECT_EQ(Reg.Codes(), TCodes{dcCheckRefundMeans});
    Reg.ClearCalls();

    std::size_t storedWhenReversed = 0;
    Reg.OnCall = [&](std::uint8_t code, int) {
        if (code == dcRefundPayment) storedWhenReversed = Stored().size();
    };
    ASSERT_TRUE(FinishReturnDocument(&d));
    EXPECT_EQ(Reg.Codes(), (TCodes{dcReturnLine, dcReturnPayment, dcReturnPayment, dcGetStatus, dcRefundPayment}));
    EXPECT_EQ(storedWhenReversed, 2u);
    ASSERT_EQ(Reg.Sizes(dcRefundPayment), std::vector<std::size_t>{160});
    TPaymentLine pair[2];
    std::memcpy(pair, Reg.Calls.back().Data.data(), sizeof pair);
    EXPECT_EQ(std::memcmp(&pair[0], &a.Payment(0), sizeof(TPaymentLine)), 0);  // the archived payment as held
    EXPECT_EQ(pair[0].Amount, Rub(50));
    EXPECT_EQ(pair[0].Used, Rub(50));
    EXPECT_EQ(pair[1].Means, pmCard);
    EXPECT_EQ(pair[1].Amount, Rub(50));
    EXPECT_STREQ(pair[1].DocNumber, "778899");
    EXPECT_EQ(pair[1].Used, 0);
    const std::vector<TPaymentLine> sent = Reg.Records<TPaymentLine>(dcReturnPayment);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Means, pmCard);
    EXPECT_EQ(sent[1].Means, pmCash);
}

TEST_F(TReturnTest, RefundsAboveTheirMeansTotalAreRefusedBeforeAnythingIsSent) {
    PosSettings.CheckDrawerCash = 0;
    const std::int32_t n = StoreSale({Goods("A", Qty(1), Rub(70))}, {Pay(pmCash, Rub(70))});
    TArchivedReceipt& a = Browse(n);
    PosShift.Totals[pmCash] = Rub(30);  // cash taken out since the sale
    TReturnDocument& d = Start(smAnnulReceipt);
    ASSERT_TRUE(AddAllOpenLines(&d, *a.Part));
    ASSERT_TRUE(AddRefundPayment(&d, RefundOf(a.Payment(0), Rub(70))));  // accepted without the setting
    EXPECT_TRUE(Infos().empty());
    Reg.ClearCalls();

    EXPECT_FALSE(FinishReturnDocument(&d));
    EXPECT_EQ(Infos(), std::vector<std::string>{
                           "Возвращаемая сумма превышает\r\nсумму наличных в кассе !\r\n(внесите наличность в кассу)"});
    EXPECT_TRUE(Reg.Codes().empty());
    EXPECT_EQ(d.Status, rsOpen);
    EXPECT_EQ(PosLinesSent, 0);
    EXPECT_EQ(Stored().size(), 1u);
    PosShift.Totals[pmCash] = Rub(70);  // cash put in: the same document finishes
    EXPECT_TRUE(FinishReturnDocument(&d));
    EXPECT_EQ(Stored().size(), 2u);
}

// Only cash needs the drawer: other means are checked against what the
// receipt paid by them, whatever the shift's total of that means says.
TEST_F(TReturnTest, NonCashRefundsAreCheckedAgainstTheReceiptNotTheShift) {
    const std::int32_t n = StoreSale({Goods("A", Qty(1), Rub(70))},
                                     {Pay(pmCard, Rub(50), "4276=1", "1"), Pay(pmVoucher, Rub(20))});
    TArchivedReceipt& a = Browse(n);
    PosShift.Totals[pmCard] = Rub(49.99);
    PosShift.Totals[pmVoucher] = 0;
    TReturnDocument& d = Start(smReturn);
    ASSERT_TRUE(AddAllOpenLines(&d, *a.Part));
    ASSERT_TRUE(AddRefundPayment(&d, RefundOf(a.Payment(0), Rub(50))));
    ASSERT_TRUE(AddRefundPayment(&d, RefundOf(a.Payment(1), Rub(20))));
    Reg.ClearCalls();
    EXPECT_TRUE(FinishReturnDocument(&d));
    EXPECT_TRUE(Infos().empty()) << Infos().front();
    EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(TReturnTest, NonCashRefundsAboveWhatTheReceiptPaidAreRefused) {
    const std::int32_t n = StoreSale({Goods("A", Qty(1), Rub(70))}, {Pay(pmCard, Rub(70), "4276=1", "1")});
    TArchivedReceipt& a = Browse(n);
    a.Payment(0).Used = Rub(30);  // refunded by an earlier return
    TReturnDocument& d = Start(smReturn);
    ASSERT_TRUE(AddAllOpenLines(&d, *a.Part));
    ASSERT_TRUE(AddRefundPayment(&d, RefundOf(a.Payment(0), Rub(70))));
    Reg.ClearCalls();
    EXPECT_FALSE(FinishReturnDocument(&d));
    EXPECT_EQ(Infos(), std::vector<std::string>{
                           "Возвращаемая сумма превышает сумму,\r\nоплаченную по чеку этим средством оплаты !"});
    EXPECT_TRUE(Reg.Codes().empty());
    EXPECT_EQ(d.Status, rsOpen);
    EXPECT_EQ(Stored().size(), 1u);
}

// Whichever step of the finishing is refused, a card reversal is sent only for
// a return that is registered and stored with its sum.
TEST_F(TReturnTest, NoCardReversalWithoutAStoredReturnAtAnyFailurePoint) {
    struct TStep {
        const char* Name;
        std::uint8_t Code;  // refused call (0: none)
        int Nth;
        bool FailStore;
    } steps[] = {{"FirstLine", dcReturnLine, 1, false},  {"SecondLine", dcReturnLine, 2, false},
                 {"CardRefund", dcReturnPayment, 1, false}, {"CashRefund", dcReturnPayment, 2, false},
                 {"Reconcile", dcGetStatus, 1, false},      {"Store", 0, 0, true},
                 {"Reversal", dcRefundPayment, 1, false},   {"None", 0, 0, false}};
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Name);
        const std::int32_t n = StoreSale({Goods("A", Qty(1), Rub(20)), Goods("B", Qty(2), Rub(20))},
                                         {Pay(pmCard, Rub(40), "4276=1", "778"), Pay(pmCash, Rub(20))});
        TArchivedReceipt& a = Browse(n);
        const std::size_t before = Stored().size();
        TReturnDocument& d = Start(smReturn);
        ASSERT_TRUE(AddAllOpenLines(&d, *a.Part));
        ASSERT_TRUE(AddRefundPayment(&d, RefundOf(a.Payment(0), Rub(40))));
        ASSERT_TRUE(AddRefundPayment(&d, RefundOf(a.Payment(1), Rub(20))));
        Reg.ClearCalls();
        Reg.Failures.clear();
        if (step.Code) Reg.FailOn(step.Code, step.Nth);
        bool storedWithSum = false;
        Reg.OnCall = [&](std::uint8_t code, int) {
            if (code != dcRefundPayment) return;
            const std::vector<TStoredDocument> docs = Stored();
            storedWithSum = docs.size() == before + 1 && docs.back().Header.Sum == -Rub(60);
        };
        History->FailWrites = step.FailStore;
        FinishReturnDocument(&d);
        History->FailWrites = false;
        Reg.OnCall = nullptr;
        if (Reg.Count(dcRefundPayment) > 0) {
            EXPECT_TRUE(storedWithSum);
        }
        // The refunds registered and stored: the card money goes back too.
        const std::vector<TStoredDocument> docs = Stored();
        const bool stored = docs.size() == before + 1 && docs.back().Header.Sum == -Rub(60);
        EXPECT_EQ(Reg.Count(dcRefundPayment), stored ? 1 : 0);
        FreeReturnDocument(PosReturnDocument);
        ClearPendingReturn();
        PosShift.Status = ssOpen;
        View.Notes.clear();
    }
}

// A return registered while the shift file refused it keeps its card reversal
// until it is stored; then the reversal is sent.
TEST_F(TReturnTest, RecoveredReturnIsStoredBeforeItsCardIsReversed) {
    const std::int32_t n = StoreSale({Goods("A", Qty(1), Rub(70))}, {Pay(pmCard, Rub(70), "4276=1", "5")});
    TArchivedReceipt& a = Browse(n);
    TReturnDocument& d = Start(smReturn);
    ASSERT_TRUE(AddAllOpenLines(&d, *a.Part));
    ASSERT_TRUE(AddRefundPayment(&d, RefundOf(a.Payment(0), Rub(70))));
    Reg.ClearCalls();
    History->FailWrites = true;
    EXPECT_FALSE(FinishReturnDocument(&d));
    EXPECT_EQ(Reg.Count(dcRefundPayment), 0);
    EXPECT_TRUE(ReturnDocumentPending());
    FreeReturnDocument(PosReturnDocument);  // the source references go with it
    EXPECT_FALSE(StorePendingReturn());     // still refused: still waiting
    EXPECT_TRUE(ReturnDocumentPending());
    History->FailWrites = false;
    EXPECT_TRUE(StorePendingReturn());
    EXPECT_FALSE(ReturnDocumentPending());
    const std::vector<TStoredDocument> docs = Stored();
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[1].Header.Sum, -Rub(70));
    ASSERT_EQ(Reg.Count(dcRefundPayment), 1);
    TPaymentLine pair[2];
    std::memcpy(pair, Reg.Calls.back().Data.data(), sizeof pair);
    EXPECT_EQ(pair[0].Amount, Rub(70));
    EXPECT_EQ(pair[1].Amount, Rub(70));
    EXPECT_STREQ(pair[1].DocNumber, "5");
    EXPECT_TRUE(StorePendingReturn());  // nothing waits: nothing more
    EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(TReturnTest, AMeansWithoutRefundsIsNotChecked) {
    const std::int32_t n = StoreSale({Goods("A", Qty(1), Rub(70))}, {Pay(pmCard, Rub(70), "4276=1", "1")});
    TArchivedReceipt& a = Browse(n);
    PosShift.Totals[pmCash] = -Rub(5);  // the drawer below zero
    TReturnDocument& d = Start(smReturn);
    ASSERT_TRUE(AddAllOpenLines(&d, *a.Part));
    ASSERT_TRUE(AddRefundPayment(&d, RefundOf(a.Payment(0), Rub(70))));
    EXPECT_TRUE(FinishReturnDocument(&d));
    EXPECT_TRUE(Infos().empty());
}

// ---- failure points on the bus -------------------------------------------------------------------

struct TFailCase {
    const char* Name;
    bool CardRefund;  // the first refund by card (reversed first), the rest in cash
    std::vector<std::pair<std::uint8_t, int>> Fail;  // (code, nth) refused
    // Make the registrar's sales total disagree from this status call on (0: never).
    int SkewFromStatus;
    bool Result;
    TReturnStatus Status;
    TCodes Codes;
    std::vector<std::string> NotesStart;  // the beginnings of the notes shown
    bool Stored;
    std::int32_t NotConfirmed;
    TMoney StoredSum;  // minus the total
    bool Blocked;
};

class FinishFailure : public TReturnTest, public ::testing::WithParamInterface<TFailCase> {};

TEST_P(FinishFailure, TheDocumentEndsAsTheFailureSays) {
    const TFailCase& c = GetParam();
    std::vector<TPaymentLine> pays;
    if (c.CardRefund) pays.push_back(Pay(pmCard, Rub(40), "4276=1", "778"));
    pays.push_back(Pay(pmCash, c.CardRefund ? Rub(20) : Rub(60)));
    TArchivedReceipt& a = Browse(StoreSale({Goods("A", Qty(1), Rub(20)), Goods("B", Qty(2), Rub(20))}, pays));
    TReturnDocument& d = Start(smAnnulReceipt);
    ASSERT_TRUE(AddAllOpenLines(&d, *a.Part));
    for (std::size_t i = 0; i < pays.size(); ++i)
        ASSERT_TRUE(AddRefundPayment(&d, RefundOf(a.Payment(i), a.Payment(i).Amount)));
    Reg.ClearCalls();
    const TMoney registrarTotal = Reg.SalesTotal;
    Reg.OnCall = [&](std::uint8_t code, int nth) {
        if (code == dcGetStatus && c.SkewFromStatus > 0 && nth >= c.SkewFromStatus) Reg.SalesTotal = registrarTotal + Rub(1);
    };
    for (const auto& f : c.Fail) Reg.FailOn(f.first, f.second);

    EXPECT_EQ(FinishReturnDocument(&d), c.Result);
    EXPECT_EQ(d.Status, c.Status);
    EXPECT_EQ(Reg.Codes(), c.Codes);
    const std::vector<std::string> notes = Infos();
    ASSERT_EQ(notes.size(), c.NotesStart.size());
    for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(notes[i].rfind(c.NotesStart[i], 0), 0u) << notes[i];
    EXPECT_EQ(PosShift.Status == ssBlocked, c.Blocked);
    EXPECT_EQ(PosLinesSent, 0);

    const std::vector<TStoredDocument> docs = Stored();
    ASSERT_EQ(docs.size(), c.Stored ? 2u : 1u);
    if (c.Stored) {
        const TStoredDocument& r = docs[1];
        EXPECT_EQ(r.Header.Kind, dkReturn);
        EXPECT_EQ(r.Header.NotConfirmed, c.NotConfirmed);
        EXPECT_EQ(r.Header.Sum, c.StoredSum);
        // Cancelled or not, the lines and refunds are stored.
        EXPECT_EQ(r.Lines.size(), 2u);
        EXPECT_EQ(r.Payments.size(), pays.size());
    }
}

const std::string kReconcile = "Обнаружено рассогласование данных!";
const std::string kHardware = "Ошибка оборудования при сверке данных!";

INSTANTIATE_TEST_SUITE_P(
    Table, FinishFailure,
    ::testing::Values(
        // The first line refused: nothing is open on the registrar, so nothing is cancelled there.
        TFailCase{"FirstLine", false, {{dcAnnulLine, 1}}, 0, false, rsDeviceFailed, {dcAnnulLine, dcGetStatus},
                  {kFailedNote}, true, 1, 0, false},
        // A later line refused: the open document is cancelled on the registrar.
        TFailCase{"SecondLine", false, {{dcAnnulLine, 2}}, 0, false, rsDeviceFailed,
                  {dcAnnulLine, dcAnnulLine, dcCancelDocument, dcGetStatus}, {kFailedNote}, true, 0, 0, false},
        TFailCase{"Refund", false, {{dcAnnulPayment, 1}}, 0, false, rsDeviceFailed,
                  {dcAnnulLine, dcAnnulLine, dcAnnulPayment, dcCancelDocument, dcGetStatus}, {kFailedNote}, true, 0, 0,
                  false},
        // The card reversal is sent last, for the registered and stored
        // annulment: refused, the annulment stands and the cashier is told.
        TFailCase{"Reversal", true, {{dcRefundPayment, 1}}, 0, true, rsOpen,
                  {dcAnnulLine, dcAnnulLine, dcAnnulPayment, dcAnnulPayment, dcGetStatus, dcRefundPayment},
                  {"Оплата не принята!", "Возврат зарегистрирован, но оплата по карте не отменена !"}, true, 0,
                  -Rub(60), false},
        // A refund refused before the end: cancelled with no card money moved.
        TFailCase{"CardRefund", true, {{dcAnnulPayment, 1}}, 0, false, rsDeviceFailed,
                  {dcAnnulLine, dcAnnulLine, dcAnnulPayment, dcCancelDocument, dcGetStatus}, {kFailedNote}, true, 0,
                  0, false},
        TFailCase{"CashAfterCard", true, {{dcAnnulPayment, 2}}, 0, false, rsDeviceFailed,
                  {dcAnnulLine, dcAnnulLine, dcAnnulPayment, dcAnnulPayment, dcCancelDocument, dcGetStatus},
                  {kFailedNote}, true, 0, 0, false},
        // The cancel refused as well: nothing is stored and the shift is blocked.
        TFailCase{"CancelRefused", false, {{dcAnnulPayment, 1}, {dcCancelDocument, 1}}, 0, false, rsDeviceFailed,
                  {dcAnnulLine, dcAnnulLine, dcAnnulPayment, dcCancelDocument}, {kFailedNote}, false, 0, 0, true},
        // The reconciliation after sending fails: still stored, marked, the shift blocked, true.
        TFailCase{"ReconcileDiffers", false, {}, 1, true, rsReconcileFailed,
                  {dcAnnulLine, dcAnnulLine, dcAnnulPayment, dcGetStatus}, {kReconcile}, true, 1, -Rub(60), true},
        TFailCase{"StatusRefused", false, {{dcGetStatus, 1}}, 0, true, rsReconcileFailed,
                  {dcAnnulLine, dcAnnulLine, dcAnnulPayment, dcGetStatus}, {kHardware}, true, 1, -Rub(60), true}),
    [](const ::testing::TestParamInfo<TFailCase>& i) { return std::string(i.param.Name); });

// A refund refused: the document is cancelled and stored with its refunds and
// sum 0. The report counts those refunds nowhere, as the shift file's own totals.
TEST_F(FinishTest, ACancelledDocumentsRefundsCountNowhereInTheReport) {
    TReturnDocument& d = Prepare(smAnnulReceipt);
    Reg.FailOn(dcAnnulPayment, 1);
    EXPECT_FALSE(FinishReturnDocument(&d));
    const std::vector<TStoredDocument> docs = Stored();
    ASSERT_EQ(docs.size(), 2u);
    ASSERT_EQ(docs[1].Header.Sum, 0);
    ASSERT_EQ(docs[1].Payments.size(), 1u);
    EXPECT_EQ(PosShift.Totals[pmCash], Drawer);

    const std::string folder = Dir.Path + "/rep";
    ASSERT_TRUE(WriteShiftReport(*History, {}, false, TReportFolders{folder, ""}));
    std::string text;
    for (const auto& e : std::filesystem::directory_iterator(folder + "/otchet")) {
        std::ifstream in(e.path(), std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto line = [](const char* label, const std::string& value) {
        return plat::Utf8ToCp1251(label) + value + std::string(20 - value.size(), ' ') + "\r\n";
    };
    EXPECT_NE(text.find(line("Возврат/аннулирование ", "0.00")), std::string::npos) << text;
    EXPECT_NE(text.find(line("ВозвратНал            ", "0.00")), std::string::npos) << text;
    // What the sale paid in cash, less its change, is the shift's drawer total.
    EXPECT_NE(text.find(line("ПродажаНал            ", FormatMoney2(Drawer, 0))), std::string::npos) << text;
}

TEST_F(FinishTest, ReconciliationAfterTheCancelFailsBlocksTheShift) {
    TReturnDocument& d = Prepare(smAnnulReceipt);
    Reg.FailOn(dcAnnulLine, 2);
    Reg.FailOn(dcGetStatus, 1);
    EXPECT_FALSE(FinishReturnDocument(&d));
    EXPECT_EQ(d.Status, rsReconcileFailed);
    EXPECT_EQ(PosShift.Status, ssBlocked);
    ASSERT_EQ(Stored().size(), 2u);
    EXPECT_EQ(Stored()[1].Header.Sum, 0);
    EXPECT_EQ(View.List.Lines.back(), kReturnCancelMark);
}

// Stored later, when the shift is continued (see the shift procedures' tests).
TEST_F(FinishTest, StoringFailsAfterTheDevicesTookTheDocument) {
    TReturnDocument& d = Prepare(smReturn);
    History->FailWrites = true;
    EXPECT_FALSE(FinishReturnDocument(&d));
    EXPECT_EQ(d.Status, rsArchiveFailed);
    EXPECT_TRUE(d.Reconciled);
    EXPECT_EQ(PosShift.Status, ssBlocked);
    EXPECT_EQ(PosLinesSent, 0);
    EXPECT_EQ(Infos(), std::vector<std::string>{
                           "Неудача при записи документа возврата в архив!!!\r\nСмена заблокирована."});
    EXPECT_TRUE(ReturnDocumentPending());
    History->FailWrites = false;
    EXPECT_EQ(Stored().size(), 1u);
    EXPECT_EQ(PosShift.ReturnTotal, 0);  // the failed write changed no total
}

TEST_F(FinishTest, ABlockedShiftStaysBlockedAfterTheDocumentIsStored) {
    TReturnDocument& d = Prepare(smAnnulLine);
    Reg.OnCall = [&](std::uint8_t code, int) {
        if (code == dcGetStatus) Reg.ZCounter += 1;
    };
    EXPECT_TRUE(FinishReturnDocument(&d));
    EXPECT_EQ(d.Status, rsReconcileFailed);
    EXPECT_EQ(PosShift.Status, ssBlocked);  // the header copied in by the write does not lift it
    EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(FinishTest, ADocumentIsFinishedOnlyOnce) {
    TReturnDocument& d = Prepare(smAnnulReceipt);
    Reg.FailOn(dcAnnulLine, 2);
    EXPECT_FALSE(FinishReturnDocument(&d));
    ASSERT_EQ(d.Status, rsDeviceFailed);
    ASSERT_EQ(Stored().size(), 2u);
    Reg.ClearCalls();
    View.Notes.clear();
    EXPECT_FALSE(FinishReturnDocument(&d));
    EXPECT_TRUE(Reg.Codes().empty());
    EXPECT_EQ(Stored().size(), 2u);
    EXPECT_TRUE(View.Notes.empty());
    EXPECT_FALSE(FinishReturnDocument(nullptr));
}

// ---- cancelling --------------------------------------------------------------------------------------

TEST_F(FinishTest, CancellingADocumentNeverSentStoresItWithTotalAndTimeZero) {
    TReturnDocument& d = Prepare(smAnnulLine);
    ASSERT_TRUE(CancelReturnDocument(&d));
    EXPECT_EQ(Reg.Codes(), TCodes{dcGetStatus});
    EXPECT_EQ(d.Status, rsCancelled);
    EXPECT_FALSE(d.Reconciled);
    EXPECT_EQ(d.Total, 0);
    EXPECT_EQ(d.Balance, 0);
    EXPECT_EQ(PosShift.LastDocTime, kNow);
    EXPECT_EQ(PosShift.Status, ssOpen);
    const std::vector<TStoredDocument> docs = Stored();
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[1].Header.Sum, 0);
    EXPECT_EQ(docs[1].Header.DocTime, 0);
    EXPECT_EQ(docs[1].Header.NotConfirmed, 1);
    EXPECT_EQ(docs[1].Lines.size(), 2u);
    EXPECT_EQ(docs[1].Lines[0].Tag, kTagSaleLineNew);
    EXPECT_EQ(docs[1].Payments.size(), 1u);
    EXPECT_EQ(PosShift.Totals[pmCash], Drawer);  // a total of 0 moves no money
    EXPECT_EQ(PosShift.AnnulTotal, 0);
    EXPECT_EQ(View.List.Lines.back(), kReturnCancelMark);
}

TEST_F(TReturnTest, CancellingWithoutLinesOrDocumentIsRefused) {
    EXPECT_FALSE(CancelReturnDocument(nullptr));
    TReturnDocument& d = Start(smReturn);
    EXPECT_FALSE(CancelReturnDocument(&d));
    EXPECT_TRUE(Reg.Calls.empty());
    EXPECT_EQ(Stored().size(), 0u);
}

// ---- the archived receipt written back ----------------------------------------------------------------------

TEST_F(TReturnTest, ArchivedReceiptIsWrittenBackWithReturnedQuantityAndRefundedAmount) {
    const std::int32_t n = StoreSale({Goods("Bread", Qty(2), Rub(1.50), Rub(2.80)), Goods("Milk", Qty(1), Rub(58.90))},
                                     {Pay(pmCash, Rub(61.70))});
    // Annul one unit of the first line.
    {
        TArchivedReceipt& a = Browse(n);
        TReturnDocument& d = Start(smAnnulLine);
        ASSERT_TRUE(AddReturnLine(&d, ReturnOf(a.Line(0), Qty(1))));
        EXPECT_EQ(d.Total, Rub(1.40));
        ASSERT_TRUE(AddRefundPayment(&d, RefundOf(a.Payment(0), Rub(1.40))));
        ASSERT_TRUE(FinishReturnDocument(&d));
        ASSERT_TRUE(a.Save());
        FreeReturnDocument(PosReturnDocument);
    }
    std::vector<TStoredDocument> docs = Stored();
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0].Lines[0].ReturnedQty, Qty(1));
    EXPECT_EQ(docs[0].Lines[1].ReturnedQty, 0);
    EXPECT_EQ(docs[0].Payments[0].Used, Rub(1.40));
    EXPECT_EQ(docs[0].Header.Sum, Rub(61.70));  // the rest of the receipt as it was

    // Annulling the whole receipt afterwards takes only what is left.
    {
        TArchivedReceipt& a = Browse(n);
        TReturnDocument& d = Start(smAnnulReceipt);
        ASSERT_TRUE(AddAllOpenLines(&d, *a.Part));
        ASSERT_EQ(d.Lines.size(), 2u);
        EXPECT_EQ(d.Lines[0].Line.Quantity, Qty(1));
        EXPECT_EQ(d.Lines[0].Line.NetSum, Rub(1.40));
        EXPECT_EQ(d.Total, Rub(1.40) + Rub(58.90));
        ASSERT_TRUE(AddRefundPayment(&d, RefundOf(a.Payment(0), -d.Balance)));
        ASSERT_TRUE(FinishReturnDocument(&d));
        ASSERT_TRUE(a.Save());
    }
    docs = Stored();
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[0].Lines[0].ReturnedQty, Qty(2));
    EXPECT_EQ(docs[0].Lines[1].ReturnedQty, Qty(1));
    EXPECT_EQ(docs[0].Payments[0].Used, Rub(61.70));
    EXPECT_EQ(docs[2].Header.Sum, -(Rub(1.40) + Rub(58.90)));
    EXPECT_EQ(PosShift.AnnulTotal, Rub(61.70));
    EXPECT_EQ(PosShift.Totals[pmCash], 0);
}

TEST_F(TReturnTest, ReturnWithoutReceiptIsStoredWithoutSourceReferences) {
    LastBrowseArguments = nullptr;
    CashIn(Rub(100));
    TReturnDocument& d = Start(smReturn);
    TReturnLine line;
    line.Line = Goods("Goods", Qty(1), Rub(12.30));
    ASSERT_TRUE(AddReturnLine(&d, line));
    ASSERT_TRUE(AddRefundPayment(&d, CashRefund(-d.Balance)));
    EXPECT_EQ(d.Balance, 0);
    ASSERT_TRUE(FinishReturnDocument(&d));
    EXPECT_EQ(Reg.Codes(), (TCodes{dcReturnLine, dcReturnPayment, dcGetStatus}));
    const std::vector<TStoredDocument> docs = Stored();
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[1].Header.RefDesk, 0);
    EXPECT_EQ(docs[1].Header.RefShift, 0);
    EXPECT_EQ(docs[1].Header.RefReceipt, 0);
    EXPECT_EQ(docs[1].Header.Sum, -Rub(12.30));
    EXPECT_EQ(PosShift.ReturnTotal, Rub(12.30));
    EXPECT_EQ(PosShift.Totals[pmCash], Rub(100) - Rub(12.30));
}

}  // namespace
}  // namespace rettest
