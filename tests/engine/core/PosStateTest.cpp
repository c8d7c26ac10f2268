// The command masks, SetPosState and the state stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "CoreFixture.h"

namespace {

// The codes each state accepts, written out as lists.
const std::vector<std::set<unsigned>>& AcceptedCodes() {
    // The position in the table is the state number. The empty rows must stay, since dropping one
    // would shift every later state onto the wrong list.
    static const std::vector<std::set<unsigned>> table = {
        /* 0 psStart */ {0, 8, 9, 31},
        /* 1 psSeniorMenu */ {0, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24, 25, 31},
        /* 2 psCashierIdle */ {0, 1, 2, 9, 12, 31},
        /* 3 psReceiptOpen */ {0, 1, 2, 7, 9, 20, 26, 27, 28, 31},
        /* 4 */ {},
        /* 5 psItemEntry */ {0, 1, 2, 9, 31},
        /* 6 */ {},
        /* 7 psItemPending */ {31},
        /* 8 */ {},
        /* 9 */ {},
        /* 10 psPayMeans */ {0, 8, 31},
        /* 11 psPayAmount */ {0, 8, 31},
        /* 12 psSeniorAuth */ {0, 8, 9, 31},
        /* 13 psMessage */ {31},
        /* 14 psConfirmClose */ {0, 31},
        /* 15 psCashAmount */ {0, 31},
        /* 16 psArchive */ {0, 31},
        /* 17 psReturnPick */ {0, 7, 31},
        /* 18 psReturnQuantity */ {0, 1, 31},
        /* 19 psReturnConfirm */ {0, 31},
        /* 20 psRefund */ {0, 8, 31},
        /* 21 psReturnGoodsCode */ {0, 2, 9, 31},
        /* 22 */ {},
        /* 23 */ {},
        /* 24 */ {},
        /* 25 psDiscountEntry */ {0, 31},
    };
    return table;
}

}  // namespace

using PosStateMasksTest = CoreTest;

// Every state against every code, through the gate.
TEST_F(PosStateMasksTest, EveryStateAcceptsExactlyItsCodes) {
    // The table is indexed by state below, so a state added without a row has to stop the test
    // here, before the loop reads past the end.
    ASSERT_EQ(AcceptedCodes().size(), static_cast<std::size_t>(kPosStateCount));
    for (TPosState s = 0; s < kPosStateCount; ++s) {
        for (unsigned code = 0; code < kPosCommandCount; ++code) {
            // The state is set again for each code, so every check starts from the same state and
            // mask whatever the previous command did.
            SetPosState(s);
            Runs.clear();
            const bool accepted = AcceptedCodes()[s].count(code) != 0;
            EXPECT_EQ(DispatchPosCommand(code, nullptr, 0), accepted) << "state " << s << " code " << code;
            // The return value alone would not show whether a refused command ran all the same, so
            // the recorded runs are counted too.
            EXPECT_EQ(Runs.size(), accepted ? 1u : 0u) << "state " << s << " code " << code;
            EXPECT_TRUE(CommandDone);
        }
    }
}

TEST_F(PosStateMasksTest, MaskValuesAfterSetPosState) {
    // A mask has bit n set for each accepted code n. For psCashierIdle the codes 0, 1, 2, 9, 12
    // and 31 give 0x1 + 0x2 + 0x4 + 0x200 + 0x1000 + 0x80000000 = 0x80001207. States 4 and 22 have
    // no codes, so not even Esc passes there.
    struct { TPosState State; std::uint32_t Mask; } cases[] = {
        {psStart, 0x80000301}, {psSeniorMenu, 0x83EFC001}, {psCashierIdle, 0x80001207},
        {psReceiptOpen, 0x9C100287}, {psItemEntry, 0x80000207}, {psItemPending, 0x80000000},
        {psPayMeans, 0x80000101}, {psPayAmount, 0x80000101}, {psSeniorAuth, 0x80000301},
        {psMessage, 0x80000000}, {psConfirmClose, 0x80000001}, {psCashAmount, 0x80000001},
        {psArchive, 0x80000001}, {psReturnPick, 0x80000081}, {psReturnQuantity, 0x80000003},
        {psReturnConfirm, 0x80000001}, {psRefund, 0x80000101}, {psReturnGoodsCode, 0x80000205},
        {psDiscountEntry, 0x80000001}, {4, 0}, {22, 0},
    };
    for (const auto& c : cases) {
        SetPosState(c.State);
        EXPECT_EQ(PosState, c.State);
        EXPECT_EQ(PosCommandMask, c.Mask) << "state " << c.State;
        EXPECT_EQ(PosStateMask(c.State), c.Mask);
    }
    // The numbers just outside the range on both sides give an empty mask, under which no command
    // is accepted.
    EXPECT_EQ(PosStateMask(-1), 0u);
    EXPECT_EQ(PosStateMask(kPosStateCount), 0u);
}

