// The senior cashier in the archive: browsing its four levels, returns and
// annulments of archived receipts with their refunds, and returns without a
// receipt.
#include "ProcessorFixture.h"

namespace proctest {
namespace {

using ::Goods;
using saleutil::Pay;

// The browsing test also types this number as the literal "42" and expects it in the recorded
// browse string, so a new value has to be changed there as well.
constexpr std::int32_t kReceipt = 42;
// One string serves as the card stored in the archived payment and as the card presented for the
// refund. A refund by card is accepted because the two match; "5555" in the refund test is refused
// because it matches no payment.
constexpr const char* kPayingCard = "4111222233334444=2612";

// Shared ground for the archive tests. Receipt() stocks the fake archive, LoginSenior() reaches
// the senior menu with money in the drawer, DownToTheLines() walks to receipt 42, and Pick()
// chooses a line there. Receipt() must run before the walk, since the walk selects rows that have
// to exist by then.
class ArchiveTest : public ProcessorTest {
protected:
    void SetUp() override {
        ProcessorTest::SetUp();
        OpenShiftInArchive();
        PosSettings.CheckDrawerCash = 0;
        // Has to follow OpenShiftInArchive(), so that the archive's shift carries the number of
        // the shift just opened. The browsing test builds its expected strings from this value.
        View.Shift = PosShift.ShiftNumber;
    }

    // Receipt 42: two breads at 12.50 and a milk at 58.90, paid as given.
    TReceiptPart& Receipt(std::initializer_list<TPaymentLine> payments) {
        // The returned reference is to the part the view keeps, not to a copy. Tests hold on to it
        // and later read ReturnedQty and Used there to see what a return reserved or gave back.
        // The receipt totals 2 x 12.50 + 58.90 = 83.90.
        TReceiptPart& part = View.AddReceipt(kReceipt);
        part.Lines.push_back(std::make_unique<TSaleLine>(Goods("Bread", Rub(2), Rub(12.50), 1001)));
        part.Lines.push_back(std::make_unique<TSaleLine>(Goods("Milk", Rub(1), Rub(58.90), 1002)));
        // The elements of an initializer list are const, so each payment is copied into an object
        // that the receipt owns.
        for (const TPaymentLine& p : payments) part.Payments.push_back(std::make_unique<TPaymentLine>(p));
        return part;
    }

    // The ASSERT macros leave only this helper, not the test that called it, so after a failed
    // login the test body still runs and reports follow-up failures. The first failure in the
    // output is the one to look at.
    void LoginSenior() {
        ASSERT_TRUE(Send(pcEnter, kSeniorCode));
        ASSERT_EQ(PosState, psSeniorMenu);
        // 500.00 in the drawer, for the refunds.
        if (PosShift.Totals[pmCash] == 0) {
            // Written through History rather than by setting the total alone, and only while the
            // cash total is zero, so a drawer that already holds cash is not topped up again.
            TCashRecord cash{kTagCashRecord, pmCash, Rub(500), kNow, 1, {}};
            ASSERT_TRUE(History->WriteCashIn(PosShift, cash));
        }
        // Device calls made up to here are forgotten, so the Reg.Count() checks in the tests see
        // just the commands of the return itself.
        Reg.ClearCalls();
    }

    // From the menu down to the lines of receipt 42 (desk, shift and receipt
    // taken from the selected rows).
    void DownToTheLines(std::uint32_t command) {
        // The command decides what Enter on a line will do later. The three Enters choose desk,
        // shift and receipt, which takes ArchiveLevel from 0 to 3. It does not suit
        // pcAnnulReceipt, where the third Enter already processes the whole receipt.
        LoginSenior();
        ASSERT_TRUE(Send(command));
        ASSERT_EQ(PosState, psArchive);
        ASSERT_TRUE(Send(pcEnter));
        ASSERT_TRUE(Send(pcEnter));
        ASSERT_TRUE(Send(pcEnter));
        ASSERT_EQ(ArchiveLevel, 3);
        ASSERT_EQ(PosBrowseReceipt, kReceipt);
    }

