// The cashier's sale played through the command window: goods codes and
// quantities, payment in cash and by card, the closing question, the staff
// meal after an employee card.
#include "ProcessorFixture.h"

namespace proctest {
namespace {

// The name is a fixed-width field filled up with spaces, so it is copied by its size and cut after
// the last character that is not a space. A field of spaces alone gives an empty string, because
// npos + 1 wraps to 0.
std::string Name40(const TSaleLine& l) {
    std::string n(l.Name, sizeof l.Name);
    return n.substr(0, n.find_last_not_of(' ') + 1);
}

TEST_F(ProcessorTest, GoodsCodeOnTheIdleScreenOpensTheSaleAndRunsAgainTwice) {
    LoginCashier();
    // The view records the states it is shown. Taking their number first lets StatesSince return
    // what this one command went through, without the login's states.
    const std::size_t from = View.States.size();
    EXPECT_TRUE(Send(pcEnter, kBread));
    // One code passes three states: the idle screen opens the receipt, the open receipt hands the
    // same code to item entry, and item entry adds the line and returns to the receipt.
    EXPECT_EQ(StatesSince(from), (std::vector<TPosState>{psReceiptOpen, psItemEntry, psReceiptOpen}));
    ASSERT_NE(PosDocument, nullptr);
    ASSERT_EQ(Doc().FirstPart->Lines.size(), 1u);
    const TSaleLine& l = *Doc().FirstPart->Lines[0];
    EXPECT_EQ(Name40(l), "Bread");
    // Quantities use the same fixed-point scale as money, so one piece is written Rub(1).
    EXPECT_EQ(l.Quantity, Rub(1));
    EXPECT_EQ(l.Sum, Rub(12.50));
    EXPECT_EQ(Doc().TotalToPay, Rub(12.50));

    // Further codes add lines in psReceiptOpen, through psItemEntry.
    const std::size_t next = View.States.size();
    EXPECT_TRUE(Send(pcGoodsCode, kMilk));
    EXPECT_EQ(StatesSince(next), (std::vector<TPosState>{psItemEntry, psReceiptOpen}));
    // The total grows by the milk's 58.90: 12.50 + 58.90 = 71.40. Later tests that sell both goods
    // rely on this sum.
    EXPECT_EQ(Doc().TotalToPay, Rub(71.40));
}

TEST_F(ProcessorTest, UnknownGoodsCodeKeepsTheSaleOpenWithoutALine) {
    LoginCashier();
    EXPECT_FALSE(Send(pcEnter, kUnknown));
    // The command fails, yet the sale was opened before the lookup and stays open, so the document
    // exists with no lines.
    EXPECT_EQ(PosState, psReceiptOpen);
    EXPECT_EQ(Infos(), std::vector<std::string>{std::string("Нет данных по товару!\r\n код : ") + kUnknown});
    ASSERT_NE(PosDocument, nullptr);
    EXPECT_TRUE(Doc().FirstPart->Lines.empty());
}

TEST_F(ProcessorTest, EmptyTextOnTheIdleScreenOpensNothing) {
    LoginCashier();
    // Send without a second argument passes no text. The code is streamed into the message because
    // the loop would otherwise not tell which command failed.
    for (std::uint32_t code : {pcEnter, pcQuantity, pcGoodsCode, pcScanData}) EXPECT_FALSE(Send(code)) << code;
    EXPECT_EQ(PosState, psCashierIdle);
}

struct TQuantityCase {
    const char* Typed;
    bool Fractional;
    bool Result;
    TPosState State;
    const char* Note;    // nullptr: none
    TMoney LineQuantity; // of the line sold next; 0: the quantity entry was refused
};

class QuantityEntry : public ProcessorTest, public ::testing::WithParamInterface<TQuantityCase> {};

// Milk is sold first, so the quantity is typed in an open receipt and the bread that follows
// becomes Lines[1]. An accepted quantity waits in psItemEntry for its goods code; a refused one
// leaves psReceiptOpen and a note.
TEST_P(QuantityEntry, SetsTheNextLinesQuantityOrIsRefused) {
    const TQuantityCase& c = GetParam();
    PosSettings.FractionalQty = c.Fractional;
    LoginCashier();
    SellGoods({kMilk});
    EXPECT_EQ(Send(pcQuantity, c.Typed), c.Result);
    EXPECT_EQ(PosState, c.State);
    if (c.Note)
        EXPECT_EQ(Infos(), std::vector<std::string>{c.Note});
    else
        EXPECT_TRUE(Infos().empty());
    // A refused quantity has nothing to carry over to a next line, so those rows end here.
    if (!c.LineQuantity) return;
    EXPECT_TRUE(Send(pcEnter, kBread));
    EXPECT_EQ(PosState, psReceiptOpen);
    ASSERT_EQ(Doc().FirstPart->Lines.size(), 2u);
    EXPECT_EQ(Doc().FirstPart->Lines[1]->Quantity, c.LineQuantity);
    // For the row with 1.5 the sum is 1.5 * 12.50 = 18.75, and for the row with 2 it is 25.00.
    EXPECT_EQ(Doc().FirstPart->Lines[1]->Sum, LineSum(c.LineQuantity, Rub(12.50)));
}

// The text 1.5 appears twice with just FractionalQty changed, which shows that the setting alone
// decides between the refusal and a quantity of 1.5.
INSTANTIATE_TEST_SUITE_P(
    Processor, QuantityEntry,
    ::testing::Values(
        TQuantityCase{"2", false, true, psItemEntry, nullptr, Rub(2)},
        TQuantityCase{"-1", false, false, psReceiptOpen, "Ошибка ввода количества - ввод игнорируется!", 0},
        TQuantityCase{"1.5", false, false, psReceiptOpen, "Допустимо лишь целое количество - ввод игнорируется!", 0},
        TQuantityCase{"1.5", true, true, psItemEntry, nullptr, Rub(1.5)},
        TQuantityCase{"abc", false, false, psReceiptOpen, "Ошибка ввода количества - ввод игнорируется!", 0}));

TEST_F(ProcessorTest, QuantityTypedAgainInItemEntryReplacesTheFirst) {
    LoginCashier();
    SellGoods({kMilk});
    ASSERT_TRUE(Send(pcQuantity, "2"));
    EXPECT_TRUE(Send(pcQuantity, "3"));
    EXPECT_EQ(PosState, psItemEntry);
    // The waiting quantity is held in PosSaleLine until a goods code comes. The second entry
    // overwrites it: 3, not the sum 5.
    EXPECT_EQ(PosSaleLine.Quantity, Rub(3));
}

TEST_F(ProcessorTest, PaymentCommandsOnASaleWithoutLinesAreIgnored) {
    LoginCashier();
    // A failed lookup is the way to get an open sale that has no lines.
    ASSERT_FALSE(Send(pcEnter, kUnknown));
    for (std::uint32_t code : {pcPay, pcVoucher, pcDinner, pcDiscountSurcharge}) {
        EXPECT_FALSE(Send(code)) << code;
        EXPECT_EQ(PosState, psReceiptOpen);
    }
    EXPECT_TRUE(Questions().empty());
}

TEST_F(ProcessorTest, CashPaymentWithChangeAsksToFinishAndStoresTheReceipt) {
    LoginCashier();
    SellGoods({kBread, kMilk});
    EXPECT_TRUE(Send(pcPay));
    EXPECT_EQ(PosState, psPayMeans);
    // Cash is preselected on entering psPayMeans, so a sum can be typed at once without choosing
    // the means.
    EXPECT_EQ(PosPayment.Means, pmCash);

    const std::size_t from = View.States.size();
    EXPECT_TRUE(Send(pcEnter, "100"));
    // psPayMeans runs the sum again in psPayAmount; paid in full, the view asks
    // "Завершить чек ?" and "Да" closes the sale on the idle screen.
    const std::vector<TPosState> seen = StatesSince(from);
    // The range below reads three states from the start, so a shorter list must stop the test
    // here. The fourth is the state after the closing question.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(std::vector<TPosState>(seen.begin(), seen.begin() + 3),
              (std::vector<TPosState>{psPayAmount, psPayMeans, psConfirmClose}));
    EXPECT_EQ(PosState, psCashierIdle);
    EXPECT_EQ(Questions(), std::vector<std::string>{"Завершить чек ?"});
    EXPECT_EQ(PosPayment.Means, pmNone);
    // The document can still be read after the sale has ended, while PosPayment has already been
    // reset.
    EXPECT_EQ(Doc().State, dsClosed);
    EXPECT_EQ(Reg.ClosedReceipts, 1);

