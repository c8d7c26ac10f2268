// The receipt part: lines, the receipt discount and its spreading, payments,
// and the registration, reconciliation and storing of a closing.
#include "SaleFixture.h"

#include <limits>

using namespace saletest;

namespace {

// Exercises a receipt part from opening through lines, discount and payments to closing or
// cancelling, against a scripted registrar and recording views. The engine recalculates the part
// as lines and payments change, so the tests read its fields right after a call. What went to the
// device is taken from Reg, what the cashier saw from Sale and Infos(), and what was archived from
// Stored(). PosShift and PosSettings are shared with the engine, so a blocked shift or a changed
// limit affects later calls in the same test. Clearing Reg before the step under test keeps the
// setup traffic out of the expectations.
class ReceiptPart : public TSaleTest {
protected:
    // An open part of its own, not owned by a document.
    std::unique_ptr<TReceiptPart> OpenPart(TMoney manual = 0) {
        std::unique_ptr<TReceiptPart> p;
        // The last argument turns the registrar status request off, so a part can be opened here
        // without any device traffic.
        EXPECT_TRUE(OpenReceiptPart(PosShift, p, false));
        // Must be set before lines are added: AddPartLine works out the discount from it as each
        // line arrives.
        p->ManualDiscount = manual;
        return p;
    }
    static std::vector<TMoney> NetSums(const TReceiptPart& p) {
        std::vector<TMoney> r;
        for (const auto& l : p.Lines) r.push_back(l->NetSum);
        return r;
    }
    // Keeps the order of the payment list, so a comparison checks the placing of the payments as
    // well as their amounts.
    static std::vector<std::pair<TPaymentMeans, TMoney>> PaymentsOf(const TReceiptPart& p) {
        std::vector<std::pair<TPaymentMeans, TMoney>> r;
        for (const auto& x : p.Payments) r.emplace_back(x->Means, x->Amount);
        return r;
    }
};

// ---- the receipt discount ------------------------------------------------------------------

struct TDiscountLine {
    TMoney Sum;
    // The highest percent this line may take; 0 keeps the line out of the receipt discount
    // altogether.
    TMoney MaxDiscount;
};

struct TDiscountCase {
    const char* Name;
    std::vector<TDiscountLine> Lines;
    // Percent asked for by the cashier; a negative value is a surcharge.
    TMoney Manual;
    TMoney Amount;
    // Percent the part reports after the calculation, measured against the sum of all lines. It
    // can differ from Manual: 10 % on one of two 10.00 lines gives 1.00 of 20.00, so 5 %.
    TMoney Percent;
    TMoney Total;
    // Expected net sum of each line after spreading, in line order; together they must give Total
    // exactly.
    std::vector<TMoney> Net;
};

// First row: 5 % of 2.70 is 0.135, half a kopeck. The discount becomes 0.13 and the percent drops
// to 4.99, which gives 0.1347 and rounds to 0.13. Rounded line by line, 0.12 and 2.58 would lose
// 0.01 and 0.13, a kopeck too much, so the second line gets it back: 2.46 instead of 2.45. In the
// second row 0.615 and 0.605 would round up to 1.23 against 1.22, and the second line again loses
// a kopeck less.
const TDiscountCase kDiscountCases[] = {
    {"HalfKopeckLowersThePercent", {{Rub(0.12), Pct(100)}, {Rub(2.58), Pct(100)}}, Pct(5), Rub(0.13), Pct(4.99),
     Rub(2.57), {Rub(0.11), Rub(2.46)}},
    {"WholePercent", {{Rub(12.30), Pct(100)}, {Rub(12.10), Pct(100)}}, Pct(5), Rub(1.22), Pct(5), Rub(23.18),
     {Rub(11.68), Rub(11.50)}},
    {"Surcharge", {{Rub(12.30), Pct(100)}}, -Pct(10), -Rub(1.23), -Pct(10), Rub(13.53), {Rub(13.53)}},
    {"NoDiscount", {{Rub(3.33), Pct(100)}, {Rub(1.00), Pct(100)}}, 0, 0, 0, Rub(4.33), {Rub(3.33), Rub(1.00)}},
    {"WeighedGoodsTakeNone", {{Rub(10.00), 0}, {Rub(10.00), Pct(100)}}, Pct(10), Rub(1.00), Pct(5), Rub(19.00),
     {Rub(10.00), Rub(9.00)}},
    {"ThreeLinesTenthOfAPercent", {{Rub(0.99), Pct(100)}, {Rub(0.99), Pct(100)}, {Rub(5.01), Pct(100)}},
     Pct(3.3), Rub(0.23), Pct(3.3), Rub(6.76), {Rub(0.96), Rub(0.96), Rub(4.84)}},
};

class PartDiscount : public ReceiptPart, public ::testing::WithParamInterface<TDiscountCase> {};

// Lines go in unregistered, so only the arithmetic is tested. The amount, percent and total are
// ready after the last AddPartLine, while the net sums are compared only after the separate
// SpreadPartDiscount call.
TEST_P(PartDiscount, AmountPercentTotalAndNetSums) {
    const TDiscountCase& c = GetParam();
    auto p = OpenPart(c.Manual);
    for (const TDiscountLine& l : c.Lines) {
        TSaleLine line = Goods("G", Qty(1), l.Sum);
        line.MaxDiscount = l.MaxDiscount;
        ASSERT_TRUE(AddPartLine(*p, line, false));
    }
    EXPECT_EQ(p->DiscountAmount, c.Amount);
    EXPECT_EQ(p->DiscountPercent, c.Percent);
    EXPECT_EQ(p->Total, c.Total);
    EXPECT_EQ(p->Total, p->LinesSum - p->DiscountAmount);
    // With no payments the change is minus the whole total: a negative Change is what the customer
    // still owes.
    EXPECT_EQ(p->Change, -p->Total);
    SpreadPartDiscount(*p);
    EXPECT_EQ(NetSums(*p), c.Net);
    TMoney net = 0;
    for (TMoney n : NetSums(*p)) net += n;
    // The main rule of spreading: rounding on the lines may neither lose nor add a kopeck against
    // the receipt total.
    EXPECT_EQ(net, p->Total);
}

INSTANTIATE_TEST_SUITE_P(Table, PartDiscount, ::testing::ValuesIn(kDiscountCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// There is no separate surcharge command: -10 % of 12.30 goes out under the discount code as
// -1.23. A part without a percent counts as success although nothing is sent.
TEST_F(ReceiptPart, SurchargeIsRegisteredAsANegativeDiscount) {
    auto p = OpenPart(-Pct(10));
    ASSERT_TRUE(AddPartLine(*p, Goods("G", Qty(1), Rub(12.30)), false));
    EXPECT_TRUE(RegisterPartDiscount(*p));
    EXPECT_EQ(Reg.Records<TMoney>(dcReceiptDiscount), std::vector<TMoney>{-Rub(1.23)});
    auto plain = OpenPart();
    ASSERT_TRUE(AddPartLine(*plain, Goods("G", Qty(1), Rub(12.30)), false));
    // Drops the surcharge sent for the first part, otherwise the empty check below would see it.
    Reg.ClearCalls();
    EXPECT_TRUE(RegisterPartDiscount(*plain));  // no percent: nothing to send
    EXPECT_TRUE(Reg.Calls.empty());
}

TEST_F(ReceiptPart, CompensatedLinesTakeNoDiscountAndNoRemainder) {
    auto p = OpenPart(Pct(5));
    // Registered at once on purpose: voiding an unregistered line would delete it and leave no
    // compensated pair to test.
    ASSERT_TRUE(AddPartLine(*p, Goods("A", Qty(2), Rub(1.50)), true));
    ASSERT_TRUE(AddPartLine(*p, Goods("B", Qty(1), Rub(0.12)), false));
    ASSERT_TRUE(AddPartLine(*p, Goods("C", Qty(1), Rub(2.58)), false));
    ASSERT_TRUE(VoidPartLine(*p, 0));
    // Only B and C count: as the 0.12 + 2.58 example.
    EXPECT_EQ(p->LinesSum, Rub(2.70));
    EXPECT_EQ(p->DiscountAmount, Rub(0.13));
    EXPECT_EQ(p->Total, Rub(2.57));
    SpreadPartDiscount(*p);
    // The voided line and its compensating line both keep a net sum of 3.00, untouched by the
    // spreading. Their net sums therefore do not take part in the sum that must equal Total; only
    // 0.11 + 2.46 = 2.57 does.
    EXPECT_EQ(NetSums(*p), (std::vector<TMoney>{Rub(3.00), Rub(0.11), Rub(2.46), Rub(3.00)}));
}

// ---- lines ------------------------------------------------------------------------------------

TEST_F(ReceiptPart, LineIsNotAddedOutsideAnOpenPartOrBeyondTheLimit) {
    std::unique_ptr<TReceiptPart> p;
    // Leaves a part that exists but is not open. Registration is requested in the next call, so
    // the empty call list shows that the state is checked before anything reaches the registrar.
    ResetReceiptPart(p);
    EXPECT_FALSE(AddPartLine(*p, Goods("G", Qty(1), Rub(1)), true));
    EXPECT_TRUE(p->Lines.empty());
    EXPECT_TRUE(Reg.Calls.empty());

    PosSettings.MaxLines = 1;
    auto q = OpenPart();
    ASSERT_TRUE(AddPartLine(*q, Goods("G", Qty(1), Rub(1)), false));
    EXPECT_FALSE(AddPartLine(*q, Goods("H", Qty(1), Rub(1)), false));
    EXPECT_EQ(q->Lines.size(), 1u);
    // Exactly one message: the limit is explained to the cashier, while the refusal on the part
    // that was not open stayed silent.
    EXPECT_EQ(Infos(), std::vector<std::string>{"Достигнуто максимальное количество покупок в чеке!\r\n"
                                                "Закройте текущий чек и продолжите следующий..."});
}

// Limits from a damaged configuration can admit line sums whose total no
// longer fits: the line that would carry it out of range is refused.
TEST_F(ReceiptPart, LineWhoseSumTheTotalCannotHoldIsRefused) {
    auto p = OpenPart();
    TSaleLine big = Goods("G", Qty(1), Rub(1));
    // One rouble below the largest TMoney: this line still fits, but adding 2.00 would pass the
    // maximum by a rouble. The engine has to detect this before adding, since signed overflow is
    // undefined in C++.
    big.Sum = big.NetSum = std::numeric_limits<TMoney>::max() - Rub(1);
    ASSERT_TRUE(AddPartLine(*p, big, false));
    const TMoney before = p->LinesSum;
    EXPECT_FALSE(AddPartLine(*p, Goods("H", Qty(1), Rub(2)), false));
    EXPECT_EQ(p->Lines.size(), 1u);
    EXPECT_EQ(p->LinesSum, before);
    EXPECT_EQ(Infos(), std::vector<std::string>{"Сумма покупки слишком велика - ввод игнорируется!"});
}

TEST_F(ReceiptPart, RefusedRegistrationLeavesThePartAsItWas) {
    auto p = OpenPart();
    // The scripted failure hits one command only, so the same line goes through on the second try
    // below without a reset.
    Reg.FailCode = dcSaleLine;
    EXPECT_FALSE(AddPartLine(*p, Goods("G", Qty(1), Rub(4)), true));
    EXPECT_TRUE(p->Lines.empty());
    // A refused line must not use up a place: the limit, the sum and the count of sent lines
    // change only after the registrar accepts.
    EXPECT_EQ(p->LinesLeft, PosSettings.MaxLines);
    EXPECT_EQ(p->LinesSum, 0);
    EXPECT_EQ(PosLinesSent, 0);
    ASSERT_TRUE(AddPartLine(*p, Goods("G", Qty(1), Rub(4)), true));
    EXPECT_EQ(p->Lines[0]->Tag, kTagSaleLine);
    EXPECT_EQ(PosLinesSent, 1);
    // The devices got the line before it was marked as registered.
    EXPECT_EQ(Reg.Records<TSaleLine>(dcSaleLine).back().Tag, kTagSaleLineNew);
}

TEST_F(ReceiptPart, VoidingAnUnregisteredLineRemovesIt) {
    auto p = OpenPart();
    ASSERT_TRUE(AddPartLine(*p, Goods("A", Qty(1), Rub(5)), false));
    ASSERT_TRUE(AddPartLine(*p, Goods("B", Qty(1), Rub(7)), false));
    // Forgets the view calls made while adding, so that front() below is the first call made by
    // the voiding.
    Sale.Calls.clear();
    EXPECT_TRUE(VoidPartLine(*p, 0));
    ASSERT_EQ(p->Lines.size(), 1u);
    EXPECT_EQ(p->Lines[0]->Price, Rub(7));
    EXPECT_EQ(p->LinesSum, Rub(7));
    EXPECT_EQ(p->Total, Rub(7));
    EXPECT_EQ(p->LinesLeft, PosSettings.MaxLines - 2);  // a purchase is not given back
    EXPECT_EQ(Sale.Calls.front(), "DeleteItemLine:0");
    EXPECT_TRUE(Reg.Calls.empty());
    // After the removal index 0 is the only valid one; indexes past the end or below zero are
    // refused.
    EXPECT_FALSE(VoidPartLine(*p, 1));
    EXPECT_FALSE(VoidPartLine(*p, -1));
}

// A line the registrar already holds cannot simply be deleted, so voiding appends its opposite.
// For 2 x 1.50 the sold line ends with quantity 0 and 2 returned, and the new line carries
// quantity -2 and sum -3.00 at the same price, which brings the part's total back to 0.
TEST_F(ReceiptPart, VoidingARegisteredLineAddsACompensatingLine) {
    auto p = OpenPart();
    ASSERT_TRUE(AddPartLine(*p, Goods("A", Qty(2), Rub(1.50)), true));
    Reg.ClearCalls();
    EXPECT_TRUE(VoidPartLine(*p, 0));
    ASSERT_EQ(p->Lines.size(), 2u);
    const TSaleLine& sold = *p->Lines[0];
    const TSaleLine& back = *p->Lines[1];
    EXPECT_EQ(sold.Quantity, 0);
    EXPECT_EQ(sold.ReturnedQty, Qty(2));
    EXPECT_EQ(back.Quantity, -Qty(2));
    EXPECT_EQ(back.Sum, -Rub(3));
    // Unlike Sum, the net sum of a compensating line stays positive.
    EXPECT_EQ(back.NetSum, Rub(3));
    EXPECT_EQ(back.Price, Rub(1.50));
    EXPECT_EQ(back.Tag, kTagSaleLine);
    EXPECT_EQ(p->LinesSum, 0);
    EXPECT_EQ(p->Total, 0);
    // The compensating line takes no place from the limit: two lines are in the part, but only one
    // place is used.
    EXPECT_EQ(p->LinesLeft, PosSettings.MaxLines - 1);
    const auto sent = Reg.Records<TSaleLine>(dcSaleLine);
    ASSERT_EQ(sent.size(), 1u);  // sent at once
    EXPECT_EQ(sent[0].Quantity, -Qty(2));
    EXPECT_FALSE(VoidPartLine(*p, 0));  // nothing left to take back
    EXPECT_FALSE(VoidPartLine(*p, 1));  // a compensating line
    EXPECT_EQ(p->Lines.size(), 2u);
}

TEST_F(ReceiptPart, RefusedCompensationLeavesTheLineSold) {
    auto p = OpenPart();
    ASSERT_TRUE(AddPartLine(*p, Goods("A", Qty(2), Rub(1.50)), true));
    Reg.FailCode = dcSaleLine;
    // The calls are not cleared here, so the sale above counts as the first dcSaleLine and the
    // compensating line is the second, the one that fails.
    Reg.FailNth = 2;
    // The compensation is sent before the sold line is changed for good; a refusal leaves the
    // quantity, the total and the list as they were.
    EXPECT_FALSE(VoidPartLine(*p, 0));
    ASSERT_EQ(p->Lines.size(), 1u);
    EXPECT_EQ(p->Lines[0]->Quantity, Qty(2));
    EXPECT_EQ(p->Lines[0]->ReturnedQty, 0);
    EXPECT_EQ(p->LinesLeft, PosSettings.MaxLines - 1);
    EXPECT_EQ(p->Total, Rub(3));
}

// Covers both ways of voiding, deleting an unregistered line and compensating a registered one:
// neither is allowed while a payment is held. Change stays 20.00 - 11.00 = 9.00.
TEST_F(ReceiptPart, NoLineIsVoidedOnceAPaymentIsHeld) {
    auto p = OpenPart();
    ASSERT_TRUE(AddPartLine(*p, Goods("A", Qty(1), Rub(5)), false));
    ASSERT_TRUE(AddPartLine(*p, Goods("B", Qty(1), Rub(6)), true));
    ASSERT_TRUE(AddPartPayment(*p, Pay(pmCash, Rub(20))));
    Reg.ClearCalls();
    EXPECT_FALSE(VoidPartLine(*p, 0));
    EXPECT_FALSE(VoidPartLine(*p, 1));
    EXPECT_EQ(p->Lines.size(), 2u);
    EXPECT_EQ(p->Lines[1]->Quantity, Qty(1));
    EXPECT_EQ(p->Change, Rub(9));
    EXPECT_TRUE(Reg.Calls.empty());
}

// ---- payments -----------------------------------------------------------------------------------

TEST_F(ReceiptPart, PaymentsMergeCashAndKeepMeansOrder) {
    auto p = OpenPart();
    ASSERT_TRUE(AddPartLine(*p, Goods("A", Qty(1), Rub(20)), false));
    Sale.Calls.clear();
    ASSERT_TRUE(AddPartPayment(*p, Pay(pmCash, Rub(5))));
    ASSERT_TRUE(AddPartPayment(*p, Pay(pmCash, Rub(3))));
    // The second cash payment is added to the first one: 5.00 + 3.00 in a single entry, shown as
    // an update and not as a new line.
    EXPECT_EQ(PaymentsOf(*p), (std::vector<std::pair<TPaymentMeans, TMoney>>{{pmCash, Rub(8)}}));
    ASSERT_TRUE(AddPartPayment(*p, Pay(pmCard, Rub(2), "1111")));
    ASSERT_TRUE(AddPartPayment(*p, Pay(pmCard, Rub(3), "2222")));
    ASSERT_TRUE(AddPartPayment(*p, Pay(pmVoucher, Rub(1))));
    EXPECT_EQ(PaymentsOf(*p), (std::vector<std::pair<TPaymentMeans, TMoney>>{
                                  {pmCard, Rub(3)}, {pmCard, Rub(2)}, {pmVoucher, Rub(1)}, {pmCash, Rub(8)}}));
    EXPECT_EQ(std::string(p->Payments[0]->Text), "2222");  // the newer card first
    for (const auto& x : p->Payments) EXPECT_EQ(x->Tag, kTagPaymentLineNew);
    // Paid so far 3.00 + 2.00 + 1.00 + 8.00 = 14.00 of 20.00, so 6.00 is still due. That is why a
    // card payment of 6.01 is refused below.
    EXPECT_EQ(p->Change, -Rub(6));
    EXPECT_EQ(p->State, dsPaying);
    EXPECT_EQ(Sale.Calls, (std::vector<std::string>{"InsertPartPaymentLine:0", "ShowPartChange",
                                                    "UpdatePartPaymentLine:0", "ShowPartChange",
                                                    "InsertPartPaymentLine:0", "ShowPartChange",
                                                    "InsertPartPaymentLine:0", "ShowPartChange",
                                                    "InsertPartPaymentLine:2", "ShowPartChange"}));

    // Cash beyond what is due becomes change; a card may not exceed it.
    EXPECT_FALSE(AddPartPayment(*p, Pay(pmCard, Rub(6.01))));
    EXPECT_EQ(Infos(), std::vector<std::string>{"Оплата этого вида не может превышать задолженности по чеку!"});
    ASSERT_TRUE(AddPartPayment(*p, Pay(pmCash, Rub(10))));
    // The 10.00 joins the 8.00 already held: 24.00 paid against 20.00 gives 4.00 change, and the
    // list keeps four entries.
    EXPECT_EQ(p->Change, Rub(4));
    EXPECT_EQ(p->Payments.size(), 4u);

    // Payments come off from the last; the part is open again without any.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(RemoveLastPartPayment(*p));
    EXPECT_FALSE(RemoveLastPartPayment(*p));
    EXPECT_EQ(p->State, dsOpen);
    EXPECT_EQ(p->Change, -Rub(20));
}

TEST_F(ReceiptPart, MergedCashOutOfLimitsIsRefused) {
    auto p = OpenPart();
    ASSERT_TRUE(AddPartLine(*p, Goods("A", Qty(1), Rub(20)), false));
    ASSERT_TRUE(AddPartPayment(*p, Pay(pmCash, Rub(15000))));
    // The limit is checked on the merged cash, 15000 + 6000 = 21000, and not just on the amount
    // entered. The refusal leaves the earlier 15000 in place.
    EXPECT_FALSE(AddPartPayment(*p, Pay(pmCash, Rub(6000))));
    EXPECT_EQ(Infos(), std::vector<std::string>{"Сумма оплаты слишком велика - ввод игнорируется!"});
    EXPECT_EQ(PaymentsOf(*p), (std::vector<std::pair<TPaymentMeans, TMoney>>{{pmCash, Rub(15000)}}));
    EXPECT_EQ(p->Change, Rub(15000) - Rub(20));
}

// ---- opening -------------------------------------------------------------------------------------

TEST_F(ReceiptPart, OpeningNumbersTheReceiptAndRefusesABlockedShift) {
    std::unique_ptr<TReceiptPart> p;
    ASSERT_TRUE(OpenReceiptPart(PosShift, p, true));
    EXPECT_EQ(p->State, dsOpen);
    // The number is taken from the shift's document counter in advance, as the next document the
    // registrar will issue.
    EXPECT_EQ(p->ReceiptNumber, PosShift.DocCounter + 1);
    EXPECT_EQ(p->LinesLeft, 67);
    EXPECT_EQ(Reg.Count(dcGetStatus), 1);

    Reg.ClearCalls();
    ASSERT_TRUE(OpenReceiptPart(PosShift, p, false));
    EXPECT_EQ(Reg.Count(dcGetStatus), 0);

    PosShift.Status = ssBlocked;
    EXPECT_FALSE(OpenReceiptPart(PosShift, p, true));
    EXPECT_EQ(Infos(), std::vector<std::string>{"Смена заблокирована - работа кассира невозможна!"});
    // A blocked shift is refused before the registrar is asked for its status, even though the
    // status check was requested.
    EXPECT_TRUE(Reg.Calls.empty());
}

// ---- closing -------------------------------------------------------------------------------------

// A part of two lines with a 5 % discount and a client, paid in cash.
class Closing : public ReceiptPart {
protected:
    // Sums used by the closing tests: 12.30 + 12.10 = 24.40, less 5 % = 1.22, leaves 23.18, and
    // 30.00 in cash gives 6.82 change. The client's own 3 % plays no part in these sums.
    void SetUp() override {
        ReceiptPart::SetUp();
        Client = TClientBlock{};
        Client.Tag = kTagClientBlock;
        // Copies no terminating zero; the block was cleared just above, so the name still ends
        // properly when it is read back as a string.
        std::memcpy(Client.ClientName, "Petrov", 6);
        Client.DiscountPercent = Pct(3);
        Part = OpenPart(Pct(5));
        // The part only points to the block, so Client must outlive Part. Members are destroyed in
        // reverse order of declaration, hence Client is declared first.
        Part->Client = &Client;
        ASSERT_TRUE(AddPartLine(*Part, Goods("A", Qty(1), Rub(12.30)), false));
        ASSERT_TRUE(AddPartLine(*Part, Goods("B", Qty(1), Rub(12.10)), false));
        ASSERT_TRUE(AddPartPayment(*Part, Pay(pmCash, Rub(30))));
        // Taken last, after opening and filling the part, so differences from it come from the
        // closing alone.
        Before = PosShift;
        Reg.ClearCalls();
        Sale.Status.clear();
    }
    TClientBlock Client{};
    std::unique_ptr<TReceiptPart> Part;
    TShiftRecord Before{};
};

TEST_F(Closing, ClosedPartIsRegisteredReconciledAndStored) {
    ASSERT_TRUE(CloseReceiptPart(Part.get()));
    EXPECT_EQ(Part->State, dsClosed);
    // The unregistered lines are sent only now: two goods, the client's name, then discount,
    // payment and finally the status request used for reconciliation. The failure table below
    // relies on this order.
    EXPECT_EQ(Reg.Codes(), (std::vector<std::uint8_t>{dcSaleLine, dcSaleLine, dcSaleLine, dcReceiptDiscount,
                                                      dcSalePayment, dcGetStatus}));
    EXPECT_EQ(Reg.Records<TSaleLine>(dcSaleLine)[2].Tag, 0u);  // the client's name as a text line
    EXPECT_EQ(Reg.Records<TMoney>(dcReceiptDiscount), std::vector<TMoney>{Rub(1.22)});
    EXPECT_EQ(Sale.Status, (std::vector<std::string>{"Завершение чека ...", "Чек закрыт"}));
    EXPECT_TRUE(View.Notes.empty());

    EXPECT_EQ(PosShift.Status, ssOpen);
    EXPECT_EQ(PosShift.DocCounter, Before.DocCounter + 1);
    EXPECT_EQ(PosShift.Totals[0], Before.Totals[0] + Rub(23.18));
    EXPECT_EQ(PosShift.Totals[0], Reg.SalesTotal);
    // The cash total grows by what stays in the drawer, 30.00 - 6.82 = 23.18, whereas the stored
    // payment keeps the 30.00 handed over.
    EXPECT_EQ(PosShift.Totals[pmCash], Rub(23.18));

    const auto docs = Stored();
    ASSERT_EQ(docs.size(), 1u);
    const TStoredDocument& d = docs[0];
    EXPECT_EQ(d.Header.DocNumber, Part->ReceiptNumber);
    EXPECT_EQ(d.Header.FiscalNumber, static_cast<std::int32_t>(Before.LastFiscalNumber) + 1);
    EXPECT_EQ(d.Header.Sum, Rub(23.18));
    EXPECT_EQ(d.Header.Change, Rub(6.82));
    EXPECT_EQ(d.Header.ManualDiscount, Pct(5));
    EXPECT_EQ(d.Header.NotConfirmed, 1);  // no owner document to confirm it
    // The client's text line is not stored among the goods; the client is kept as a block of its
    // own.
    ASSERT_EQ(d.Lines.size(), 2u);
    EXPECT_EQ(d.Lines[0].NetSum, Rub(11.68));
    EXPECT_EQ(d.Lines[1].NetSum, Rub(11.50));
    EXPECT_EQ(d.Lines[0].Tag, kTagSaleLine);
    ASSERT_TRUE(d.HasClient);
    EXPECT_EQ(std::string(d.Client.ClientName), "Petrov");
    ASSERT_EQ(d.Payments.size(), 1u);
    EXPECT_EQ(d.Payments[0].Tag, kTagPaymentLine);
    EXPECT_EQ(d.Payments[0].Amount, Rub(30));
}

struct TCloseFailCase {
    const char* Name;
    int FailCode;        // -1: the archive write fails
    // Counts commands with the same code: for dcSaleLine 1 and 2 are the goods and 3 is the
    // client's name.
    int FailNth;
    const char* Note;    // the closing's own note (last one shown)
    // What CloseReceiptPart returns, which is not the same as a clean closing: a failed
    // reconciliation returns true, and a failed archive write returns false although the part is
    // closed.
    bool Result;
    TDocState State;
    std::size_t StoredDocs;
    bool CancelSent;
    const char* LastStatus;
};

// If the first line fails, the registrar holds nothing, so no cancel is sent and nothing is
// stored. From the second line up to the discount there is something to cancel, and the cancelled
// receipt is archived. A refused payment leaves the part in dsClosing, with neither a cancel nor a
// stored document. By the time of reconciliation the receipt is complete, so it is stored with its
// full sum.
const TCloseFailCase kCloseFailCases[] = {
    {"FirstLine", dcSaleLine, 1, "Неудача при регистрации покупки!", false, dsPaying, 0, false, "Чек отменен"},
    {"SecondLine", dcSaleLine, 2, "Неудача при регистрации покупки!", false, dsPaying, 1, true, "Чек отменен"},
    {"ClientLine", dcSaleLine, 3, "Неудача при регистрации клиента!", false, dsPaying, 1, true, "Чек отменен"},
    {"Discount", dcReceiptDiscount, 1, "Неудача при регистрации скидки!", false, dsPaying, 1, true, "Чек отменен"},
    {"Payment", dcSalePayment, 1, "Неудача при регистрации оплаты!", false, dsClosing, 0, false,
     "Завершение чека ..."},
    {"Reconciliation", dcGetStatus, 1, "Ошибка при сверке текущих итогов смены!", true, dsCheckFailed, 1, false,
     "Чек закрыт"},
    {"Archive", -1, 1, "Неудача при записи чека в архив!!!", false, dsClosed, 0, false,
     "Чек не попадет в итоговый отчет!!!"},
};

class ClosingFailure : public Closing, public ::testing::WithParamInterface<TCloseFailCase> {};

TEST_P(ClosingFailure, BlocksTheShiftAndStoresWhatTheRegistrarHolds) {
    const TCloseFailCase& c = GetParam();
    if (c.FailCode < 0) {
        History->FailWrites = true;
    } else {
        Reg.FailCode = c.FailCode;
        Reg.FailNth = c.FailNth;
    }
    EXPECT_EQ(CloseReceiptPart(Part.get()), c.Result);
    History->FailWrites = false;
    // Common to every row: whichever step fails, no further work is possible on this shift.
    EXPECT_EQ(PosShift.Status, ssBlocked);
    EXPECT_EQ(Part->State, c.State);
    const auto infos = Infos();
    // Searched for among all messages, because a failure may show others besides this one.
    EXPECT_NE(std::find(infos.begin(), infos.end(), c.Note), infos.end()) << c.Note;
    EXPECT_EQ(Reg.Count(dcCancelDocument), c.CancelSent ? 1 : 0);
    ASSERT_FALSE(Sale.Status.empty());
    EXPECT_EQ(Sale.Status.back(), c.LastStatus);

    const auto docs = Stored();
    ASSERT_EQ(docs.size(), c.StoredDocs);
    if (c.CancelSent) {
        // The cancelled receipt: lines and payments, nothing counted.
        EXPECT_EQ(docs[0].Header.Sum, 0);
        // Both lines are stored even when the registrar refused the second one.
        EXPECT_EQ(docs[0].Lines.size(), 2u);
        EXPECT_EQ(PosShift.Totals[0], Before.Totals[0]);
    }
    if (c.State == dsPaying) {
        // Cancelled on the devices: the lines would be sent again.
        for (const auto& l : Part->Lines) EXPECT_FALSE(IsRegistered(l->Tag));
    }
    if (c.State == dsCheckFailed) {
        EXPECT_EQ(docs[0].Header.NotConfirmed, 1);
        EXPECT_EQ(docs[0].Header.Sum, Rub(23.18));
    }
}

// GoogleTest builds test names from these strings, so each Name must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ClosingFailure, ::testing::ValuesIn(kCloseFailCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The registrar counted 23.17 where the engine has 23.18. A kopeck less is accepted by following
// the registrar: the discount goes from 1.22 to 1.23 and the change from 6.82 to 6.83, and the
// stored receipt carries the corrected sums.
TEST_F(Closing, RegistrarKopeckBelowRaisesTheDiscount) {
    Reg.CloseSkew = -Rub(0.01);
    ASSERT_TRUE(CloseReceiptPart(Part.get()));
    EXPECT_EQ(Part->State, dsClosed);
    EXPECT_EQ(PosShift.Status, ssOpen);
    EXPECT_EQ(Part->DiscountAmount, Rub(1.23));
    EXPECT_EQ(Part->Total, Rub(23.17));
    EXPECT_EQ(Part->Change, Rub(6.83));
    EXPECT_EQ(PosShift.Totals[0], Reg.SalesTotal);
    const auto docs = Stored();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].Header.Sum, Rub(23.17));
    EXPECT_EQ(docs[0].Header.Change, Rub(6.83));
    EXPECT_TRUE(View.Notes.empty());
}

// The correction works downwards only. With 23.19 on the registrar the part keeps its 23.18, the
// check fails and the shift is blocked, yet the call returns true.
TEST_F(Closing, RegistrarKopeckAboveIsAMismatch) {
    Reg.CloseSkew = Rub(0.01);
    EXPECT_TRUE(CloseReceiptPart(Part.get()));
    EXPECT_EQ(Part->State, dsCheckFailed);
    EXPECT_EQ(PosShift.Status, ssBlocked);
    EXPECT_EQ(Part->Total, Rub(23.18));
}

TEST_F(Closing, UnflaggedTotalStoresSoldAnnulledAndSoldAgain) {
    // The registrar took the receipt twice and reports no difference.
    Reg.CloseSkew = Rub(23.18);
    // Clears the difference flags in the reply, so the engine can notice the doubled sum only from
    // the total itself.
    Reg.OnStatus = [](TRegistrarStatus& s) { s.DiffMask = 0; };
    const std::int32_t number = Part->ReceiptNumber;
    ASSERT_TRUE(CloseReceiptPart(Part.get()));
    EXPECT_EQ(Part->State, dsClosed);
    // Three documents stand for one part: the sale, a return that refers to it, and the sale
    // again. The part ends up with the number of the last one, two above its first.
    EXPECT_EQ(Part->ReceiptNumber, number + 2);
    const auto docs = Stored();
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[0].Header.Kind, dkSale);
    EXPECT_EQ(docs[0].Lines[0].ReturnedQty, Qty(1));
    EXPECT_EQ(docs[1].Header.Kind, dkReturn);
    EXPECT_EQ(docs[1].Header.Sum, -Rub(23.18));
    EXPECT_EQ(docs[1].Header.RefReceipt, number);
    EXPECT_EQ(docs[1].Lines.size(), 2u);
    EXPECT_EQ(docs[2].Header.Kind, dkSale);
    EXPECT_EQ(docs[2].Lines[0].ReturnedQty, 0);
    // The lines are marked as returned for the first stored sale only; the live part must have the
    // mark removed before it is stored again.
    EXPECT_EQ(Part->Lines[0]->ReturnedQty, 0);
}

