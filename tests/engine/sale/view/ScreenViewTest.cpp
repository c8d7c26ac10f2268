// The view layer on its own: line texts, the receipt list's insert, replace
// and delete rules driven call by call as the engine makes them, selection,
// scrolling, form switching and the return form's refund lines.
#include <clocale>
#include <cstring>
#include <memory>

#include "CashPrcs.h"
#include "Cp1251.h"
#include "Locale.h"
#include "LongCheck.h"
#include "POSStat.h"
#include "RecordingView.h"
#include "RetCheck.h"
#include "RussianNumbers.h"
#include "SalesDoc.h"
#include "SessnMng.h"
#include "ShowNote.h"
#include "ViewFixture.h"

using namespace viewtest;

namespace {

// Money, quantities and percentages share one scale of 10000 to the unit. The cast drops the
// fraction towards zero, so half a step is added away from zero first: 1.235 becomes 12350 and
// -0.5 becomes -5000.
constexpr TMoney Rub(double r) { return static_cast<TMoney>(r * 10000.0 + (r >= 0 ? 0.5 : -0.5)); }

TSaleLine Goods(const std::string& utf8Name, TMoney quantity, TMoney price = Rub(1)) {
    TSaleLine l{};
    // Name is a fixed field filled with spaces and not terminated, so a longer name is cut to the
    // field and a shorter one is followed by blanks.
    std::memset(l.Name, ' ', sizeof l.Name);
    const std::string name = plat::Utf8ToCp1251(utf8Name);
    std::memcpy(l.Name, name.data(), std::min(name.size(), sizeof l.Name));
    l.Quantity = quantity;
    l.Price = price;
    l.Sum = quantity / 10000 * price;
    return l;
}

TPaymentLine Pay(TPaymentMeans means, TMoney amount) {
    TPaymentLine p{};
    p.Means = means;
    p.Amount = amount;
    return p;
}

// ---- texts ----------------------------------------------------------------------------------

struct TTextCase {
    const char* Name;
    // Worked out when the table is built, before a test body runs, so the locale tests further
    // down can't change these texts.
    std::string Got;
    std::string Expected;
};

class LineTexts : public ::testing::TestWithParam<TTextCase> {};

TEST_P(LineTexts, AreExact) {
    EXPECT_EQ(GetParam().Got, GetParam().Expected);
    // A shown row fills the list's width of 22. Chars counts characters, not bytes, since a
    // Cyrillic letter takes two bytes in UTF-8. The empty text is let through for a grand total of
    // zero or less, which has no text.
    if (!GetParam().Expected.empty()) {
        EXPECT_EQ(Chars(GetParam().Got), 22);
    }
}

// A quantity of exactly 1 is left out and the name may use all 22 characters; " x 0.5" takes 6 and
// leaves 16. Discounts are shown with the sign turned: 10.00 off reads -10.00, a surcharge held as
// -3.25 reads 3.25.
INSTANTIATE_TEST_SUITE_P(
    Receipt, LineTexts,
    ::testing::Values(
        TTextCase{"FirstHeader", FormatPartHeader(12), "  Чек № 000012        "},
        TTextCase{"FollowHeader", FormatFollowPartHeader(13, 2), "  Чек № 000013 ( 2)   "},
        TTextCase{"FollowHeaderTwoDigits", FormatFollowPartHeader(999999, 12), "  Чек № 999999 (12)   "},
        TTextCase{"OneUnitIsTheNameOnly", FormatGoodsLine(Goods("Молоко", Rub(1))), "Молоко                "},
        TTextCase{"OneUnitLongName", FormatGoodsLine(Goods("Сок яблочный осветлённый 1л", Rub(1))),
                  "Сок яблочный осветлённ"},
        TTextCase{"TwoUnits", FormatGoodsLine(Goods("Сок яблочный осветлённый", Rub(2))), "Сок яблочный освет x 2"},
        TTextCase{"HalfUnit", FormatGoodsLine(Goods("Сок яблочный осветлённый", Rub(0.5))),
                  "Сок яблочный осв x 0.5"},
        TTextCase{"Compensating", FormatGoodsLine(Goods("Хлеб", Rub(-1))), "Хлеб              x -1"},
        TTextCase{"ThreeDecimals", FormatGoodsLine(Goods("Сыр", Rub(1.235))), "Сыр            x 1.235"},
        TTextCase{"Subtotal", FormatSubtotal(Rub(1234.5)), "   ПОДИТОГ:    1234.50"},
        TTextCase{"Discount", FormatDiscount(Rub(5), Rub(10)), "СКИДКА  5.00%:  -10.00"},
        TTextCase{"Surcharge", FormatDiscount(Rub(12.5), Rub(-3.25)), "СКИДКА 12.50%:    3.25"},
        TTextCase{"PartTotal", FormatPartTotal(Rub(190)), "      ИТОГ:     190.00"},
        TTextCase{"CashPayment", FormatPaymentLine(Pay(pmCash, Rub(200))), "наличные руб    200.00"},
        TTextCase{"CardPayment", FormatPaymentLine(Pay(pmCard, Rub(50.05))), "магн. карта      50.05"},
        TTextCase{"VoucherPayment", FormatPaymentLine(Pay(pmVoucher, Rub(7))), "обеды руб         7.00"},
        TTextCase{"DinnerPayment", FormatPaymentLine(Pay(pmDinner, Rub(7))), "обеды руб         7.00"},
        TTextCase{"UnlabelledMeans", FormatPaymentLine(Pay(3, Rub(1))), "                  1.00"},
        TTextCase{"PartChange", FormatPartChange(Rub(10)), "     СДАЧА:      10.00"},
        TTextCase{"GrandTotal", FormatGrandTotal(Rub(70)), "ОБЩИЙ ИТОГ:      70.00"},
        TTextCase{"GrandTotalZero", FormatGrandTotal(0), ""},
        TTextCase{"GrandTotalNegative", FormatGrandTotal(Rub(-1)), ""},
        TTextCase{"DocumentChange", FormatDocumentChange(Rub(0)), "     СДАЧА:       0.00"},
        TTextCase{"DocumentChangeNegative", FormatDocumentChange(Rub(-0.5)), "     СДАЧА:      -0.50"},
        TTextCase{"PartCancelMark", kPartCancelMark, "***  О Т М Е Н А  *** "},
        TTextCase{"PartSeparator", kPartSeparator, "      * * * * *       "},
        TTextCase{"EndOfParts", kEndOfParts, "======================"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The width is a minimum and not a limit: 12345678.90 needs 11 characters and gets them in a field
// of 9, so the row grows rather than lose digits. Quantities drop trailing zeros.
TEST(ViewTexts, MoneyKeepsWholeKopecksAndGrowsPastItsField) {
    EXPECT_EQ(FormatMoney2(Rub(0.005), 9), "     0.01");  // a half kopeck rounds up
    EXPECT_EQ(FormatMoney2(Rub(-0.005), 9), "    -0.01");
    EXPECT_EQ(FormatMoney2(Rub(12345678.9), 9), "12345678.90");
    EXPECT_EQ(FormatQuantity(Rub(10)), "10");
    EXPECT_EQ(FormatQuantity(Rub(-0.25)), "-0.25");
    EXPECT_EQ(kDashes57, kHeaderSeparator);
}

// The regional decimal separator reaches every money and quantity field.
TEST(ViewTexts, RegionalCommaWhereTheLocaleHasOne) {
    const char* found = nullptr;
    // Systems name the same locale differently, so the first name that setlocale accepts is used.
    // A refused name changes nothing, so the skip below has nothing to put back.
    for (const char* n : {"ru_RU.UTF-8", "ru_RU.utf8", "ru_RU.CP1251", "ru_RU"})
        if (std::setlocale(LC_NUMERIC, n)) {
            found = n;
            break;
        }
    if (!found) GTEST_SKIP() << "no Russian locale installed";
    plat::ReloadLocale();
    // The texts are collected under the Russian locale and checked after the C locale is back, so
    // the tests that follow find the decimal point again.
    const std::string half = FormatGoodsLine(Goods("Сок яблочный осветлённый", Rub(0.5)));
    const std::string total = FormatPartTotal(Rub(190.5));
    const std::string discount = FormatDiscount(Rub(5), Rub(10));
    std::setlocale(LC_NUMERIC, "C");
    plat::ReloadLocale();
    EXPECT_EQ(half, "Сок яблочный осв x 0,5");
    EXPECT_EQ(total, "      ИТОГ:     190,50");
    EXPECT_EQ(discount, "СКИДКА  5,00%:  -10,00");
}

// The receipt list writes its money with the regional decimal separator and
// no thousands separator, the document's totals included, whatever the size.
TEST(ViewTexts, ReceiptListMoneyIsNotGroupedInTheRussianLocale) {
    std::vector<std::pair<std::string, std::string>> texts;
    {
        // Formatting happens inside this object's scope and the comparison after it, so the table
        // keeps finished strings. The grand total outgrows its field: 1234567,89 has 10 characters
        // for 9 places, which makes that row 23 wide.
        TRussianNumbers ru;
        if (!ru) GTEST_SKIP() << ru.SkipReason();
        texts = {
            {FormatSubtotal(Rub(12345.6)), "   ПОДИТОГ:   12345,60"},
            {FormatDiscount(Rub(5), Rub(617.28)), "СКИДКА  5,00%: -617,28"},
            {FormatPartTotal(Rub(11728.32)), "      ИТОГ:   11728,32"},
            {FormatPaymentLine(Pay(pmCash, Rub(2000))), "наличные руб   2000,00"},
            {FormatPartChange(Rub(1271.68)), "     СДАЧА:    1271,68"},
            {FormatGrandTotal(Rub(1234567.89)), "ОБЩИЙ ИТОГ:  1234567,89"},
            {FormatDocumentChange(Rub(1271.68)), "     СДАЧА:    1271,68"},
            {FormatGoodsLine(Goods("Сахар", Rub(1234.5))), "Сахар         x 1234,5"},
        };
    }
    for (const auto& [text, expected] : texts) EXPECT_EQ(text, expected);
}

TEST(ViewTexts, HeaderLine) {
    EXPECT_EQ(FormatHeaderLine(7, 42, "Иванова"), "Касса 07 смена 00042   кассир Иванова");
}

TEST(ViewTexts, PaymentMeansLabelsByMeans) {
    struct TCase {
        TPaymentMeans Means;
        const char* Prompt;
        const char* Label;
    };
    // The table runs past both ends, to -1 and 9, because means without a text must give empty
    // strings there as well as in the gaps.
    const TCase cases[] = {
        {0, "", ""},
        {pmCard, "РЕЖИМ ОПЛАТЫ ЧЕКА (магн. карта)", "магн. карта"},
        {2, "", ""},
        {3, "", ""},
        {4, "", ""},
        {pmVoucher, "РЕЖИМ ОПЛАТЫ ЧЕКА (обеды)", "обеды руб"},
        {pmDinner, "РЕЖИМ ОПЛАТЫ ЧЕКА (обеды)", "обеды руб"},
        {7, "", ""},
        {pmCash, "РЕЖИМ ОПЛАТЫ ЧЕКА (наличные)", "наличные руб"},
        {9, "", ""},
        {-1, "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Means);
        EXPECT_EQ(MeansPrompt(c.Means), c.Prompt);
        EXPECT_EQ(MeansLabel(c.Means), c.Label);
    }
}

// ---- the receipt list, call by call --------------------------------------------------------------

class ReceiptList : public ::testing::Test {
protected:
    // The tests here play the engine: helpers such as Line change the document and make the
    // matching view calls, since the view draws from the document's data and keeps its row
    // positions there, ListPos in a part and ListInsertPos in the document.
    void SetUp() override {
        ResetPosStat();
        Shift.DeskNumber = 3;
        Shift.ShiftNumber = 17;
        SetSaleView(&View);
        Doc = NewSaleDocument();
        // Calls such as InsertItemLine pass just the part; the Owner link leads from there to the
        // document whose positions must move.
        Doc->FirstPart->Owner = Doc.get();
        Doc->FirstPart->ReceiptNumber = 12;
    }
    // View is a member of the fixture, so the global pointer to it must be cleared before the
    // fixture goes.
    void TearDown() override { SetSaleView(nullptr); }

    // As OpenSaleDocument: reset, separator, header, shown.
    void Open() {
        // The old rows go first, then the document is made known and its positions reset, so that
        // the block starts at row 0. For the first part the separator call adds no row.
        View.ClearReceiptList();
        View.ShowSaleDocument(Doc.get());
        View.ResetDocumentView(Shift, *Doc);
        View.ShowPartSeparator(*Doc, *Doc->FirstPart);
        View.ShowPartHeader(Shift, *Doc->FirstPart);
        // ShowCurrentPart selects by CurrentPart, so it is set first; with a null one nothing
        // would be selected.
        Doc->CurrentPart = Doc->FirstPart.get();
        View.ShowCurrentPart(*Doc);
    }
    // As AddDocLine when the current part is full.
    TReceiptPart& Follow() {
        auto p = NewReceiptPart();
        p->Owner = Doc.get();
        p->ReceiptNumber = Doc->FirstPart->ReceiptNumber + static_cast<int>(Doc->FollowParts.size()) + 1;
        // The part has to be in FollowParts before its header is shown, because the ordinal in
        // brackets comes from its place in the document; a part not found there is reported and
        // shown as ( 0).
        Doc->FollowParts.push_back(std::move(p));
        TReceiptPart& added = *Doc->FollowParts.back();
        View.ShowPartSeparator(*Doc, added);
        View.ShowPartHeader(Shift, added);
        Doc->CurrentPart = &added;
        View.ShowCurrentPart(*Doc);
        return added;
    }
    // As AddPartLine and SetPartTotal.
    void Line(TReceiptPart& part, const std::string& name, TMoney qty = Rub(1), TMoney price = Rub(10)) {
        part.Lines.push_back(std::make_unique<TSaleLine>(Goods(name, qty, price)));
        View.InsertItemLine(part, *part.Lines.back());
        // LinesSum stays the sum before the discount, and Total is brought up to date before the
        // call below, which writes it into the total row.
        part.LinesSum += part.Lines.back()->Sum;
        part.Total = part.LinesSum - part.DiscountAmount;
        View.ShowPartTotal(part);
    }
    void DocPayment(const TPaymentLine& p) {
        Doc->Payments.push_back(std::make_unique<TPaymentLine>(p));
        View.InsertPaymentLine(*Doc, static_cast<int>(Doc->Payments.size()) - 1);
    }
    void PartPayment(TReceiptPart& part, const TPaymentLine& p) {
        part.Payments.push_back(std::make_unique<TPaymentLine>(p));
        View.InsertPartPaymentLine(Doc.get(), part, static_cast<int>(part.Payments.size()) - 1);
    }

    TRecordingView Notes;
    TRecordingList List;
    TRecordingList Returns;
    TRecordingForms Forms;
    TScreenView View{&List, &Returns, &Forms};
    TShiftRecord Shift{};
    std::unique_ptr<TSaleDocument> Doc;
};

TEST_F(ReceiptList, NewSaleStartsWithHeaderSeparatorAndBlankTotal) {
    Open();
    EXPECT_EQ(List.Lines, (std::vector<std::string>{"  Чек № 000012        ", kDashes57, ""}));
    EXPECT_EQ(Doc->ListInsertPos, 3);
    EXPECT_EQ(Doc->FirstPart->ListPos, 0);
    EXPECT_EQ(Forms.Caption(sfCashier, "Panel8"), "Касса 03 смена 00017   кассир ");
    EXPECT_EQ(View.ShownDocument(), Doc.get());

    Line(*Doc->FirstPart, "Молоко");
    EXPECT_EQ(List.Lines, (std::vector<std::string>{"  Чек № 000012        ", "Молоко                ",
                                                    kDashes57, "      ИТОГ:      10.00"}));
    EXPECT_EQ(Doc->ListInsertPos, 4);
    EXPECT_EQ(List.Sel, 2);  // the separator under the goods lines
    EXPECT_EQ(List.Top, 0);
}

TEST_F(ReceiptList, VoidedLineLeavesTheList) {
    Open();
    TReceiptPart& p = *Doc->FirstPart;
    for (const char* n : {"A", "B", "C"}) Line(p, n);
    // The view is told while the line is still in the part, and the line is erased afterwards.
    // Index 1 counts goods lines, so with the header above them row 2 goes.
    View.DeleteItemLine(p, 1);
    p.Lines.erase(p.Lines.begin() + 1);
    EXPECT_EQ(List.Lines[1].substr(0, 1), "A");
    EXPECT_EQ(List.Lines[2].substr(0, 1), "C");
    EXPECT_EQ(List.Lines[3], kDashes57);
    EXPECT_EQ(Doc->ListInsertPos, 5);
}

TEST_F(ReceiptList, DiscountLinesComeAndGoAboveTheTotal) {
    Open();
    TReceiptPart& p = *Doc->FirstPart;
    Line(p, "A", Rub(1), Rub(200));
    p.DiscountAmount = Rub(10);
    p.DiscountPercent = Rub(5);
    // Two rows go in between separator and total, and ListInsertPos moves from 4 to 6. The flag
    // kListSubtotalShown records that they are there, so the next call replaces them instead of
    // adding two more.
    View.ShowSubtotalDiscount(p);
    p.Total = Rub(190);
    View.ShowPartTotal(p);
    const std::vector<std::string> withDiscount = {"  Чек № 000012        ", "A                     ", kDashes57,
                                                   "   ПОДИТОГ:     200.00", "СКИДКА  5.00%:  -10.00",
                                                   "      ИТОГ:     190.00"};
    EXPECT_EQ(List.Lines, withDiscount);
    EXPECT_EQ(Doc->ListInsertPos, 6);
    EXPECT_EQ(p.ListFlags & kListSubtotalShown, kListSubtotalShown);

    // A changed discount replaces the two lines in place.
    p.DiscountAmount = Rub(20);
    p.DiscountPercent = Rub(10);
    View.ShowSubtotalDiscount(p);
    EXPECT_EQ(List.Lines[4], "СКИДКА 10.00%:  -20.00");
    EXPECT_EQ(List.Count(), 6);

    p.DiscountAmount = 0;
    p.DiscountPercent = 0;
    // A zero discount takes both rows out, moves the insert position back to 4 and clears the
    // flag, which makes the repeated call at the end do nothing.
    View.ShowSubtotalDiscount(p);
    p.Total = Rub(200);
    View.ShowPartTotal(p);
    EXPECT_EQ(List.Lines, (std::vector<std::string>{"  Чек № 000012        ", "A                     ", kDashes57,
                                                    "      ИТОГ:     200.00"}));
    EXPECT_EQ(Doc->ListInsertPos, 4);
    EXPECT_EQ(p.ListFlags, 0u);

    // No discount and none shown: nothing.
    View.ShowSubtotalDiscount(p);
    EXPECT_EQ(List.Count(), 4);
}

TEST_F(ReceiptList, OnePartDocumentShowsDocumentPaymentsAndChange) {
    Open();
    TReceiptPart& p = *Doc->FirstPart;
    Line(p, "A", Rub(1), Rub(70));
    const std::vector<std::string> before = List.Lines;

    // Part payment and part change have no place in a one-part document.
    PartPayment(p, Pay(pmCash, Rub(100)));
    p.Change = Rub(30);
    View.ShowPartChange(p);
    View.UpdatePartPaymentLine(Doc.get(), p, 0);
    View.DeletePartPaymentLine(Doc.get(), p, 0);
    View.ShowGrandTotal(*Doc);
    EXPECT_EQ(List.Lines, before);
    EXPECT_EQ(p.ListFlags, 0u);

    DocPayment(Pay(pmCard, Rub(50)));
    DocPayment(Pay(pmCash, Rub(30)));
    // 50.00 + 30.00 paid for 70.00 gives 10.00 back. Raising the cash to 50.00 below makes the
    // change 30.00, and both rows are rewritten in place.
    Doc->Change = Rub(10);
    View.ShowDocumentChange(*Doc);
    std::vector<std::string> expected = before;
    expected.push_back("магн. карта      50.00");
    expected.push_back("наличные руб     30.00");
    expected.push_back("     СДАЧА:      10.00");
    EXPECT_EQ(List.Lines, expected);

    // Cash merged into its entry, the change line replaced.
    Doc->Payments[1]->Amount = Rub(50);
    View.UpdatePaymentLine(*Doc, 1);
    Doc->Change = Rub(30);
    View.ShowDocumentChange(*Doc);
    EXPECT_EQ(List.Lines[5], "наличные руб     50.00");
    EXPECT_EQ(List.Lines[6], "     СДАЧА:      30.00");

    // The last payment cancelled: its line goes, then the change line once money is due.
    View.DeletePaymentLine(*Doc, 1);
    Doc->Payments.pop_back();
    Doc->Change = Rub(-20);
    View.ShowDocumentChange(*Doc);
    expected.resize(before.size() + 1);
    EXPECT_EQ(List.Lines, expected);
    EXPECT_EQ(Doc->ListFlags, 0u);
    View.ShowDocumentChange(*Doc);
    EXPECT_EQ(List.Lines, expected);
}

TEST_F(ReceiptList, SecondPartOpensBelowTheFirst) {
    Open();
    Line(*Doc->FirstPart, "A", Rub(1), Rub(2));
    TReceiptPart& second = Follow();
    EXPECT_EQ(List.Lines, (std::vector<std::string>{"  Чек № 000012        ", "A                     ", kDashes57,
                                                    "      ИТОГ:       2.00", "      * * * * *       ",
                                                    "  Чек № 000013 ( 2)   ", kDashes57, "", "======================",
                                                    ""}));
    EXPECT_EQ(second.ListPos, 5);
    // With a second part the insert position is no longer the list's end: it names the ===== row,
    // here 8, and the blank row after it waits for the grand total.
    EXPECT_EQ(Doc->ListInsertPos, 8);

    Line(second, "B", Rub(2), Rub(3));
    Doc->TotalToPay = Rub(8);
    View.ShowGrandTotal(*Doc);
    EXPECT_EQ(List.Line(6), "B                  x 2");
    EXPECT_EQ(List.Line(8), "      ИТОГ:       6.00");
    EXPECT_EQ(List.Line(9), "======================");
    EXPECT_EQ(List.Line(10), "ОБЩИЙ ИТОГ:       8.00");
    EXPECT_EQ(Doc->ListInsertPos, 9);

    // Document payments and change go under the grand total.
    DocPayment(Pay(pmCash, Rub(10)));
    Doc->Change = Rub(2);
    View.ShowDocumentChange(*Doc);
    EXPECT_EQ(List.Line(11), "наличные руб     10.00");
    EXPECT_EQ(List.Line(12), "     СДАЧА:       2.00");
    EXPECT_EQ(List.Count(), 13);

    // A third part: separator and block go before the end-of-parts line, with no second "=====".
    TReceiptPart& third = Follow();
    EXPECT_EQ(List.Line(9), "      * * * * *       ");
    EXPECT_EQ(List.Line(10), "  Чек № 000014 ( 3)   ");
    EXPECT_EQ(third.ListPos, 10);
    EXPECT_EQ(List.Line(13), "======================");
    EXPECT_EQ(Doc->ListInsertPos, 13);
    EXPECT_EQ(List.Count(), 17);

    // A line added to the first part moves every later part and the insert position.
    Doc->CurrentPart = Doc->FirstPart.get();
    // A row in an early block has to shift the stored positions of the blocks below; a stale
    // ListPos would send the next change to another receipt's row.
    Line(*Doc->FirstPart, "C");
    EXPECT_EQ(second.ListPos, 6);
    EXPECT_EQ(third.ListPos, 11);
    EXPECT_EQ(Doc->ListInsertPos, 14);
    EXPECT_EQ(List.Line(2), "C                     ");
}

TEST_F(ReceiptList, PartPaymentsAndChangeOfADocumentWithFollowParts) {
    Open();
    TReceiptPart& first = *Doc->FirstPart;
    Line(first, "A", Rub(1), Rub(2));
    TReceiptPart& second = Follow();
    Line(second, "B", Rub(1), Rub(3));
    first.Change = Rub(-2);
    View.ShowPartChange(first);  // money due and nothing shown: nothing
    const int count = List.Count();

    PartPayment(first, Pay(pmCash, Rub(2)));
    // Change of 0.00 counts as paid in full and is shown, in contrast to the -2.00 before it. The
    // payment and change rows at 4 and 5 move the second header from 5 to 7.
    first.Change = 0;
    View.ShowPartChange(first);
    EXPECT_EQ(List.Line(4), "наличные руб      2.00");
    EXPECT_EQ(List.Line(5), "     СДАЧА:       0.00");
    EXPECT_EQ(List.Line(6), "      * * * * *       ");
    EXPECT_EQ(second.ListPos, 7);
    EXPECT_EQ(List.Count(), count + 2);

    PartPayment(second, Pay(pmCard, Rub(1)));
    PartPayment(second, Pay(pmCash, Rub(5)));
    second.Change = Rub(3);
    View.ShowPartChange(second);
    EXPECT_EQ(List.Line(11), "магн. карта       1.00");
    EXPECT_EQ(List.Line(12), "наличные руб      5.00");
    EXPECT_EQ(List.Line(13), "     СДАЧА:       3.00");
    EXPECT_EQ(List.Line(14), "======================");
    EXPECT_EQ(Doc->ListInsertPos, 14);

    // Removing the last payment: its line goes; the change line goes when money is due again.
    View.DeletePartPaymentLine(Doc.get(), second, 1);
    second.Payments.pop_back();
    second.Change = Rub(-2);
    View.ShowPartChange(second);
    EXPECT_EQ(List.Line(11), "магн. карта       1.00");
    EXPECT_EQ(List.Line(12), "======================");
    EXPECT_EQ(Doc->ListInsertPos, 12);
    EXPECT_EQ(second.ListFlags & kListClosingShown, 0u);
}

TEST_F(ReceiptList, CancelMarkTakesTheChangeSlot) {
    Open();
    TReceiptPart& first = *Doc->FirstPart;
    Line(first, "A");
    TReceiptPart& second = Follow();
    Line(second, "B");
    PartPayment(first, Pay(pmCash, Rub(10)));
    first.Change = 0;
    View.ShowPartChange(first);
    const int count = List.Count();
    // The mark uses the same closing row as the change: the first part has one at 5, so it is
    // overwritten and the count stays; the second has none, and the mark is inserted after its
    // total.
    View.ShowPartCancelled(first);
    EXPECT_EQ(List.Count(), count);
    EXPECT_EQ(List.Line(5), "***  О Т М Е Н А  *** ");

    // A part without a closing line gets the mark inserted.
    View.ShowPartCancelled(second);
    EXPECT_EQ(List.Count(), count + 1);
    EXPECT_EQ(List.Line(second.ListPos + 4), "***  О Т М Е Н А  *** ");
    EXPECT_EQ(List.Line(second.ListPos + 5), "======================");

    // A one-part document is marked too, below its total.
    Doc = NewSaleDocument();
    Doc->FirstPart->Owner = Doc.get();
    Open();
    Line(*Doc->FirstPart, "A");
    View.ShowPartCancelled(*Doc->FirstPart);
    EXPECT_EQ(List.Lines.back(), "***  О Т М Е Н А  *** ");
    EXPECT_EQ(List.Count(), 5);
}

TEST_F(ReceiptList, SelectionNamesAGoodsLineOrTheWholeReceipt) {
    Open();
    TReceiptPart& first = *Doc->FirstPart;
    Line(first, "A");
    Line(first, "B");
    TReceiptPart& second = Follow();
    Line(second, "C");
    DocPayment(Pay(pmCash, Rub(100)));
    // 0 header, 1-2 A B, 3 sep, 4 total, 5 * * *, 6 header, 7 C, 8 sep, 9 total,
    // 10 =====, 11 grand total, 12 payment.
    ASSERT_EQ(List.Count(), 13);
    struct TCase {
        int Selected;
        bool Usable;
        TReceiptPart* Part;
        int Line;
    };
    // Row 0 alone stands for the whole receipt; the header of the second part at row 6 is as
    // unusable as a separator or a total.
    const TCase cases[] = {
        {0, true, nullptr, -1}, {1, true, &first, 0},  {2, true, &first, 1},   {3, false, nullptr, 0},
        {4, false, nullptr, 0}, {5, false, nullptr, 0}, {6, false, nullptr, 0}, {7, true, &second, 0},
        {8, false, nullptr, 0}, {9, false, nullptr, 0}, {10, false, nullptr, 0}, {11, false, nullptr, 0},
        {12, false, nullptr, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Selected);
        List.Sel = c.Selected;
        TSaleDocument* d = nullptr;
        // Part and line start with wrong values, so row 0 passes only if the call really writes
        // null and -1.
        TReceiptPart* p = &first;
        int line = 99;
        ASSERT_EQ(View.GetSelectedReceiptLine(d, p, line), c.Usable);
        if (!c.Usable) continue;
        EXPECT_EQ(d, Doc.get());
        EXPECT_EQ(p, c.Part);
        EXPECT_EQ(line, c.Line);
    }

    View.ClearReceiptSelection();
    TSaleDocument* d = nullptr;
    TReceiptPart* p = nullptr;
    int line = 0;
    EXPECT_FALSE(View.GetSelectedReceiptLine(d, p, line));
}

TEST_F(ReceiptList, ScrollKeepsTheCurrentPartInView) {
    Open();
    TReceiptPart& first = *Doc->FirstPart;
    for (int i = 0; i < 15; ++i) Line(first, "A");
    // The list shows 18 rows. Header, 15 goods, separator and total fill it exactly, so Top stays
    // 0; with 22 goods there are 25 rows and Top becomes 25 - 18 = 7.
    ASSERT_EQ(List.Count(), 18);
    EXPECT_EQ(List.Top, 0);
    EXPECT_EQ(List.Sel, 16);

    for (int i = 0; i < 7; ++i) Line(first, "A");
    ASSERT_EQ(List.Count(), 25);
    EXPECT_EQ(List.Top, 7);

    // A current part that is not the last: the bottom is its total, payments and closing slot.
    TReceiptPart& second = Follow();
    Line(second, "B");
    EXPECT_EQ(List.Top, List.Count() - 18);
    Doc->CurrentPart = &first;
    PartPayment(first, Pay(pmCash, Rub(300)));
    first.Change = Rub(80);
    View.ShowPartChange(first);
    View.ShowCurrentPart(*Doc);
    EXPECT_EQ(List.Sel, 23);
    // Separator 23, total 24, payment 25 and closing row 26 end the visible part, so Top is 26 + 1
    // - 18 = 9; the 2 covers the closing row and the step from an index to a count.
    EXPECT_EQ(List.Top, 23 + 1 + 1 + 2 - 18);

    // No current part: nothing selected, the list's end at the bottom.
    Doc->CurrentPart = nullptr;
    View.ShowCurrentPart(*Doc);
    EXPECT_EQ(List.Sel, -1);
    EXPECT_EQ(List.Top, List.Count() - 18);
    EXPECT_EQ(Forms.Events.back(), "repaint 1");
}

TEST_F(ReceiptList, NoDocumentClearsTheList) {
    Open();
    Line(*Doc->FirstPart, "A");
    List.Sel = 0;
    View.ShowSaleDocument(nullptr);
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(View.ShownDocument(), nullptr);
    TSaleDocument* d = Doc.get();
    TReceiptPart* p = nullptr;
    int line = 0;
    EXPECT_FALSE(View.GetSelectedReceiptLine(d, p, line));
}

TEST_F(ReceiptList, PartOutsideItsDocumentIsReportedOnceAndMovesNothing) {
    Open();
    Line(*Doc->FirstPart, "A");
    auto stray = NewReceiptPart();
    stray->Owner = Doc.get();
    stray->ReceiptNumber = 77;
    stray->ListPos = List.Count();
    const int insertPos = Doc->ListInsertPos;
    // The part is not found in the document, so its index is -1 and the ordinal -1 + 1 = 0. The
    // header is still written, but ListInsertPos must not move, as the row belongs to no block of
    // the document.
    View.ShowPartHeader(Shift, *stray);
    EXPECT_EQ(Notes.NoteTexts(nkError), std::vector<std::string>{"Запись о продаже не содержится в чеке !"});
    EXPECT_EQ(List.Line(stray->ListPos), "  Чек № 000077 ( 0)   ");
    EXPECT_EQ(Doc->ListInsertPos, insertPos);
    // A null document or part also gives -1 but adds no note, as the count below proves.
    EXPECT_EQ(TScreenView::PartIndex(nullptr, stray.get()), -1);
    EXPECT_EQ(TScreenView::PartIndex(Doc.get(), nullptr), -1);
    EXPECT_EQ(Notes.NoteTexts(nkError).size(), 1u);
}

TEST_F(ReceiptList, ArchivePartWithoutDocumentKeepsItsOwnClosingLine) {
    TReceiptPart part;
    part.ReceiptNumber = 5;
    // The part has no owner. The list is emptied and ListPos put to 0 afterwards so that the block
    // starts at the top, where the header is written like a first receipt's, without an ordinal.
    View.ShowPartSeparator(*Doc, part);  // not the document's first part: a separator first
    List.Clear();
    part.ListPos = 0;
    View.ShowPartHeader(Shift, part);
    EXPECT_EQ(List.Lines, (std::vector<std::string>{"  Чек № 000005        ", kDashes57, ""}));
    part.Change = Rub(1);
    // The change goes in at row 3, behind the blank total. A missing owner isn't an error here, so
    // no note may appear by the end.
    View.ShowPartChange(part);
    EXPECT_EQ(List.Line(3), "     СДАЧА:       1.00");
    part.Payments.push_back(std::make_unique<TPaymentLine>(Pay(pmCash, Rub(5))));
    View.InsertPartPaymentLine(nullptr, part, 0);  // no document with follow-on parts: nothing
    EXPECT_EQ(List.Count(), 4);
    EXPECT_TRUE(Notes.Notes.empty());
}

// ---- status line, header line and forms -----------------------------------------------------------

TEST_F(ReceiptList, StatusLine) {
    View.ShowStatusText("Молоко");
    EXPECT_EQ(Forms.Events, std::vector<std::string>{"caption 1 StatusLabel=Молоко"});
    Forms.Events.clear();
    // ShowStatusNow also repaints the label, where ShowStatusText just sets its caption.
    View.ShowStatusNow("Печать дубликата...");
    EXPECT_EQ(Forms.Events,
              (std::vector<std::string>{"caption 1 StatusLabel=Печать дубликата...", "repaint 1 StatusLabel"}));
    // Means below 1 are expected to give the prompt of 0, which is empty, so an old payment text
    // doesn't stay in the status line.
    for (TPaymentMeans m : {TPaymentMeans(-1), TPaymentMeans(0), TPaymentMeans(2), TPaymentMeans(pmCash)}) {
        View.ShowPaymentMode(Pay(m, 0));
        EXPECT_EQ(Forms.Caption(sfCashier, "StatusLabel"), MeansPrompt(m < 1 ? 0 : m)) << int(m);
    }
    View.SetHeaderCaption("Касса 01");
    EXPECT_EQ(Forms.Caption(sfCashier, "Panel8"), "Касса 01");
    View.ShowReturnNumber("15");
    View.ShowReturnTotal("    12.00");
    EXPECT_EQ(Forms.Caption(sfReturn, "Label2"), "15");
    EXPECT_EQ(Forms.Caption(sfReturn, "Label4"), "    12.00");
}

struct TStateCase {
    TPosState State;
    TPosState Old;
    std::vector<std::string> Events;
};

// Events are compared whole and in order, so an extra hide, show or repaint fails too. The state
// left behind matters: psCashierIdle repaints form 0 after psStart, form 1 after psConfirmClose
// and neither after psReceiptOpen.
TEST(PosStateDisplay, FormsStatusAndRepaints) {
    const TStateCase cases[] = {
        {psStart, psCashierIdle, {"show 0", "hide 1"}},
        {psCashierIdle, psStart, {"hide 0", "show 1", "repaint 0"}},
        {psCashierIdle, psReceiptOpen, {"hide 0", "show 1"}},
        {psSeniorAuth, psReceiptOpen, {"caption 1 StatusLabel=Необходима авторизация ст.кассира..."}},
        {psPayAmount, psPayMeans, {}},
        {psReceiptOpen, psPayMeans, {"repaint 1"}},
        {psCashierIdle, psConfirmClose, {"hide 0", "show 1", "repaint 1"}},
        {psSeniorMenu, psCashierIdle, {}},
        {psArchive, psSeniorMenu, {}},
    };
    for (const TStateCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.State) + " from " + std::to_string(c.Old));
        TRecordingForms forms;
        TScreenView view(nullptr, nullptr, &forms);
        view.ShowPosState(c.State, c.Old);
        EXPECT_EQ(forms.Events, c.Events);
    }
}

class ConfirmClose : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPosStat();
        PosCommandMask = ~0u;  // every command passes the gate
        ASSERT_TRUE(CreatePosWindow());
        SetPosCommandProcessor([this](std::uint32_t code, const char*, std::int32_t) {
            // The command goes into Sent and also into the forms' events, which puts it in one
            // sequence with the caption and lets the test check which came first.
            Sent.push_back(code);
            Forms.Events.push_back("command " + std::to_string(code));
            CommandDone = true;
            return true;
        });
    }
    void TearDown() override {
        // The processor holds this fixture's address, so it is taken out before the window and the
        // fixture go.
        SetPosCommandProcessor({});
        DestroyPosWindow();
    }
    TRecordingView Notes;
    TRecordingForms Forms;
    TScreenView View{nullptr, nullptr, &Forms};
    std::vector<std::uint32_t> Sent;
};

TEST_F(ConfirmClose, QuestionIsAnsweredAsACommandBeforeTheCallReturns) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        Forms.Events.clear();
        Sent.clear();
        Notes.Notes.clear();
        Notes.Answers = {yes};
        // The answer is scripted, so the call asks, gets yes or no and sends pcEnter or pcEscape
        // before it returns; the test runs no message loop in between.
        View.ShowPosState(psConfirmClose, psPayAmount);
        EXPECT_EQ(Notes.NoteTexts(nkQuestion), std::vector<std::string>{"Завершить чек ?"});
        EXPECT_EQ(Sent, std::vector<std::uint32_t>{yes ? pcEnter : pcEscape});
        EXPECT_EQ(Forms.Events, (std::vector<std::string>{"caption 1 StatusLabel=Завершить чек ?",
                                                          "command " + std::to_string(yes ? pcEnter : pcEscape)}));
    }
}