    // Picks line `row` of the receipt and answers the quantity keypad.
    void Pick(int row, const std::string& quantity) {
        // Rows count from 1, as row 0 is the header: row 1 is the bread and row 2 the milk. The
        // answer is queued before Enter because the keypad opens while Send() is still running.
        // The result of Send() is not checked here; callers judge by the state and the notes.
        View.Selected = row;
        View.Keys = {quantity};
        Send(pcEnter);
    }
};

// Levels 0 to 3 list desks, shifts, receipts and lines. The first step down uses the selected row
// and the next two use typed numbers, so both ways of choosing are covered.
TEST_F(ArchiveTest, BrowsingGoesDownByTheSelectedRowsOrTypedNumbersAndUpByEscape) {
    Receipt({Pay(pmCash, Rub(100))});
    LoginSenior();
    EXPECT_TRUE(Send(pcBrowseArchive));
    EXPECT_EQ(PosState, psArchive);
    EXPECT_EQ(SeniorMode, smNone);
    EXPECT_EQ(ArchiveLevel, 0);
    EXPECT_TRUE(View.PanelVisible["Panel1"]);
    for (const auto& [name, enabled] : View.Buttons) EXPECT_FALSE(enabled) << name;

    const std::string shift = std::to_string(View.Shift);
    EXPECT_TRUE(Send(pcEnter));
    EXPECT_EQ(ArchiveLevel, 1);
    EXPECT_TRUE(Send(pcEnter, shift));
    EXPECT_EQ(ArchiveLevel, 2);
    EXPECT_TRUE(Send(pcEnter, "42"));
    EXPECT_EQ(ArchiveLevel, 3);
    // Browsing only: the lines level opens nothing.
    EXPECT_FALSE(Send(pcEnter));
    EXPECT_EQ(PosState, psArchive);
    EXPECT_FALSE(View.ReturnFormExists);

    EXPECT_TRUE(Esc());
    EXPECT_EQ(ArchiveLevel, 2);
    EXPECT_TRUE(Esc());
    EXPECT_EQ(ArchiveLevel, 1);
    EXPECT_TRUE(Esc());
    EXPECT_EQ(ArchiveLevel, 0);
    // Each shown level is recorded as desk, shift and receipt, with zero for what is not chosen
    // yet. Opening gives one entry, three steps down and three steps up give six more. The refused
    // Enter on the lines and the last Esc, which closes the browser, add none.
    EXPECT_EQ(View.Browses, (std::vector<std::string>{"0,0,0", "7,0,0", "7," + shift + ",0",
                                                      "7," + shift + ",42", "7," + shift + ",0", "7,0,0",
                                                      "0,0,0"}));
    EXPECT_TRUE(Esc());
    EXPECT_EQ(PosState, psSeniorMenu);
    EXPECT_TRUE(View.Saw("CloseArchiveBrowser"));
    EXPECT_FALSE(View.PanelVisible["Panel1"]);
}

// Two ways to fail on the desk level: a row that holds no desk, and a typed desk without data.
// Both must leave the level at 0 with the browser still open.
TEST_F(ArchiveTest, NoUsableRowChoosesNothing) {
    LoginSenior();
    ASSERT_TRUE(Send(pcBrowseArchive));
    View.Selected = 0;  // the header row
    EXPECT_FALSE(Send(pcEnter));
    EXPECT_EQ(ArchiveLevel, 0);
    EXPECT_FALSE(Send(pcEnter, "9"));  // a desk the archive does not know
    EXPECT_EQ(ArchiveLevel, 0);
    // The typed desk was tried and recorded before it was found to have nothing, so the last
    // browse names desk 9 although the level did not change.
    EXPECT_EQ(View.Browses.back(), "9,0,0");
    EXPECT_EQ(PosState, psArchive);
}

TEST_F(ArchiveTest, EscapeToALevelThatCannotBeShownGoesOnUp) {
    Receipt({Pay(pmCash, Rub(100))});
    DownToTheLines(pcBrowseArchive);
    ASSERT_TRUE(Esc());
    ASSERT_EQ(ArchiveLevel, 2);
    // The path so far went through desk 7. With the view now answering for desk 8 only, level 1
    // cannot be shown, and a single Esc goes from level 2 straight to level 0.
    View.Desk = 8;  // the desk's shift list is gone
    EXPECT_TRUE(Esc());
    EXPECT_EQ(ArchiveLevel, 0);
    EXPECT_EQ(PosState, psArchive);
    EXPECT_EQ(View.Browses.back(), "0,0,0");
}

// One row per kind of return that picks single lines. Name becomes part of the test's name, so it
// must be unique and made of letters, digits or underscores.
struct TKindCase {
    const char* Name;
    std::uint32_t Command;
    TSeniorMode Mode;
    const char* Caption;
    TDeviceCommandCode LineCommand;
    TDeviceCommandCode RefundCommand;
};

class ReturnByReceipt : public ArchiveTest, public ::testing::WithParamInterface<TKindCase> {};

// Follows one bread through the whole path: pick, quantity, refund, question, finish. The steps
// are the same for a return and a line annulment; the caption, the device commands and the shift
// total differ.
TEST_P(ReturnByReceipt, PickedLineWithItsQuantityIsRefundedInCashAndFinished) {
    const TKindCase& c = GetParam();
    TReceiptPart& archived = Receipt({Pay(pmCash, Rub(100))});
    DownToTheLines(c.Command);
    EXPECT_EQ(SeniorMode, c.Mode);

    Pick(1, "1");  // one of the two breads
    EXPECT_EQ(View.ReturnCaption, c.Caption);
    EXPECT_EQ(PosState, psReturnPick);
    ASSERT_NE(PosReturnDocument, nullptr);
    ASSERT_EQ(PosReturnDocument->Lines.size(), 1u);
    EXPECT_EQ(PosReturnDocument->Lines[0].Line.Quantity, Rub(1));
    EXPECT_EQ(PosReturnDocument->Lines[0].Line.Sum, Rub(12.50));
    // The archived line is marked as soon as the quantity is accepted, before anything reaches the
    // devices. That is why leaving the document later has to undo the mark.
    EXPECT_EQ(archived.Lines[0]->ReturnedQty, Rub(1));
    EXPECT_EQ(View.KeypadKinds, std::vector<TNumInputKind>{nikQuantity});
    EXPECT_TRUE(View.Saw("FocusSeniorForm"));

    // The refunds: the sum keypad (empty: the whole balance), then "Да".
    View.Keys = {std::string()};
    EXPECT_TRUE(Send(pcPay));
    // The view keeps adding to KeypadKinds, so the quantity keypad from the pick is still first in
    // the list.
    EXPECT_EQ(View.KeypadKinds, (std::vector<TNumInputKind>{nikQuantity, nikSum}));
    EXPECT_EQ(Questions(), std::vector<std::string>{"Завершить чек ?"});
    EXPECT_EQ(PosState, psSeniorMenu);
    EXPECT_EQ(SeniorMode, smNone);
    EXPECT_EQ(PosReturnDocument, nullptr);
    EXPECT_FALSE(View.ReturnFormExists);
    EXPECT_EQ(View.Saves, 1);
    EXPECT_TRUE(View.Saw("CloseArchiveBrowser"));
    EXPECT_EQ(Reg.Count(c.LineCommand), 1);
    ASSERT_EQ(Reg.Count(c.RefundCommand), 1);
    EXPECT_EQ(Reg.Records<TPaymentLine>(c.RefundCommand)[0].Amount, Rub(12.50));
    // The refund is charged against the archived payment: 12.50 of the 100.00 paid in cash is now
    // used up.
    EXPECT_EQ(archived.Payments[0]->Used, Rub(12.50));
    // The two kinds are booked in separate shift totals, so the check picks the total by mode.
    EXPECT_EQ(c.Mode == smReturn ? PosShift.ReturnTotal : PosShift.AnnulTotal, Rub(12.50));
}

INSTANTIATE_TEST_SUITE_P(
    Processor, ReturnByReceipt,
    ::testing::Values(TKindCase{"Return", pcReturnByReceipt, smReturn, "Возврат товара", dcReturnLine, dcReturnPayment},
                      TKindCase{"AnnulLine", pcAnnulLine, smAnnulLine, "Чек аннулирования", dcAnnulLine,
                                dcAnnulPayment}),
    [](const auto& info) { return std::string(info.param.Name); });

// The walk is written out here because the third Enter does not stop on the lines: it runs the
// document to its end and returns to the senior menu, with no keypad opened.
TEST_F(ArchiveTest, AnnullingAWholeReceiptGoesOnWithoutFurtherInput) {
    TReceiptPart& archived = Receipt({Pay(pmCash, Rub(100))});
    LoginSenior();
    ASSERT_TRUE(Send(pcAnnulReceipt));
    ASSERT_TRUE(Send(pcEnter));
    ASSERT_TRUE(Send(pcEnter));
    // Choosing the receipt adds every open line, refunds the balance in cash
    // and asks to finish.
    Send(pcEnter);
    EXPECT_EQ(View.ReturnCaption, "Чек аннулирования");
    EXPECT_EQ(Questions(), std::vector<std::string>{"Завершить чек ?"});
    EXPECT_EQ(PosState, psSeniorMenu);
    EXPECT_EQ(Reg.Count(dcAnnulLine), 2);
    ASSERT_EQ(Reg.Count(dcAnnulPayment), 1);
    // Both lines are taken in full: 2 x 12.50 + 1 x 58.90 = 83.90, the value of the goods and not
    // the 100.00 handed over.
    EXPECT_EQ(Reg.Records<TPaymentLine>(dcAnnulPayment)[0].Amount, Rub(83.90));
    EXPECT_EQ(archived.Lines[0]->ReturnedQty, Rub(2));
    EXPECT_EQ(archived.Lines[1]->ReturnedQty, Rub(1));
    EXPECT_EQ(PosShift.AnnulTotal, Rub(83.90));
    EXPECT_TRUE(View.KeypadKinds.empty());
}

TEST_F(ArchiveTest, AnnullingAReceiptWithNothingLeftStaysOnTheLines) {
    TReceiptPart& archived = Receipt({Pay(pmCash, Rub(100))});
    // Marks every line as fully given back, so no open quantity is left for the annulment to add.
    // The document is then created but stays empty, and the run stops at the pick instead of going
    // on to the refunds.
    for (auto& l : archived.Lines) l->ReturnedQty = l->Quantity;
    LoginSenior();
    ASSERT_TRUE(Send(pcAnnulReceipt));
    ASSERT_TRUE(Send(pcEnter));
    ASSERT_TRUE(Send(pcEnter));
    EXPECT_FALSE(Send(pcEnter));
    EXPECT_EQ(PosState, psReturnPick);
    EXPECT_TRUE(PosReturnDocument->Lines.empty());
}

TEST_F(ArchiveTest, ExhaustedLineIsRefusedAndThePickStays) {
    TReceiptPart& archived = Receipt({Pay(pmCash, Rub(100))});
    // The receipt has one milk, so 1 - 1 = 0 remains returnable. The line is refused before any
    // keypad opens, and the "1" queued by Pick() is never asked for.
    archived.Lines[1]->ReturnedQty = Rub(1);
    DownToTheLines(pcReturnByReceipt);
    Pick(2, "1");
    EXPECT_EQ(Infos(), std::vector<std::string>{"Позиция исчерпана !"});
    EXPECT_EQ(PosState, psReturnPick);
    EXPECT_TRUE(View.KeypadKinds.empty());
    EXPECT_EQ(PosReturnMaxQuantity, 0);
    EXPECT_FALSE(View.ReturnLabelShown[rlQuantityName]);
}

// KeptQuantity is what PosReturnLine holds after the refusal. With two breads returnable, the
// typed 5 and -1 leave it at 2, while a typed 0 leaves it at 0.
struct TQuantityCase {
    const char* Name;
    const char* Typed;
    const char* Note;
    TMoney KeptQuantity;
};

class ReturnQuantity : public ArchiveTest, public ::testing::WithParamInterface<TQuantityCase> {};

TEST_P(ReturnQuantity, RefusedQuantityReturnsToThePick) {
    Receipt({Pay(pmCash, Rub(100))});
    DownToTheLines(pcReturnByReceipt);
    Pick(1, GetParam().Typed);
    EXPECT_EQ(Infos(), std::vector<std::string>{GetParam().Note});
    EXPECT_EQ(PosState, psReturnPick);
    // A refused quantity adds nothing to the document, yet the picked line is kept, unlike after
    // Esc in the keypad, which drops it.
    EXPECT_TRUE(PosReturnDocument->Lines.empty());
    EXPECT_EQ(PosReturnLine.Line.Quantity, GetParam().KeptQuantity);
}

INSTANTIATE_TEST_SUITE_P(
    Processor, ReturnQuantity,
    ::testing::Values(TQuantityCase{"AboveTheReturnable", "5", "Количество превышает масимально допустимое !", Rub(2)},
                      TQuantityCase{"Negative", "-1", "Введите допустимое количество !", Rub(2)},
                      TQuantityCase{"Zero", "0", "Введите допустимое количество !", 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ArchiveTest, PickShowsTheLineOnTheReturnForm) {
    Receipt({Pay(pmCash, Rub(100))});
    DownToTheLines(pcReturnByReceipt);
    Pick(2, "5");  // refused: the line stays on the form
    // The labels are compared with their padding: numbers are right-aligned in eight places and
    // the name is filled up to 40 characters (4 + 36). Quantity and sum still read zero because
    // the typed 5 was refused.
    EXPECT_EQ(View.ReturnLabels[rlPrice], "   58.90");
    EXPECT_EQ(View.ReturnLabels[rlReturnable], "   1.000");
    EXPECT_EQ(View.ReturnLabels[rlDiscount], " 0.00%");
    EXPECT_EQ(View.ReturnLabels[rlQuantity], "   0.000");
    EXPECT_EQ(View.ReturnLabels[rlSum], "    0.00");
    EXPECT_EQ(View.ReturnLabels[rlStatus], "Milk" + std::string(36, ' '));
    EXPECT_TRUE(View.ReturnLabelShown[rlAddName]);
    EXPECT_EQ(PosState, psReturnPick);
}

// One bread makes 12.50 due, while the receipt was paid with 73.90 by card and 10.00 in cash.
// Neither the cash left nor a wrong card may cover the refund, so it has to be split: 10.00 in
// cash and 2.50 to the card.
TEST_F(ArchiveTest, CashAndCardRefundsAreCheckedAgainstTheArchivedPayments) {
    TReceiptPart& archived = Receipt({Pay(pmCard, Rub(73.90), kPayingCard, "TX1"), Pay(pmCash, Rub(10))});
    DownToTheLines(pcReturnByReceipt);
    Pick(1, "1");
    ASSERT_EQ(PosReturnDocument->Lines.size(), 1u);
    // As the senior form's "Завершить чек" button: straight to the refunds.
    SetPosState(psRefund);

    // The order of the checks shows in the notes. 20 exceeds both the 12.50 due and the 10.00 of
    // cash, and the amount due is reported first; 11 is within the amount due and fails on the
    // cash.
    struct {
        std::uint32_t Command;
        const char* Text;
        const char* Note;
    } steps[] = {
        {pcEnter, "0", "Сумма неверна !"},
        {pcEnter, "20", "Сумма превышает потребность в оплате !"},
        {pcEnter, "12.5001", "Сумма превышает потребность в оплате !"},  // 12.50 due: less than a kopeck above
        {pcEnter, "12.51", "Сумма превышает потребность в оплате !"},    // exactly a kopeck above
        {pcEnter, "11", "Сумма превышает остаток\r\nневозвращенных наличных!"},
        {pcCardData, "5555", "Данная карта не участвовала при оплате чека !"},
    };
    for (const auto& s : steps) {
        // Notes pile up in the view, so they are cleared before each step to compare exactly one
        // message.
        View.Notes.clear();
        EXPECT_TRUE(Send(s.Command, s.Text)) << s.Text;
        EXPECT_EQ(Infos(), std::vector<std::string>{s.Note}) << s.Text;
        EXPECT_EQ(PosState, psRefund);
        EXPECT_TRUE(PosReturnDocument->Refunds.empty());
    }
    View.Notes.clear();
    EXPECT_TRUE(Send(pcEnter, "10"));
    // The balance is negative while money is still owed to the customer: 10.00 - 12.50 = -2.50. It
    // must reach zero before the document moves on to the confirmation.
    EXPECT_EQ(PosReturnDocument->Balance, -Rub(2.50));
    EXPECT_EQ(PosState, psRefund);
    View.Notes.clear();
    EXPECT_TRUE(Send(pcEnter, "1"));
    EXPECT_EQ(Infos(), std::vector<std::string>{"Наличные уже полностью возвращены !"});

    // No sum is typed for the card: it takes the remaining 2.50, which is within the 73.90 it
    // paid.
    EXPECT_TRUE(Send(pcCardData, kPayingCard));
    EXPECT_EQ(PosReturnDocument->Balance, 0);
    EXPECT_EQ(PosState, psReturnConfirm);
    EXPECT_EQ(View.ReturnLabels[rlStatus], "Завершить чек?");
    EXPECT_EQ(archived.Payments[0]->Used, Rub(2.50));

    // The shift took that card payment: its card total covers the refund.
    PosShift.Totals[pmCard] = Rub(73.90);
    EXPECT_TRUE(Send(pcEnter));
    EXPECT_EQ(PosState, psSeniorMenu);
    EXPECT_EQ(Reg.Count(dcRefundPayment), 1);
    // Two refunds, cash and card, give two dcReturnPayment records, but just one dcRefundPayment
    // is sent.
    EXPECT_EQ(Reg.Count(dcReturnPayment), 2);
    EXPECT_EQ(View.Saves, 1);
}

// The card refund brings the balance to zero. Forcing the state back to psRefund must not allow a
// second refund, whether it comes as a typed entry or as a card.
TEST_F(ArchiveTest, RefundOfACoveredDocumentIsRefused) {
    Receipt({Pay(pmCard, Rub(83.90), kPayingCard, "TX1")});
    DownToTheLines(pcReturnByReceipt);
    Pick(1, "1");
    SetPosState(psRefund);
    ASSERT_TRUE(Send(pcCardData, kPayingCard));
    ASSERT_EQ(PosState, psReturnConfirm);
    // The senior form's "Завершить чек" goes back to the refunds.
    for (std::uint32_t code : {pcEnter, pcCardData}) {
        SetPosState(psRefund);
        View.Notes.clear();
        // The card text is sent with pcEnter too. The note is still the one about full coverage,
        // so that check wins over any judgement of the text as a sum.
        EXPECT_TRUE(Send(code, kPayingCard)) << code;
        EXPECT_EQ(Infos(), std::vector<std::string>{"Чек уже полностью покрыт оплатой !"});
    }
    EXPECT_EQ(PosReturnDocument->Refunds.size(), 1u);
}

// The receipt was paid wholly by card. In the pcAnnulLine mode used here, cash is refused and the
// document stays in the refunds, waiting for the card.
TEST_F(ArchiveTest, WithoutACashPaymentOnlyAReturnRefundsInCash) {
    Receipt({Pay(pmCard, Rub(83.90), kPayingCard, "TX1")});
    DownToTheLines(pcAnnulLine);
    Pick(1, "1");
    SetPosState(psRefund);
    EXPECT_TRUE(Send(pcEnter));
    EXPECT_EQ(Infos(), std::vector<std::string>{"Наличные не использовались при оплате чека !"});
    EXPECT_EQ(PosState, psRefund);
}

TEST_F(ArchiveTest, FailedFinishStaysOnTheDocumentWithItsNote) {
    Receipt({Pay(pmCash, Rub(100))});
    DownToTheLines(pcReturnByReceipt);
    Pick(1, "1");
    // The fake register now fails on the return line, so the finish breaks off at the devices. The
    // document goes back to the pick and the archived receipt is not saved.
    Reg.FailCode = dcReturnLine;
    View.Keys = {std::string()};
    EXPECT_TRUE(Send(pcPay));
    EXPECT_EQ(PosState, psReturnPick);
    EXPECT_EQ(View.ReturnLabels[rlStatus], "Неудача при попытке завершения чека!");
    EXPECT_EQ(View.Saves, 0);
    // Esc leaves it for the archive's lines.
    EXPECT_TRUE(Esc());
    EXPECT_EQ(PosState, psArchive);
    EXPECT_EQ(PosReturnDocument, nullptr);
    EXPECT_FALSE(View.ReturnFormExists);
}

// The devices registered the return but the shift file refused it: it waits
// for the continuation of the shift, and the source receipt is written back
// with what was given back, so that it cannot be returned a second time.
TEST_F(ArchiveTest, ReturnRegisteredButNotStoredStillWritesTheSourceReceiptBack) {
    TReceiptPart& archived = Receipt({Pay(pmCash, Rub(100))});
    DownToTheLines(pcReturnByReceipt);
    Pick(1, "1");
    // Failing writes are switched on only around the finish, so the pick before it runs normally.
    // In contrast to a device failure, the goods are already registered here, so the document
    // counts as finished and the receipt is saved once.
    History->FailWrites = true;
    View.Keys = {std::string()};
    EXPECT_TRUE(Send(pcPay));
    History->FailWrites = false;
    EXPECT_EQ(PosState, psSeniorMenu);
    EXPECT_EQ(View.Saves, 1);
    EXPECT_EQ(archived.Lines[0]->ReturnedQty, Rub(1));
    EXPECT_EQ(PosReturnDocument, nullptr);
    EXPECT_EQ(PosShift.Status, ssBlocked);
    EXPECT_TRUE(ReturnDocumentPending());
    // The document is still pending at this point; it is cleared so that the test does not leave
    // it behind.
    ClearPendingReturn();
}

// ---- Esc in the return states ------------------------------------------------------------

TEST_F(ArchiveTest, EscapeInThePickRemovesThePickedLinesAndReturnsToTheArchive) {
    TReceiptPart& archived = Receipt({Pay(pmCash, Rub(100))});
    DownToTheLines(pcReturnByReceipt);
    Pick(1, "2");
    ASSERT_EQ(archived.Lines[0]->ReturnedQty, Rub(2));
    EXPECT_TRUE(Esc());
    EXPECT_EQ(PosState, psArchive);
    EXPECT_EQ(ArchiveLevel, 3);
    // Esc gives back the reserved quantity, from 2 to 0, so the same breads can be picked again.
    EXPECT_EQ(archived.Lines[0]->ReturnedQty, 0);
    EXPECT_EQ(PosReturnDocument, nullptr);
    EXPECT_FALSE(View.ReturnFormExists);
}

// Nothing is queued in View.Keys, which the fake view treats as a cancelled keypad. Just the
// picked line is dropped; the form stays open for another choice.
TEST_F(ArchiveTest, EscapeInTheQuantityDropsThePickedLine) {
    Receipt({Pay(pmCash, Rub(100))});
    DownToTheLines(pcReturnByReceipt);
    View.Selected = 1;
    Send(pcEnter);  // the quantity keypad is cancelled, which sends Esc
    EXPECT_EQ(PosState, psReturnPick);
    EXPECT_EQ(PosReturnLine.Line.Quantity, 0);
    EXPECT_EQ(PosReturnLine.SourceLine, nullptr);
    EXPECT_FALSE(View.ReturnLabelShown[rlAddName]);
    EXPECT_TRUE(View.ReturnFormExists);
}

TEST_F(ArchiveTest, EscapeInTheRefundsRemovesTheLastRefundAndAbandonsTheDocument) {
    TReceiptPart& archived = Receipt({Pay(pmCash, Rub(100))});
    DownToTheLines(pcReturnByReceipt);
    Pick(1, "2");
    SetPosState(psRefund);
    // Two breads make 25.00 due, so a refund of 5.00 leaves 20.00 open and the state does not
    // advance to the confirmation.
    ASSERT_TRUE(Send(pcEnter, "5"));
    ASSERT_EQ(archived.Payments[0]->Used, Rub(5));
    EXPECT_TRUE(Esc());
    EXPECT_EQ(PosState, psSeniorMenu);
    // The refund is taken off the archived payment again, otherwise the 5.00 would count as given
    // back although no document was registered.
    EXPECT_EQ(archived.Payments[0]->Used, 0);
    EXPECT_EQ(PosReturnDocument, nullptr);
    EXPECT_FALSE(View.ReturnFormExists);
    EXPECT_EQ(SeniorMode, smNone);
    EXPECT_EQ(Reg.Count(dcReturnLine), 0);
}

TEST_F(ArchiveTest, EscapeInTheConfirmationAbandonsTheDocument) {
    Receipt({Pay(pmCash, Rub(100))});
    DownToTheLines(pcReturnByReceipt);
    Pick(1, "1");
    // As the senior form's "Отменить чек" button.
    SetPosState(psReturnConfirm);
    EXPECT_TRUE(Esc());
    EXPECT_EQ(PosState, psSeniorMenu);
    EXPECT_EQ(PosReturnDocument, nullptr);
    EXPECT_TRUE(View.Saw("CloseArchiveBrowser"));
    EXPECT_EQ(Reg.Count(dcReturnLine), 0);
}

// ---- returns without a receipt ----------------------------------------------------------------

TEST_F(ArchiveTest, ReturnWithoutAReceiptTakesTheGoodsCodeAndRefundsInCash) {
    LoginSenior();
    View.Keys = {std::string(kBread)};
    EXPECT_TRUE(Send(pcReturnNoReceipt));
    EXPECT_EQ(View.ReturnCaption, "Возврат товара");
    EXPECT_EQ(View.KeypadKinds, std::vector<TNumInputKind>{nikGoodsCode});
    EXPECT_EQ(Questions(), std::vector<std::string>{"Завершить чек ?"});
    EXPECT_EQ(PosState, psSeniorMenu);
    EXPECT_EQ(SeniorMode, smNone);
    EXPECT_FALSE(View.ReturnFormExists);
    EXPECT_EQ(Reg.Count(dcReturnLine), 1);
    ASSERT_EQ(Reg.Count(dcReturnPayment), 1);
    const TPaymentLine refund = Reg.Records<TPaymentLine>(dcReturnPayment)[0];
    EXPECT_EQ(refund.Means, pmCash);
    EXPECT_EQ(refund.Amount, Rub(12.50));
    EXPECT_EQ(PosShift.ReturnTotal, Rub(12.50));
    // There is no source receipt to mark, so nothing is written back to the archive.
    EXPECT_EQ(View.Saves, 0);
}

// An unknown code ends the return at once: the note is shown, the empty document and its form are
// dropped, and no line reaches the devices.
TEST_F(ArchiveTest, ReturnWithoutAReceiptOfUnknownGoodsIsAbandoned) {
    LoginSenior();
    View.Keys = {std::string(kUnknown)};
    EXPECT_TRUE(Send(pcReturnNoReceipt));
    EXPECT_EQ(Infos(), std::vector<std::string>{std::string("Нет данных по товару!\r\n код : ") + kUnknown});
    EXPECT_EQ(PosState, psSeniorMenu);
    EXPECT_EQ(PosReturnDocument, nullptr);
    EXPECT_FALSE(View.ReturnFormExists);
    EXPECT_EQ(Reg.Count(dcReturnLine), 0);
}

TEST_F(ArchiveTest, ReturnWithoutAReceiptIsLeftByEscape) {
    LoginSenior();
    EXPECT_TRUE(Send(pcReturnNoReceipt));  // the goods-code keypad is cancelled
    EXPECT_EQ(PosState, psSeniorMenu);
    EXPECT_EQ(PosReturnDocument, nullptr);
    EXPECT_FALSE(View.ReturnFormExists);
}

TEST_F(ArchiveTest, ReturnOnABlockedShiftGoesBackToTheMenu) {
    LoginSenior();
    // Blocked after the login, so that the login and its cash-in still run on an open shift. The
    // return is then refused before the goods-code keypad opens, and the queued code is not read.
    PosShift.Status = ssBlocked;
    View.Keys = {std::string(kBread)};
    EXPECT_TRUE(Send(pcReturnNoReceipt));
    EXPECT_EQ(Infos(), std::vector<std::string>{"Смена заблокирована - работа кассира невозможна !"});
    EXPECT_EQ(PosState, psSeniorMenu);
    EXPECT_EQ(PosReturnDocument, nullptr);
    EXPECT_FALSE(View.ReturnFormExists);
    EXPECT_TRUE(View.KeypadKinds.empty());
}

}  // namespace
}  // namespace proctest
