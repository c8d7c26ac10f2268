// The sale document: parts at the purchase limit, payments of the sale, their
// distribution over the parts, finishing, aborting and the duplicate.
#include <cstdio>

#include "DscntMng.h"
#include "RussianNumbers.h"
#include "SaleFixture.h"

using namespace saletest;

namespace {

// The registrar's texts are in CP1251 and the literals here in UTF-8, so printed lines are
// converted before they are compared.
std::string Utf8(const std::string& cp1251) { return plat::Cp1251ToUtf8(cp1251); }

class SaleDocument : public TSaleTest {
protected:
    // The archive can hold documents of other kinds as well, such as the printed duplicate, so
    // counting everything would give wrong numbers. The order of the archive is kept.
    std::vector<TStoredDocument> Sales() const {
        std::vector<TStoredDocument> r;
        for (const auto& d : Stored())
            if (d.Header.Kind == dkSale) r.push_back(d);
        return r;
    }
};

// ---- distribution of the payments ------------------------------------------------------------

struct TShare {
    // Serves both as a payment going in and as an expected share coming out.
    TPaymentMeans Means;
    TMoney Amount;
    // Needed so that whole lists of shares can be compared at once.
    bool operator==(const TShare&) const = default;
};

struct TDistributionCase {
    const char* Name;
    std::vector<TMoney> PartTotals;
    std::vector<TShare> Payments;               // the sale's list, ascending by means
    std::vector<std::vector<TShare>> Expected;  // per part
    // Zero when the part is paid exactly, positive when cash is to be given back.
    std::vector<TMoney> Changes;                // per part
    std::vector<TMoney> Used;                   // per sale payment
};

// In the first row the card's 120 pays part one's 100 and leaves 20 for part two, which still
// needs 30 in cash. The 10 left of the cash then go to the last part too, so it shows 40 in cash
// and 10 in change. A part with a zero total still gets one cash share of 0. Two payments by the
// same means stay separate shares: 5 and 5 for part one, 10 for part two.
const TDistributionCase kDistributionCases[] = {
    {"CardThenCashOverTwoParts",
     {Rub(100), Rub(50)},
     {{pmCard, Rub(120)}, {pmCash, Rub(40)}},
     {{{pmCard, Rub(100)}}, {{pmCard, Rub(20)}, {pmCash, Rub(40)}}},
     {0, Rub(10)},
     {Rub(120), Rub(40)}},
    {"CashWithChange", {Rub(30)}, {{pmCash, Rub(50)}}, {{{pmCash, Rub(50)}}}, {Rub(20)}, {Rub(50)}},
    {"ZeroPartGetsZeroCash",
     {0, Rub(25)},
     {{pmCash, Rub(25)}},
     {{{pmCash, 0}}, {{pmCash, Rub(25)}}},
     {0, 0},
     {Rub(25)}},
    {"TwoCardsSplit",
     {Rub(10), Rub(10)},
     {{pmCard, Rub(5)}, {pmCard, Rub(15)}},
     {{{pmCard, Rub(5)}, {pmCard, Rub(5)}}, {{pmCard, Rub(10)}}},
     {0, 0},
     {Rub(5), Rub(15)}},
    {"VoucherBeforeCash",
     {Rub(8), Rub(8)},
     {{pmVoucher, Rub(10)}, {pmCash, Rub(10)}},
     {{{pmVoucher, Rub(8)}}, {{pmVoucher, Rub(2)}, {pmCash, Rub(10)}}},
     {0, Rub(4)},
     {Rub(10), Rub(10)}},
};

class Distribution : public SaleDocument, public ::testing::WithParamInterface<TDistributionCase> {};

// Calls the distribution directly on parts and payments built by hand, so no registrar or document
// state plays a role in the shares.
TEST_P(Distribution, SharesFollowTheMeansOrder) {
    const TDistributionCase& c = GetParam();
    std::vector<std::unique_ptr<TReceiptPart>> parts;
    for (TMoney total : c.PartTotals) {
        auto p = NewReceiptPart();
        ResetReceiptPart(*p);
        p->State = dsOpen;
        p->Total = total;
        // A part starts by owing its whole total, and each share raises this figure: after 100 is
        // paid on 100 it is 0.
        p->Change = -total;
        parts.push_back(std::move(p));
    }
    std::vector<std::unique_ptr<TPaymentLine>> payments;
    for (const TShare& s : c.Payments) payments.push_back(std::make_unique<TPaymentLine>(Pay(s.Means, s.Amount)));
    // The parts go in receipt order and share one payment list; Used carries over from part to
    // part and tells how much of a payment is gone.
    for (auto& p : parts) DistributePayments(payments, *p);
    // Has to come after all parts are covered: handing out the surplus earlier would take money
    // that a later part still needs. It goes to the last part and becomes its change.
    DistributeRemainder(payments, *parts.back());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::vector<TShare> got;
        for (const auto& x : parts[i]->Payments) {
            got.push_back({x->Means, x->Amount});
            // Used is kept only in the sale's own list; the shares inside a part are separate
            // records.
            EXPECT_EQ(x->Used, 0);
        }
        EXPECT_EQ(got, c.Expected[i]) << "part " << i;
        EXPECT_EQ(parts[i]->Change, c.Changes[i]) << "part " << i;
    }
    // In these rows the whole amount of each payment is handed out, the part returned as change
    // included.
    for (std::size_t i = 0; i < payments.size(); ++i) EXPECT_EQ(payments[i]->Used, c.Used[i]) << "payment " << i;
}