    const std::vector<TStoredDocument> docs = Stored();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].Header.Sum, Rub(71.40));
    // The payment keeps the 100.00 handed over and the header keeps the change: 100.00 - 71.40 =
    // 28.60.
    EXPECT_EQ(docs[0].Header.Change, Rub(28.60));
    ASSERT_EQ(docs[0].Payments.size(), 1u);
    EXPECT_EQ(docs[0].Payments[0].Amount, Rub(100));
    EXPECT_TRUE(Reg.PrintedTexts.empty());  // no duplicate for cash
}

TEST_F(ProcessorTest, EmptySumPaysExactlyWhatIsDue) {
    LoginCashier();
    SellGoods({kBread, kMilk});
    ASSERT_TRUE(Send(pcPay));
    // With no text the amount due is taken as the sum, here 71.40, which leaves no change.
    EXPECT_TRUE(Send(pcEnter));
    EXPECT_EQ(PosState, psCashierIdle);
    const std::vector<TStoredDocument> docs = Stored();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].Payments[0].Amount, Rub(71.40));
    EXPECT_EQ(docs[0].Header.Change, 0);
}

TEST_F(ProcessorTest, PartPaymentWaitsForTheRestInPayMeans) {
    LoginCashier();
    SellGoods({kBread, kMilk});
    ASSERT_TRUE(Send(pcPay));
    EXPECT_TRUE(Send(pcEnter, "50"));
    EXPECT_EQ(PosState, psPayMeans);
    EXPECT_EQ(Doc().Payments.size(), 1u);
    // Change is what was paid minus the total, so it is negative while money is still owed: 50.00
    // - 71.40 = -21.40.
    EXPECT_EQ(Doc().Change, -Rub(21.40));
    // The means stays cash and just the amount is cleared, so the rest can be entered straight
    // away.
    EXPECT_EQ(PosPayment.Means, pmCash);
    EXPECT_EQ(PosPayment.Amount, 0);
    EXPECT_TRUE(Questions().empty());

    // An empty sum now means the remaining 21.40, not the full total.
    EXPECT_TRUE(Send(pcEnter));
    EXPECT_EQ(PosState, psCashierIdle);
    const std::vector<TStoredDocument> docs = Stored();
    ASSERT_EQ(docs.size(), 1u);
    ASSERT_EQ(docs[0].Payments.size(), 1u);  // two cash payments become one
    // The stored amount is 50.00 + 21.40 = 71.40.
    EXPECT_EQ(docs[0].Payments[0].Amount, Rub(71.40));
}