// ---- the return form's refund lines ----------------------------------------------------------------

// "%2u:%-38.38s %9.2f" spelled out: means, label padded to 38 characters, amount in 9.
std::string Refund(int means, const std::string& label, const std::string& amount) {
    // Padding is counted in characters, because a printf width would count both bytes of a
    // Cyrillic letter. "наличные руб" has 12 characters and gets 26 blanks, "12.00" gets 4. Label
    // and amount may not exceed 38 and 9 characters, or the unsigned lengths would wrap.
    std::string s = (means < 10 ? " " : "") + std::to_string(means) + ":" + label;
    s += std::string(static_cast<std::size_t>(38 - Chars(label)), ' ');
    return s + " " + std::string(9 - amount.size(), ' ') + amount;
}

TEST_F(ReceiptList, RefundLinesFollowTheReturnLines) {
    TReturnDocument r;
    // This count must agree with the rows put into Returns: header, 3 lines, separator and total
    // send refund 0 to row 3 + 3 = 6.
    r.Lines.resize(3);
    Returns.Lines = {"header", "1", "2", "3", "----", "total"};
    TRefundPayment cash{};
    // Refund amounts are held as negative and shown as positive.
    cash.Payment = Pay(pmCash, Rub(-12));
    r.Refunds.push_back(cash);
    View.InsertRefundLine(r, 0);
    ASSERT_EQ(Returns.Count(), 7);
    EXPECT_EQ(Returns.Line(6), Refund(8, "наличные руб", "12.00"));
    EXPECT_EQ(Returns.Repaints, 1);

    TRefundPayment card{};
    card.Payment = Pay(pmCard, Rub(-3.5));
    // The card goes in front, so index 0 takes row 6 and the cash slides to row 7 without being
    // rewritten; deleting index 0 below brings it back to 6.
    r.Refunds.insert(r.Refunds.begin(), card);
    View.InsertRefundLine(r, 0);
    EXPECT_EQ(Returns.Line(6), Refund(1, "магн. карта", "3.50"));
    EXPECT_EQ(Returns.Line(7), Refund(8, "наличные руб", "12.00"));

    r.Refunds[1].Payment.Amount = Rub(-20);
    View.UpdateRefundLine(r, 1);
    EXPECT_EQ(Returns.Line(7), Refund(8, "наличные руб", "20.00"));

    View.DeleteRefundLine(r, 0);
    EXPECT_EQ(Returns.Count(), 7);
    EXPECT_EQ(Returns.Line(6), Refund(8, "наличные руб", "20.00"));
    // One repaint for each view call: two inserts, an update and a delete.
    EXPECT_EQ(Returns.Repaints, 4);
}

}  // namespace