INSTANTIATE_TEST_SUITE_P(Table, Distribution, ::testing::ValuesIn(kDistributionCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Used may grow only when the part has really accepted the share, otherwise the sale's list and
// the receipts would disagree about the money.
TEST_F(SaleDocument, RefusedShareIsNotMarkedAsHandedOut) {
    PosSettings.MaxPaySum = Rub(50);
    auto p = NewReceiptPart();
    ResetReceiptPart(*p);
    p->State = dsOpen;
    p->Total = Rub(30);
    p->Change = -Rub(30);
    std::vector<std::unique_ptr<TPaymentLine>> payments;
    // Placed in the list directly, since a payment of 60 is above the limit of 50 set here.
    payments.push_back(std::make_unique<TPaymentLine>(Pay(pmCash, Rub(60))));
    DistributePayments(payments, *p);
    // The part owes 30, so half of the 60 is taken in the first step.
    EXPECT_EQ(payments[0]->Used, Rub(30));
    DistributeRemainder(payments, *p);  // 30 + 30 is above the limit
    EXPECT_EQ(payments[0]->Used, Rub(30));
    ASSERT_EQ(p->Payments.size(), 1u);
    EXPECT_EQ(p->Payments[0]->Amount, Rub(30));
}

// ---- lines and parts ---------------------------------------------------------------------------

TEST_F(SaleDocument, OpeningOnABlockedShiftIsRefused) {
    PosShift.Status = ssBlocked;
    // The refusal comes with a note, so the cashier learns why no sale starts.
    EXPECT_FALSE(OpenSaleDocument(PosShift, CurrentSaleDocument()));
    EXPECT_EQ(Infos(), std::vector<std::string>{"Смена заблокирована - работа кассира невозможна !"});
}

TEST_F(SaleDocument, OpeningShowsTheFirstPart) {
    TSaleDocument& d = OpenSale();
    EXPECT_EQ(d.State, dsOpen);
    EXPECT_EQ(d.CurrentPart, d.FirstPart.get());
    // The part refers back to its document and to the client block stored inside it, so both
    // pointers are good only as long as the document stays where it is.
    EXPECT_EQ(d.FirstPart->Owner, &d);
    EXPECT_EQ(d.FirstPart->Client, &d.Client);
    EXPECT_EQ(d.Client.Tag, kTagClientBlock);
    // With no employee given, the code is 19 zero digits and not an empty text.
    EXPECT_EQ(d.EmployeeCode, std::string(19, '0'));
    EXPECT_EQ(PosDocument, &d);
    EXPECT_EQ(d.Shift, &PosShift);
    // The old list has to be cleared and the new document shown before its first part is drawn.
    // Calls outside this list are ignored, but a repeated or misplaced one from it fails the
    // comparison.
    const std::vector<std::string> order = {"ClearReceiptList", "ShowSaleDocument", "ResetDocumentView",
                                            "ShowPartSeparator", "ShowPartHeader", "ShowCurrentPart"};
    std::vector<std::string> seen;
    for (const auto& c : Sale.Calls)
        if (std::find(order.begin(), order.end(), c) != order.end()) seen.push_back(c);
    EXPECT_EQ(seen, order);
    EXPECT_EQ(Reg.Count(dcGetStatus), 0);  // no synchronous printing: no reconciliation

    PosSettings.SyncPrinting = 1;
    // Opens the same document object again, this time with synchronous printing, and that is when
    // the registrar is reconciled first.
    ASSERT_TRUE(OpenSaleDocument(PosShift, d));
    EXPECT_EQ(Reg.Count(dcGetStatus), 1);
}

TEST_F(SaleDocument, LinesMoveTheDocumentTotals) {
    TSaleDocument& d = OpenSale();
    ASSERT_TRUE(AddDocLine(&d, Goods("A", Qty(1), Rub(12.30)), false));
    ASSERT_TRUE(AddDocLine(&d, Goods("B", Qty(1), Rub(12.10)), false));
    EXPECT_EQ(d.LinesTotal, Rub(24.40));
    EXPECT_EQ(d.TotalToPay, Rub(24.40));
    // Nothing is paid yet, so the change is the total with its sign turned.
    EXPECT_EQ(d.Change, -Rub(24.40));
    // The discount given to the document lands in its part, together with the user's number and
    // the name cut from 25 to 19 characters.
    ASSERT_TRUE(SetDocManualDiscount(d, std::string(25, 'u'), 4, Pct(5)));
    EXPECT_EQ(d.FirstPart->ManualDiscount, Pct(5));
    EXPECT_EQ(d.FirstPart->DiscountUserName, std::string(19, 'u'));
    EXPECT_EQ(d.FirstPart->DiscountUserNumber, 4);
    // 5 % of 24.40 is 1.22, which leaves 23.18; LinesTotal stays the sum before the discount.
    EXPECT_EQ(d.TotalToPay, Rub(23.18));
    EXPECT_EQ(d.Change, -Rub(23.18));
    EXPECT_EQ(Reg.Records<TMoney>(dcDocumentTotal).back(), Rub(23.18));

    // Lines are counted from 0, so this voids B and leaves A with 12.30.
    EXPECT_TRUE(VoidDocLine(&d, d.FirstPart.get(), 1));
    EXPECT_EQ(d.LinesTotal, Rub(12.30));
    // 4.99 % of 12.30 is 0.61377, so 0.61 comes off.
    EXPECT_EQ(d.TotalToPay, Rub(11.69));  // 0.615 is a half kopeck: 4.99 %
    // A part that is not in the document, a line index past the end and a null document each have
    // to give false.
    auto stranger = NewReceiptPart();
    EXPECT_FALSE(VoidDocLine(&d, stranger.get(), 0));
    EXPECT_FALSE(VoidDocLine(&d, d.FirstPart.get(), 5));
    EXPECT_FALSE(AddDocLine(nullptr, Goods("A", Qty(1), Rub(1)), false));
}

TEST_F(SaleDocument, ClientDiscountChangeRecomputesEveryPart) {
    // The store-wide scale: 3 % from 10.00 on.
    const std::string folder = Dir.Path + "/clients";
    std::filesystem::create_directory(folder);
    {
        // Binary mode keeps the line ending exactly as written on every platform.
        std::FILE* f = std::fopen((folder + "/newcurclient.txt").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("3$shop$1000$3\r\n", f);
        // Closed before the manager is created, so the text is on disk when it is read.
        std::fclose(f);
    }
    TDiscontManager clients(folder, '.');
    PosDiscounts = &clients;
    // Takes the global pointer back even when an ASSERT leaves the test early. It is declared
    // after the manager and so destroyed before it, which means the pointer does not outlive its
    // target.
    struct TUnhook {
        ~TUnhook() { PosDiscounts = nullptr; }
    } unhook;
    // With one line per receipt, the three lines below give three parts.
    PosSettings.MaxLines = 1;
    TSaleDocument& d = OpenSale();
    ASSERT_TRUE(AddDocLine(&d, Goods("A", Qty(1), Rub(5)), false));
    // A discount the first part has not been recomputed for yet: only a
    // recomputation of every part shows it.
    d.FirstPart->ManualDiscount = Pct(10);

    // 7.00: the client percent stays 0, only the document total moves.
    ASSERT_TRUE(AddDocLine(&d, Goods("B", Qty(1), Rub(2)), false));
    EXPECT_EQ(d.Client.DiscountPercent, 0);
    // Still 5.00 in spite of the 10 % just entered, which shows that this part was left alone.
    EXPECT_EQ(d.FirstPart->Total, Rub(5));
    EXPECT_EQ(d.TotalToPay, Rub(7));
    EXPECT_EQ(Sale.CountOf("ShowClientDiscount"), 0);

    // 11.00: the client percent becomes 3 % and every part is recomputed.
    ASSERT_TRUE(AddDocLine(&d, Goods("C", Qty(1), Rub(4)), false));
    EXPECT_EQ(d.Client.DiscountPercent, Pct(3));
    EXPECT_EQ(Sale.CountOf("ShowClientDiscount"), 1);
    // 10 % off 5.00 gives 4.50; the client's 3 % is not taken off on top of it.
    EXPECT_EQ(d.FirstPart->Total, Rub(4.50));
    // 4.50 from the first part and 6.00 from the two other lines.
    EXPECT_EQ(d.TotalToPay, Rub(10.50));
    EXPECT_EQ(d.Change, -Rub(10.50));
}

TEST_F(SaleDocument, SyncPrintingSendsOnlyFirstPartLinesAsTheyAreAdded) {
    PosSettings.SyncPrinting = 1;
    PosSettings.MaxLines = 2;
    TSaleDocument& d = OpenSale();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(AddDocLine(&d, Goods("G", Qty(1), Rub(1)), true));
    // The third line opened a second part, which has to wait, as the registrar still has the first
    // receipt open.
    EXPECT_EQ(Reg.Count(dcSaleLine), 2);
    ASSERT_EQ(d.FollowParts.size(), 1u);
    // The tag records whether a line has been sent; finishing depends on it to know what is still
    // to be sent.
    EXPECT_FALSE(IsRegistered(d.FollowParts[0]->Lines[0]->Tag));
    ASSERT_TRUE(AddDocPayment(&d, Pay(pmCash, Rub(3))));
    ASSERT_TRUE(FinishSaleDocument(PosShift, &d));
    // Finishing adds only the waiting line: 2 + 1 = 3, so the two sent earlier are not sent twice.
    EXPECT_EQ(Reg.Count(dcSaleLine), 3);
}

TEST_F(SaleDocument, SaleOverTheLimitGivesConsecutiveReceipts) {
    // MaxLines 67 and 70 goods lines: two receipts.
    TSaleDocument& d = OpenSale();
    // Read before the lines are added, so the expected numbers do not depend on where the
    // numbering starts.
    const std::int32_t first = d.FirstPart->ReceiptNumber;
    for (int i = 0; i < 70; ++i) ASSERT_TRUE(AddDocLine(&d, Goods("G", Qty(1), Rub(1)), false));
    ASSERT_EQ(d.FollowParts.size(), 1u);
    EXPECT_EQ(d.FirstPart->Lines.size(), 67u);
    EXPECT_EQ(d.FollowParts[0]->Lines.size(), 3u);
    EXPECT_EQ(d.FollowParts[0]->ReceiptNumber, first + 1);
    EXPECT_EQ(d.FollowParts[0]->Owner, &d);
    // The new part becomes the current one, so the screen follows the receipt that takes the
    // lines.
    EXPECT_EQ(d.CurrentPart, d.FollowParts[0].get());
    EXPECT_EQ(d.TotalToPay, Rub(70));
    EXPECT_EQ(Sale.CountOf("ShowPartSeparator"), 2);
    EXPECT_EQ(Sale.CountOf("ShowPartHeader"), 2);
    EXPECT_EQ(NextReceiptPart(&d, d.FirstPart.get()), d.FollowParts[0].get());
    // Null after the last part ends a walk over the receipts.
    EXPECT_EQ(NextReceiptPart(&d, d.FollowParts[0].get()), nullptr);

    // The card's 50 goes to the first receipt of 67, which takes 17 more from the cash. The second
    // receipt needs 3, and the 10 left over become its change.
    ASSERT_TRUE(AddDocPayment(&d, Pay(pmCard, Rub(50), "4276123456789012=2512", "A1")));
    ASSERT_TRUE(AddDocPayment(&d, Pay(pmCash, Rub(30))));
    ASSERT_TRUE(FinishSaleDocument(PosShift, &d));
    EXPECT_EQ(d.State, dsClosed);
    EXPECT_EQ(Reg.ClosedReceipts, 2);

    const auto sales = Sales();
    // Stops before the entries below are read, in case a receipt is missing from the archive.
    ASSERT_EQ(sales.size(), 2u);
    EXPECT_EQ(sales[0].Header.DocNumber, first);
    EXPECT_EQ(sales[1].Header.DocNumber, first + 1);
    EXPECT_EQ(sales[0].Header.Sum, Rub(67));
    EXPECT_EQ(sales[1].Header.Sum, Rub(3));
    EXPECT_EQ(sales[0].Header.NotConfirmed, 0);
    // The change of the whole sale sits on the last receipt.
    EXPECT_EQ(sales[1].Header.Change, Rub(10));
    EXPECT_EQ(PosShift.Status, ssOpen);
    // After both receipts the shift and the registrar must agree, or the next reconciliation would
    // block the shift.
    EXPECT_EQ(PosShift.Totals[0], Reg.SalesTotal);

    // Two receipts of one sale share a single duplicate, whose title gives the range of their
    // numbers.
    ASSERT_EQ(Reg.PrintedTexts.size(), 1u);
    EXPECT_EQ(Utf8(Reg.PrintedTexts[0][0]),
              "ДУБЛИКАТ чеков №№ " + std::to_string(first) + " - " + std::to_string(first + 1));
}

TEST_F(SaleDocument, FollowOnPartThatCannotOpenAddsNothing) {
    PosSettings.MaxLines = 1;
    TSaleDocument& d = OpenSale();
    ASSERT_TRUE(AddDocLine(&d, Goods("G", Qty(1), Rub(1)), false));
    // Blocked between two lines: the first part is open already, but the second line needs a new
    // one.
    PosShift.Status = ssBlocked;
    EXPECT_FALSE(AddDocLine(&d, Goods("H", Qty(1), Rub(1)), false));
    // A part that failed to open must not stay in the list, and its line must not count in the
    // total.
    EXPECT_TRUE(d.FollowParts.empty());
    EXPECT_EQ(d.LinesTotal, Rub(1));
}

// ---- payments of the sale --------------------------------------------------------------------

TEST_F(SaleDocument, PaymentsOfTheSale) {
    TSaleDocument& d = OpenSale();
    ASSERT_TRUE(AddDocLine(&d, Goods("A", Qty(1), Rub(25)), false));

    // 30 is more than the 25 owed. Cash may exceed the debt because change can be given, a card
    // may not, and the refusal comes before the bank is asked.
    EXPECT_FALSE(AddDocPayment(&d, Pay(pmCard, Rub(30))));
    EXPECT_EQ(Infos().back(), "Оплата этого вида не может превышать задолженности по оплате!");
    EXPECT_EQ(Reg.Count(dcAuthorizePayment), 0);

    // Hits only the first authorization; the later card payment goes through without a reset.
    Reg.FailCode = dcAuthorizePayment;
    EXPECT_FALSE(AddDocPayment(&d, Pay(pmCard, Rub(10))));
    EXPECT_EQ(Infos().back(), "Оплата не принята!");
    // A refused payment leaves the sale open and its list empty, so the state moves on only with
    // an accepted payment.
    EXPECT_EQ(d.State, dsOpen);
    EXPECT_TRUE(d.Payments.empty());
    ASSERT_TRUE(AddDocLine(&d, Goods("B", Qty(1), Rub(5)), false));  // goods can still be added
    // Takes the extra 5.00 off again, so the sums below start from a debt of 25.
    ASSERT_TRUE(VoidDocLine(&d, d.FirstPart.get(), 1));

    ASSERT_TRUE(AddDocPayment(&d, Pay(pmCard, Rub(10), "1234567890123456=99")));
    // The refused attempt and the accepted one; the payment above the debt was not sent at all.
    EXPECT_EQ(Reg.Count(dcAuthorizePayment), 2);
    // One payment record of 80 bytes.
    EXPECT_EQ(Reg.Calls.back().Data.size(), 80u);
    ASSERT_TRUE(AddDocPayment(&d, Pay(pmCash, Rub(10))));
    ASSERT_TRUE(AddDocPayment(&d, Pay(pmCash, Rub(10))));
    // The second cash payment is added to the first, so the list has one card line and one cash
    // line of 20.
    EXPECT_EQ(d.Payments.size(), 2u);
    EXPECT_EQ(d.Payments[1]->Amount, Rub(20));
    // 10 by card and 20 in cash against 25.
    EXPECT_EQ(d.Change, Rub(5));
    EXPECT_EQ(d.State, dsPaying);
    EXPECT_FALSE(AddDocLine(&d, Goods("C", Qty(1), Rub(1)), false));  // no lines while paying

    // Cash comes off without the devices; a card is reversed with itself twice.
    Reg.ClearCalls();
    ASSERT_TRUE(CancelLastDocPayment(&d));
    EXPECT_TRUE(Reg.Calls.empty());
    // The merged cash line comes off as a whole, so 10 paid against 25 leaves 15 owed and not 5.
    EXPECT_EQ(d.Change, -Rub(15));
    Reg.FailCode = dcRefundPayment;
    // The log was cleared above, so the count starts again and the next refund is the first.
    Reg.FailNth = 1;
    EXPECT_FALSE(CancelLastDocPayment(&d));
    EXPECT_EQ(Infos().back(), "Отмена оплаты не произведена!");
    // A payment the devices refused to reverse has to stay in the list, as the money is still
    // taken.
    EXPECT_EQ(d.Payments.size(), 1u);
    // Matches no command and so switches the failure off.
    Reg.FailCode = -1;
    ASSERT_TRUE(CancelLastDocPayment(&d));
    ASSERT_EQ(Reg.Calls.back().Code, dcRefundPayment);
    ASSERT_EQ(Reg.Calls.back().Data.size(), 160u);
    // Two records of 80 bytes make up the 160 checked above, so the copy fits exactly.
    TPaymentLine pair[2];
    std::memcpy(pair, Reg.Calls.back().Data.data(), sizeof pair);
    EXPECT_EQ(pair[0].Amount, Rub(10));
    // Compares the records byte for byte, which covers the fields not named here.
    EXPECT_EQ(std::memcmp(&pair[0], &pair[1], sizeof pair[0]), 0);
    // With the last payment gone the sale is open for goods again.
    EXPECT_EQ(d.State, dsOpen);
    EXPECT_EQ(d.Change, -Rub(25));
    // With no payment left there is nothing to cancel, and the answer is false.
    EXPECT_FALSE(CancelLastDocPayment(&d));
}

// ---- finishing ---------------------------------------------------------------------------------

TEST_F(SaleDocument, CashSaleFinishesWithoutDuplicate) {
    TSaleDocument& d = OpenSale();
    ASSERT_TRUE(AddDocLine(&d, Goods("A", Qty(1), Rub(25)), false));
    ASSERT_TRUE(AddDocPayment(&d, Pay(pmCash, Rub(30))));
    ASSERT_TRUE(FinishSaleDocument(PosShift, &d));
    EXPECT_EQ(d.State, dsClosed);
    // A closed sale has no current part any more, though its parts can still be read.
    EXPECT_EQ(d.CurrentPart, nullptr);
    EXPECT_TRUE(d.Completed);
    EXPECT_EQ(Reg.Count(dcPrintText), 0);
    EXPECT_EQ(Sale.Status.back(), "Чек завершен");
    // The whole 30 counts as handed out, including the 5 given back as change.
    EXPECT_EQ(d.Payments[0]->Used, Rub(30));
    // Only the end of the log matters: after a finished sale the screen returns to the goods
    // sections.
    const std::vector<std::string> tail(Sale.Calls.end() - 3, Sale.Calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"SetSelectedSection:2147483647", "ShowSections:0", "SelectSection:0"}));
    // A finished sale is not finished again.
    EXPECT_FALSE(FinishSaleDocument(PosShift, &d));
    // The second call was refused before it could register or archive anything again.
    EXPECT_EQ(Sales().size(), 1u);
}

TEST_F(SaleDocument, FailedPartMakesTheFinishAFailure) {
    TSaleDocument& d = OpenSale();
    ASSERT_TRUE(AddDocLine(&d, Goods("A", Qty(1), Rub(25)), false));
    ASSERT_TRUE(AddDocPayment(&d, Pay(pmCash, Rub(30))));
    Reg.FailCode = dcGetStatus;  // the reconciliation after registering
    EXPECT_FALSE(FinishSaleDocument(PosShift, &d));
    // The part's failure has to reach the document, because the caller sees only the overall
    // result.
    EXPECT_EQ(d.State, dsCheckFailed);
    EXPECT_EQ(d.FirstPart->State, dsCheckFailed);
    EXPECT_EQ(PosShift.Status, ssBlocked);
    // The cashier must not read that the receipt is complete, and the screen must not go on to the
    // next sale.
    EXPECT_EQ(std::find(Sale.Status.begin(), Sale.Status.end(), "Чек завершен"), Sale.Status.end());
    EXPECT_EQ(Sale.CountOf("ShowSections:0"), 0);
    // What the registrar holds reached the archive, not confirmed.
    const auto sales = Sales();
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales[0].Header.NotConfirmed, 1);
    // The next sale starts only after the shift is continued.
    EXPECT_FALSE(OpenSaleDocument(PosShift, d));
}