TEST_F(ProcessorTest, RefusedSumStaysInPayAmountUntilEscape) {
    LoginCashier();
    SellGoods({kBread});
    ASSERT_TRUE(Send(pcPay));
    EXPECT_FALSE(Send(pcEnter, "abc"));
    // The sum was passed on from psPayMeans to psPayAmount before it was refused, so the cashier
    // is left one state further than where it was typed.
    EXPECT_EQ(PosState, psPayAmount);
    EXPECT_EQ(Infos().size(), 1u);
    EXPECT_TRUE(Doc().Payments.empty());
    EXPECT_TRUE(Esc());
    EXPECT_EQ(PosState, psPayMeans);
    // Escape also drops the preselected cash, unlike a part payment, which returns to the same
    // state with cash kept.
    EXPECT_EQ(PosPayment.Means, pmNone);
}

struct TCardCase {
    const char* Name;
    bool SecondCardInPayAmount;
};

class CardPayment : public ProcessorTest, public ::testing::WithParamInterface<TCardCase> {};

TEST_P(CardPayment, CardDataTurnsThePaymentIntoACardPaymentAndTheDuplicateIsPrinted) {
    LoginCashier();
    SellGoods({kBread, kMilk});
    ASSERT_TRUE(Send(pcPay));
    // The card replaces the preselected cash and moves on to psPayAmount, where the sum is still
    // to be entered.
    EXPECT_TRUE(Send(pcCardData, "1111222233334444=2512"));
    EXPECT_EQ(PosState, psPayAmount);
    EXPECT_EQ(PosPayment.Means, pmCard);
    EXPECT_STREQ(PosPayment.Text, "1111222233334444=2512");
    // Holds the card read last, which is the one the stored payment must carry.
    const char* card = "1111222233334444=2512";
    if (GetParam().SecondCardInPayAmount) {
        card = "5555666677778888=2601";
        EXPECT_TRUE(Send(pcCardData, card));
        EXPECT_EQ(PosState, psPayAmount);
        EXPECT_STREQ(PosPayment.Text, card);
    }
    EXPECT_TRUE(Send(pcEnter));
    EXPECT_EQ(PosState, psCashierIdle);
    // The count is one in both cases, so reading a second card does not lead to a second
    // authorization.
    EXPECT_EQ(Reg.Count(dcAuthorizePayment), 1);
    EXPECT_EQ(Reg.PrintedTexts.size(), 1u);  // the duplicate of a card sale
    const std::vector<TStoredDocument> docs = Stored();
    ASSERT_EQ(docs.size(), 1u);
    ASSERT_EQ(docs[0].Payments.size(), 1u);
    EXPECT_EQ(docs[0].Payments[0].Means, pmCard);
    EXPECT_STREQ(docs[0].Payments[0].Text, card);
}