// ---- cancelling -----------------------------------------------------------------------------------

TEST_F(ReceiptPart, CancellingAnUnsentPartOnlyReconciles) {
    auto p = OpenPart();
    ASSERT_TRUE(AddPartLine(*p, Goods("A", Qty(1), Rub(5)), false));
    Reg.ClearCalls();
    ASSERT_TRUE(CancelReceiptPart(p.get(), true));
    EXPECT_EQ(p->State, dsCancelled);
    // The registrar never saw this part, so there is nothing to cancel there and no document to
    // archive; only the totals are compared.
    EXPECT_EQ(Reg.Codes(), std::vector<std::uint8_t>{dcGetStatus});
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(Sale.Status.back(), "Чек отменен");
    EXPECT_EQ(Sale.CountOf("ShowPartCancelled"), 1);
    // Cancelled or empty parts: nothing more to do.
    Reg.ClearCalls();
    EXPECT_TRUE(CancelReceiptPart(p.get(), true));
    EXPECT_TRUE(Reg.Calls.empty());
    EXPECT_FALSE(CancelReceiptPart(nullptr, true));
}

TEST_F(ReceiptPart, CancellingComparesWithoutTheDocumentCounter) {
    // The registrar reports a document-counter difference: cancelling does not
    // compare it, opening and closing do.
    Reg.OnStatus = [](TRegistrarStatus& s) { s.DiffMask |= rsDiffDocCounter; };
    // Opened without a status request, so the difference set above is first met by the cancelling.
    auto p = OpenPart();
    ASSERT_TRUE(AddPartLine(*p, Goods("A", Qty(1), Rub(5)), false));
    EXPECT_TRUE(CancelReceiptPart(p.get(), true));
    EXPECT_EQ(PosShift.Status, ssOpen);
    EXPECT_TRUE(View.Notes.empty());
    std::unique_ptr<TReceiptPart> q;
    EXPECT_FALSE(OpenReceiptPart(PosShift, q, true));
    EXPECT_EQ(PosShift.Status, ssBlocked);
}