// The second part is attempted although the first one failed, so the states of both parts and of
// the shift have to be right after a chain of failures.
TEST_F(SaleDocument, FailedFirstPartDoesNotStopTheSecond) {
    PosSettings.MaxLines = 1;
    TSaleDocument& d = OpenSale();
    ASSERT_TRUE(AddDocLine(&d, Goods("A", Qty(1), Rub(2)), false));
    ASSERT_TRUE(AddDocLine(&d, Goods("B", Qty(1), Rub(3)), false));
    ASSERT_TRUE(AddDocPayment(&d, Pay(pmCash, Rub(5))));
    Reg.FailCode = dcSalePayment;  // the first part's payment
    EXPECT_FALSE(FinishSaleDocument(PosShift, &d));
    // The first receipt got as far as closing and stopped at its payment, which keeps it open on
    // the registrar.
    EXPECT_EQ(d.FirstPart->State, dsClosing);
    EXPECT_EQ(d.FollowParts[0]->State, dsCheckFailed);  // the registrar still holds part one open
    EXPECT_EQ(PosShift.Status, ssBlocked);
    EXPECT_EQ(d.State, dsCheckFailed);
}

TEST_F(SaleDocument, AbortCancelsEveryPartLastFirst) {
    PosSettings.MaxLines = 1;
    PosSettings.SyncPrinting = 1;
    TSaleDocument& d = OpenSale();
    ASSERT_TRUE(AddDocLine(&d, Goods("A", Qty(1), Rub(2)), true));
    ASSERT_TRUE(AddDocLine(&d, Goods("B", Qty(1), Rub(3)), true));
    // Pays only 1 of the 5 owed, since a sale has to be abortable in the middle of paying.
    ASSERT_TRUE(AddDocPayment(&d, Pay(pmCash, Rub(1))));
    // Both logs are emptied, so the checks below see the commands and screen calls of the abort
    // alone.
    Reg.ClearCalls();
    Sale.Calls.clear();
    ASSERT_TRUE(AbortSaleDocument(PosShift, &d));
    EXPECT_EQ(d.State, dsCancelled);
    EXPECT_EQ(d.CurrentPart, nullptr);
    EXPECT_EQ(d.FirstPart->State, dsCancelled);
    EXPECT_EQ(d.FollowParts[0]->State, dsCancelled);
    // Only the first part was open on the registrar.
    EXPECT_EQ(Reg.Codes(), (std::vector<std::uint8_t>{dcGetStatus, dcCancelDocument, dcGetStatus}));
    EXPECT_EQ(d.Payments.size(), 1u);  // the sale's own payments stay
    // The screen marks both parts, also the one that the registrar knows nothing about.
    EXPECT_EQ(Sale.CountOf("ShowPartCancelled"), 2);
    // Nothing to abort counts as success, so a caller need not test for a document first.
    EXPECT_TRUE(AbortSaleDocument(PosShift, nullptr));
}