// The generator turns Name into part of the test's name, so it may hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Processor, CardPayment,
                         ::testing::Values(TCardCase{"CardReadInPayMeans", false},
                                           TCardCase{"CardReadAgainInPayAmount", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ProcessorTest, NoToTheClosingQuestionCancelsThePaymentAndReturnsToTheReceipt) {
    LoginCashier();
    SellGoods({kBread});
    ASSERT_TRUE(Send(pcPay));
    // The answer must be queued before the sum is sent, because the question is asked while that
    // command is still running.
    View.Answers = {false};  // "Нет" to "Завершить чек ?"
    EXPECT_TRUE(Send(pcEnter, "20"));
    // The first nested Esc cancels the payment, the second leaves the payments.
    EXPECT_EQ(PosState, psReceiptOpen);
    EXPECT_TRUE(Doc().Payments.empty());
    // With the payment gone the whole total is owed again: 0 - 12.50.
    EXPECT_EQ(Doc().Change, -Rub(12.50));
    EXPECT_EQ(PosPayment.Means, pmNone);
    EXPECT_TRUE(Stored().empty());
    // The sale goes on: paid again, it closes.
    ASSERT_TRUE(Send(pcPay));
    EXPECT_TRUE(Send(pcEnter));
    EXPECT_EQ(PosState, psCashierIdle);
    EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(ProcessorTest, EmployeeCardOnTheIdleScreenOpensAStaffMealSale) {
    LoginCashier();
    EXPECT_TRUE(Send(pcScanData, kEmployeeCard));
    // The card's closing Esc returns to the open sale; the cashier stays.
    EXPECT_EQ(PosState, psReceiptOpen);
    EXPECT_EQ(UserName(PosCashier), "Ivanova");
    EXPECT_TRUE(PosEmployeeCardRead);
    EXPECT_EQ(Doc().EmployeeCode, kEmployeeCard);
    EXPECT_EQ(PosEmployeeName, "Kitchen staff");

    SellGoods({kBread});
    ASSERT_TRUE(Send(pcPay));
    // With an employee card read, pcPay preselects the staff meal in place of cash and takes the
    // card code as the payment's text.
    EXPECT_EQ(PosPayment.Means, pmDinner);
    EXPECT_STREQ(PosPayment.Text, kEmployeeCard);
    EXPECT_TRUE(Send(pcEnter));  // staff meal: no amount is typed
    EXPECT_EQ(PosState, psCashierIdle);
    const std::vector<TStoredDocument> docs = Stored();
    ASSERT_EQ(docs.size(), 1u);
    ASSERT_EQ(docs[0].Payments.size(), 1u);
    EXPECT_EQ(docs[0].Payments[0].Means, pmDinner);
}

TEST_F(ProcessorTest, EmployeeCardDuringTheSaleReturnsToTheReceipt) {
    LoginCashier();
    SellGoods({kBread});
    ASSERT_TRUE(Send(pcQuantity, "2"));
    EXPECT_TRUE(Send(pcScanData, kEmployeeCard));
    EXPECT_EQ(PosState, psReceiptOpen);
    EXPECT_TRUE(PosEmployeeCardRead);
    // The 2 typed before the card was read is dropped, so it cannot slip onto the next line sold.
    EXPECT_EQ(PosSaleLine.Quantity, 0);
}

TEST_F(ProcessorTest, UnknownEmployeeCardIsNamedAndTheCashierStays) {
    LoginCashier();
    // The command counts as done even though nobody was found; the failure shows in the note and
    // in PosEmployeeCardRead. The scan has opened a sale all the same.
    EXPECT_TRUE(Send(pcScanData, "NOBODY"));
    EXPECT_EQ(Infos(), std::vector<std::string>{"Сотрудник не найден !\r\nкод : NOBODY"});
    EXPECT_EQ(PosState, psReceiptOpen);
    EXPECT_FALSE(PosEmployeeCardRead);
    EXPECT_EQ(UserName(PosCashier), "Ivanova");
    // The empty sale is left with Esc.
    EXPECT_TRUE(Esc());
    EXPECT_EQ(PosState, psCashierIdle);
}

TEST_F(ProcessorTest, StopAfterLookupLeavesTheLinePendingUntilEscDropsIt) {
    PosSettings.StopAfterLookup = 1;
    LoginCashier();
    EXPECT_TRUE(Send(pcEnter, kBread));
    EXPECT_EQ(PosState, psItemPending);
    // The lookup has filled PosSaleLine, but the line has not been added to the document yet.
    EXPECT_EQ(PosSaleLine.Price, Rub(12.50));
    EXPECT_TRUE(Doc().FirstPart->Lines.empty());
    // A text is sent along, so these refusals cannot come from an empty entry.
    for (std::uint32_t code : {pcEnter, pcQuantity, pcGoodsCode, pcPay, pcScanData, pcCancelSelected})
        EXPECT_FALSE(Send(code, "1")) << code;
    EXPECT_EQ(PosState, psItemPending);
    // Esc is the way out: the looked-up line is dropped and the sale goes on,
    // so the cashier can leave the sale and log out again.
    EXPECT_TRUE(Send(pcEscape));
    EXPECT_EQ(PosState, psReceiptOpen);
    EXPECT_EQ(PosSaleLine.Price, 0);
    EXPECT_TRUE(Doc().FirstPart->Lines.empty());
    // The way out takes one Escape per step: pending line to receipt, receipt to idle screen, idle
    // screen to start.
    EXPECT_TRUE(Send(pcEscape));
    EXPECT_EQ(PosState, psCashierIdle);
    EXPECT_TRUE(Send(pcEscape));
    EXPECT_EQ(PosState, psStart);
}

TEST_F(ProcessorTest, ProcessorCalledInItemPendingDropsTheLineOnEscape) {
    PosSettings.StopAfterLookup = 1;
    LoginCashier();
    ASSERT_TRUE(Send(pcEnter, kBread));
    // Only a direct call reaches the state (the gate refuses every code there).
    CommandDone = false;
    EXPECT_FALSE(ProcessPosCommand(pcEnter, kBread, 13));
    // The flag is cleared by hand before both calls, so finding it set proves that the call itself
    // marked the command as done, whether it was refused or carried out.
    EXPECT_TRUE(CommandDone);
    EXPECT_EQ(PosState, psItemPending);
    CommandDone = false;
    EXPECT_TRUE(ProcessPosCommand(pcEscape, nullptr, 0));
    EXPECT_TRUE(CommandDone);
    EXPECT_EQ(PosState, psReceiptOpen);
    EXPECT_EQ(PosSaleLine.Price, 0);
}

// Raw counts ten-thousandths: 12.34 is 123400. Rounding is to the nearest, so 0.00004 gives 0 and
// 0.00006 gives 1. Length 2 cuts 123 to 12, hence 120000. Unreadable or empty text gives -10000,
// the same as a typed -1. The huge 1e30 is held at 9000000000000000000, which still fits 64 bits.
TEST(ProcessorAmounts, TypedAmountsAreReadFromTheirLengthAndKeptWithinTheMoneyRange) {
    struct {
        const char* Text;
        std::int32_t Length;
        TMoney Raw;
    } cases[] = {
        {"12.34", 5, 123400}, {"0.00004", 7, 0},   {"0.00006", 7, 1}, {" 2.5 ", 5, 25000},
        {"-1", 2, -10000},    {"abc", 3, -10000},  {"", 0, -10000},   {"7.5xyz", 6, -10000},
        {"123", 2, 120000},   {"1e30", 4, 9000000000000000000LL},
    };
    for (const auto& c : cases) EXPECT_EQ(AmountOfText(c.Text, c.Length), c.Raw) << c.Text;
    // With null text the third argument comes back as the result, here 0 instead of the -10000
    // that empty text gives above.
    EXPECT_EQ(AmountOfText(nullptr, 5, 0.0), 0);
}

}  // namespace
}  // namespace proctest