using SetPosStateTest = CoreTest;

TEST_F(SetPosStateTest, BroadcastsTheStateAndCallsTheViewEveryTime) {
    SetPosState(psCashierIdle);
    // Setting the state that is already current is not skipped: it broadcasts and calls the view
    // again, with the same state as new and old.
    SetPosState(psCashierIdle);
    ASSERT_EQ(BusCalls().size(), 2u);
    for (const TBusCall& c : BusCalls()) {
        EXPECT_EQ(c.Code, dcPosState);
        EXPECT_EQ(c.Data, psCashierIdle);  // the state number itself, not a pointer to it
        EXPECT_EQ(c.Size, 0);
    }
    const std::vector<std::pair<TPosState, TPosState>> expected = {{psCashierIdle, psStart},
                                                                   {psCashierIdle, psCashierIdle}};
    EXPECT_EQ(View.States, expected);
}

TEST_F(SetPosStateTest, WithoutABusOnlyTheViewIsCalled) {
    // The hook may be null. SetPosState then leaves out the broadcast but still changes the state
    // and tells the view.
    PosBroadcastHook = nullptr;
    SetPosState(psSeniorMenu);
    EXPECT_TRUE(BusCalls().empty());
    ASSERT_EQ(View.States.size(), 1u);
    EXPECT_EQ(PosState, psSeniorMenu);
}

using StateStackTest = CoreTest;

TEST_F(StateStackTest, PushAndPopRestoreInReverseOrder) {
    SetPosState(psStart);
    ASSERT_TRUE(PushPosState(psSeniorMenu));
    ASSERT_TRUE(PushPosState(psCashAmount));
    // The stack holds the states that were left, never the current one: after two pushes it has
    // psStart and psSeniorMenu, while psCashAmount is only in PosState.
    EXPECT_EQ(PosStateStackTop, 2);
    EXPECT_EQ(PosStateStack[0], psStart);
    EXPECT_EQ(PosStateStack[1], psSeniorMenu);
    EXPECT_EQ(PosState, psCashAmount);
    ASSERT_TRUE(PopPosState());
    EXPECT_EQ(PosState, psSeniorMenu);
    // A pop brings back the mask along with the state, because the gate looks at PosCommandMask.
    EXPECT_EQ(PosCommandMask, 0x83EFC001u);
    ASSERT_TRUE(PopPosState());
    EXPECT_EQ(PosState, psStart);
    EXPECT_EQ(PosStateStackTop, 0);
    // One set, two pushes and two pops make five transitions, each reported once to the view and
    // once to the bus. The first pair has psStart twice, since that was already the state before
    // the call.
    const std::vector<std::pair<TPosState, TPosState>> expected = {
        {psStart, psStart}, {psSeniorMenu, psStart}, {psCashAmount, psSeniorMenu},
        {psSeniorMenu, psCashAmount}, {psStart, psSeniorMenu}};
    EXPECT_EQ(View.States, expected);
    EXPECT_EQ(BusCalls().size(), 5u);
}

TEST_F(StateStackTest, SixteenthPushSucceedsSeventeenthIsRefused) {
    SetPosState(psCashierIdle);
    // The two states alternate so that neighbouring entries differ and a shifted or overwritten
    // one would be noticed. The last push, i = 15, leaves psCashierIdle current and puts psMessage
    // in the top slot.
    for (int i = 0; i < kPosStateStackSize; ++i) ASSERT_TRUE(PushPosState(i % 2 ? psCashierIdle : psMessage)) << i;
    EXPECT_EQ(PosStateStackTop, 16);
    EXPECT_TRUE(View.PlainBoxes.empty());
    // Everything a push could change is recorded first, because a refused push must leave no trace
    // except the box.
    const TPosState before = PosState;
    const std::vector<TPosState> stackBefore(PosStateStack, PosStateStack + kPosStateStackSize);
    const std::size_t viewCalls = View.States.size();
    const std::size_t busCalls = BusCalls().size();

    EXPECT_FALSE(PushPosState(psConfirmClose));
    EXPECT_EQ(PosState, before);
    EXPECT_EQ(PosCommandMask, PosStateMask(before));
    EXPECT_EQ(PosStateStackTop, 16);
    EXPECT_EQ(std::vector<TPosState>(PosStateStack, PosStateStack + kPosStateStackSize), stackBefore);
    EXPECT_EQ(View.States.size(), viewCalls);
    EXPECT_EQ(BusCalls().size(), busCalls);
    // The overflow is told in a plain box and not as a note: an information note pushes psMessage
    // itself, onto the very stack that is full.
    EXPECT_EQ(View.PlainBoxes, std::vector<std::string>{"Status stack overflow! Command rejected..."});
    EXPECT_TRUE(View.Notes.empty());
}