// ---- duplicate -----------------------------------------------------------------------------------

TEST_F(SaleDocument, CardSalePrintsTheDuplicate) {
    TSaleDocument& d = OpenSale();
    ASSERT_TRUE(AddDocLine(&d, Goods(plat::Utf8ToCp1251("Хлеб"), Qty(2), Rub(12.20)), false));
    ASSERT_TRUE(SetDocManualDiscount(d, "Senior", 2, Pct(5)));
    ASSERT_TRUE(AddDocPayment(&d, Pay(pmCard, Rub(20), "4276123456789012=25121010000", "123456")));
    ASSERT_TRUE(AddDocPayment(&d, Pay(pmCash, Rub(5))));
    // Taken while the sale is open, for use in the expected title.
    const std::int32_t number = d.FirstPart->ReceiptNumber;
    const std::int32_t docsBefore = History->Header.DocCounter;
    ASSERT_TRUE(FinishSaleDocument(PosShift, &d));
    EXPECT_EQ(d.State, dsClosed);
    ASSERT_EQ(Reg.PrintedTexts.size(), 1u);
    std::vector<std::string> printed;
    for (const auto& t : Reg.PrintedTexts[0]) printed.push_back(Utf8(t));
    // The figures follow from the sale: 2 × 12.20 = 24.40, less 5 % (1.22) is 23.18, and 20 + 5 −
    // 23.18 = 1.82 in change. The goods line shows its sum before the discount. The blanks are
    // part of the fixed column widths, so they count in the comparison, and the last six lines
    // leave room for name and signature.
    const std::vector<std::string> expected = {
        "ДУБЛИКАТ чека № " + std::to_string(number),
        "Хлеб" + std::string(36, ' '),
        "Кол 2      Ц 12.20      Сум 24.40       ",
        "ВСЕГО по чеку = 24.40         ",
        "СКИДКА 5    % = 1.22          ",
        "ВСЕГО к оплате = 23.18         ",
        "КАРТА № ************9012" + std::string(24, ' '),
        "СУММА 20.00          ДОК № 123456",
        "НАЛИЧНЫЕ СУММА 5.00          ",
        "СДАЧА 1.82          ",
        "ФИО", "", "", "ПОДПИСЬ", "", "",
    };
    EXPECT_EQ(printed, expected);
    // The text document took a number; the reconciliation after it passed.
    EXPECT_EQ(History->Header.DocCounter, docsBefore + 2);
    // The shift has to take over the new counter before it is reconciled, or the number used by
    // the duplicate would look like a difference.
    EXPECT_EQ(PosShift.DocCounter, History->Header.DocCounter);
    EXPECT_EQ(Reg.Calls.back().Code, dcGetStatus);
    EXPECT_EQ(PosShift.Status, ssOpen);
    EXPECT_EQ(Sale.Status.back(), "Чек завершен");
}

