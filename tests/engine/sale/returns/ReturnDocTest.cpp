// The return document while it is built: starting, the form's texts and list
// positions, lines prorated from the archived receipt with its returned
// quantities, and refunds merged by means, card data and transaction number.
#include "ReturnFixture.h"

namespace rettest {
namespace {

// Expected rows are built from counted spaces, so the width of each padded column can be read off
// the test: "Milk" plus Sp(34) is the 38-character name column.
std::string Sp(std::size_t n) { return std::string(n, ' '); }
// Sale lines hold their names in Windows-1251 while the formatted rows are UTF-8, so a Cyrillic
// name has to be converted before it goes into a test line.
std::string W(const char* utf8) { return plat::Utf8ToCp1251(utf8); }

// ---- the form's texts ------------------------------------------------------------------

TEST(ReturnTexts, HeaderSeparatorAndTotal) {
    // The number is zero-padded to six digits, but six is a minimum: the seven-digit number below
    // is printed whole and pushes the rest of the row right.
    EXPECT_EQ(FormatReturnHeader(12, "ZT240MK0000001"), "  Чек № 000012                фиск.рег. ZT240MK0000001");
    EXPECT_EQ(FormatReturnHeader(1234567, ""), "  Чек № 1234567                фиск.рег. ");
    EXPECT_EQ(std::string(kReturnSeparator), std::string(52, '-'));
    // The amount is right-aligned in nine characters with two decimals; 123456.78 below fills that
    // width exactly.
    EXPECT_EQ(FormatReturnTotal(Rub(2.14)), Sp(35) + "ИТОГ:  " + "     2.14");
    EXPECT_EQ(FormatReturnTotal(Rub(123456.78)), Sp(35) + "ИТОГ:  " + "123456.78");
    EXPECT_EQ(FormatReturnTotal(0), Sp(35) + "ИТОГ:  " + "     0.00");
    EXPECT_EQ(std::string(kReturnCancelMark), Sp(13) + "* * *  О Т М Е Н А  * * *");
}

// One row of the form for a return line. NetSum is given apart from Quantity because the row
// prints the stored net sum, not quantity times price.
struct TLineTextCase {
    int Number;
    std::string Name;  // Windows-1251
    TMoney Quantity;
    TMoney NetSum;
    std::string Expected;  // UTF-8
};

class ReturnLineText : public ::testing::TestWithParam<TLineTextCase> {};

TEST_P(ReturnLineText, QuantityOneOrWithTheQuantity) {
    const TLineTextCase& c = GetParam();
    TSaleLine l = Goods(c.Name, c.Quantity, Rub(1));
    // Overrides whatever sum the helper set from the price of 1.00, so an expected amount such as
    // 1234.50 can come from NetSum alone.
    l.NetSum = c.NetSum;
    EXPECT_EQ(FormatReturnLine(c.Number, l), c.Expected);
}

// The part between number and amount is 38 characters in both layouts. For 0.125 the quantity
// takes 5, so the name gets 35 - 5 = 30, and 30 + 3 for " x " + 5 = 38. Longer names are cut,
// shorter ones padded. The Cyrillic row shows that padding counts characters, not UTF-8 bytes: 4
// letters and 34 spaces, though the letters take 8 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, ReturnLineText,
    ::testing::Values(
        // Quantity exactly 1.000: the name in 38 characters.
        TLineTextCase{1, "Milk", Qty(1), Rub(2.85), " 1.Milk" + Sp(34) + " " + "     2.85"},
        TLineTextCase{12, "Milk", Qty(1), Rub(1234.5), "12.Milk" + Sp(34) + " " + "  1234.50"},
        TLineTextCase{3, std::string(40, 'N'), Qty(1), Rub(1), " 3." + std::string(38, 'N') + " " + "     1.00"},
        TLineTextCase{1, W("Хлеб"), Qty(1), Rub(0.99), " 1.Хлеб" + Sp(34) + " " + "     0.99"},
        // Any other quantity: the name in 35 - length of the quantity, then " x " and "%g".
        TLineTextCase{2, "Milk", Qty(0.5), Rub(1.43), " 2.Milk" + Sp(28) + " x 0.5" + " " + "     1.43"},
        TLineTextCase{2, "Milk", Qty(2), Rub(5.70), " 2.Milk" + Sp(30) + " x 2" + " " + "     5.70"},
        TLineTextCase{4, "Cheese", Qty(1.25), Rub(800), " 4.Cheese" + Sp(25) + " x 1.25" + " " + "   800.00"},
        TLineTextCase{5, std::string(40, 'N'), Qty(0.125), Rub(3), " 5." + std::string(30, 'N') + " x 0.125" + " " +
                                                                       "     3.00"}));

// Amount is positive, as it is kept in the document; the minus sign belongs to the printed row.
struct TRefundTextCase {
    TPaymentMeans Means;
    TMoney Amount;
    std::string Expected;
};

class RefundLineText : public ::testing::TestWithParam<TRefundTextCase> {};

TEST_P(RefundLineText, MeansLabelAndNegatedAmount) {
    TPaymentLine p = Pay(GetParam().Means, GetParam().Amount);
    EXPECT_EQ(FormatRefundLine(p), GetParam().Expected);
}

// The label is padded to 38 characters so amounts line up with those of the return lines:
// "наличные руб" has 12, leaving 26 spaces. Vouchers and dinners share a label and differ by the
// number in front. A means without a label still prints its number and an empty column.
INSTANTIATE_TEST_SUITE_P(
    Table, RefundLineText,
    ::testing::Values(TRefundTextCase{pmCash, Rub(3), " 8:наличные руб" + Sp(26) + " " + "    -3.00"},
                      TRefundTextCase{pmCard, Rub(120.5), " 1:магн. карта" + Sp(27) + " " + "  -120.50"},
                      TRefundTextCase{pmVoucher, Rub(1), " 5:обеды руб" + Sp(29) + " " + "    -1.00"},
                      TRefundTextCase{pmDinner, Rub(1), " 6:обеды руб" + Sp(29) + " " + "    -1.00"},
                      TRefundTextCase{3, Rub(1), " 3:" + Sp(38) + " " + "    -1.00"}));  // a means without a label

// ---- starting -----------------------------------------------------------------------------

TEST_F(TReturnTest, StartNumbersTheDocumentAndWritesTheFormHeader) {
    // A leftover flag from an earlier document; starting has to clear it, which is checked below.
    PosLinesSent = 1;
    ASSERT_TRUE(StartReturnDocument(PosShift, PosReturnDocument, smAnnulLine));
    TReturnDocument& d = *PosReturnDocument;
    EXPECT_EQ(d.Kind, smAnnulLine);
    EXPECT_EQ(d.Status, rsOpen);
    // The counter is read after the start, so this also pins that the shift's counter still stands
    // one below the number given to the open document.
    EXPECT_EQ(d.DocNumber, PosShift.DocCounter + 1);
    EXPECT_EQ(d.RefDesk, 7);
    EXPECT_EQ(d.RefShift, 1);
    EXPECT_EQ(d.RefReceipt, 2);
    EXPECT_EQ(d.Client, nullptr);
    EXPECT_EQ(PosLinesSent, 0);
    // Starting asks the devices for their status exactly once.
    EXPECT_EQ(Reg.Count(dcGetStatus), 1);
    // The label shows the bare number, whereas the list header pads the same number to six digits.
    ASSERT_EQ(Labels.Numbers, std::vector<std::string>{std::to_string(d.DocNumber)});
    ASSERT_EQ(Labels.Totals, std::vector<std::string>{"     0.00"});
    char number[16];
    std::snprintf(number, sizeof number, "%06d", d.DocNumber);
    // A fresh form has the header and separator but no total row yet; the zero total appears on
    // the label only.
    EXPECT_EQ(View.List.Lines, (std::vector<std::string>{
                                   std::string("  Чек № ") + number + "                фиск.рег. ZT240MK0000001",
                                   kReturnSeparator}));
    EXPECT_TRUE(View.Notes.empty());
}

// The blocked shift is detected before anything is created: no document is allocated and no device
// is called, so the caller has nothing to free.
TEST_F(TReturnTest, StartOnABlockedShiftIsRefused) {
    PosShift.Status = ssBlocked;
    EXPECT_FALSE(StartReturnDocument(PosShift, PosReturnDocument, smReturn));
    EXPECT_EQ(PosReturnDocument, nullptr);
    EXPECT_EQ(Infos(), std::vector<std::string>{"Смена заблокирована - работа кассира невозможна !"});
    EXPECT_TRUE(Reg.Calls.empty());
}

// A failed reconciliation differs from a blocked shift: the document already exists when the check
// fails. It stays in status rsNone, the shift becomes blocked, and the caller must free the
// document.
TEST_F(TReturnTest, StartWhoseReconciliationFailsLeavesTheDocumentForTheCaller) {
    // One rouble of difference between the register's total and the shift's own is enough to fail
    // the check.
    Reg.SalesTotal += Rub(1);
    EXPECT_FALSE(StartReturnDocument(PosShift, PosReturnDocument, smReturn));
    ASSERT_NE(PosReturnDocument, nullptr);
    EXPECT_EQ(PosReturnDocument->Status, rsNone);
    EXPECT_EQ(PosShift.Status, ssBlocked);
    ASSERT_EQ(Infos().size(), 1u);
    // Compares just the start of the message, since the text after it is not pinned here; rfind
    // with position 0 matches at the beginning or not at all.
    EXPECT_EQ(Infos()[0].rfind("Обнаружено рассогласование данных!", 0), 0u);
    EXPECT_TRUE(View.List.Lines.empty());
    FreeReturnDocument(PosReturnDocument);
    EXPECT_EQ(PosReturnDocument, nullptr);
}

// Creating and freeing both clear PosLinesSent, so the flag cannot carry over from one document to
// the next. Freeing also nulls the caller's pointer, which makes a second call harmless.
TEST_F(TReturnTest, NewAndFreeResetTheSentFlag) {
    PosLinesSent = 1;
    NewReturnDocument(PosReturnDocument, smAnnulReceipt);
    ASSERT_NE(PosReturnDocument, nullptr);
    EXPECT_EQ(PosReturnDocument->Kind, smAnnulReceipt);
    EXPECT_TRUE(PosReturnDocument->Lines.empty());
    EXPECT_TRUE(PosReturnDocument->Refunds.empty());
    EXPECT_EQ(PosLinesSent, 0);
    PosLinesSent = 1;
    FreeReturnDocument(PosReturnDocument);
    EXPECT_EQ(PosReturnDocument, nullptr);
    EXPECT_EQ(PosLinesSent, 0);
    FreeReturnDocument(PosReturnDocument);  // none: nothing
}

// ---- prorating -------------------------------------------------------------------------------

struct TProrateCase {
    TMoney Quantity, Price, NetSum, Returned;  // the archived line
    // OpenQty is Quantity minus Returned. Both sums are the open share, rounded to whole kopecks.
    TMoney OpenQty, Sum, Net;                  // the line taken back
};

class ProrateTest : public TReturnTest, public ::testing::WithParamInterface<TProrateCase> {};

TEST_P(ProrateTest, AnnullingTheReceiptTakesWhatIsOpenAtItsShareOfTheSums) {
    const TProrateCase& c = GetParam();
    TSaleLine sold = Goods("Goods", c.Quantity, c.Price, c.NetSum);
    // Set before the sale is stored, so the archived receipt starts with part of the line already
    // taken back.
    sold.ReturnedQty = c.Returned;
    TArchivedReceipt& a = Browse(StoreSale({sold}, {Pay(pmCash, c.NetSum)}));
    TReturnDocument& d = Start(smAnnulReceipt);

    ASSERT_TRUE(AddAllOpenLines(&d, *a.Part));
    ASSERT_EQ(d.Lines.size(), 1u);
    const TReturnLine& r = d.Lines[0];
    EXPECT_EQ(r.Line.Quantity, c.OpenQty);
    EXPECT_EQ(r.Line.Sum, c.Sum);
    EXPECT_EQ(r.Line.NetSum, c.Net);
    EXPECT_EQ(r.Line.Tag, kTagSaleLineNew);
    // The return line points at the archived line itself, not at a copy; through this link a later
    // deletion can give the quantity back.
    EXPECT_EQ(r.SourceLine, &a.Line(0));
    // The archived quantity moves as soon as the line is added, not when the document is finished,
    // so a line cannot be added twice.
    EXPECT_EQ(a.Line(0).ReturnedQty, c.Quantity);
    EXPECT_EQ(d.Total, c.Net);
    // Balance is refunds minus total, so it is negative until enough has been paid back.
    EXPECT_EQ(d.Balance, -c.Net);
    EXPECT_TRUE(Reg.Calls.empty());  // nothing goes to the devices before finishing
}

// Worked values: a net of 2.82 for 3 pieces gives 0.94 for the one left; 31.64 * 0.222 / 0.333 =
// 21.093, which rounds to 21.09. In the last row 10.00 * 0.0001 / 2.5 = 0.0004 rounds to zero, yet
// the line is still added, because the open quantity decides and not the sum.
INSTANTIATE_TEST_SUITE_P(
    Table, ProrateTest,
    ::testing::Values(
        // 1.5 of 2.000 at 1.50 with net 2.85: sum 2.25, net 2.1375 half up to 2.14.
        TProrateCase{Qty(2), Rub(1.50), Rub(2.85), Qty(0.5), Qty(1.5), Rub(2.25), Rub(2.14)},
        TProrateCase{Qty(3), Rub(0.99), Rub(2.82), 0, Qty(3), Rub(2.97), Rub(2.82)},
        TProrateCase{Qty(3), Rub(0.99), Rub(2.82), Qty(2), Qty(1), Rub(0.99), Rub(0.94)},
        TProrateCase{Qty(0.333), Rub(99.99), Rub(31.64), Qty(0.111), Qty(0.222), Rub(22.20), Rub(21.09)},
        // An exact half kopeck goes up.
        TProrateCase{Qty(2), Rub(0.05), Rub(0.05), Qty(1), Qty(1), Rub(0.05), Rub(0.03)},
        // Only the smallest quantity the money type holds is left open: it is returned.
        TProrateCase{Qty(1), Rub(100), Rub(100), Qty(1) - 1, 1, Rub(0.01), Rub(0.01)},
        TProrateCase{Qty(2.5), Rub(4), Rub(10), Qty(2.5) - 1, 1, 0, 0}));

// The share is a division by the source quantity, so zero needs its own result. The source sums
// are set by hand to non-zero values; otherwise the zeros could come from the sums themselves.
TEST(ProrateReturnLine, SourceOfQuantityZeroGivesZero) {
    TSaleLine source = Goods("Goods", 0, Rub(1));
    source.Sum = Rub(5);
    source.NetSum = Rub(4);
    TSaleLine line = Goods("Goods", Qty(1), Rub(1));
    ProrateReturnLine(source, line);
    EXPECT_EQ(line.Sum, 0);
    EXPECT_EQ(line.NetSum, 0);
}

// ---- lines -----------------------------------------------------------------------------------

TEST_F(TReturnTest, ReceiptWithNothingLeftToReturnAddsNothing) {
    TSaleLine a = Goods("A", Qty(1), Rub(3));
    a.ReturnedQty = Qty(1);
    TSaleLine b = Goods("B", Qty(2), Rub(1));
    b.ReturnedQty = Qty(2);
    TArchivedReceipt& r = Browse(StoreSale({a, b}, {Pay(pmCash, Rub(5))}));
    TReturnDocument& d = Start(smAnnulReceipt);
    // Taken after the start, so the comparison shows that a receipt with nothing open leaves the
    // form as it was.
    const std::vector<std::string> before = View.List.Lines;
    // False means that no line was added; the caller learns from it that the receipt is used up.
    EXPECT_FALSE(AddAllOpenLines(&d, *r.Part));
    EXPECT_TRUE(d.Lines.empty());
    EXPECT_EQ(View.List.Lines, before);
    EXPECT_EQ(r.Line(0).ReturnedQty, Qty(1));
    EXPECT_EQ(r.Line(1).ReturnedQty, Qty(2));
}

TEST_F(TReturnTest, WholeReceiptSkipsLinesWithNothingOpenAndTakesTheSmallestRemainder) {
    TSaleLine a = Goods("A", Qty(1), Rub(3));
    a.ReturnedQty = Qty(1);
    TSaleLine b = Goods("B", Qty(1), Rub(100));
    b.ReturnedQty = Qty(1) - 1;  // one raw unit, 0.0001, is still open
    TSaleLine c = Goods("C", Qty(2), Rub(1));
    c.ReturnedQty = Qty(2);
    TArchivedReceipt& r = Browse(StoreSale({a, b, c}, {Pay(pmCash, Rub(105))}));
    TReturnDocument& d = Start(smAnnulReceipt);
    EXPECT_TRUE(AddAllOpenLines(&d, *r.Part));
    ASSERT_EQ(d.Lines.size(), 1u);
    EXPECT_EQ(d.Lines[0].SourceLine, &r.Line(1));
    // This is the raw value 1, that is 0.0001 of a piece, not Qty(1). Its share of 100.00 is
    // exactly one kopeck, as the total below shows.
    EXPECT_EQ(d.Lines[0].Line.Quantity, 1);
    EXPECT_EQ(d.Total, Rub(0.01));
    EXPECT_EQ(r.Line(0).ReturnedQty, Qty(1));
    EXPECT_EQ(r.Line(1).ReturnedQty, Qty(1));
    EXPECT_EQ(r.Line(2).ReturnedQty, Qty(2));
}

// Once the limit is reached, the remaining open lines are still tried one by one: 5 lines against
// a limit of 3 give two notes. The result is true because some lines were added, so true does not
// mean that the whole receipt was taken.
TEST_F(TReturnTest, LinesBeyondTheLimitShowTheNoteOnceEachAndTheResultStaysTrue) {
    std::vector<TSaleLine> lines;
    for (int i = 0; i < 5; ++i) lines.push_back(Goods("G" + std::to_string(i), Qty(1), Rub(1 + i), -1, 100 + i));
    TArchivedReceipt& r = Browse(StoreSale(lines, {Pay(pmCash, Rub(15))}));
    PosSettings.MaxLines = 3;  // lowered after the sale
    TReturnDocument& d = Start(smAnnulReceipt);

    EXPECT_TRUE(AddAllOpenLines(&d, *r.Part));
    ASSERT_EQ(d.Lines.size(), 3u);
    const std::string limit =
        "Достигнуто максимальное количество покупок в чеке!\r\nЗакройте текущий чек и продолжите следующий...";
    EXPECT_EQ(Infos(), (std::vector<std::string>{limit, limit}));
    // Refused lines keep their archived quantity untouched and can still be returned by another
    // document.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(r.Line(i).ReturnedQty, i < 3 ? Qty(1) : 0) << i;
    // The prices are 1 to 5, all different, so the total also proves that the first three lines
    // were the ones taken.
    EXPECT_EQ(d.Total, Rub(1 + 2 + 3));
}

TEST_F(TReturnTest, FormListHoldsHeaderLinesSeparatorTotalAndRefunds) {
    TArchivedReceipt& r = Browse(StoreSale({Goods("A", Qty(1), Rub(3)), Goods("B", Qty(2), Rub(1.5)),
                                            Goods("C", Qty(0.5), Rub(4))},
                                           {Pay(pmCash, Rub(8))}));
    TReturnDocument& d = Start(smAnnulReceipt);
    ASSERT_TRUE(AddAllOpenLines(&d, *r.Part));
    ASSERT_TRUE(AddRefundPayment(&d, RefundOf(r.Payment(0), Rub(8))));

    const std::vector<std::string>& L = View.List.Lines;
    // Header, 3 lines, separator, total and 1 refund make 7 rows. Code that edits a refund row has
    // to count from the number of return lines: the first is at lines + 3.
    ASSERT_EQ(L.size(), 7u);
    EXPECT_EQ(L[1], FormatReturnLine(1, d.Lines[0].Line));
    EXPECT_EQ(L[2], FormatReturnLine(2, d.Lines[1].Line));
    EXPECT_EQ(L[3], FormatReturnLine(3, d.Lines[2].Line));
    EXPECT_EQ(L[4], kReturnSeparator);
    EXPECT_EQ(L[5], FormatReturnTotal(Rub(8)));
    // With 3 return lines the first refund line sits at index 6.
    EXPECT_EQ(L[6], " 8:наличные руб" + Sp(26) + " " + "    -8.00");
    EXPECT_EQ(Labels.Totals.back(), "     8.00");
    // No row stays selected after the list has been changed.
    EXPECT_EQ(View.List.Sel, -1);
    EXPECT_GT(View.List.Repaints, 0);
}

TEST_F(TReturnTest, DeletingALineGivesItsQuantityBackAndMovesTheTotal) {
    TSaleLine a = Goods("A", Qty(3), Rub(2));
    // One of the three is already returned, so deletion must go back to 1 and not to 0.
    a.ReturnedQty = Qty(1);
    TArchivedReceipt& r = Browse(StoreSale({a, Goods("B", Qty(1), Rub(5))}, {Pay(pmCash, Rub(11))}));
    TReturnDocument& d = Start(smReturn);
    ASSERT_TRUE(AddReturnLine(&d, ReturnOf(r.Line(0), Qty(1.5))));
    ASSERT_TRUE(AddReturnLine(&d, ReturnOf(r.Line(1), Qty(1))));
    EXPECT_EQ(r.Line(0).ReturnedQty, Qty(2.5));
    EXPECT_EQ(r.Line(1).ReturnedQty, Qty(1));
    // 1.5 pieces at 2.00 are 3.00, plus 5.00 for B.
    EXPECT_EQ(d.Total, Rub(3 + 5));

    // An index equal to the number of lines, a negative one and a missing document are each
    // refused without changing anything, as the checks after the valid deletion confirm.
    EXPECT_FALSE(DeleteReturnLine(&d, 2));
    EXPECT_FALSE(DeleteReturnLine(&d, -1));
    EXPECT_FALSE(DeleteReturnLine(nullptr, 0));
    ASSERT_TRUE(DeleteReturnLine(&d, 0));
    EXPECT_EQ(r.Line(0).ReturnedQty, Qty(1));
    ASSERT_EQ(d.Lines.size(), 1u);
    EXPECT_EQ(d.Total, Rub(5));
    EXPECT_EQ(d.Balance, -Rub(5));
    ASSERT_EQ(View.List.Lines.size(), 4u);
    // List position and printed number part ways here: the line is now at index 0 of the document
    // but still shows 2, because the remaining lines are not renumbered.
    EXPECT_EQ(View.List.Lines[1], FormatReturnLine(2, d.Lines[0].Line));  // keeps its number
    EXPECT_EQ(View.List.Lines[2], kReturnSeparator);
    EXPECT_EQ(View.List.Lines[3], FormatReturnTotal(Rub(5)));
}

// Each line gives back what this document took: A returns to 0.5 and B to 0. C had nothing open
// and was skipped, so its 4 must survive.
TEST_F(TReturnTest, DeletingAllLinesRestoresEveryReturnedQuantity) {
    TSaleLine a = Goods("A", Qty(3), Rub(2));
    a.ReturnedQty = Qty(0.5);
    TSaleLine b = Goods("B", Qty(1), Rub(5));
    TSaleLine c = Goods("C", Qty(4), Rub(1));
    c.ReturnedQty = Qty(4);  // given back already
    TArchivedReceipt& r = Browse(StoreSale({a, b, c}, {Pay(pmCash, Rub(15))}));
    TReturnDocument& d = Start(smAnnulReceipt);
    ASSERT_TRUE(AddAllOpenLines(&d, *r.Part));
    ASSERT_EQ(d.Lines.size(), 2u);

    EXPECT_TRUE(DeleteAllReturnLines(&d));
    EXPECT_TRUE(d.Lines.empty());
    EXPECT_EQ(r.Line(0).ReturnedQty, Qty(0.5));
    EXPECT_EQ(r.Line(1).ReturnedQty, 0);
    EXPECT_EQ(r.Line(2).ReturnedQty, Qty(4));
    EXPECT_EQ(d.Total, 0);
    EXPECT_EQ(View.List.Lines.size(), 3u);  // header, separator, total
    EXPECT_EQ(View.List.Lines[2], FormatReturnTotal(0));
    // Deleting from an empty document also succeeds, unlike deleting the last refund when there is
    // none, which gives false.
    EXPECT_TRUE(DeleteAllReturnLines(&d));
}

// ---- refunds ------------------------------------------------------------------------------------

struct TRefundIn {
    TPaymentMeans Means;
    // Text and Doc, together with Means, form the key by which two refunds are merged; Amount
    // takes no part in it.
    const char* Text;
    const char* Doc;
    TMoney Amount;
};

struct TMergeCase {
    const char* Name;
    std::vector<TRefundIn> Added;
    std::vector<TRefundIn> Expected;  // the refund list after all were added
};

class RefundMergeTest : public TReturnTest, public ::testing::WithParamInterface<TMergeCase> {};

TEST_P(RefundMergeTest, RefundsMergeByMeansTextAndNumberElseGoInMeansOrder) {
    const TMergeCase& c = GetParam();
    TReturnDocument& d = Start(smReturn);
    TReturnLine line;
    // The line is built by hand with no archived source set. It gives the document a total of
    // 100.00 to refund against.
    line.Line = Goods("A", Qty(1), Rub(100));
    ASSERT_TRUE(AddReturnLine(&d, line));
    // Enough cash in the drawer that the drawer limit cannot refuse the cash rows of the table.
    PosShift.Totals[pmCash] = Rub(1000);

    TMoney sum = 0;
    for (const TRefundIn& in : c.Added) {
        TRefundPayment r;
        r.Payment = Pay(in.Means, in.Amount, in.Text, in.Doc);
        ASSERT_TRUE(AddRefundPayment(&d, r));
        sum += in.Amount;
    }
    ASSERT_EQ(d.Refunds.size(), c.Expected.size());
    for (std::size_t i = 0; i < c.Expected.size(); ++i) {
        const TPaymentLine& p = d.Refunds[i].Payment;
        EXPECT_EQ(p.Means, c.Expected[i].Means) << i;
        EXPECT_STREQ(p.Text, c.Expected[i].Text) << i;
        // The length is bounded by 12 so that a number filling its field without a terminating
        // zero is not read past the end.
        EXPECT_EQ(std::string(p.DocNumber, strnlen(p.DocNumber, 12)), c.Expected[i].Doc) << i;
        EXPECT_EQ(p.Amount, c.Expected[i].Amount) << i;
        EXPECT_EQ(p.Tag, kTagPaymentLineNew) << i;
        // The form shows refund i behind the one line, separator and total.
        EXPECT_EQ(View.List.Lines.at(4 + i), FormatRefundLine(p)) << i;
    }
    // The 4 rows are header, the single line, separator and total; merged refunds must not leave
    // an extra row behind.
    EXPECT_EQ(View.List.Lines.size(), 4 + c.Expected.size());
    EXPECT_EQ(d.Balance, sum - Rub(100));
}

// A match is searched through the whole list first. Without one, the refund goes before the first
// entry whose means is not lower than its own, so a newer card refund precedes an older one. In
// CashComesLast, the voucher (5) goes behind the card (1) and before cash (8).
INSTANTIATE_TEST_SUITE_P(
    Table, RefundMergeTest,
    ::testing::Values(
        TMergeCase{"SameCardAndNumber", {{pmCard, "4276=1", "778", Rub(10)}, {pmCard, "4276=1", "778", Rub(5)}},
                   {{pmCard, "4276=1", "778", Rub(15)}}},
        TMergeCase{"OtherNumberGoesBefore", {{pmCard, "4276=1", "778", Rub(10)}, {pmCard, "4276=1", "779", Rub(5)}},
                   {{pmCard, "4276=1", "779", Rub(5)}, {pmCard, "4276=1", "778", Rub(10)}}},
        TMergeCase{"OtherCardGoesBefore", {{pmCard, "4276=1", "778", Rub(10)}, {pmCard, "5100=2", "778", Rub(5)}},
                   {{pmCard, "5100=2", "778", Rub(5)}, {pmCard, "4276=1", "778", Rub(10)}}},
        TMergeCase{"CashComesLast", {{pmCash, "", "", Rub(20)}, {pmCard, "4276=1", "778", Rub(10)},
                                     {pmVoucher, "", "", Rub(3)}},
                   {{pmCard, "4276=1", "778", Rub(10)}, {pmVoucher, "", "", Rub(3)}, {pmCash, "", "", Rub(20)}}},
        TMergeCase{"CashMerges", {{pmCash, "", "", Rub(20)}, {pmCash, "", "", Rub(30)}}, {{pmCash, "", "", Rub(50)}}},
        // A refund matching an entry further down the list still merges with it.
        TMergeCase{"MergeBehindAnotherOfItsMeans",
                   {{pmCard, "4276=1", "778", Rub(10)}, {pmCard, "4276=1", "779", Rub(5)},
                    {pmCard, "4276=1", "778", Rub(1)}},
                   {{pmCard, "4276=1", "779", Rub(5)}, {pmCard, "4276=1", "778", Rub(11)}}}),
    [](const ::testing::TestParamInfo<TMergeCase>& i) { return std::string(i.param.Name); });

// Used on an archived payment records how much of it has been refunded. It moves with each refund
// added and goes back when the entry is deleted.
TEST_F(TReturnTest, RefundsMoveTheArchivedPaymentsUsedAndDeletingGivesItBack) {
    TArchivedReceipt& r = Browse(StoreSale({Goods("A", Qty(2), Rub(30))},
                                           {Pay(pmCard, Rub(40), "4276=1", "778"), Pay(pmCash, Rub(20))}));
    TReturnDocument& d = Start(smReturn);
    ASSERT_TRUE(AddAllOpenLines(&d, *r.Part));
    ASSERT_TRUE(AddRefundPayment(&d, RefundOf(r.Payment(0), Rub(25))));
    // Same card and number as before, so it joins the first entry: 25 + 15 = 40 in one refund,
    // which is why two entries remain after three additions.
    ASSERT_TRUE(AddRefundPayment(&d, RefundOf(r.Payment(0), Rub(15))));
    ASSERT_TRUE(AddRefundPayment(&d, RefundOf(r.Payment(1), Rub(20))));
    EXPECT_EQ(r.Payment(0).Used, Rub(40));
    EXPECT_EQ(r.Payment(1).Used, Rub(20));
    ASSERT_EQ(d.Refunds.size(), 2u);
    EXPECT_EQ(d.Balance, 0);

    EXPECT_FALSE(DeleteRefundPayment(&d, 2));
    // Last means last in the list, not last added; cash qualifies because it sorts behind the
    // card.
    ASSERT_TRUE(DeleteLastRefundPayment(&d));
    EXPECT_EQ(r.Payment(1).Used, 0);
    EXPECT_EQ(d.Balance, -Rub(20));
    // Deleting the merged entry releases both parts at once, bringing Used from 40 to 0 and the
    // balance to the full -60.
    ASSERT_TRUE(DeleteRefundPayment(&d, 0));
    EXPECT_EQ(r.Payment(0).Used, 0);
    EXPECT_EQ(d.Balance, -Rub(60));
    EXPECT_TRUE(d.Refunds.empty());
    EXPECT_EQ(View.List.Lines.size(), 4u);  // the refund lines are gone
    EXPECT_FALSE(DeleteLastRefundPayment(&d));
    EXPECT_FALSE(DeleteLastRefundPayment(nullptr));
}

// Drawer is the shift's cash total before the refund; Accepted is the result expected from the
// check.
struct TCashCheckCase {
    bool CheckDrawer;
    TMoney Drawer;
    TMoney Amount;
    bool Accepted;
};

class CashRefundCheck : public TReturnTest, public ::testing::WithParamInterface<TCashCheckCase> {};

TEST_P(CashRefundCheck, CashIsLimitedByTheDrawerOnlyWhenTheSettingSaysSo) {
    const TCashCheckCase& c = GetParam();
    PosSettings.CheckDrawerCash = c.CheckDrawer ? 1 : 0;
    PosShift.Totals[pmCash] = c.Drawer;
    // Called directly, without a document: the check depends on the setting and the shift's cash
    // total. An amount equal to the drawer passes, one kopeck more does not.
    EXPECT_EQ(CheckRefundMeans(Pay(pmCash, c.Amount)), c.Accepted);
    if (c.Accepted)
        EXPECT_TRUE(Infos().empty());
    else
        EXPECT_EQ(Infos(), std::vector<std::string>{"Возвращаемая сумма превышает сумму наличных в кассе !"});
    EXPECT_TRUE(Reg.Calls.empty());  // cash is never probed on the devices
}

INSTANTIATE_TEST_SUITE_P(Table, CashRefundCheck,
                         ::testing::Values(TCashCheckCase{true, Rub(50), Rub(50), true},
                                           TCashCheckCase{true, Rub(50), Rub(50.01), false},
                                           TCashCheckCase{true, 0, Rub(0.01), false},
                                           TCashCheckCase{false, Rub(50), Rub(50.01), true},
                                           TCashCheckCase{false, 0, Rub(1000), true}));

// Before a non-cash refund is added, the devices are asked whether its means is available. The
// probe is the same payment record with the amount replaced by one kopeck; the real 40.00 is not
// sent at this stage.
TEST_F(TReturnTest, NonCashRefundIsProbedWithOneKopeck) {
    TArchivedReceipt& r = Browse(StoreSale({Goods("A", Qty(1), Rub(40))}, {Pay(pmCard, Rub(40), "4276=1", "778")}));
    TReturnDocument& d = Start(smReturn);
    ASSERT_TRUE(AddAllOpenLines(&d, *r.Part));
    ASSERT_TRUE(AddRefundPayment(&d, RefundOf(r.Payment(0), Rub(40))));

    ASSERT_EQ(Reg.Codes(), std::vector<std::uint8_t>{dcCheckRefundMeans});
    // The record's size is part of the exchange with the devices, so a change in the layout of
    // TPaymentLine shows up here.
    ASSERT_EQ(Reg.Sizes(dcCheckRefundMeans), std::vector<std::size_t>{80});
    const TPaymentLine probe = Reg.Records<TPaymentLine>(dcCheckRefundMeans)[0];
    EXPECT_EQ(probe.Amount, Rub(0.01));
    EXPECT_EQ(probe.Means, pmCard);
    EXPECT_STREQ(probe.Text, "4276=1");
    EXPECT_STREQ(probe.DocNumber, "778");
    EXPECT_EQ(probe.Used, 0);  // no source reference leaves the workstation
}

TEST_F(TReturnTest, NonCashMeansRefusedByTheDevicesAddsNothing) {
    TArchivedReceipt& r = Browse(StoreSale({Goods("A", Qty(1), Rub(40))}, {Pay(pmCard, Rub(40), "4276=1", "778")}));
    TReturnDocument& d = Start(smReturn);
    ASSERT_TRUE(AddAllOpenLines(&d, *r.Part));
    // Makes the probe fail, so the refusal comes before the document, the archived payment or the
    // form is touched; the checks below confirm each of them.
    Reg.FailOn(dcCheckRefundMeans);
    EXPECT_FALSE(AddRefundPayment(&d, RefundOf(r.Payment(0), Rub(40))));
    EXPECT_EQ(Infos(), std::vector<std::string>{"Средство оплаты недоступно!"});
    EXPECT_TRUE(d.Refunds.empty());
    EXPECT_EQ(r.Payment(0).Used, 0);
    EXPECT_EQ(d.Balance, -Rub(40));
    // Header, line, separator and total, with no refund row.
    EXPECT_EQ(View.List.Lines.size(), 4u);
}

}  // namespace
}  // namespace rettest