// With nothing to go back to, the pop asks the view to quit once and returns false. The state
// stays as it was and the view gets no state call.
TEST_F(StateStackTest, PopOnEmptyStackAsksToQuit) {
    SetPosState(psSeniorMenu);
    const std::size_t viewCalls = View.States.size();
    EXPECT_FALSE(PopPosState());
    EXPECT_EQ(View.QuitCalls, 1);
    EXPECT_EQ(PosState, psSeniorMenu);
    EXPECT_EQ(PosStateStackTop, 0);
    EXPECT_EQ(View.States.size(), viewCalls);
}

TEST_F(StateStackTest, PrimitivesKeepTheirBounds) {
    // A refused PopState must leave the caller's variable alone, which the -1 makes visible.
    TPosState v = -1;
    EXPECT_FALSE(PopState(v));
    EXPECT_EQ(v, -1);
    // PushState stores any number without checking that it is a state: 100 to 115 go in, and come
    // out again from 115 down to 100.
    for (int i = 0; i < kPosStateStackSize; ++i) EXPECT_TRUE(PushState(100 + i));
    EXPECT_FALSE(PushState(999));
    for (int i = kPosStateStackSize - 1; i >= 0; --i) {
        ASSERT_TRUE(PopState(v));
        EXPECT_EQ(v, 100 + i);
    }
    EXPECT_FALSE(PopState(v));
    EXPECT_TRUE(View.States.empty());  // the primitives change no state
}

TEST(SeniorModeCaptions, SuffixPerMode) {
    EXPECT_STREQ(SeniorModeCaption(smNone), "");
    EXPECT_STREQ(SeniorModeCaption(smCashIn), " - введите сумму для внесения в кассу...");
    EXPECT_STREQ(SeniorModeCaption(smCashOut), " - введите сумму выплаты из кассы...");
    EXPECT_STREQ(SeniorModeCaption(smAnnulLine), "Чек аннулирования");
    // The two annulment modes share one caption, so the mode cannot be told from the text. Numbers
    // outside the modes, such as 6 and -1, get the same result as smNone.
    EXPECT_STREQ(SeniorModeCaption(smAnnulReceipt), "Чек аннулирования");
    EXPECT_STREQ(SeniorModeCaption(smReturn), "Возврат товара");
    EXPECT_STREQ(SeniorModeCaption(6), "");
    EXPECT_STREQ(SeniorModeCaption(-1), "");
}

// There is no fixture here: the globals are changed directly and ResetPosStat has to put them
// back, so a global added to this group needs a line both before and after the call.
TEST(PosStatLoadValues, ResetRestoresThem) {
    PosState = psRefund;
    PosCommandMask = 0xFFFFFFFF;
    PosStateStackTop = 3;
    PosDevicesBusy = 2;
    PosSaleLine.Quantity = 10000;
    PosSaleLine.Tag = kTagSaleLineNew;
    PosPayment.Amount = 5;
    PosLinesSent = 1;
    PosEmployeeCardRead = true;
    PosEmployeeName = "x";
    PosReturnLine.Line.Quantity = 1;
    PosReturnLine.SourceLine = &PosSaleLine;
    PosRefundPayment.Source = &PosPayment;
    PosBrowseDesk = 4;
    ResetPosStat();
    EXPECT_EQ(PosState, psStart);
    // The state is psStart but the mask is empty, not the 0x80000301 that belongs to psStart. No
    // command passes until the first SetPosState loads a mask.
    EXPECT_EQ(PosCommandMask, 0u);
    EXPECT_EQ(PosStateStackTop, 0);
    EXPECT_EQ(PosDevicesBusy, 0);
    EXPECT_EQ(PosBroadcastHook, nullptr);
    // The whole record is compared, reserved bytes included: all zero except the tag. The number
    // is written out instead of the constant, so a changed constant would be caught; in the sale
    // line's golden bytes the same tag reads 70000004.
    TSaleLine line{};
    line.Tag = 0x04000070;
    EXPECT_EQ(std::memcmp(&PosSaleLine, &line, sizeof line), 0);
    TPaymentLine pay{};
    pay.Tag = 0x06000050;
    EXPECT_EQ(std::memcmp(&PosPayment, &pay, sizeof pay), 0);
    EXPECT_EQ(PosLinesSent, 0);
    EXPECT_FALSE(PosEmployeeCardRead);
    EXPECT_TRUE(PosEmployeeName.empty());
    EXPECT_EQ(PosReturnLine.Line.Quantity, 0);
    // The reset also lets go of the references into other records, so a later return cannot pick
    // up the source of an earlier one.
    EXPECT_EQ(PosReturnLine.SourceLine, nullptr);
    EXPECT_EQ(PosRefundPayment.Source, nullptr);
    EXPECT_EQ(PosBrowseDesk, 0);
    EXPECT_EQ(PosDocument, nullptr);
    EXPECT_EQ(PosDevices, nullptr);
}
