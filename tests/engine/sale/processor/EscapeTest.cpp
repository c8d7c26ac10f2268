// Esc in every state the processor handles, each reached the way the cashier
// or the senior cashier gets there; and the re-dispatch chain of a goods code.
#include "ProcessorFixture.h"

namespace proctest {
namespace {

// Sends Esc from each starting point in TWhere and compares the result, the state and the stack
// depth with the table's row. Reach plays the commands that lead to the point, with Senior and
// ArchiveLines as shared steps; psReturnConfirm and psRefund are set directly once a return
// document exists. Two more tests send commands from inside an open note and record how one
// command runs again in each state it leads to. A new enumerator needs both a case in Reach and a
// row in the table.
enum TWhere {
    wStart,
    wCashierIdle,
    wEmptyReceipt,
    wReceiptWithTotal,
    wItemEntry,
    wPayMeans,
    wPayMeansWithPayment,
    wPayAmount,
    wSeniorAuth,
    wSeniorMenu,
    wCashAmount,
    wArchiveDesks,
    wArchiveReceipts,
    wReturnPick,
    wReturnQuantity,
    wReturnConfirm,
    wRefund,
    wReturnGoodsCode,
    wItemPending,
};

struct TEscapeCase {
    const char* Name;
    TWhere Where;
    // State that Reach must have produced, checked before Esc is sent.
    TPosState Before;
    bool Result;
    TPosState After;
    // 0 in the rows that end on the start screen, 1 in the others, where the login's level is
    // still on the stack.
    int StackAfter;
};

class EscapeIn : public ProcessorTest, public ::testing::WithParamInterface<TEscapeCase> {
protected:
    void Senior() {
        OpenShiftInArchive();
        ASSERT_TRUE(Send(pcEnter, kSeniorCode));
    }
    // Needs Senior() first, and View.Keys or FormOpensKeypads set beforehand, because picking the
    // line opens the quantity keypad inside the last Send.
    void ArchiveLines() {
        TReceiptPart& part = View.AddReceipt(42);
        // Quantities share the money scale, so Rub(2) is two pieces; 2 x 12.50 gives the 25 paid
        // in cash below.
        part.Lines.push_back(std::make_unique<TSaleLine>(Goods("Bread", Rub(2), Rub(12.50))));
        part.Payments.push_back(std::make_unique<TPaymentLine>(Pay(pmCash, Rub(25))));
        // Puts the archived receipt under the shift that Senior() has just opened.
        View.Shift = PosShift.ShiftNumber;
        ASSERT_TRUE(Send(pcReturnByReceipt));
        // One level for each Enter: the desk, the shift, then receipt 42. The grid selects row 1
        // each time, below the header.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(Send(pcEnter));
        Send(pcEnter);  // the first line is picked
        ASSERT_NE(PosReturnDocument, nullptr);
    }
    void Reach(TWhere where) {
        switch (where) {
        case wStart: break;
        case wCashierIdle: LoginCashier(); break;
        case wEmptyReceipt:
            LoginCashier();
            // A code outside the catalogue opens the receipt but sells nothing, so there is no
            // total to hold the cashier back.
            Send(pcEnter, kUnknown);
            break;
        case wReceiptWithTotal:
            LoginCashier();
            SellGoods({kBread});
            break;
        case wItemEntry:
            LoginCashier();
            SellGoods({kBread});
            Send(pcQuantity, "2");
            break;
        case wPayMeans:
            LoginCashier();
            SellGoods({kBread});
            Send(pcPay);
            break;
        case wPayMeansWithPayment:
            LoginCashier();
            SellGoods({kBread});
            Send(pcPay);
            // 5 is less than the 12.50 due, so the sale stays in psPayMeans with a part payment.
            Send(pcEnter, "5");
            break;
        case wPayAmount:
            LoginCashier();
            SellGoods({kBread});
            Send(pcPay);
            // Card data chooses the means and leads to psPayAmount, where the sum is still to be
            // entered.
            Send(pcCardData, "1111222233334444=2512");
            break;
        case wSeniorAuth:
            LoginCashier();
            SellGoods({kBread});
            Send(pcVoucher);  // the password keypad is cancelled
            break;
        case wSeniorMenu: Senior(); break;
        case wCashAmount:
            Senior();
            Send(pcCashIn);
            break;
        case wArchiveDesks:
            Senior();
            Send(pcBrowseArchive);
            break;
        case wArchiveReceipts:
            Senior();
            Send(pcBrowseArchive);
            // Two Enters go from the desks to the shifts and on to the receipts. Esc then climbs
            // one list and the state stays psArchive.
            Send(pcEnter);
            Send(pcEnter);
            break;
        case wReturnPick:
            Senior();
            // Answers the quantity keypad, which takes the return on to psReturnPick.
            View.Keys = {std::string("1")};
            ArchiveLines();
            break;
        case wReturnQuantity:
            Senior();
            View.FormOpensKeypads = false;  // the quantity keypad stays open
            ArchiveLines();
            break;
        case wReturnConfirm:
            Senior();
            View.Keys = {std::string("1")};
            ArchiveLines();
            // Set directly, here and for psRefund below; ArchiveLines has left the document that
            // Esc has to abandon.
            SetPosState(psReturnConfirm);
            break;
        case wRefund:
            Senior();
            View.Keys = {std::string("1")};
            ArchiveLines();
            SetPosState(psRefund);
            break;
        case wReturnGoodsCode:
            Senior();
            View.FormOpensKeypads = false;  // the goods-code keypad stays open
            Send(pcReturnNoReceipt);
            break;
        case wItemPending:
            // Must be set before the code is sent: it holds the looked-up line in psItemPending
            // instead of selling it at once.
            PosSettings.StopAfterLookup = 1;
            LoginCashier();
            Send(pcEnter, kBread);
            break;
        }
    }
};

TEST_P(EscapeIn, EndsInTheStateOfItsRow) {
    const TEscapeCase& c = GetParam();
    Reach(c.Where);
    // A failed ASSERT in a helper returns from that helper only, so this check is what stops the
    // test when the way there went wrong.
    ASSERT_EQ(PosState, c.Before);
    View.Notes.clear();
    EXPECT_EQ(Esc(), c.Result);
    EXPECT_EQ(PosState, c.After);
    EXPECT_EQ(PosStateStackTop, c.StackAfter);
}

// Esc undoes one step at a time: psPayAmount to psPayMeans, from there to psReceiptOpen if nothing
// is paid, and on to psCashierIdle only when the receipt has no total.
INSTANTIATE_TEST_SUITE_P(
    Processor, EscapeIn,
    ::testing::Values(
        TEscapeCase{"Start", wStart, psStart, false, psStart, 0},
        TEscapeCase{"CashierIdleEndsTheCashiersWork", wCashierIdle, psCashierIdle, true, psStart, 0},
        TEscapeCase{"EmptyReceiptIsAbandoned", wEmptyReceipt, psReceiptOpen, true, psCashierIdle, 1},
        TEscapeCase{"ReceiptWithATotalMustBeClosed", wReceiptWithTotal, psReceiptOpen, false, psReceiptOpen, 1},
        TEscapeCase{"ItemEntryDropsTheQuantity", wItemEntry, psItemEntry, true, psReceiptOpen, 1},
        TEscapeCase{"PayMeansWithoutPaymentsGoesBack", wPayMeans, psPayMeans, true, psReceiptOpen, 1},
        TEscapeCase{"PayMeansCancelsTheLastPayment", wPayMeansWithPayment, psPayMeans, false, psPayMeans, 1},
        TEscapeCase{"PayAmountGoesBackToTheMeans", wPayAmount, psPayAmount, true, psPayMeans, 1},
        TEscapeCase{"SeniorAuthIsAbandoned", wSeniorAuth, psSeniorAuth, true, psReceiptOpen, 1},
        TEscapeCase{"SeniorMenuEndsTheSeniorsWork", wSeniorMenu, psSeniorMenu, true, psStart, 0},
        TEscapeCase{"CashAmountDropsTheOperation", wCashAmount, psCashAmount, true, psSeniorMenu, 1},
        TEscapeCase{"ArchiveDeskListGoesToTheMenu", wArchiveDesks, psArchive, true, psSeniorMenu, 1},
        TEscapeCase{"ArchiveGoesUpOneLevel", wArchiveReceipts, psArchive, true, psArchive, 1},
        TEscapeCase{"ReturnPickGoesBackToTheLines", wReturnPick, psReturnPick, true, psArchive, 1},
        TEscapeCase{"ReturnQuantityDropsTheLine", wReturnQuantity, psReturnQuantity, true, psReturnPick, 1},
        TEscapeCase{"ReturnConfirmAbandonsTheDocument", wReturnConfirm, psReturnConfirm, true, psSeniorMenu, 1},
        TEscapeCase{"RefundAbandonsTheDocument", wRefund, psRefund, true, psSeniorMenu, 1},
        TEscapeCase{"ReturnGoodsCodeAbandonsTheReturn", wReturnGoodsCode, psReturnGoodsCode, true, psSeniorMenu, 1},
        TEscapeCase{"ItemPendingDropsTheLookedUpLine", wItemPending, psItemPending, true, psReceiptOpen, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ProcessorTest, EscapeWhileANoteIsOpenIsTakenByTheNoteState) {
    LoginCashier();
    SellGoods({kBread});
    std::vector<std::pair<TPosState, bool>> during;
    // Called while the note is open, so both commands run nested inside the outer Esc.
    View.OnNote = [&](const TRecordedNote&) {
        during.emplace_back(PosState, Esc());
        during.emplace_back(PosState, Send(pcEnter, kBread));  // refused by the note's mask
    };
    EXPECT_FALSE(Esc());
    EXPECT_EQ(Infos(), std::vector<std::string>{"Для выхода необходимо закрыть чек !"});
    EXPECT_EQ(during, (std::vector<std::pair<TPosState, bool>>{{psMessage, true}, {psMessage, false}}));
    EXPECT_EQ(PosState, psReceiptOpen);
    // Still one line: the bread sent during the note was not sold.
    EXPECT_EQ(Doc().FirstPart->Lines.size(), 1u);
}

TEST_F(ProcessorTest, GoodsCodeRunsAgainInEachNewStateUntilItIsSold) {
    LoginCashier();
    // The gate's runs of the one command, with the state each ran in.
    std::vector<TPosState> runs;
    // Records the state, then hands the command on unchanged. It refers to the local runs, so it
    // must not be used after this test; SetUp installs ProcessPosCommand again.
    SetPosCommandProcessor([&runs](std::uint32_t code, const char* text, std::int32_t length) {
        runs.push_back(PosState);
        return ProcessPosCommand(code, text, length);
    });
    EXPECT_TRUE(Send(pcGoodsCode, kBread));
    // One Send, three runs: the first opens the receipt, the second starts the item entry and the
    // third sells the bread.
    EXPECT_EQ(runs, (std::vector<TPosState>{psCashierIdle, psReceiptOpen, psItemEntry}));
    EXPECT_EQ(PosState, psReceiptOpen);
    EXPECT_EQ(Doc().FirstPart->Lines.size(), 1u);

    // A typed sum in psPayMeans runs again in psPayAmount; "Да" to the closing
    // question is a nested command of its own.
    ASSERT_TRUE(Send(pcPay));
    runs.clear();
    EXPECT_TRUE(Send(pcEnter, "20"));
    // 20 covers the 12.50 due, so the payment goes straight on to closing. The third run comes
    // from the view, which asks the closing question on entering psConfirmClose.
    EXPECT_EQ(runs, (std::vector<TPosState>{psPayMeans, psPayAmount, psConfirmClose}));
    EXPECT_EQ(PosState, psCashierIdle);
}

}  // namespace
}  // namespace proctest