TEST_F(SaleDocument, DuplicateDiscountPercentIsTruncated) {
    // With no goods lines the indexes are fixed: 0 is the title, 1 the total and 2 the discount.
    auto d = NewSaleDocument();
    d->FirstPart->ReceiptNumber = 5;
    d->LinesTotal = Rub(2.70);
    d->TotalToPay = Rub(2.57);
    const auto lines = BuildDuplicateText(*d);
    ASSERT_GE(lines.size(), 3u);
    // 0.13 of 2.70 is 4.8148 %, of which 4.81 is printed.
    EXPECT_EQ(Utf8(lines[2]), "СКИДКА 4.81 % = 0.13          ");

    // A surcharge prints no discount; no lines total prints a zero percent.
    d->TotalToPay = Rub(3);
    // The amount to pay moves up to index 1, so without a discount the line with the total before
    // it is left out too.
    EXPECT_EQ(Utf8(BuildDuplicateText(*d)[1]), "ВСЕГО к оплате = 3.00          ");
    // A zero total cannot serve as a divisor, so the percentage is printed as 0, while the sum is
    // still the difference 0 − (−1) = 1.00.
    d->LinesTotal = 0;
    d->TotalToPay = -Rub(1);
    EXPECT_EQ(Utf8(BuildDuplicateText(*d)[2]), "СКИДКА 0    % = 1.00          ");
}