// Once a line was sent, the registrar has a document open: it is cancelled first and then
// reconciled. The payments are dropped before storing, so the archive gets the line with a zero
// sum and no payments, unlike a receipt cancelled by a failed closing.
TEST_F(ReceiptPart, CancellingASentPartCancelsItOnTheRegistrarAndStoresIt) {
    auto p = OpenPart();
    ASSERT_TRUE(AddPartLine(*p, Goods("A", Qty(1), Rub(5)), true));
    ASSERT_TRUE(AddPartPayment(*p, Pay(pmCash, Rub(5))));
    Reg.ClearCalls();
    ASSERT_TRUE(CancelReceiptPart(p.get(), true));
    EXPECT_EQ(Reg.Codes(), (std::vector<std::uint8_t>{dcCancelDocument, dcGetStatus}));
    EXPECT_EQ(p->State, dsCancelled);
    EXPECT_TRUE(p->Payments.empty());
    EXPECT_EQ(p->Total, 0);
    const auto docs = Stored();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].Header.Sum, 0);
    EXPECT_EQ(docs[0].Lines.size(), 1u);
    EXPECT_EQ(docs[0].Payments.size(), 0u);
}

TEST_F(ReceiptPart, RefusedCancelBlocksTheShift) {
    auto p = OpenPart();
    ASSERT_TRUE(AddPartLine(*p, Goods("A", Qty(1), Rub(5)), true));
    Reg.FailCode = dcCancelDocument;
    EXPECT_FALSE(CancelReceiptPart(p.get(), true));
    EXPECT_EQ(PosShift.Status, ssBlocked);
    EXPECT_EQ(Sale.Status.back(), "Неудача при отмене чека");
    // The part stays open and unstored, because the registrar still holds the document; the
    // blocked shift stops further sales.
    EXPECT_EQ(p->State, dsOpen);
    EXPECT_TRUE(Stored().empty());
}

TEST_F(ReceiptPart, ClosingPartIsNotCancelled) {
    auto p = OpenPart();
    ASSERT_TRUE(AddPartLine(*p, Goods("A", Qty(1), Rub(5)), true));
    // Set by hand to stand for a closing under way. The line was registered, so an attempt to
    // cancel would show up as a device call.
    p->State = dsClosing;
    Reg.ClearCalls();
    EXPECT_FALSE(CancelReceiptPart(p.get(), true));
    EXPECT_TRUE(Reg.Calls.empty());
}

}  // namespace