// In the Russian regional settings the duplicate's %n sums are grouped by
// thousands with the decimal comma, while its %f and %g figures are not grouped.
TEST_F(SaleDocument, DuplicateGroupsItsSumsInTheRussianLocale) {
    auto d = NewSaleDocument();
    d->FirstPart->ReceiptNumber = 7;
    // Added to the part directly, which computes no totals; the sums below are therefore set by
    // hand to match 1234.5 × 10 = 12345.
    d->FirstPart->Lines.push_back(std::make_unique<TSaleLine>(Goods(plat::Utf8ToCp1251("Сахар"), Qty(1234.5), Rub(10))));
    d->LinesTotal = Rub(12345);
    // 12345 less 5 % (617.25).
    d->TotalToPay = Rub(11727.75);
    d->Payments.push_back(std::make_unique<TPaymentLine>(Pay(pmCard, Rub(10000), "4276123456789012=2512", "123456")));
    d->Payments.push_back(std::make_unique<TPaymentLine>(Pay(pmCash, Rub(3000))));
    // 10000 by card and 3000 in cash, less the 11727.75 to pay.
    d->Change = Rub(1272.25);
    std::vector<std::string> printed;
    {
        TRussianNumbers ru;
        if (!ru) GTEST_SKIP() << ru.SkipReason();
        // The text has to be built while the Russian settings are in force; the comparison can
        // wait until the block has ended.
        for (const std::string& line : BuildDuplicateText(*d)) printed.push_back(Utf8(line));
    }
    const std::vector<std::string> expected = {
        "ДУБЛИКАТ чека № 7",
        "Сахар" + std::string(35, ' '),
        "Кол 1234,5 Ц 10,00      Сум 12345,00    ",
        "ВСЕГО по чеку = 12 345,00     ",
        "СКИДКА 5    % = 617,25        ",
        "ВСЕГО к оплате = 11 727,75     ",
        "КАРТА № ************9012" + std::string(24, ' '),
        "СУММА 10 000,00      ДОК № 123456",
        "НАЛИЧНЫЕ СУММА 3 000,00      ",
        "СДАЧА 1 272,25      ",
        "ФИО", "", "", "ПОДПИСЬ", "", "",
    };
    EXPECT_EQ(printed, expected);
}

// Everything from the equals sign on is dropped before the masking, otherwise the last four
// characters would come from the data behind the number. 16 digits give 12 asterisks and 4 digits,
// a number of four is printed as it is, and an empty one stays empty.
TEST_F(SaleDocument, CardNumberIsMaskedToItsLastFourDigits) {
    const struct {
        const char* Text;
        const char* Printed;
    } cases[] = {
        {"4276123456789012=2512101", "************9012"},
        {"4276123456789012", "************9012"},
        {"1234", "1234"},
        {"=2512", ""},
        {"", ""},
    };
    // The card text is added to the message to tell which row failed.
    for (const auto& c : cases) EXPECT_EQ(MaskedCardNumber(Pay(pmCard, 0, c.Text)), c.Printed) << c.Text;
}

TEST_F(SaleDocument, UnprintedDuplicateBlocksTheShift) {
    TSaleDocument& d = OpenSale();
    ASSERT_TRUE(AddDocLine(&d, Goods("A", Qty(1), Rub(25)), false));
    ASSERT_TRUE(AddDocPayment(&d, Pay(pmCard, Rub(25), "1111222233334444")));
    // The sale itself goes through and only the printing of the duplicate fails, which the card
    // payment makes necessary.
    Reg.FailCode = dcPrintText;
    EXPECT_FALSE(FinishSaleDocument(PosShift, &d));
    EXPECT_EQ(d.State, dsCheckFailed);
    // The receipt is closed and stays so; the failure shows in the document and in the shift.
    EXPECT_EQ(d.FirstPart->State, dsClosed);
    EXPECT_EQ(PosShift.Status, ssBlocked);
    EXPECT_EQ(Infos().back(), "По причине ошибки при печати дубликата\r\nсмена заблокирована !");
    EXPECT_EQ(Sale.Status.back(), "Ошибка при печати дубликата!");
    // As after a failed part, the screen does not go on to the next sale.
    EXPECT_EQ(Sale.CountOf("ShowSections:0"), 0);
}

TEST_F(SaleDocument, VoucherAndStaffMealPrintNoDuplicate) {
    // Both means are paid exactly, so neither sale has any change. The second pass also shows that
    // a new sale can be opened right after a finished one.
    for (TPaymentMeans means : {pmVoucher, pmDinner}) {
        TSaleDocument& d = OpenSale();
        ASSERT_TRUE(AddDocLine(&d, Goods("A", Qty(1), Rub(5)), false));
        ASSERT_TRUE(AddDocPayment(&d, Pay(means, Rub(5))));
        ASSERT_TRUE(FinishSaleDocument(PosShift, &d));
        EXPECT_EQ(Sale.Status.back(), "Чек завершен");
    }
    // Counted after the loop, so it covers both sales.
    EXPECT_EQ(Reg.Count(dcPrintText), 0);
    EXPECT_EQ(Sales().size(), 2u);
}

}  // namespace
